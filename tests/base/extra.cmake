# The base tests use the placeholder content pack (pictures, animations and the
# fixture master database), run the local game server in-process and draw the
# base screens offscreen with OpenGL ES.
target_include_directories(base_tests PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/tools/server)
target_link_libraries(base_tests PRIVATE robolane_server_core engine_desktop)
add_dependencies(base_tests masterdb_fixture content_pack)

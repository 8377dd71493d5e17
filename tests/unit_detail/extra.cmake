# The unit growth tests use the placeholder content pack (pictures and the
# fixture master database), run the local game server in-process and draw
# the detail and the growth effects offscreen with OpenGL ES.
target_include_directories(unit_detail_tests PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/tools/server)
target_link_libraries(unit_detail_tests PRIVATE robolane_server_core engine_desktop)
add_dependencies(unit_detail_tests content_pack)

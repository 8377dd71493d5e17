# The home tests use the placeholder content pack (pictures and the fixture
# master database), run the local game server in-process and draw the home
# screen offscreen with OpenGL ES.
target_include_directories(home_tests PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/tools/server)
target_link_libraries(home_tests PRIVATE robolane_server_core engine_desktop)
add_dependencies(home_tests content_pack)

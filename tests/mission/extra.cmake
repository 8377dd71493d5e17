# The mission tests run the local game server in-process, draw with the
# placeholder content pack and, for the screenshots, with OpenGL ES offscreen.
target_include_directories(mission_tests PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/tools/server)
target_link_libraries(mission_tests PRIVATE robolane_server_core engine_desktop)
add_dependencies(mission_tests masterdb_fixture content_pack)

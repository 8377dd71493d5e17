# The result screen tests draw with the content pack of this build (pictures,
# animations and the fixture master database), take the quest result from the
# local game server's rules in-process, and draw offscreen with OpenGL ES.
target_include_directories(result_tests PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/tests ${CMAKE_SOURCE_DIR}/tools/server)
target_link_libraries(result_tests PRIVATE robolane_server_core engine_desktop)
add_dependencies(result_tests masterdb_fixture content_pack)

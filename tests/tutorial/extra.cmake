# The tutorial tests use the placeholder content pack (pictures, the tutorial
# scripts and the fixture master database), run the local game server
# in-process and draw the overlay offscreen with OpenGL ES.
target_include_directories(tutorial_tests PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/tests ${CMAKE_SOURCE_DIR}/tools/server)
target_link_libraries(tutorial_tests PRIVATE robolane_server_core engine_desktop)
add_dependencies(tutorial_tests masterdb_fixture content_pack)

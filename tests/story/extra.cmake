# The story tests draw with the placeholder content pack (pictures, story
# scripts and the fixture master database), run the local game server
# in-process for the road tests and draw offscreen with OpenGL ES.
target_include_directories(story_tests PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/tests ${CMAKE_SOURCE_DIR}/tools/server)
target_link_libraries(story_tests PRIVATE robolane_server_core engine_desktop)
add_dependencies(story_tests masterdb_fixture content_pack)

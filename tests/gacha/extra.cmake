# The lottery tests use the placeholder content pack (pictures, animations and
# the fixture master database), run the local game server in-process and
# draw the menu, a presentation and the results offscreen with OpenGL ES.
target_include_directories(gacha_tests PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/tools/server)
target_link_libraries(gacha_tests PRIVATE robolane_server_core engine_desktop)
add_dependencies(gacha_tests content_pack)

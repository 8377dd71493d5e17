# The battle scene tests draw the battle over the content pack of this build
# (pictures, motions and the fixture master database) with the party of the
# local game server's login answer (the server runs in-process).
target_include_directories(battle_scene_tests PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/tools/server)
target_link_libraries(battle_scene_tests PRIVATE robolane_server_core)
add_dependencies(battle_scene_tests content_pack)
# The offscreen picture of a battle draws with OpenGL ES on Mesa's software renderer.
target_link_libraries(battle_scene_tests PRIVATE engine_desktop)
# The program's development option is run against the local server (in-process).
add_dependencies(battle_scene_tests robolane)
target_compile_definitions(battle_scene_tests PRIVATE ROBOLANE_PROGRAM="$<TARGET_FILE:robolane>")

# The desktop tests draw with OpenGL ES on Mesa's software renderer through
# SDL's offscreen video driver and play sound through SDL2_mixer's dummy
# audio driver: no display and no sound card needed.
target_link_libraries(desktop_tests PRIVATE engine_desktop)
# The program's offscreen run is tested from here too.
add_dependencies(desktop_tests robolane)
# The first start's download is drawn against the local game server, in-process.
target_include_directories(desktop_tests PRIVATE ${CMAKE_SOURCE_DIR}/tools/server)
target_link_libraries(desktop_tests PRIVATE robolane_server_core)

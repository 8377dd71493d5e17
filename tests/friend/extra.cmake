# The friends tests use the placeholder content pack and its master database,
# run the local game server in-process (two devices on one server) and draw
# the friend screens offscreen with OpenGL ES.
target_include_directories(friend_tests PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/tools/server)
target_link_libraries(friend_tests PRIVATE robolane_server_core engine_desktop)
add_dependencies(friend_tests content_pack)

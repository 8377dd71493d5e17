# The others-menu tests use the placeholder content pack and its master
# database, run the local game server in-process and draw the menu and the
# options offscreen with OpenGL ES.
target_include_directories(others_tests PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/tools/server)
target_link_libraries(others_tests PRIVATE robolane_server_core engine_desktop)
add_dependencies(others_tests content_pack)

# The title tests build small master databases with the fixture builder, run
# the local game server in-process, and run the game program against it.
target_include_directories(title_tests PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/tools/server)
target_link_libraries(title_tests PRIVATE robolane_server_core)
add_dependencies(title_tests masterdb_fixture robolane)
target_compile_definitions(title_tests PRIVATE ROBOLANE_PROGRAM="$<TARGET_FILE:robolane>")

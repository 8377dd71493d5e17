# The title tests build small master databases with the fixture builder and
# run the local game server in-process.
target_include_directories(title_tests PRIVATE ${CMAKE_SOURCE_DIR})
target_link_libraries(title_tests PRIVATE robolane_server_core)
add_dependencies(title_tests masterdb_fixture)

# The player-state tests build a small master database of the fixture schema
# and fall back to the fixture content for the packaged copy.
target_include_directories(player_tests PRIVATE ${CMAKE_SOURCE_DIR})
add_dependencies(player_tests masterdb_fixture)

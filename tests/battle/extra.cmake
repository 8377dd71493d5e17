# The battle tests build their quests on a copy of the fixture master database.
target_include_directories(battle_tests PRIVATE ${CMAKE_SOURCE_DIR})
add_dependencies(battle_tests masterdb_fixture)

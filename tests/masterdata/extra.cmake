# The master-data tests read the fixture master database built by tools/masterdb.
target_include_directories(masterdata_tests PRIVATE ${CMAKE_SOURCE_DIR})
add_dependencies(masterdata_tests masterdb_fixture)

# The end-to-end cases start the local game server in-process.
target_link_libraries(network_tests PRIVATE robolane_server_core)
target_include_directories(network_tests PRIVATE ${CMAKE_SOURCE_DIR}/tools/server)

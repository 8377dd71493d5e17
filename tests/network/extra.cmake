# The end-to-end cases start the local game server in-process.
target_link_libraries(network_tests PRIVATE robolane_server_core)
target_include_directories(network_tests PRIVATE ${CMAKE_SOURCE_DIR}/tools/server)
# The screens' answer tests run a fixture battle and the unit and shop screens over the content pack.
target_include_directories(network_tests PRIVATE ${CMAKE_SOURCE_DIR})
add_dependencies(network_tests content_pack)
target_link_libraries(network_tests PRIVATE engine_desktop)

# The shop tests run the local game server in-process against the fixture
# master database of the content pack.
target_include_directories(shop_tests PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/tools/server)
target_link_libraries(shop_tests PRIVATE robolane_server_core)
add_dependencies(shop_tests content_pack)

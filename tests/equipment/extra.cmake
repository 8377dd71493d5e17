# The equipment tests use the placeholder content pack (pictures and the fixture
# master database), run the local game server in-process and draw the unit
# screens offscreen with OpenGL ES.
target_include_directories(equipment_tests PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/tools/server)
target_link_libraries(equipment_tests PRIVATE robolane_server_core engine_desktop)
add_dependencies(equipment_tests masterdb_fixture content_pack)

# The .ssba writer builds the animations the tests play.
target_link_libraries(ssplayer_tests PRIVATE ssba_writer)

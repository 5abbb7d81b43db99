tintwell_fuzz_target(frame_reader ${CMAKE_CURRENT_SOURCE_DIR}/frame_reader_fuzz.cpp LIBS tintwell_link)

tintwell_fuzz_target(envelope envelope_fuzz.cpp LIBS tintwell_link)

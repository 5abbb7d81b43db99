tintwell_fuzz_target(backup backup_fuzz.cpp LIBS tintwell_model)

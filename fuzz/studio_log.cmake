tintwell_fuzz_target(studio_log studio_log_fuzz.cpp LIBS tintwell_studio_import)
# The straightforward reading it is compared with lives with the tests.
foreach(_t studio_log studio_log_replay)
  if(TARGET ${_t})
    target_include_directories(${_t} PRIVATE ${PROJECT_SOURCE_DIR}/tests/studio_import)
  endif()
endforeach()

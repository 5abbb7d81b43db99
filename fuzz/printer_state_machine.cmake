tintwell_fuzz_target(printer_state_machine printer_state_machine_fuzz.cpp LIBS tintwell_printer)
# The snapshot invariants it checks are the tests' own.
foreach(_t printer_state_machine printer_state_machine_replay)
  if(TARGET ${_t})
    target_include_directories(${_t} PRIVATE ${PROJECT_SOURCE_DIR}/tests/printer)
  endif()
endforeach()

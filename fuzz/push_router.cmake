tintwell_fuzz_target(push_router push_router_fuzz.cpp LIBS tintwell_printer)
# The snapshot invariants it checks are the tests' own.
foreach(_t push_router push_router_replay)
  if(TARGET ${_t})
    target_include_directories(${_t} PRIVATE ${PROJECT_SOURCE_DIR}/tests/printer)
  endif()
endforeach()

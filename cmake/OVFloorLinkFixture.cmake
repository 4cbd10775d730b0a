# The linker check of the floors, tried on its fixtures (tests/data/floors-link): a file linked
# as the core's row with a call down to the platform links; one with a call up to the shell fails,
# naming the call. Run with -DBUILD_DIR=... by CTest.
foreach(_target orvanta_floor_fixture_sound orvanta_floor_fixture_breach)
  execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD_DIR} --target ${_target}
                  RESULT_VARIABLE _result OUTPUT_VARIABLE _output ERROR_VARIABLE _output)
  set(_result_${_target} ${_result})
  set(_output_${_target} "${_output}")
endforeach()
if(NOT _result_orvanta_floor_fixture_sound EQUAL 0)
  message(FATAL_ERROR "the core's call down to the platform did not link:\n${_output_orvanta_floor_fixture_sound}")
endif()
if(_result_orvanta_floor_fixture_breach EQUAL 0)
  message(FATAL_ERROR "the core's call up to the shell linked")
endif()
if(NOT _output_orvanta_floor_fixture_breach MATCHES "undefined reference to .OVAppRoot::emptySeams\\(\\).")
  message(FATAL_ERROR "the breach failed for another reason:\n${_output_orvanta_floor_fixture_breach}")
endif()
message(STATUS "the core's call up to the shell is refused by the linker")

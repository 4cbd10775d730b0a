# The time a test program may take. CTest ends it at the time-out; a little before, at the
# deadline passed in ORVANTA_TEST_DEADLINE, the program's own watchdog (tests/support/TestWatchdog.h)
# prints the stacks of its threads and aborts it, so that a hang names where it waits. The
# margin between the two leaves gdb time to attach to a large program and print.
# With the sanitizers every program runs several times slower: the limits grow with it.
function(orvanta_test_time_limit test timeout)
  if(ORVANTA_SANITIZE OR ORVANTA_FUZZ)
    math(EXPR timeout "${timeout} * 4")
  endif()
  math(EXPR _margin "${timeout} * 15 / 100")
  if(_margin LESS 20)
    set(_margin 20)
  endif()
  math(EXPR _deadline "${timeout} - ${_margin}")
  set_tests_properties(${test} PROPERTIES TIMEOUT ${timeout})
  set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT "ORVANTA_TEST_DEADLINE=${_deadline}")
endfunction()

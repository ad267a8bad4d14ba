# Every ctest test ends within a bound, so one that hangs fails by its name
# instead of holding the whole run. Far above any test's own time on a loaded
# 2-core machine: it catches hangs, it does not judge speed.
# Included where tests are added; gtest_discover_tests calls pass
# PROPERTIES TIMEOUT ${TESMORA_TEST_TIMEOUT}, and a directory's add_test
# tests get it from tesmora_default_test_timeouts() at its end (a test that
# sets its own TIMEOUT keeps it).
set(TESMORA_TEST_TIMEOUT 600)

function(tesmora_default_test_timeouts)
  get_property(tests DIRECTORY PROPERTY TESTS)
  foreach(test IN LISTS tests)
    get_test_property(${test} TIMEOUT timeout)
    if(NOT timeout)
      set_tests_properties(${test} PROPERTIES TIMEOUT ${TESMORA_TEST_TIMEOUT})
    endif()
  endforeach()
endfunction()

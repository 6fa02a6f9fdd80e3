# nconfig_add_test(NAME name SOURCES ... LIBS ...)
# One test executable per layer. Widget tests run headless; every test gets a
# private settings folder and data folder (where the archive lives by default),
# so nothing touches the user's real preferences or data; an archive URL of
# the environment does not reach them.
function(nconfig_add_test)
  cmake_parse_arguments(T "" "NAME;TIMEOUT" "SOURCES;LIBS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} Qt6::Test)
  add_test(NAME ${T_NAME} COMMAND ${T_NAME})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  set_tests_properties(${T_NAME} PROPERTIES
    TIMEOUT ${T_TIMEOUT}
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;NCONFIG_SETTINGS_DIR=${CMAKE_BINARY_DIR}/test-settings/${T_NAME};XDG_DATA_HOME=${CMAKE_BINARY_DIR}/test-data/${T_NAME};NCONFIG_ARCHIVE=;ASAN_OPTIONS=detect_leaks=1;UBSAN_OPTIONS=print_stacktrace=1")
  if(TARGET nconfig_language_file)
    add_dependencies(${T_NAME} nconfig_language_file)
  endif()
endfunction()

# nconfig_test_runs_tools(TEST): the test runs the built nconfig-cli and
# nconfig-devsim (beside it in bin/), so they are built before it.
function(nconfig_test_runs_tools test)
  foreach(tool nconfig-cli nconfig-devsim)
    if(TARGET ${tool})
      add_dependencies(${test} ${tool})
    endif()
  endforeach()
endfunction()

# tvk_add_test(NAME name LABEL label SOURCES ... [LIBS ...] [TIMEOUT s])
# A GoogleTest executable with the shared Qt main (offscreen platform, temporary settings
# store), registered with ctest under its area label.
function(tvk_add_test)
  cmake_parse_arguments(T "" "NAME;LABEL;TIMEOUT" "SOURCES;LIBS" ${ARGN})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE tvk_testsupport ${T_LIBS} GTest::gtest)
  set_target_properties(${T_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
  add_test(NAME ${T_NAME} COMMAND ${T_NAME})
  set_tests_properties(${T_NAME} PROPERTIES
    LABELS ${T_LABEL}
    TIMEOUT ${T_TIMEOUT}
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;TVK_TEST_BIN=${CMAKE_BINARY_DIR}/bin")
endfunction()

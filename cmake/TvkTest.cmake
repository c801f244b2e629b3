# The suite is one GoogleTest program per area, and one ctest per test file of that area.
#
# tvk_add_test_program(NAME program [SOURCES ...] [LIBS ...] [DEPENDS ...])
#   The area's program: the shared Qt main (offscreen platform, temporary settings store),
#   its fixtures (SOURCES) and the libraries its tests use.
# tvk_add_test(NAME name PROGRAM program LABEL label SOURCES file.cpp ... [TIMEOUT s]
#              [ENVIRONMENT ...])
#   Adds the test files to the program and registers ctest `name`, which runs only the tests
#   written in those files (--source=). Each ctest is its own process, as before.
function(tvk_add_test_program)
  cmake_parse_arguments(P "" "NAME" "SOURCES;LIBS;DEPENDS" ${ARGN})
  add_executable(${P_NAME} ${P_SOURCES})
  target_link_libraries(${P_NAME} PRIVATE tvk_testsupport ${P_LIBS} GTest::gtest)
  # No test file declares a Qt meta-object class or compiles a layout.
  set_target_properties(${P_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin
                        AUTOMOC OFF AUTOUIC OFF)
  # The heavy Qt, GoogleTest and standard headers are parsed once for the whole suite.
  target_precompile_headers(${P_NAME} REUSE_FROM tvk_testsupport)
  if(P_DEPENDS)
    add_dependencies(${P_NAME} ${P_DEPENDS})
  endif()
endfunction()

function(tvk_add_test)
  cmake_parse_arguments(T "" "NAME;PROGRAM;LABEL;TIMEOUT" "SOURCES;ENVIRONMENT" ${ARGN})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  if(NOT T_ENVIRONMENT)
    set(T_ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
  endif()
  target_sources(${T_PROGRAM} PRIVATE ${T_SOURCES})
  set(files "")
  foreach(s ${T_SOURCES})
    if(s MATCHES "\\.cpp$")
      get_filename_component(n ${s} NAME)
      list(APPEND files ${n})
    endif()
  endforeach()
  list(JOIN files "," files)
  add_test(NAME ${T_NAME} COMMAND ${T_PROGRAM} --source=${files})
  set_tests_properties(${T_NAME} PROPERTIES
    LABELS ${T_LABEL}
    TIMEOUT ${T_TIMEOUT}
    ENVIRONMENT "${T_ENVIRONMENT};TVK_TEST_BIN=${CMAKE_BINARY_DIR}/bin")
endfunction()

# Precompiled headers. Parsing Qt's and the standard library's headers is most of the time of
# compiling a file here, so each set is compiled once and reused by every library of its
# kind. A library that reuses a set must be compiled with the same options and definitions
# (GCC refuses a mismatched set with a warning and parses the headers as usual).
add_library(tvk_precompiled_core OBJECT cmake/precompiled/none.cpp)
target_link_libraries(tvk_precompiled_core PRIVATE Qt6::Core)
target_precompile_headers(tvk_precompiled_core PRIVATE cmake/precompiled/core.h)
set_target_properties(tvk_precompiled_core PROPERTIES AUTOMOC OFF AUTOUIC OFF)

add_library(tvk_precompiled_widgets OBJECT cmake/precompiled/none.cpp)
target_link_libraries(tvk_precompiled_widgets PRIVATE Qt6::Widgets)
target_precompile_headers(tvk_precompiled_widgets PRIVATE cmake/precompiled/widgets.h)
set_target_properties(tvk_precompiled_widgets PROPERTIES AUTOMOC OFF AUTOUIC OFF)

# tvk_precompiled(CORE target... WIDGETS target...)
function(tvk_precompiled)
  cmake_parse_arguments(P "" "" "CORE;WIDGETS" ${ARGN})
  foreach(t ${P_CORE})
    target_precompile_headers(${t} REUSE_FROM tvk_precompiled_core)
  endforeach()
  foreach(t ${P_WIDGETS})
    target_precompile_headers(${t} REUSE_FROM tvk_precompiled_widgets)
  endforeach()
endfunction()

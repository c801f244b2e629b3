# Layers the build enforces. A target sees only the headers of its own folder and of the
# folders whose libraries it links: an include written "link/engine.h" resolves only where a
# library of link/ is linked, so an include that runs up or sideways fails to compile.
#
# Per folder, a build folder of its own (<build>/headers/<folder with _>) holds one symbolic
# link named after the folder that points at the source folder; it is the PUBLIC include
# folder of every library and program defined in that folder. Nothing includes from the
# source root.

# tvk_folder_headers(FOLDER [TARGET...]): the targets (by default every library and program
# defined in the source folder FOLDER) see FOLDER's headers, and so does whatever links them.
function(tvk_folder_headers folder)
  set(targets ${ARGN})
  if(NOT targets)
    get_property(targets DIRECTORY ${CMAKE_SOURCE_DIR}/${folder} PROPERTY BUILDSYSTEM_TARGETS)
  endif()
  string(REPLACE "/" "_" slug ${folder})
  set(root ${CMAKE_BINARY_DIR}/headers/${slug})
  set(link ${root}/${folder})
  get_filename_component(parent ${link} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${folder} ${link} SYMBOLIC)
  foreach(t ${targets})
    get_target_property(type ${t} TYPE)
    if(type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$")
      target_include_directories(${t} PUBLIC ${root})
    endif()
  endforeach()
endfunction()

# tvk_header_only(TARGET FOLDER/HEADER): an interface library that exposes that one header of
# a folder, as "FOLDER/HEADER", and nothing else of the folder (a rule written once, followed
# by a library that does not link the folder's own).
function(tvk_header_only target header)
  string(MAKE_C_IDENTIFIER ${header} slug)
  set(root ${CMAKE_BINARY_DIR}/headers/${slug})
  get_filename_component(parent ${root}/${header} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${header} ${root}/${header} SYMBOLIC)
  add_library(${target} INTERFACE)
  target_include_directories(${target} INTERFACE ${root})
endfunction()

# Cross-compiling for 64-bit Windows with Debian's MinGW-w64 compilers (posix threads, as the
# Qt kit was built with). Used by tools/windows/build.sh through the kit's qt-cmake, which
# loads it after its own settings (QT_CHAINLOAD_TOOLCHAIN_FILE).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)
# Test programs run under Wine when ctest runs them on Linux.
find_program(TVK_WINE NAMES wine wine64)
if(TVK_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${TVK_WINE})
endif()

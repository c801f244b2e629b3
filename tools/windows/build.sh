#!/usr/bin/env bash
# Builds TVK for 64-bit Windows on Debian 12: installs what is missing, cross-compiles the
# programs and the test programs against the Qt kit in ../shared/windows/ (or TVK_QT_KIT_ARCHIVE),
# gathers everything they need to run in build-windows/bin/, and makes the setup program
# (build-windows/tvk-setup-<version>.exe) and a portable zip (build-windows/tvk-<version>-windows.zip).
#   tools/windows/build.sh [--no-tests] [--no-package] [extra CMake arguments]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
cd "$root"
source tools/setup.sh

tests=ON
package=1
cmake_extra=()
for a in "$@"; do
  case "$a" in
    --no-tests) tests=OFF ;;
    --no-package) package=0 ;;
    *) cmake_extra+=("$a") ;;
  esac
done

tvk_install_missing g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix mingw-w64-tools nsis zip \
  fonts-dejavu-core

out=$root/build-windows
archive=${TVK_QT_KIT_ARCHIVE:-$root/../shared/windows/tvk-qt6-mingw-6.4.2.tar.xz}
kit=$out/kit/tvk-qt6-mingw
mkdir -p "$out"
# The kit is unpacked once per build folder (its CMake files are relocatable); a newer archive
# is unpacked again.
if [ ! -x "$kit/bin/qt-cmake" ] || [ "$archive" -nt "$kit/bin/qt-cmake" ]; then
  [ -f "$archive" ] || { echo "tools/windows/build.sh: no Qt kit at $archive" >&2; exit 2; }
  rm -rf "$out/kit"
  mkdir -p "$out/kit"
  echo "Unpacking $(basename "$archive")"
  tar -C "$out/kit" -xJf "$archive"
  touch "$kit/bin/qt-cmake"
fi

launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$root} CCACHE_SLOPPINESS=${CCACHE_SLOPPINESS:-pch_defines,time_macros}

# The build's own tools (manual renderer, picture painter) for this machine, and only those.
if [ ! -f "$out/host/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$out/host" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTVK_BUILD_TESTS=OFF \
    "${launcher[@]}" >/dev/null
fi
cmake --build "$out/host" -j"$(nproc)" --target tvk-draw-pictures tvk-manual-pdf >/dev/null
host_tools=$out/host/tools
mkdir -p "$host_tools"
cp -f "$out/host/bin/tvk-draw-pictures" "$out/host/resources/manual/tvk-manual-pdf" "$host_tools/"

if [ ! -f "$out/CMakeCache.txt" ]; then
  "$kit/bin/qt-cmake" -G Ninja -S "$root" -B "$out" -DCMAKE_BUILD_TYPE=Release \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    -DQT_CHAINLOAD_TOOLCHAIN_FILE="$root/cmake/toolchain-mingw-w64.cmake" \
    -DTVK_GTEST_SOURCE=/usr/src/googletest -DTVK_HOST_TOOLS="$host_tools" \
    -DTVK_BUILD_TESTS=$tests "${launcher[@]}" "${cmake_extra[@]}"
else
  cmake "$out" -DTVK_BUILD_TESTS=$tests "${cmake_extra[@]}" >/dev/null
fi
cmake --build "$out" -j"$(nproc)"

# Beside the programs: the Qt libraries and plugins they load, and the compiler's runtime.
"$root/tools/windows/deploy.sh" "$kit" "$out/bin"

if ((package)); then
  "$root/tools/windows/package.sh" "$out"
fi

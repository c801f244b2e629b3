#!/usr/bin/env bash
# Shared by run.sh and test.sh: installs what is missing (Debian 12 packages) and builds.
set -euo pipefail

TVK_PACKAGES=(cmake g++ make ninja-build lld pkg-config qt6-base-dev qt6-base-dev-tools qt6-serialport-dev
              qt6-charts-dev libgl-dev libgtest-dev googletest
              poppler-utils # pdftotext: the device report's test reads the PDF back
              locales)      # the German locale: tvk-cli's numbers under a decimal-comma locale

tvk_install_missing() {
  local missing=()
  for p in "${TVK_PACKAGES[@]}" "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  if ((${#missing[@]})); then
    echo "Installing: ${missing[*]}"
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
  fi
  if ! locale -a 2>/dev/null | grep -qix 'de_DE\.utf-\?8'; then
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    $sudo localedef -i de_DE -f UTF-8 de_DE.UTF-8 || echo "No de_DE.UTF-8 locale: its test is skipped"
  fi
}

# tvk_build DIR [CMAKE OPTIONS]: configures DIR once, then builds everything in it (only
# $TVK_BUILD_TARGET when that is set).
tvk_build() {
  local dir=$1; shift
  local root
  root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
  if [ ! -f "$dir/CMakeCache.txt" ]; then
    # ccache, when the machine has it, makes rebuilds in fresh folders quick.
    local launcher=()
    command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
    cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release "${launcher[@]}" "$@"
  else
    cmake "$dir" "$@" >/dev/null
  fi
  # ccache's paths relative to the source folder, so that a fresh clone finds what another
  # clone compiled; files that use precompiled headers are cached too.
  CCACHE_BASEDIR=${CCACHE_BASEDIR:-$root} CCACHE_SLOPPINESS=${CCACHE_SLOPPINESS:-pch_defines,time_macros} \
    cmake --build "$dir" -j"$(nproc)" ${TVK_BUILD_TARGET:+--target "$TVK_BUILD_TARGET"}
}

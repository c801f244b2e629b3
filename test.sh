#!/usr/bin/env bash
# Installs what is missing, builds everything and runs the whole test suite headless.
# Extra arguments go to ctest (e.g. ./test.sh -L link).
set -euo pipefail
cd "$(dirname "$0")"
source tools/setup.sh
tvk_install_missing
tvk_build build-test -DTVK_BUILD_TESTS=ON
export QT_QPA_PLATFORM=offscreen
cd build-test
ctest --output-on-failure -j2 "$@"

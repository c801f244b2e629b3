#!/usr/bin/env bash
# Installs what is missing, builds and starts the program. ./run.sh --demo starts it with
# the simulated device built in, its link settings pointing at it.
set -euo pipefail
cd "$(dirname "$0")"
source tools/setup.sh
tvk_install_missing
tvk_build build-run -DTVK_BUILD_TESTS=OFF
exec ./build-run/bin/tvk "$@"

#!/usr/bin/env bash
# Compiles every file of the batched libraries and programs on its own (build-alone/, with
# -DTVK_UNITY_BUILD=OFF and no tests), so that a file that compiles only thanks to an include
# of another file of its batch is found. .ci/run runs it after ./test.sh; the screens and the
# program are compiled file by file in every build already.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/setup.sh
TVK_BUILD_TARGET=tvk_batched_files tvk_build build-alone -DTVK_BUILD_TESTS=OFF -DTVK_UNITY_BUILD=OFF

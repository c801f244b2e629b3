#!/usr/bin/env bash
# Takes the user manuals' screenshots again (resources/manual/shots/{es,en}/*.png) from the
# program itself against the simulated device, offscreen, then renders the manuals.
# Screens missing from the build are skipped and named. Usage: tools/screenshots.sh [BUILD_DIR]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$root/tools/setup.sh"
if [ $# -ge 1 ]; then dir=$1; tvk_build "$dir"
else dir=$root/build-run; tvk_build "$dir" -DTVK_BUILD_TESTS=OFF; fi
cmake --build "$dir" --target tvk-screenshots -j"$(nproc)"
QT_QPA_PLATFORM=offscreen "$dir/bin/tvk-screenshots" "$root/resources/manual/shots"
cmake --build "$dir" --target tvk_manuals
echo "Pictures in resources/manual/shots; manuals in $dir/bin"

#!/usr/bin/env bash
# Runs the Windows test programs under Wine with the offscreen platform: every area whose
# tests do not need a pseudo-terminal. Builds first (tools/windows/build.sh) unless
# --no-build is given; further arguments go to ctest (e.g. -R tst_cli).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
cd "$root"
build=1
args=()
for a in "$@"; do
  case "$a" in
    --no-build) build=0 ;;
    *) args+=("$a") ;;
  esac
done
if ((build)); then
  tools/windows/build.sh --no-package
fi
source tools/setup.sh
tvk_install_missing wine wine64

# A Wine prefix of the build's own, made once: the tests never touch the user's.
export WINEPREFIX=$root/build-windows/wine
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=" # no .NET or browser engine to install
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  echo "Preparing a Wine prefix in $WINEPREFIX"
  wineboot -i >/dev/null 2>&1 || true
  wineserver -w || true
fi
export QT_QPA_PLATFORM=offscreen

# Tests that talk to the simulated device over a pseudo-terminal: Windows has none (a pair of
# virtual COM ports takes its place there, which a test cannot make).
pty_tests=(
  'SerialEngine.*' '*/Serial' '*/SerialPort*' '*Pty*' '*PseudoTerminal*' 'Cli.SerialOnAPseudoTerminal'
  'Cli.ScanFindsTheDeviceAndSaysWhenNothingAnswers' 'Finder.CancelsWhileSearching'
  'FinderWindow.CancelAndCloseStopASearchThatWouldRunForHours'
)
export GTEST_FILTER="-$(IFS=:; echo "${pty_tests[*]}")"

labels='link|sim|cli|kit|config|relays|passwords|files|monitoring|i18n|trend|a11y'
cd build-windows
# One Wine server for the whole run instead of one per test program, and Wine's own services
# started now: started by the first test program, they would keep its output open, and ctest
# would wait on them until the test's time-out.
wineserver -p >/dev/null 2>&1 || true
wine cmd /c exit >/dev/null 2>&1 </dev/null || true
status=0
if ! ctest --output-on-failure -j2 -L "$labels" "${args[@]}"; then
  # Wine itself now and then fails to start a program (no output at all, within a few
  # hundredths of a second) while others start and end around it. What failed runs once
  # more, alone, and is named here: a test that fails again fails the run.
  echo "Under Wine, the tests that failed run once more, one at a time:"
  ctest --output-on-failure --rerun-failed || status=$?
fi
# The programs of both systems with each other, when both are built (./test.sh builds Linux's).
if ((${#args[@]} == 0)) && [ -x "$root/build-test/bin/tvk-cli" ]; then
  "$root/tools/windows/interop.sh" "$root/build-test/bin" "$root/build-windows/bin" || status=1
fi
wineserver -k >/dev/null 2>&1 || true
exit $status

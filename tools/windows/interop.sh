#!/usr/bin/env bash
# The Windows and Linux programs speak to each other: tvk-cli.exe under Wine reads and backs
# up the Linux tvk-sim, the Linux tvk-cli reads the Windows tvk-sim.exe, and the configuration
# files both sides write are byte-identical (and load back on the other side).
#   tools/windows/interop.sh LINUX_BIN WINDOWS_BIN
set -euo pipefail
linux=$1
windows=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/tvk-interop.XXXXXX")
pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; rm -rf "$work"; }
trap cleanup EXIT
export WINEDEBUG=-all QT_QPA_PLATFORM=offscreen TVK_CONFIG_DIR=$work
fail() { echo "interop: $*" >&2; exit 1; }

# Each simulated device on a free port.
"$linux/tvk-sim" --tcp 127.0.0.1:0 --framing mbap --still >"$work/linux-port" &
pids+=($!)
wine "$windows/tvk-sim.exe" --tcp 127.0.0.1:0 --framing mbap --still >"$work/windows-port" 2>/dev/null &
pids+=($!)
for f in linux-port windows-port; do
  for _ in $(seq 100); do [ -s "$work/$f" ] && break; sleep 0.2; done
  [ -s "$work/$f" ] || fail "$f: the simulated device did not start"
done
lport=$(head -1 "$work/linux-port" | tr -d '\r')
wport=$(head -1 "$work/windows-port" | tr -d '\r')

# The Linux device's configuration made to differ from a fresh device's.
"$linux/tvk-cli" --tcp "127.0.0.1:$lport" --mbap write digital-config 0103 >/dev/null \
  || fail "tvk-cli could not write to the Linux tvk-sim"

# The Windows tool on the Linux device, and the Linux tool on the Windows device.
wine "$windows/tvk-cli.exe" --tcp "127.0.0.1:$lport" --mbap read model-version >"$work/a" \
  || fail "tvk-cli.exe could not read the Linux tvk-sim"
"$linux/tvk-cli" --tcp "127.0.0.1:$wport" --mbap read model-version >"$work/b" \
  || fail "tvk-cli could not read the Windows tvk-sim.exe"
cmp -s "$work/a" "$work/b" || fail "the two devices' model and version read differently"

# Backups both ways: the same device read by either tool gives the same bytes, and a file
# written on one side loads into the other side's device.
wine "$windows/tvk-cli.exe" --tcp "127.0.0.1:$lport" --mbap backup "$(winepath -w "$work/win.txt")" \
  || fail "tvk-cli.exe backup failed"
"$linux/tvk-cli" --tcp "127.0.0.1:$lport" --mbap backup "$work/linux.txt" || fail "tvk-cli backup failed"
cmp "$work/win.txt" "$work/linux.txt" || fail "the backups of one device differ between the systems"
"$linux/tvk-cli" --tcp "127.0.0.1:$wport" --mbap restore "$work/win.txt" \
  --equipment-password 1234 --relay-password 5678 || fail "a Windows backup did not load into tvk-sim.exe"
wine "$windows/tvk-cli.exe" --tcp "127.0.0.1:$wport" --mbap backup "$(winepath -w "$work/back.txt")" \
  || fail "tvk-cli.exe could not back up tvk-sim.exe"
cmp "$work/back.txt" "$work/linux.txt" || fail "the file did not come back byte-identical"
echo "interop: both ways, byte-identical"

#!/usr/bin/env bash
# Runs a Windows program under wine for the tests, as CMake's emulator of the Windows build and as
# the native tests' way to vx.exe, and starts it again when wine did not start it: wine now and
# then fails to start a program at all, and the run ends at once with nothing printed, mostly with
# 127, at times with 66 (a library's start-up failed: STATUS_DLL_INIT_FAILED) or 1.
#
#   under_wine.sh WINE PROGRAM [ARGUMENT...]
#
# A run is started again, up to three starts in all, only when it cannot have been a real one:
# a status other than 0, nothing on standard output or standard error, and no start mark. The
# launcher (vx-in-home.exe) makes the file VX_TEST_STARTED names before it starts vx.exe, and
# removes it only when vx.exe did not run; when it fails itself, it says so. vx ends so only when
# it relays a remote run that did, which takes a request: such a run leaves the mark, so a vx that
# ran is never run twice. What else runs here never ends so: a test program prints gtest's banner
# before it does anything, cmd ends with its script's status (the hook script's is 0 on every
# path), and vx.exe started without the launcher only prints its version. When all three starts
# fail, standard error says so.
set -uo pipefail
wine=$1
shift
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mark="$work/started"
export VX_TEST_STARTED="Z:${mark//\//\\}"
not_started() {
  [ "$status" != 0 ] && [ ! -s "$work/out" ] && [ ! -s "$work/err" ] && [ ! -e "$mark" ]
}
for _ in 1 2 3; do
  "$wine" "$@" >"$work/out" 2>"$work/err"
  status=$?
  not_started || break
done
! not_started || echo "under_wine.sh: wine did not start $1 in three starts (status $status)" >"$work/err"
cat "$work/out"
cat "$work/err" >&2
exit "$status"

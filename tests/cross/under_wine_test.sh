#!/usr/bin/env bash
# under_wine.sh starts a program again only when wine did not start it, and passes every real run
# on as it ended. A stand-in for wine fails to start the program its first FAILS times (status
# FAILS_WITH, nothing printed), as wine does now and then, and then runs it: here a sh command,
# which may make the launcher's start mark.
#
#   under_wine_test.sh
set -euo pipefail

under_wine="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/under_wine.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cat >"$work/wine" <<'EOF'
#!/bin/sh
starts=$(cat "$STARTS" 2>/dev/null || echo 0)
echo $((starts + 1)) >"$STARTS"
[ "$starts" -ge "$FAILS" ] || exit "$FAILS_WITH"
mark=$(printf '%s' "${VX_TEST_STARTED#Z:}" | tr '\\' /)
export mark
exec sh -c "$1"
EOF
chmod +x "$work/wine"

failed=0
# failures of wine, the program, its standard input; the standard output and error, status and
# starts that come of it; the status wine fails with (127 unless given)
check() {
  local fails=$1 program=$2 input=$3 want_out=$4 want_err=$5 want_status=$6 want_starts=$7 status=0
  rm -f "$work/starts"
  printf '%s' "$input" | STARTS="$work/starts" FAILS=$fails FAILS_WITH=${8:-127} \
    "$under_wine" "$work/wine" "$program" >"$work/out" 2>"$work/err" || status=$?
  local got="$(cat "$work/out")|$(cat "$work/err")|$status|$(cat "$work/starts")"
  local want="$want_out|$want_err|$want_status|$want_starts"
  if [ "$got" != "$want" ]; then
    echo "under_wine_test: wine failing $fails times, program '$program': got '$got', want '$want'" >&2
    failed=1
  fi
}

check 1 'echo hi' '' hi '' 0 2
check 2 'cat; echo err >&2' 'the event' 'the event' err 0 3  # the input reaches the start that runs
check 5 'echo hi' '' '' 'under_wine.sh: wine did not start echo hi in three starts (status 127)' 127 3
check 1 'echo hi' '' hi '' 0 2 66                             # a library's start-up failed
check 2 'echo hi' '' hi '' 0 3 1
check 0 'echo out; exit 127' '' out '' 127 1                  # printed: a real run
check 0 'echo err >&2; exit 1' '' '' err 1 1
check 0 ': >"$mark"; exit 127' '' '' '' 127 1                 # the launcher started vx
check 0 ': >"$mark"; exit 66' '' '' '' 66 1
check 0 'exit 0' '' '' '' 0 1                                 # silent success is a real run
check 1 'exit 0' '' '' '' 0 2
exit "$failed"

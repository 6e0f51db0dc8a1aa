# shellcheck shell=bash
# What the scripts share, sourced by each (`. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"`): the
# platforms of scripts/platforms.tsv, a script's usage from its header, the native build folder,
# and waiting for the stand-in service to listen. Error messages name the script that sourced it.

vx_repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
vx_script="${0##*/}"
readonly vx_platforms="$vx_repo/scripts/platforms.tsv"
# The native build every script uses, configured the same way whichever script makes it.
readonly vx_native="$vx_repo/build"

# Prints column $2 (a name from the table's header) of platform $1's row.
platform_field() {
  awk -F'\t' -v platform="$1" -v column="$2" '
    /^#platform\t/ { for (i = 1; i <= NF; i++) if ($i == column) field = i; next }
    /^#/ { next }
    $1 == platform && field { print $field; found = 1; exit }
    END { if (!found) exit 1 }' "$vx_platforms"
}

# Prints the platforms whose column $1 is not "-" (every platform without $1), one a line.
platforms_with() {
  awk -F'\t' -v column="${1:-}" '
    /^#platform\t/ { for (i = 1; i <= NF; i++) if ($i == column) field = i; next }
    /^#/ { next }
    column == "" || $field != "-" { print $1 }' "$vx_platforms"
}

# Prints the platform whose column $1 is $2; fails when there is none.
platform_where() {
  awk -F'\t' -v column="$1" -v value="$2" '
    /^#platform\t/ { for (i = 1; i <= NF; i++) if ($i == column) field = i; next }
    /^#/ { next }
    field && $field == value { print $1; found = 1; exit }
    END { if (!found) exit 1 }' "$vx_platforms"
}

# Exits with status 2 and the known names unless $1 is a platform whose column $2 is not "-".
known_platform() {
  local known
  known="$(platforms_with "${2:-}")"
  grep -qxF -- "$1" <<<"$known" && [ -n "$1" ] && return
  echo "$vx_script: unknown platform: '$1' (known: $(paste -sd, - <<<"$known" | sed 's/,/, /g'))" >&2
  exit 2
}

# Prints the calling script's usage: its header from the line "# Usage:" to the header's end.
usage() {
  awk '/^# Usage:$/ { on = 1 } !/^#/ { exit } on { sub(/^# ?/, ""); print }' "${BASH_SOURCE[1]}"
}

# How many jobs a build runs: CMAKE_BUILD_PARALLEL_LEVEL when set (on a shared machine), else
# one per processor.
build_jobs() {
  echo "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc 2>/dev/null || echo 2)}"
}

# Configures the native build/ (with Ninja, RelWithDebInfo, and any options given, which the
# cache keeps) and builds the targets $@ there; no target builds everything.
build_native() {
  local options=() targets=()
  for argument in "$@"; do
    case "$argument" in
      -D*) options+=("$argument") ;;
      *) targets+=(--target "$argument") ;;
    esac
  done
  cmake -S "$vx_repo" -B "$vx_native" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${options[@]}" >/dev/null
  cmake --build "$vx_native" -j"$(build_jobs)" "${targets[@]}"
}

# Waits at most $2 seconds for the stand-in service, whose output is file $1 and whose process
# is $3, to write "listening on URL", and prints URL; fails when the time is up or the process
# has ended first.
wait_listening() {
  local out=$1 seconds=$2 pid=$3 deadline=$((SECONDS + $2))
  until grep -q '^listening on ' "$out" 2>/dev/null; do
    if ! kill -0 "$pid" 2>/dev/null; then
      echo "$vx_script: the stand-in service ended before it listened" >&2
      return 1
    fi
    if ((SECONDS >= deadline)); then
      echo "$vx_script: the stand-in service did not listen within $seconds s" >&2
      return 1
    fi
    sleep 0.05
  done
  sed -n 's/^listening on //p' "$out" | head -n 1
}

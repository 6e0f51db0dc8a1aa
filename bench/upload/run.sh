#!/usr/bin/env bash
# Peak resident memory of `vx upload --yes` sending 1 GiB of files to a local server that
# discards the body. Target: below 1.1x the files' total size plus 32 MiB.
# Usage: bench/upload/run.sh [path/to/vx]   (default: build/vx)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
vx=$(realpath "${1:-$root/build/vx}")
command -v /usr/bin/time >/dev/null || apt-get install -y -qq time >/dev/null
work=$(mktemp -d /tmp/vx-bench-upload.XXXXXX)
server=
trap '[ -n "$server" ] && kill "$server" 2>/dev/null; rm -rf "$work"' EXIT

# 1 GiB in files of several sizes: one of 512 MiB, two of 128 MiB, and 256 of 1 MiB in a folder.
mkdir -p "$work/data/many"
head -c $((512 << 20)) /dev/urandom > "$work/data/big.bin"
head -c $((128 << 20)) /dev/urandom > "$work/data/mid-1.bin"
head -c $((128 << 20)) /dev/urandom > "$work/data/mid-2.bin"
for i in $(seq 1 256); do head -c $((1 << 20)) /dev/urandom > "$work/data/many/part-$i.bin"; done
sync
total=$(find "$work/data" -type f -printf '%s\n' | awk '{ s += $1 } END { print s }')

python3 "$(dirname "$0")/serve.py" > "$work/port" &
server=$!
until [ -s "$work/port" ]; do sleep 0.1; done

mkdir -p "$work/home/.config/vx"
printf 'apptoken=bench\napp_env=prod\n' > "$work/home/.config/vx/credentials"
HOME=$work/home USERPROFILE=$work/home VX_TASK_ID=t VX_SPACE_ROOT=s VX_BASE_URL=http://127.0.0.1:$(cat "$work/port") \
  /usr/bin/time -f '%M %e' -o "$work/usage" "$vx" upload "$work/data" --yes 2> "$work/err"
head -1 "$work/err"
read -r peak_kib seconds < "$work/usage"
python3 - "$total" "$peak_kib" "$seconds" <<'PY'
import sys
total, peak, seconds = int(sys.argv[1]), int(sys.argv[2]) * 1024, float(sys.argv[3])
limit = 1.1 * total + 32 * 2**20
print(f"files:    {total / 2**20:.1f} MiB")
print(f"peak RSS: {peak / 2**20:.1f} MiB = {peak / total:.3f}x the files "
      f"(limit {limit / 2**20:.1f} MiB = 1.1x + 32 MiB), {seconds:.1f} s")
sys.exit(0 if peak < limit else 1)
PY

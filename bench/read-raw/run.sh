#!/usr/bin/env bash
# Peak resident memory of `vx read raw` on a 100 MB file, against the size of the answer.
# Usage: bench/read-raw/run.sh [path/to/vx]   (default: build/vx)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
vx=${1:-$root/build/vx}
command -v /usr/bin/time >/dev/null || apt-get install -y -qq time >/dev/null
work=$(mktemp -d)
trap 'kill $server 2>/dev/null || true; rm -rf "$work"' EXIT

python3 - "$work/body.json" <<'PY'
import json, sys
line = "x" * 99 + "\n"
content = line * (100 * 1024 * 1024 // len(line))
json.dump({"success": True, "content": content}, open(sys.argv[1], "w"))
PY
body=$(stat -c %s "$work/body.json")

python3 "$(dirname "$0")/serve.py" "$work/body.json" > "$work/port" &
server=$!
until [ -s "$work/port" ]; do sleep 0.1; done
port=$(cat "$work/port")

mkdir -p "$work/home/.config/vx"
printf 'apptoken=bench\napp_env=prod\n' > "$work/home/.config/vx/credentials"
HOME=$work/home USERPROFILE=$work/home VX_TASK_ID=t VX_SPACE_ROOT=s VX_BASE_URL=http://127.0.0.1:$port \
  /usr/bin/time -f '%M' -o "$work/rss" "$vx" read raw big.txt > "$work/out"
peak_kib=$(cat "$work/rss")
out=$(stat -c %s "$work/out")
python3 - "$body" "$peak_kib" "$out" <<'PY'
import sys
body, peak_kib, out = int(sys.argv[1]), int(sys.argv[2]), int(sys.argv[3])
peak = peak_kib * 1024
print(f"answer body:   {body / 2**20:.1f} MiB")
print(f"printed:       {out / 2**20:.1f} MiB")
print(f"peak RSS:      {peak / 2**20:.1f} MiB  ({peak / body:.2f}x the body; target below 3x)")
sys.exit(0 if peak < 3 * body else 1)
PY

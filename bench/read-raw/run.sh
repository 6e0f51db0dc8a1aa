#!/usr/bin/env bash
# `vx read raw` of a 100 MB file, `--json` of the same answer and `read file` of a 200-byte one,
# each beside `curl` fetching the same answer: median wall time, peak memory and the ratios. The
# 100 MB answer comes twice: success first (the content goes out as it arrives) and content first
# (the answer must be held until success is known).
# Targets: peak at most 1.1x the body (--json below 32 MiB), wall at most 1.3x curl's.
# Usage: bench/read-raw/run.sh [path/to/vx]   (default: build/vx; a Release build is what counts)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
vx=$(realpath "${1:-$root/build/vx}")
command -v /usr/bin/time >/dev/null || apt-get install -y -qq time >/dev/null
command -v hyperfine >/dev/null || apt-get install -y -qq hyperfine >/dev/null
work=$(mktemp -d)
servers=()
trap 'kill "${servers[@]}" 2>/dev/null || true; rm -rf "$work"' EXIT

python3 - "$work/big.json" "$work/held.json" "$work/small.json" <<'PY'
import json, sys
line = "x" * 99 + "\n"
content = line * (100 * 1024 * 1024 // len(line))
json.dump({"success": True, "content": content}, open(sys.argv[1], "w"))
json.dump({"content": content, "success": True}, open(sys.argv[2], "w"))
json.dump({"success": True, "content": "y" * 160 + "\n"}, open(sys.argv[3], "w"))
PY

# Starts a server answering with body file $1; sets $port.
serve() {
  python3 "$here/../serve_body.py" "$1" > "$work/port" &
  servers+=($!)
  until [ -s "$work/port" ]; do sleep 0.1; done
  port=$(cat "$work/port")
  rm "$work/port"
}

mkdir -p "$work/home/.config/vx"
printf 'apptoken=bench\napp_env=prod\n' > "$work/home/.config/vx/credentials"
env="HOME=$work/home USERPROFILE=$work/home VX_TASK_ID=t VX_SPACE_ROOT=s"
payload='{"filepath":"f","space_id":"s","task_id":"t"}'
curl_post() { echo "curl -s -o /dev/null -H 'Content-Type: application/json' -d '$payload' http://127.0.0.1:$1/api/v1/tools/read/file/raw"; }

serve "$work/big.json"
big=$port
echo "answer body: $(( $(stat -c %s "$work/big.json") >> 20 )) MiB"
python3 "$here/compare.py" "read raw 100 MB" "env $env VX_BASE_URL=http://127.0.0.1:$big $vx read raw f > /dev/null" "$(curl_post "$big")" 10
python3 "$here/compare.py" "read raw 100 MB --json" "env $env VX_BASE_URL=http://127.0.0.1:$big $vx --json read raw f > /dev/null" "$(curl_post "$big")" 10

serve "$work/held.json"
python3 "$here/compare.py" "read raw 100 MB, content first" "env $env VX_BASE_URL=http://127.0.0.1:$port $vx read raw f > /dev/null" "$(curl_post "$port")" 10

serve "$work/small.json"
python3 "$here/compare.py" "read file 200 B" "env $env VX_BASE_URL=http://127.0.0.1:$port $vx read file f > /dev/null" "$(curl_post "$port")" 30

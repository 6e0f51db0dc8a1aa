#!/usr/bin/env bash
# `vx upload --yes` of 1 GiB in 64 files beside `curl -F` sending the same files to the same
# server, which discards the body: median wall time, peak memory and the ratios; then the peak
# memory of vx sending one sparse 10 GiB file. Targets: peak below 64 MiB for both, wall at most
# 1.2x curl's.
# Usage: bench/upload/run.sh [path/to/vx]   (default: build/vx; a Release build is what counts)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
vx=$(realpath "${1:-$root/build/vx}")
command -v /usr/bin/time >/dev/null || apt-get install -y -qq time >/dev/null
command -v hyperfine >/dev/null || apt-get install -y -qq hyperfine >/dev/null
work=$(mktemp -d /tmp/vx-bench-upload.XXXXXX)
server=
trap '[ -n "$server" ] && kill "$server" 2>/dev/null; rm -rf "$work"' EXIT

mkdir -p "$work/data" "$work/sparse"
for i in $(seq -w 1 64); do head -c $((16 << 20)) /dev/urandom > "$work/data/part-$i.bin"; done
truncate -s 10G "$work/sparse/huge.bin"

python3 "$here/serve.py" > "$work/port" &
server=$!
until [ -s "$work/port" ]; do sleep 0.1; done
url=http://127.0.0.1:$(cat "$work/port")

mkdir -p "$work/home/.config/vx"
printf 'apptoken=bench\napp_env=prod\n' > "$work/home/.config/vx/credentials"
env="HOME=$work/home USERPROFILE=$work/home VX_TASK_ID=t VX_SPACE_ROOT=s VX_BASE_URL=$url"

# The form vx sends, field for field.
paths=$(cd "$work" && printf '"data/%s",' $(ls data) | sed 's/,$//')
curl_cmd="curl -s -o /dev/null -F space_id=s -F 'relative_paths=[$paths]'"
for f in "$work"/data/*; do curl_cmd+=" -F 'files=@$f;type=application/octet-stream'"; done
curl_cmd+=" $url/api/v1/tools/upload/batch"

python3 "$here/../read-raw/compare.py" "upload 1 GiB in 64 files" \
  "cd $work && env $env $vx upload data --yes 2> /dev/null" "$curl_cmd" 5

/usr/bin/time -f '%M %e' -o "$work/usage" env $env "$vx" upload "$work/sparse" --yes 2> /dev/null
read -r peak_kib seconds < "$work/usage"
echo "upload 10 GiB sparse file: peak vx $((peak_kib >> 10)) MiB, ${seconds} s"

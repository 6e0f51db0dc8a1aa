#!/usr/bin/env bash
# Time of a content search through a 100 MB space in vx-devserver, beside `grep -rn` on the
# same folder. Usage: bench/search/run.sh [path/to/vx-devserver]   (default: build/vx-devserver)
# The matching runs in the system's RE2, but line handling is the server's own code: a Debug
# build is slower than a Release one.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
server_bin=${1:-$root/build/vx-devserver}
for tool in hyperfine curl; do
  command -v "$tool" >/dev/null || apt-get install -y -qq "$tool" >/dev/null
done
work=$(mktemp -d)
server=
trap '[ -z "$server" ] || kill "$server" 2>/dev/null || true; rm -rf "$work"' EXIT

# 1,000 files of about 100 kB in 20 folders: lines of pseudo-random words, a few of which
# carry the searched-for text.
python3 - "$work/data/bench" <<'PY'
import os, random, sys
rng = random.Random(7)
words = ("the of and to in is that for on with as was by at from it be this which or are an "
         "retry budget request answer space file folder patch search timeout server client "
         "token window buffer stream commit").split()
for f in range(1000):
    folder = os.path.join(sys.argv[1], f"part{f % 20:02d}")
    os.makedirs(folder, exist_ok=True)
    lines, size = [], 0
    while size < 100_000:
        line = " ".join(rng.choice(words) for _ in range(rng.randint(6, 16)))
        if rng.random() < 0.0005:
            line += f" retry_after={rng.randint(1, 999)}ms"
        lines.append(line)
        size += len(line) + 1
    with open(os.path.join(folder, f"notes{f:04d}.txt"), "w") as out:
        out.write("\n".join(lines) + "\n")
PY
echo "space: $(du -sh --apparent-size "$work/data/bench" | cut -f1), $(find "$work/data/bench" -type f | wc -l) files; server: $server_bin"

"$server_bin" --listen 127.0.0.1:0 --data "$work/data" --app-token bench-token > "$work/listen" 2> /dev/null &
server=$!
until [ -s "$work/listen" ]; do sleep 0.1; done
url=$(sed -n 's/^listening on //p' "$work/listen")

# One request per query; both tools are asked for every match (grep prints them all, the
# server counts them all and returns the first page).
bench_one() {
  local name=$1 regex=$2
  python3 -c 'import json, sys
print(json.dumps({"space_root": "bench", "task_id": "t", "query": sys.argv[1], "max_results": 50, "timeout": 600}))' \
    "$regex" > "$work/$name.json"
  local want got
  want=$(LC_ALL=C.UTF-8 grep -rnE "$regex" "$work/data/bench" | wc -l)
  got=$(curl -sf -H 'Apptoken: bench-token' --data-binary "@$work/$name.json" "$url/api/v1/tools/search/files" |
    python3 -c 'import json, sys; print(json.load(sys.stdin)["total"])')
  [ "$want" = "$got" ] || { echo "$name: grep finds $want lines, the server $got" >&2; exit 1; }
  hyperfine --style none --warmup 2 --runs 10 --export-json "$work/$name.out.json" \
    -n vx-devserver "curl -sf -o /dev/null -H 'Apptoken: bench-token' --data-binary @$work/$name.json $url/api/v1/tools/search/files" \
    -n "grep -rn" "LC_ALL=C.UTF-8 grep -rnE '$regex' $work/data/bench > /dev/null" > /dev/null
  python3 - "$name" "$regex" "$got" "$work/$name.out.json" <<'PY'
import json, sys
name, regex, total, path = sys.argv[1:]
times = {r["command"]: r["median"] for r in json.load(open(path))["results"]}
server, grep = times["vx-devserver"], times["grep -rn"]
print(f"{name:8} {regex:38} {total:>6} matches   median: vx-devserver {server * 1000:6.1f} ms, "
      f"grep -rn {grep * 1000:6.1f} ms, ratio {server / grep:.2f}")
PY
}
bench_one literal 'retry_after'
bench_one regex 'retry_after=[0-9]+ms$'
bench_one words '\b(budget|window) [a-z]+ stream\b'

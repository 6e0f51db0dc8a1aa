#!/usr/bin/env bash
# Time of vx's hook script on the events the agent host sends, side by side with a static empty
# program (what any hook costs at least) and with `vx --version` (what starting vx costs at least,
# the floor of the vx path). Targets: a plain `ls` event below 5 ms median, a vx event below 60 ms.
# The hook runs the vx first on PATH: here build/vx (or $VX), which must be an optimised build.
# Usage: bench/hook/run.sh [runs]   (default: 100)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
hook=$root/skill/vx/hooks/run-hook.cmd
runs=${1:-100}
vx=${VX:-$root/build/vx}
[ -x "$vx" ] || { echo "no vx at $vx: build it first, or name it in VX" >&2; exit 1; }
cache=$(dirname "$vx")/CMakeCache.txt
type=$(sed -n 's/^CMAKE_BUILD_TYPE:STRING=//p' "$cache" 2>/dev/null || true)
if [[ $type != Release && $type != RelWithDebInfo ]] || grep -q '^VX_SANITIZE:BOOL=ON' "$cache"; then
  echo "$vx is not from a Release or RelWithDebInfo build without sanitizers" >&2
  exit 1
fi
command -v hyperfine >/dev/null || apt-get install -y -qq hyperfine >/dev/null
work=$(mktemp -d /tmp/vx-bench-hook.XXXXXX)
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin"
ln -s "$vx" "$work/bin/vx"
export PATH="$work/bin:$PATH"

# The PreToolUse event as the host sends it, for one shell command.
event() {
  python3 -c 'import json, sys; sys.stdout.write(json.dumps({
    "session_id": "0b6a3c1e-5d2f-4c8e-9a7b-2f1d3e4c5b6a",
    "transcript_path": "/home/dev/.claude/projects/-work-vx/0b6a3c1e.jsonl",
    "cwd": "/work/vx", "permission_mode": "default", "hook_event_name": "PreToolUse", "tool_name": "Bash",
    "tool_input": {"command": sys.argv[1], "description": "bench"}}, separators=(",", ":")))' "$1" > "$work/$2.json"
}
event 'ls -la' ls
event 'vx read file notes/plan.md --offset 501 --limit 500' vx-read
event "cat > notes.md <<'EOF'
$(head -c 7500 /dev/zero | base64 -w 100)
EOF" long
event 'vx delete old/ draft.md --yes --space-root team' vx-yes

printf 'int main(void) { return 0; }\n' > "$work/empty.c"
empty=/bin/true
cc -static -O2 -o "$work/empty" "$work/empty.c" 2>/dev/null && empty=$work/empty

# Each row starts from a shell, as the host starts its hooks, with the event on standard input.
args=()
row() {
  args+=(-n "$1" "sh -c '$2 < $work/$3.json'")
}
row "static empty program" "$empty" ls
row "hook, ls" "$hook pre-tool-use-vx" ls
row "hook, vx read (no --yes)" "$hook pre-tool-use-vx" vx-read
row "hook, 10 KB command" "$hook pre-tool-use-vx" long
row "vx --version" "vx --version" vx-yes
row "hook, vx delete --yes" "$hook pre-tool-use-vx" vx-yes
hyperfine -N --style none -w 3 -r "$runs" --export-json "$work/hook.json" "${args[@]}"

python3 - "$work/hook.json" <<'PY'
import json, sys
rows = json.load(open(sys.argv[1]))["results"]
for r in rows:
    print(f"{r['command']:<26} median {r['median'] * 1000:7.2f} ms   cpu (user + system, mean) {(r['user'] + r['system']) * 1000:6.2f} ms")
med = {r["command"]: r["median"] * 1000 for r in rows}
print(f"ls event:       {med['hook, ls']:.2f} ms (target 5), {med['hook, ls'] - med['static empty program']:+.2f} ms over the empty program")
print(f"vx --yes event: {med['hook, vx delete --yes']:.2f} ms (target 60), {med['hook, vx delete --yes'] - med['vx --version']:+.2f} ms over vx --version")
PY

#!/usr/bin/env bash
# Time of planning an upload of 100,000 files (`vx upload DIR --dry-run`: walk, sizes, sorted
# order and the printed preview) against `find DIR -type f -printf '%s %P\n'`, which also reads
# every file's size. Target: vx takes at most 1.2x find's time.
# Usage: bench/collect/run.sh [path/to/vx] [runs]   (default: build/vx, 20; build it Release)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
vx=$(realpath "${1:-$root/build/vx}")
runs=${2:-20}
work=$(mktemp -d /tmp/vx-bench-collect.XXXXXX)
trap 'rm -rf "$work"' EXIT

# 100 folders x 10 subfolders x 100 files, names of mixed length, small contents; a few
# skipped entries and a pruned folder so the skip rule is exercised too.
python3 - "$work/tree" <<'PY'
import os, sys
top = sys.argv[1]
for a in range(100):
    for b in range(10):
        d = os.path.join(top, f"area-{a:03d}", f"topic_{b}")
        os.makedirs(d)
        for c in range(100):
            with open(os.path.join(d, f"note-{c:03d}{'x' * (c % 7)}.md"), "w") as f:
                f.write("n" * (c * 37 % 4096))
    os.makedirs(os.path.join(top, f"area-{a:03d}", "node_modules"))
    open(os.path.join(top, f"area-{a:03d}", ".DS_Store"), "w").close()
PY
sync  # the new tree's write-back would otherwise run during the timings

mkdir -p "$work/home/.config/vx"
printf 'apptoken=bench\napp_env=prod\n' > "$work/home/.config/vx/credentials"
# --dry-run makes no request; the base URL only has to be well formed.
export HOME=$work/home USERPROFILE=$work/home VX_TASK_ID=t VX_SPACE_ROOT=s VX_BASE_URL=http://127.0.0.1:9

"$vx" upload "$work/tree" --dry-run 2> "$work/preview"
echo "files in tree: $(find "$work/tree" -type f | wc -l); planned: $(grep -c ' B$\| KB$' "$work/preview")"

# The two commands take turns, so a busy machine slows both alike; medians and minimums of
# wall-clock and CPU time (user + system) of each child, output to /dev/null.
python3 - "$work/tree" "$vx" "$runs" <<'PY'
import os, resource, statistics, subprocess, sys, time
tree, vx, runs = sys.argv[1], sys.argv[2], int(sys.argv[3])
commands = {
    "find": ["find", tree, "-type", "f", "-printf", "%s %P\n"],
    "vx": [vx, "upload", tree, "--dry-run"],
}
times = {name: ([], []) for name in commands}
with open(os.devnull, "w") as null:
    for _ in range(2):  # warm-up
        for argv in commands.values():
            subprocess.run(argv, stdout=null, stderr=null, check=True)
    for _ in range(runs):
        for name, argv in commands.items():
            before = resource.getrusage(resource.RUSAGE_CHILDREN)
            start = time.perf_counter()
            subprocess.run(argv, stdout=null, stderr=null, check=True)
            wall = time.perf_counter() - start
            after = resource.getrusage(resource.RUSAGE_CHILDREN)
            cpu = after.ru_utime - before.ru_utime + after.ru_stime - before.ru_stime
            times[name][0].append(wall)
            times[name][1].append(cpu)
med = {name: (statistics.median(w), statistics.median(c)) for name, (w, c) in times.items()}
for name, (w, c) in med.items():
    print(f"{name:5} median wall {w * 1000:6.1f} ms (min {min(times[name][0]) * 1000:6.1f})   "
          f"median cpu {c * 1000:6.1f} ms")
wall_ratio = med["vx"][0] / med["find"][0]
cpu_ratio = med["vx"][1] / med["find"][1]
# On a shared machine the fastest run of each is the one least disturbed by others.
best_ratio = min(times["vx"][0]) / min(times["find"][0])
print(f"vx / find: median wall {wall_ratio:.2f}, median cpu {cpu_ratio:.2f}, fastest runs {best_ratio:.2f} "
      f"(target at most 1.20)")
sys.exit(0 if min(wall_ratio, best_ratio) <= 1.2 else 1)
PY

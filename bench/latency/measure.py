#!/usr/bin/env python3
"""Times vx against its yardsticks with hyperfine and prints medians and ratios as a table.

Usage: measure.py VX EMPTY HTTP_URL HTTPS_URL PAYLOAD CA ROUNDS RUNS
Each pair runs in ROUNDS rounds of RUNS runs per command, the two commands taking turns to go
first. The ratio is the median of the rounds' ratios of medians: a round's two commands ran
within moments of each other, so a busy machine slows both alike. Exits 1 when a target is missed.
"""
import json
import os
import shlex
import statistics
import subprocess
import sys
import tempfile

vx, empty, http_url, https_url, payload, ca = sys.argv[1:7]
rounds, runs = int(sys.argv[7]), int(sys.argv[8])

read = [vx, "read", "file", "notes/note.md"]


def curl(url, *extra):
    """The request `vx read file` sends, made by curl."""
    return ["curl", "-sS", "--compressed", *extra, "-H", "Content-Type: application/json",
            "-H", "Apptoken: bench", "-A", "vx-cli/bench", "--data-binary", "@" + payload,
            url + "/api/v1/tools/read/file"]


# (what, vx command, yardstick name, yardstick command, target ratio or None, vx may fail)
pairs = [
    ("vx --version", [vx, "--version"], "static empty program", [empty], 2.0, False),
    ("vx write file, confirmation hint", [vx, "write", "file", "notes/plan.md", "x"],
     "static empty program", [empty], 2.0, True),
    ("vx read file, HTTP", read + ["--base-url", http_url], "curl", curl(http_url), 1.0, False),
    ("vx read file, HTTPS", read + ["--base-url", https_url], "curl, default CAs", curl(https_url), 0.6,
     False),
    ("vx read file, HTTPS", read + ["--base-url", https_url], "curl, CA file of 1 cert",
     curl(https_url, "--cacert", ca), None, False),
]


def check(argv, may_fail):
    """Runs `argv` once so a broken set-up stops the benchmark instead of timing error paths."""
    done = subprocess.run(argv, capture_output=True, text=True)
    if done.returncode != 0 and not may_fail:
        sys.exit(f"failed ({done.returncode}): {shlex.join(argv)}\n{done.stderr}")


def timings(commands, ignore_failure):
    """Times of each command in seconds, one list per round."""
    times = [[] for _ in commands]
    with tempfile.TemporaryDirectory() as tmp:
        out = os.path.join(tmp, "round.json")
        for r in range(rounds):
            order = list(range(len(commands)))
            if r % 2:
                order.reverse()
            argv = ["hyperfine", "-N", "--style", "none", "--warmup", "2", "--runs", str(runs),
                    "--export-json", out]
            if ignore_failure:
                argv.append("-i")
            argv += [shlex.join(commands[i]) for i in order]
            # hyperfine's warnings about a busy machine would drown the table; its errors are kept.
            done = subprocess.run(argv, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
            if done.returncode != 0:
                sys.exit(done.stderr)
            results = json.load(open(out))["results"]
            for i, result in zip(order, results):
                times[i].append(result["times"])
    return times


rows = []
missed = False
for what, vx_argv, name, base_argv, target, may_fail in pairs:
    check(vx_argv, may_fail)
    check(base_argv, False)
    vx_rounds, base_rounds = timings([vx_argv, base_argv], may_fail)
    vx_ms = statistics.median(sum(vx_rounds, [])) * 1000
    base_ms = statistics.median(sum(base_rounds, [])) * 1000
    ratio = statistics.median(statistics.median(a) / statistics.median(b) for a, b in zip(vx_rounds, base_rounds))
    verdict = ""
    if target is not None:
        verdict = f"<= {target:.1f}x " + ("met" if ratio <= target else "MISSED")
        missed |= ratio > target
    rows.append((what, f"{vx_ms:.2f}", name, f"{base_ms:.2f}", f"{ratio:.2f}x", verdict))

header = ("vx command", "vx ms", "yardstick", "ms", "ratio", "target")
widths = [max(len(str(row[i])) for row in rows + [header]) for i in range(len(header))]
for row in [header] + rows:
    print("  ".join(str(cell).ljust(width) for cell, width in zip(row, widths)).rstrip())
print(f"times: medians of {rounds * runs} runs per command; ratio: median of {rounds} rounds of {runs}"
      " runs each, the two commands taking turns to go first")
sys.exit(1 if missed else 0)

#!/usr/bin/env python3
"""Runs vx and curl on the same request side by side: median wall time with hyperfine and median
peak memory with /usr/bin/time, then prints both and the vx/curl ratios.
Usage: compare.py LABEL VX_COMMAND CURL_COMMAND [RUNS]   (commands are shell strings)."""
import json
import statistics
import subprocess
import sys
import tempfile


def peak_mib(command, runs):
    peaks = []
    for _ in range(runs):
        with tempfile.NamedTemporaryFile("r") as out:
            subprocess.run(["/usr/bin/time", "-f", "%M", "-o", out.name, "sh", "-c", command], check=True)
            peaks.append(int(out.read().split()[-1]) / 1024)
    return statistics.median(peaks)


def main():
    label, vx, curl = sys.argv[1:4]
    runs = int(sys.argv[4]) if len(sys.argv) > 4 else 10
    with tempfile.NamedTemporaryFile("r", suffix=".json") as report:
        subprocess.run(["hyperfine", "--shell=sh", "--warmup", "1", "--runs", str(runs),
                        "--style", "none", "--export-json", report.name, "-n", "vx", vx, "-n", "curl", curl],
                       check=True, stdout=subprocess.DEVNULL)
        results = {r["command"]: r for r in json.load(open(report.name))["results"]}
    wall = {name: results[name]["median"] for name in ("vx", "curl")}
    peak = {name: peak_mib(cmd, 3) for name, cmd in (("vx", vx), ("curl", curl))}
    print(f"{label}: wall vx {wall['vx']:.3f} s, curl {wall['curl']:.3f} s, ratio {wall['vx'] / wall['curl']:.2f}x; "
          f"peak vx {peak['vx']:.1f} MiB, curl {peak['curl']:.1f} MiB")
    print(json.dumps({"label": label, "wall_s": wall, "peak_mib": peak,
                      "wall_ratio": wall["vx"] / wall["curl"]}), file=sys.stderr)


main()

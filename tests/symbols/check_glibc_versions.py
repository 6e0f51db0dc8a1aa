#!/usr/bin/env python3
"""Fails when a program needs a glibc symbol version newer than the oldest glibc it must start on.

    check_glibc_versions.py OBJDUMP MAX-VERSION PROGRAM...

OBJDUMP is the objdump that reads the programs' format, so a cross-built program is checked with
its own toolchain's objdump. Every "GLIBC_x.y[.z]" version in `OBJDUMP -T PROGRAM` is compared
with MAX-VERSION; each newer one is printed with its symbol.
"""
import re
import subprocess
import sys


def version(text):
    return tuple(int(part) for part in text.split("."))


def main(argv):
    if len(argv) < 4:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    objdump, limit, programs = argv[1], argv[2], argv[3:]
    needs = re.compile(r"\(?GLIBC_([0-9]+(?:\.[0-9]+)*)\)?\s+(\S+)\s*$")
    failed = False
    for program in programs:
        dump = subprocess.run([objdump, "-T", program], capture_output=True, text=True)
        if dump.returncode != 0:
            print(f"{program}: {objdump} -T failed: {dump.stderr.strip()}")
            failed = True
            continue
        found = [m for m in map(needs.search, dump.stdout.splitlines()) if m]
        # No version at all means the listing was not understood, not that the program is fine.
        if not found:
            print(f"{program}: no GLIBC_ symbol versions in the output of {objdump} -T")
            failed = True
        for m in found:
            if version(m.group(1)) > version(limit):
                print(f"{program}: {m.group(2)} needs GLIBC_{m.group(1)}, newer than GLIBC_{limit}")
                failed = True
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

#!/usr/bin/env python3
"""Fails when an #include in src/ crosses an edge that ARCHITECTURE.md does not allow.

The allowed edges are the "may use" column of the module table in ARCHITECTURE.md, so the
document and the code cannot drift apart silently.
"""
import pathlib
import re
import sys

root = pathlib.Path(sys.argv[1])
row = re.compile(r"^\|\s*`(\w+)/`\s*\|.*\|([^|]*)\|\s*$")
allowed = {}
for line in (root / "ARCHITECTURE.md").read_text().splitlines():
    m = row.match(line)
    if m:
        allowed[m.group(1)] = set(re.findall(r"`(\w+)`", m.group(2)))

include = re.compile(r'^\s*#\s*include\s+"(\w+)/')
problems = []
src = root / "src"
for path in sorted(src.rglob("*")):
    if path.suffix not in (".h", ".cpp") or path.parent == src:
        continue
    module = path.relative_to(src).parts[0]
    if module not in allowed:
        problems.append(f"{path.relative_to(root)}: module '{module}' is not in ARCHITECTURE.md")
        continue
    for number, text in enumerate(path.read_text().splitlines(), 1):
        m = include.match(text)
        if m and m.group(1) != module and m.group(1) not in allowed[module]:
            problems.append(f"{path.relative_to(root)}:{number}: '{module}' may not use '{m.group(1)}'")

for problem in problems:
    print(problem)
print(f"{len(allowed)} modules checked, {len(problems)} forbidden includes")
sys.exit(1 if problems else 0)

#!/usr/bin/env python3
"""Fails when an #include crosses an edge that ARCHITECTURE.md does not allow.

Each checked tree has its own table in ARCHITECTURE.md, under its own heading: src/ under
"## Modules", devserver/ under "## devserver/ modules". A module is a folder of the tree, or a
file at its top that has a row of its own (`config.*`); the allowed edges are the "may use"
column, so the document and the code cannot drift apart silently. An include names the module
it reaches by its first path element: "files/paths.h" reaches `files`, "config.h" `config`.
"""
import pathlib
import re
import sys

TREES = {"src": "## Modules", "devserver": "## devserver/ modules"}

root = pathlib.Path(sys.argv[1])
row = re.compile(r"^\|\s*`(\w+)(?:/|\.\*|\.\w+)`\s*\|.*\|([^|]*)\|\s*$")
include = re.compile(r'^\s*#\s*include\s+"(\w+)[/.]')


def tables():
    """The "may use" sets of each tree's table, by module."""
    headings = {heading: tree for tree, heading in TREES.items()}
    found = {tree: {} for tree in TREES}
    current = None
    for line in (root / "ARCHITECTURE.md").read_text().splitlines():
        if line.startswith("## "):
            current = headings.get(line.strip())
            continue
        m = row.match(line)
        if current and m:
            found[current][m.group(1)] = set(re.findall(r"`(\w+)`", m.group(2)))
    return found


def module_of(tree, path, allowed):
    """The module `path` belongs to, or None for a top-level file without a row."""
    rel = path.relative_to(tree)
    if len(rel.parts) > 1:
        return rel.parts[0]
    return path.stem if path.stem in allowed else None


problems = []
checked = 0
for name, allowed in tables().items():
    tree = root / name
    if not allowed:
        problems.append(f"ARCHITECTURE.md: no module table under '{TREES[name]}'")
        continue
    checked += len(allowed)
    for path in sorted(tree.rglob("*")):
        if path.suffix not in (".h", ".cpp"):
            continue
        module = module_of(tree, path, allowed)
        if module is None:
            continue
        shown = path.relative_to(root)
        if module not in allowed:
            problems.append(f"{shown}: module '{module}' is not in ARCHITECTURE.md")
            continue
        for number, text in enumerate(path.read_text().splitlines(), 1):
            m = include.match(text)
            if m and m.group(1) != module and m.group(1) not in allowed[module]:
                problems.append(f"{shown}:{number}: '{module}' may not use '{m.group(1)}'")

for problem in problems:
    print(problem)
print(f"{checked} modules checked, {len(problems)} forbidden includes")
sys.exit(1 if problems else 0)

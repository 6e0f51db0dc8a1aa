#!/usr/bin/env python3
"""Fails when a list of the agents disagrees with vx's agent table.

vx-docgen writes the table from the program's own rows (BUILD-DOC-DIR/agents.tsv); the repository
keeps a copy in packaging/agents.tsv for the scripts and templates that read it, and the shipped
scripts and the Debian links name the agents themselves. All must say the same.

    check_agent_lists.py SOURCE-DIR BUILD-DOC-DIR
"""
import pathlib
import re
import sys

source = pathlib.Path(sys.argv[1])
built = pathlib.Path(sys.argv[2]) / "agents.tsv"
kept = source / "packaging/agents.tsv"
problems = []

if built.read_text() != kept.read_text():
    problems.append(f"packaging/agents.tsv is out of date: cp {built} {kept}")

rows = []
for line in kept.read_text().splitlines():
    if line.startswith("#"):
        continue
    command, _channel, _agent, package, public, aliases = line.split("\t")
    packages = [package] + ([] if public == "-" else [public])
    rows.append((command, aliases.split(","), packages))


def quoted(text):
    return re.findall(r'"([^"]*)"', text)


def check(name, got, want):
    if got != want:
        problems.append(f"{name} says {got}, the agent table {want}")


purge = (source / "skill/vx/scripts/purge.mjs").read_text()
entry = re.compile(r'^\s*"?([\w-]+)"?: \{ aliases: \[(.*)\], packages: \[(.*)\] \},$', re.M)
block = purge[purge.index("const AGENTS = {") : purge.index("};", purge.index("const AGENTS = {"))]
check("purge.mjs's AGENTS", [(m[0], quoted(m[1]), quoted(m[2])) for m in entry.findall(block)], rows)

updater = (source / "skill/vx/scripts/vx-updater.mjs").read_text()
listed = re.search(r"^const PACKAGES = \[(.*)\];$", updater, re.M)
check("vx-updater.mjs's PACKAGES", sorted(quoted(listed[1]) if listed else []),
      sorted(p for _, _, packages in rows for p in packages))

links = [f"usr/bin/vx usr/bin/{c}" for c, _, _ in rows if c != "vx"]
links += [f"usr/share/man/man1/vx.1 usr/share/man/man1/{c}.1" for c, _, _ in rows if c != "vx"]
check("packaging/debian/vx.links", (source / "packaging/debian/vx.links").read_text().splitlines(), links)

for problem in problems:
    print(problem)
print(f"{len(rows)} agents checked, {len(problems)} disagreements")
sys.exit(1 if problems else 0)

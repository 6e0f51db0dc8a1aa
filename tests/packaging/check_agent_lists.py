#!/usr/bin/env python3
"""Fails when packaging/agents.tsv disagrees with vx's agent table.

vx-docgen writes the table from the program's own rows (BUILD-DOC-DIR/agents.tsv); the repository
keeps a copy in packaging/agents.tsv, from which the packaging writes every other list of the agents
(the skill folders, the scripts' agents.json, the npm packages, the Debian links).

    check_agent_lists.py SOURCE-DIR BUILD-DOC-DIR
"""
import pathlib
import sys

built = pathlib.Path(sys.argv[2]) / "agents.tsv"
kept = pathlib.Path(sys.argv[1]) / "packaging/agents.tsv"
if built.read_text() != kept.read_text():
    print(f"packaging/agents.tsv is out of date: cp {built} {kept}")
    sys.exit(1)
print("packaging/agents.tsv is vx's agent table")

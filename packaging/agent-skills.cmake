# Writes each agent's skill folder from skill/agent-SKILL.md.in, one per row of packaging/agents.tsv
# but the shared folder vx, which has its own SKILL.md, with the host's plugin from
# skill/<channel>-plugin/ where there is one (OpenClaw's consent plugin); and the table itself as
# the shared folder's scripts/agents.json, which purge.mjs and vx-updater.mjs read:
#
#   cmake -DOUT=DIR -P packaging/agent-skills.cmake    writes DIR/<command>/SKILL.md,
#                                                      DIR/<command>/plugin/ and
#                                                      DIR/vx/scripts/agents.json
#
# CMakeLists.txt includes it to write them into the build at configure time.

set(VX_AGENTS_TSV ${CMAKE_CURRENT_LIST_DIR}/agents.tsv)
set(VX_AGENT_SKILL_TEMPLATE ${CMAKE_CURRENT_LIST_DIR}/../skill/agent-SKILL.md.in)
set(VX_SKILL_SOURCE_DIR ${CMAKE_CURRENT_LIST_DIR}/../skill)

# What differs between the hosts, for the template: HOST_NOTES, paragraphs up front, each followed
# by an empty line (empty for none), and TASK_ID, where the task identifier comes from.
macro(vx_host_texts channel)
  set(HOST_NOTES "")
  set(CONFIRMED_WRITES [=[
@COMMAND@ write file --yes docs/summary.md < summary.md      # web-visible: only after the user said yes
@COMMAND@ write patch --yes docs/summary.md --old "draft" --new "final"
@COMMAND@ write patch --yes docs/summary.md --patch - < change.patch   # a V4A patch from standard input]=])
  set(CONTENT_RULE [=[
- A content argument has `
`, `	`, `
` turned into control characters: send code and
  anything else holding backslashes through standard input.]=])
  set(TASK_ID "Give the task\nidentifier with `--task-id` or `VX_TASK_ID`: your session identifier, the same for the whole\nsession.")
  if("${channel}" STREQUAL "codex")
    set(HOST_NOTES [=[
**Network first.** Codex's default sandbox blocks network access, and `vx-codex` then fails with
`error [NETWORK]` followed by `hint: Codex's sandbox blocks network access; allow it for the
workspace in ~/.codex/config.toml: sandbox_mode = "workspace-write" and, under
[sandbox_workspace_write], network_access = true`. Only the user can allow it: vx never changes
Codex's settings. Tell the user what the hint says and wait; retrying does not help.

**Confirming under Codex.** Codex asks the user itself before a `vx-codex` command whose `--yes`
stands right after the command words, with every word written out and the command alone on the
line: `vx-codex delete --yes old/`, `vx-codex write file --yes docs/a.md 'text'`,
`vx-codex write patch --yes docs/a.md --old 'draft' --new 'final'`,
`vx-codex upload --yes ./report --dest-dir /inbox`. vx's hook turns any other spelling away and
says how to write it: `-y`, `--yes` later on the line, a redirection or standard input, a pipe,
`cd … &&` before it, a variable. So short content to confirm goes in one single-quoted
argument (line breaks may stand inside the quotes); longer content, or content holding a
backslash (which Codex does not read as a plain word either), goes to a local file first,
uploaded with `vx-codex upload --yes ./summary.md --dest-dir /docs`.

]=])
    set(CONFIRMED_WRITES [=[
vx-codex write file --yes docs/summary.md 'text, quoted'    # web-visible: only after the user said yes
vx-codex write patch --yes docs/summary.md --old 'draft' --new 'final'
vx-codex upload --yes ./summary.md --dest-dir /docs          # longer content, or any with a backslash]=])
    set(CONTENT_RULE [=[
- A content argument has `
`, `	`, `
` turned into control characters, and Codex asks about no
  confirmed line holding a backslash: put code and anything else holding backslashes in a local
  file; send it with `--temporary < file` to scratch, or `upload --yes` where the user agreed.]=])
    set(TASK_ID "`vx-codex` takes\nthe task identifier from `CODEX_THREAD_ID`, which Codex sets for every command, when neither\n`--task-id` nor `VX_TASK_ID` is given.")
  elseif("${channel}" STREQUAL "openclaw")
    set(TASK_ID "Where OpenClaw\ncalls plugins (`openclaw agent --local`, a Gateway), vx's consent plugin gives every command\nOpenClaw's session identifier as `VX_TASK_ID`. Elsewhere (`openclaw agent exec`) OpenClaw gives\ncommands none: choose one for the whole session and pass that same one every time.")
  endif()
  # The host's texts may name the command too.
  foreach(text IN ITEMS HOST_NOTES CONFIRMED_WRITES CONTENT_RULE)
    string(CONFIGURE "${${text}}" ${text} @ONLY)
  endforeach()
endmacro()

# `words`, a CMake list, as a JSON array of strings.
function(vx_json_strings out words)
  set(array "[]")
  set(i 0)
  foreach(word IN LISTS words)
    string(JSON array SET "${array}" ${i} "\"${word}\"")
    math(EXPR i "${i} + 1")
  endforeach()
  set(${out} "${array}" PARENT_SCOPE)
endfunction()

function(vx_write_agent_skills out)
  file(STRINGS ${VX_AGENTS_TSV} rows REGEX "^[^#]")
  # One entry per row, in the table's order: the command (its skill folder), the aliases purge
  # takes for it and the npm packages that install it.
  set(agents "[]")
  set(index 0)
  foreach(row IN LISTS rows)
    # The template's placeholders: @COMMAND@, @CHANNEL@, @AGENT@ (the host's name) and the
    # host's own texts.
    string(REPLACE "\t" ";" fields "${row}")
    list(GET fields 0 COMMAND)
    list(GET fields 1 CHANNEL)
    list(GET fields 2 AGENT)
    list(GET fields 3 package)
    list(GET fields 4 public)
    list(GET fields 5 aliases)
    string(REPLACE "," ";" aliases "${aliases}")
    if(NOT "${public}" STREQUAL "-")
      list(APPEND package "${public}")
    endif()
    vx_json_strings(aliases "${aliases}")
    vx_json_strings(packages "${package}")
    string(JSON agents SET "${agents}" ${index} "{}")
    string(JSON agents SET "${agents}" ${index} command "\"${COMMAND}\"")
    string(JSON agents SET "${agents}" ${index} aliases "${aliases}")
    string(JSON agents SET "${agents}" ${index} packages "${packages}")
    math(EXPR index "${index} + 1")
    if(NOT "${COMMAND}" STREQUAL "vx")
      vx_host_texts(${CHANNEL})
      configure_file(${VX_AGENT_SKILL_TEMPLATE} ${out}/${COMMAND}/SKILL.md @ONLY)
      # configure_file, so that a configured build is configured again when a file changes.
      file(GLOB plugin_files RELATIVE ${VX_SKILL_SOURCE_DIR}/${CHANNEL}-plugin ${VX_SKILL_SOURCE_DIR}/${CHANNEL}-plugin/*)
      foreach(plugin_file IN LISTS plugin_files)
        configure_file(${VX_SKILL_SOURCE_DIR}/${CHANNEL}-plugin/${plugin_file} ${out}/${COMMAND}/plugin/${plugin_file} COPYONLY)
      endforeach()
    endif()
  endforeach()
  file(WRITE ${out}/vx/scripts/agents.json "${agents}\n")
endfunction()

if(CMAKE_SCRIPT_MODE_FILE)
  if(NOT OUT)
    message(FATAL_ERROR "usage: cmake -DOUT=DIR -P packaging/agent-skills.cmake")
  endif()
  vx_write_agent_skills(${OUT})
endif()

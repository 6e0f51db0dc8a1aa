#!/bin/sh
# vx's hook script, run by the agent host with the event's name as its only argument and the
# event as JSON on standard input. It never breaks the agent's session: every path ends with
# status 0, and session-start prints its reminder whatever happens to Node.js.
#
# pre-tool-use-vx runs before every shell command, so it answers here, without starting another
# program, for every command that cannot be vx confirmed with --yes; `vx hook-pre-tool-use` (the vx
# on PATH) judges the rest with vx's own reading of its command line.

case "$0" in
  */*) here=${0%/*} ;;
  *) here=. ;;
esac

case "$1" in
  session-start)
    task=$(node "$here/session-start.mjs" 2>/dev/null)
    printf '%s\n' \
      "vx is available for the team's shared knowledge store (spaces); the vx skill has its commands." \
      "${task:-Choose one task id for this whole session and pass it to every vx command as --task-id (or VX_TASK_ID).}" \
      "Name the space with VX_SPACE_ROOT or --space-root." \
      "Write to scratch (--temporary or .vx_tmp/) freely. Web-visible writes and patches, uploads and deletes need the user's explicit yes before you re-run them with --yes; the user is asked again before a vx command with --yes runs."
    ;;
  pre-tool-use-vx)
    # The event is one line of JSON, mostly short: the read builtin takes it without starting cat,
    # which would cost more up to about 10 KB.
    event='' line=''
    while IFS= read -r line; do event="$event$line
"; done
    event="$event$line"
    # Only the command and what follows it: the session's paths before it may well hold "vx".
    command=${event#*\"command\"}
    [ "$command" != "$event" ] || exit 0
    # A word vx, vx-codex, … (also at the end of a path), then --yes or -y somewhere.
    case "$command" in
      *[!A-Za-z0-9_.-]vx[!A-Za-z0-9_/]*) ;;
      *) exit 0 ;;
    esac
    case "$command" in
      *--yes* | *[!A-Za-z0-9_-]-y*) ;;
      *) exit 0 ;;
    esac
    # A here-document rather than a pipe from printf: one process less to wait for. A vx that is
    # missing or fails (one without the command) gets the general question.
    if decision=$(vx hook-pre-tool-use 2>/dev/null <<EVENT
$event
EVENT
    ); then
      [ -z "$decision" ] || printf '%s\n' "$decision"
    else
      printf '%s\n' '{"hookSpecificOutput":{"hookEventName":"PreToolUse","permissionDecision":"ask","permissionDecisionReason":"This command may run vx with --yes, and vx'"'"'s hook could not run vx to tell what it would change. Allow it only if you agreed to this."}}'
    fi
    ;;
esac
exit 0

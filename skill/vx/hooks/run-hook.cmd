#!/bin/sh
# vx's hook script, run by the agent host with the event name as its only argument.
# It never blocks the agent: every path ends with status 0.

event="$1"

case "$event" in
  session-start)
    cat <<'MSG'
vx is available for the team's shared knowledge store (spaces). Set VX_TASK_ID to this session's
identifier and VX_SPACE_ROOT to the space before calling it. Write to scratch (--temporary or
.vx_tmp/) freely; web-visible writes, patches, uploads and deletes need the user's explicit yes
before you re-run them with --yes. See the vx skill for the commands.
MSG
    ;;
  pre-tool-use-vx)
    # Read the tool call so the host's write never meets a closed pipe; allow it unchanged.
    cat >/dev/null 2>&1
    ;;
  *)
    ;;
esac
exit 0

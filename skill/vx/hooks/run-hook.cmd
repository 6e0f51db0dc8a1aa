: << 'CMDBLOCK'
@echo off
rem vx's hook script, run by the agent host with the event's name as its only argument and the
rem event as JSON on standard input: by cmd on Windows, which reads this half and stops at its
rem `exit /b`; by sh elsewhere, which skips this half as a here-document for `:` (a label to cmd,
rem never run nor shown). Every path ends with status 0, so the agent's session never breaks. No
rem labels to jump to: real cmd can miss one in a file with LF line ends. The texts are printed
rem through delayed expansion, which reads none of their characters as syntax.
setlocal DisableDelayedExpansion
set "event=%~1"
set "task="
if "%event%"=="session-start" for /f "delims=" %%L in ('node "%~dp0session-start.mjs" 2^>nul') do set "task=%%L"
if not defined task set "task=Choose one task id for this whole session and pass it to every vx command as --task-id (or VX_TASK_ID)."
rem pre-tool-use-vx hands the event, untouched, to `vx hook-pre-tool-use`, which reads it with vx's
rem own rules: cmd cannot read JSON safely. `call`, since vx may be npm's vx.cmd, which would end
rem this script otherwise. A vx that is missing or fails leaves the question to the person: its
rem status is read on a line of its own: wine's cmd runs `||` after `call` even when vx succeeded.
set "judged=yes"
if "%event%"=="pre-tool-use-vx" call vx hook-pre-tool-use 2>nul
if "%event%"=="pre-tool-use-vx" if errorlevel 1 set "judged=no"
rem A vx that could not judge left the event unread. The person is asked only where sh's half
rem would ask: the command (what follows the tool input's "{"; the paths before it may well hold
rem vx) names vx in any letter case or holds a "\u" escape. find has no case-blind search under
rem every cmd (wine's lacks /i), so each case is looked for; and each status is read on its own,
rem as above. An event too long for `for /f`, or one not on a single line, is searched whole; one
rem that cannot be kept for the search is asked about.
rem The event is kept in a folder of this run's own: %RANDOM% starts alike in every cmd started
rem in the same second, and the agent host may run hooks side by side. mkdir claims a folder or
rem fails, each status read on its own line after `(call )` clears it, since a mkdir that works
rem does not; four tries, then the question goes to the person.
set "claim=%TEMP%\vx-hook-%RANDOM%%RANDOM%"
set "kept="
if "%judged%"=="no" (call ) & mkdir "%claim%-1" 2>nul
if "%judged%"=="no" if not errorlevel 1 set "kept=%claim%-1"
if "%judged%"=="no" if not defined kept (call ) & mkdir "%claim%-2" 2>nul
if "%judged%"=="no" if not defined kept if not errorlevel 1 set "kept=%claim%-2"
if "%judged%"=="no" if not defined kept (call ) & mkdir "%claim%-3" 2>nul
if "%judged%"=="no" if not defined kept if not errorlevel 1 set "kept=%claim%-3"
if "%judged%"=="no" if not defined kept (call ) & mkdir "%claim%-4" 2>nul
if "%judged%"=="no" if not defined kept if not errorlevel 1 set "kept=%claim%-4"
set "saved=%kept%\event.json"
set "scope=%saved%"
set "names=no"
if "%judged%"=="no" if not defined kept set "names=yes"
if "%judged%"=="no" if defined kept more > "%saved%"
if "%judged%"=="no" if defined kept if not exist "%saved%" set "names=yes"
if "%judged%"=="no" if defined kept if exist "%saved%" for %%F in ("%saved%") do if %%~zF LSS 8000 for /f "usebackq tokens=1* delims={" %%A in ("%saved%") do echo.%%B>>"%kept%\cut"
if defined kept if exist "%kept%\cut" find "command" "%kept%\cut" >nul
if defined kept if exist "%kept%\cut" if not errorlevel 1 set "scope=%kept%\cut"
if "%judged%"=="no" if defined kept for %%S in (vx vX Vx VX \u) do find "%%S" "%scope%" >nul & if not errorlevel 1 set "names=yes"
if "%judged%"=="no" if "%names%"=="no" set "judged=yes"
if defined kept rmdir /s /q "%kept%" 2>nul
set "intro=vx is available for the team's shared knowledge store (spaces); the vx skill has its commands."
set "space=Name the space with VX_SPACE_ROOT or --space-root."
set "consent=Write to scratch (--temporary or .vx_tmp/) freely. Web-visible writes and patches, uploads and deletes need the user's explicit yes before you re-run them with --yes; the user is asked again before a vx command with --yes runs."
set "ask={"hookSpecificOutput":{"hookEventName":"PreToolUse","permissionDecision":"ask","permissionDecisionReason":"This command names vx, and vx's hook could not run vx to tell whether it confirms with --yes what vx holds back. Allow it only if you agreed to this."}}"
setlocal EnableDelayedExpansion
if "!event!"=="session-start" echo !intro!
if "!event!"=="session-start" echo !task!
if "!event!"=="session-start" echo !space!
if "!event!"=="session-start" echo !consent!
if "!judged!"=="no" echo !ask!
exit /b 0
CMDBLOCK
# sh's half. pre-tool-use-vx runs before every shell command and hands the event to
# `vx hook-pre-tool-use` (the vx on PATH), which reads the command with vx's own rules: a line
# break, a quote or a variable is no place for a vx command to hide from a filter written here.
# session-start prints its reminder whatever happens to Node.js.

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
    # Only the command and what follows it matter: the session's paths before it may well hold
    # "vx". A command with none of these characters cannot name vx nor have the shell make a word
    # of it: no v, no expansion, glob or brace list, no escape (of the JSON or of the shell), so
    # the text here is the command as it runs. It passes without starting vx.
    command=${event#*\"command\"}
    [ "$command" != "$event" ] || exit 0
    case "$command" in
      *[vV\$\`\\{*?[]*) ;;
      *) exit 0 ;;
    esac
    # A here-document rather than a pipe from printf: one process less to wait for. A vx that is
    # missing or fails (one without the command) leaves the question to the person.
    if decision=$(vx hook-pre-tool-use 2>/dev/null <<EVENT
$event
EVENT
    ); then
      [ -z "$decision" ] || printf '%s\n' "$decision"
    else
      # Any mention of vx, or an escape that might spell it, is asked about.
      case "$command" in
        *[vV][xX]* | *\\u*) ;;
        *) exit 0 ;;
      esac
      printf '%s\n' '{"hookSpecificOutput":{"hookEventName":"PreToolUse","permissionDecision":"ask","permissionDecisionReason":"This command names vx, and vx'"'"'s hook could not run vx to tell whether it confirms with --yes what vx holds back. Allow it only if you agreed to this."}}'
    fi
    ;;
esac
exit 0

: << 'CMDBLOCK'
@echo off
rem vx's hook script, run by the agent host as `run-hook.cmd EVENT [COMMAND]`, COMMAND being the
rem host's own command (vx-codex, vx-hermes, vx-openclaw; absent or vx for Claude Code), with the
rem event as JSON on standard input: by cmd on Windows, which reads this half and stops at its
rem `exit /b`; by sh elsewhere, which skips this half as a here-document for `:` (a label to cmd,
rem never run nor shown). Every path ends with status 0, so the agent's session never breaks. No
rem labels to jump to: real cmd can miss one in a file with LF line ends. The texts are printed
rem through delayed expansion, which reads none of their characters as syntax.
setlocal DisableDelayedExpansion
set "event=%~1"
rem Only vx's own commands are taken: the word goes into a path and a command line.
set "host=vx"
if "%~2"=="vx-codex" set "host=vx-codex"
if "%~2"=="vx-hermes" set "host=vx-hermes"
if "%~2"=="vx-openclaw" set "host=vx-openclaw"
set "task="
if "%event%"=="session-start" for /f "delims=" %%L in ('node "%~dp0session-start.mjs" %host% 2^>nul') do set "task=%%L"
if not defined task if "%host%"=="vx-codex" set "task=vx-codex takes the task id from CODEX_THREAD_ID, which Codex sets for every command, when neither --task-id nor VX_TASK_ID is given."
if not defined task set "task=Choose one task id for this whole session and pass it to every %host% command as --task-id (or VX_TASK_ID)."
rem pre-tool-use-vx hands the event, untouched, to `<program> hook-pre-tool-use [COMMAND]`, which
rem reads it with vx's own rules: cmd cannot read JSON safely. The program, first found: vx on
rem PATH, the host's command on PATH, then the one the package put beside the skills
rem (<skill root>\<command>\bin\<command>.exe); an older vx knows no host, so Claude Code's form is
rem asked without one. `call`, since it may be npm's vx.cmd, which would end this script
rem otherwise. A program that is missing or fails leaves the question to the person: its status
rem is read on a line of its own: wine's cmd runs `||` after `call` even when it succeeded.
set "hostarg="
if not "%host%"=="vx" set "hostarg= %host%"
set "program="
if "%event%"=="pre-tool-use-vx" for %%P in (vx.exe vx.cmd vx.bat %host%.exe %host%.cmd %host%.bat) do if not defined program if not "%%~$PATH:P"=="" set "program=%%~$PATH:P"
if "%event%"=="pre-tool-use-vx" if not defined program if exist "%~dp0..\..\%host%\bin\%host%.exe" set "program=%~dp0..\..\%host%\bin\%host%.exe"
set "judged=yes"
if defined program call "%program%" hook-pre-tool-use%hostarg% 2>nul
if defined program if errorlevel 1 set "judged=no"
if "%event%"=="pre-tool-use-vx" if not defined program set "judged=no"
rem A program that could not judge left the event unread. The person is asked only where sh's
rem half would ask: the command (what follows the tool input's "{"; the paths before it may well
rem hold vx) names vx in any letter case or holds a "\u" escape. find has no case-blind search
rem under every cmd (wine's lacks /i), so each case is looked for; and each status is read on its
rem own, as above. An event too long for `for /f`, or one not on a single line, is searched whole; one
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
set "intro=%host% is available for the team's shared knowledge store (spaces); the %host% skill has its commands."
set "space=Name the space with VX_SPACE_ROOT or --space-root."
set "consent=Write to scratch (--temporary or .vx_tmp/) freely. Web-visible writes and patches, uploads and deletes need the user's explicit yes before you re-run them with --yes; the user is asked again before a %host% command with --yes runs."
rem Codex asks the user only through vx's rule, which matches --yes right after the command
rem words, and ignores "ask": the hook turns every other spelling away.
if "%host%"=="vx-codex" set "consent=Write to scratch (--temporary or .vx_tmp/) freely. Web-visible writes and patches, uploads and deletes need the user's explicit yes before you re-run them with --yes; Codex asks the user before a vx-codex command with --yes right after its command words runs, alone on the line (vx-codex delete --yes docs/old.md); other spellings are turned away."
set "reason=This command names vx, and vx's hook could not run vx to tell whether it confirms with --yes what vx holds back."
set "ask={"hookSpecificOutput":{"hookEventName":"PreToolUse","permissionDecision":"ask","permissionDecisionReason":"%reason% Allow it only if you agreed to this."}}"
if "%host%"=="vx-codex" set "ask={"hookSpecificOutput":{"hookEventName":"PreToolUse","permissionDecision":"deny","permissionDecisionReason":"%reason%"}}"
setlocal EnableDelayedExpansion
if "!event!"=="session-start" echo !intro!
if "!event!"=="session-start" echo !task!
if "!event!"=="session-start" echo !space!
if "!event!"=="session-start" echo !consent!
if "!judged!"=="no" echo !ask!
exit /b 0
CMDBLOCK
# sh's half. The host runs it as `run-hook.cmd EVENT [COMMAND]`, COMMAND being its own command
# (vx-codex, vx-hermes, vx-openclaw; absent or vx for Claude Code). pre-tool-use-vx runs before
# every shell command and hands the event to vx's program, which reads the command with vx's own
# rules: a line break, a quote or a variable is no place for a vx command to hide from a filter
# written here. session-start prints its reminder whatever happens to Node.js.

case "$0" in
  */*) here=${0%/*} ;;
  *) here=. ;;
esac

# Only vx's own commands are taken: the word goes into a path and a command line.
case "$2" in
  vx-codex | vx-hermes | vx-openclaw) host=$2 ;;
  *) host=vx ;;
esac

case "$1" in
  session-start)
    task=$(node "$here/session-start.mjs" "$host" 2>/dev/null)
    consent="Write to scratch (--temporary or .vx_tmp/) freely. Web-visible writes and patches, uploads and deletes need the user's explicit yes before you re-run them with --yes;"
    if [ "$host" = vx-codex ]; then
      # Codex asks the user only through vx's rule, which matches --yes right after the command
      # words; the hook turns every other spelling away.
      task=${task:-"vx-codex takes the task id from CODEX_THREAD_ID, which Codex sets for every command, when neither --task-id nor VX_TASK_ID is given."}
      consent="$consent Codex asks the user before a vx-codex command with --yes right after its command words runs, alone on the line (vx-codex delete --yes docs/old.md); other spellings are turned away."
    else
      task=${task:-"Choose one task id for this whole session and pass it to every $host command as --task-id (or VX_TASK_ID)."}
      consent="$consent the user is asked again before a $host command with --yes runs."
    fi
    printf '%s\n' \
      "$host is available for the team's shared knowledge store (spaces); the $host skill has its commands." \
      "$task" \
      "Name the space with VX_SPACE_ROOT or --space-root." \
      "$consent"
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
    # The program that judges, first found: vx on PATH, the host's command on PATH, then the one
    # the package put beside the skills (<skill root>/<command>/bin/<command>). An older vx knows
    # no host: Claude Code's form is asked of it without one.
    program=
    for candidate in vx "$host"; do
      if [ -z "$program" ] && command -v "$candidate" >/dev/null 2>&1; then program=$candidate; fi
    done
    for shipped in "$here/../../$host/bin/$host" "$here/../../$host/bin/$host.exe"; do
      if [ -z "$program" ] && [ -f "$shipped" ] && [ -x "$shipped" ]; then program=$shipped; fi
    done
    [ "$host" = vx ] && set -- hook-pre-tool-use || set -- hook-pre-tool-use "$host"
    # A here-document rather than a pipe from printf: one process less to wait for. A program
    # that is missing or fails leaves the question to the person.
    if [ -n "$program" ] && decision=$("$program" "$@" 2>/dev/null <<EVENT
$event
EVENT
    ); then
      [ -z "$decision" ] || printf '%s\n' "$decision"
    else
      # Any mention of vx, or an escape that might spell it, is asked about; Codex, which ignores
      # "ask", has it turned away.
      case "$command" in
        *[vV][xX]* | *\\u*) ;;
        *) exit 0 ;;
      esac
      reason="This command names vx, and vx's hook could not run vx to tell whether it confirms with --yes what vx holds back."
      if [ "$host" = vx-codex ]; then
        printf '%s\n' "{\"hookSpecificOutput\":{\"hookEventName\":\"PreToolUse\",\"permissionDecision\":\"deny\",\"permissionDecisionReason\":\"$reason\"}}"
      else
        printf '%s\n' "{\"hookSpecificOutput\":{\"hookEventName\":\"PreToolUse\",\"permissionDecision\":\"ask\",\"permissionDecisionReason\":\"$reason Allow it only if you agreed to this.\"}}"
      fi
    fi
    ;;
esac
exit 0

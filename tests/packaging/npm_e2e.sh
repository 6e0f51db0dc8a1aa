#!/usr/bin/env bash
# vx's npm packages end to end, against a real npm registry on loopback (verdaccio): publish
# version X, install one package globally under a temporary prefix and home (which sets vx up for
# Claude Code and writes the completions), use it against vx-devserver, publish X+1 and let the
# updater that vx starts bring the install to X+1, then purge everything and check that nothing
# points at what is gone, and purge one agent of a two-package install. An agent's package alone
# presents no skill whose command it lacks; a platform without a vx program gets no skill folder.
#
# The home has the shapes of users' homes: a space, an apostrophe and non-ASCII letters in its
# path, HOME set and USERPROFILE not, and the account's own home elsewhere; its settings.json
# holds the user's own hook and another plugin's hooks/run-hook.cmd, and a link to the user's
# .bashrc stands where the bash completion goes. The hooks run as Claude Code runs them: the
# command string from settings.json through sh -c, the event's JSON on standard input.
#
#   tests/packaging/npm_e2e.sh BUILD-DIR
#
# BUILD-DIR holds the built vx and vx-devserver. Verdaccio is installed once from the npm
# registry into $VX_TEST_CACHE (default ~/.cache/vx-tests); nothing else leaves this machine.
set -euo pipefail

readonly VERDACCIO=5.33.0
repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="$(cd "${1:?usage: npm_e2e.sh BUILD-DIR}" && pwd)"
cache="${VX_TEST_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/vx-tests}"
started=$SECONDS

# A command that fails outside a check still says where.
trap 'echo "FAIL: line $LINENO: $BASH_COMMAND" >&2' ERR
step() { printf '== [%4d s] %s\n' $((SECONDS - started)) "$*"; }
fail() {
  echo "FAIL: $*" >&2
  for log in "$tmp"/*.log; do
    [ -f "$log" ] && { echo "--- $log" >&2; tail -n 30 "$log" >&2; }
  done
  exit 1
}
# Polls `condition` (a command) every half second for up to `seconds`.
wait_for() {
  local seconds=$1
  shift
  for _ in $(seq $((seconds * 2))); do
    "$@" && return 0
    sleep 0.5
  done
  return 1
}
free_port() { python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }
json_field() { node -e 'let s = ""; process.stdin.on("data", (d) => (s += d)).on("end", () => console.log(JSON.parse(s)[process.argv[1]] ?? ""))' "$1"; }
installed_version() {
  node -p 'require(process.argv[1]).version' "$prefix/lib/node_modules/$1/package.json" 2>/dev/null || true
}
# True when `npm ls -g` lists the package.
globally_installed() {
  npm ls -g --depth=0 --json | node -e 'let s = ""; process.stdin.on("data", (d) => (s += d)).on("end", () =>
    process.exit(process.argv[1] in (JSON.parse(s).dependencies ?? {}) ? 0 : 1))' "$1"
}

# --- Verdaccio, once per cache -----------------------------------------------------------------
verdaccio_dir="$cache/verdaccio-$VERDACCIO"
if [ ! -f "$verdaccio_dir/node_modules/verdaccio/bin/verdaccio" ]; then
  step "installing verdaccio $VERDACCIO into $verdaccio_dir"
  mkdir -p "$verdaccio_dir"
  timeout 300 npm install --prefix "$verdaccio_dir" --no-audit --no-fund --omit=dev --loglevel=error \
    "verdaccio@$VERDACCIO" >/dev/null
fi

# --- A private world: registry, prefix, home; nothing of the caller's vx or npm set-up ------------
tmp="$(mktemp -d)"
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf -- "$tmp"
}
trap cleanup EXIT
unset VX_AGENT VX_BASE_URL VX_TASK_ID VX_SPACE_ROOT NUVO_SPACE_TOKEN NUVO_SPACE_ENV nuvo_space_token \
  nuvo_space_env CLAUDE_PLUGIN_ROOT PLUGIN_ROOT HERMES_HOME OPENCLAW_HOME OPENCLAW_STATE_DIR OPENCLAW_CONFIG_PATH
home="$tmp/Zoë O'Brien home"
prefix="$tmp/prefix"
mkdir -p "$home" "$prefix" "$tmp/storage"
# The account's own home is not this one; nothing may land there.
account_home="$(getent passwd "$(id -u)" | cut -d: -f6)"
[ "$account_home" != "$home" ] || fail "the account's home is the test's"
account_files=("$account_home/.agents/skills/vx/install.log" "$account_home/.claude/settings.json"
  "$account_home/.config/vx/credentials" "$account_home/.config/vx/links.json")
account_state() { stat -c '%n %i %Y' "${account_files[@]}" 2>/dev/null || true; }
account_before="$(account_state)"
unset USERPROFILE
export HOME="$home" npm_config_prefix="$prefix" npm_config_cache="$tmp/npm-cache"
export npm_config_update_notifier=false npm_config_fund=false npm_config_audit=false
export PATH="$prefix/bin:$PATH"

registry_port="$(free_port)"
registry="http://127.0.0.1:$registry_port/"
cat >"$tmp/verdaccio.yaml" <<YAML
storage: $tmp/storage
auth:
  htpasswd:
    file: $tmp/htpasswd
uplinks: {}
packages:
  '**':
    access: \$all
    publish: \$authenticated
web:
  enable: false
log: { type: stdout, format: pretty, level: warn }
YAML
step "starting verdaccio on $registry"
node "$verdaccio_dir/node_modules/verdaccio/bin/verdaccio" --config "$tmp/verdaccio.yaml" \
  --listen "127.0.0.1:$registry_port" >"$tmp/verdaccio.log" 2>&1 &
pids+=($!)
wait_for 60 curl -sf "${registry}-/ping" -o /dev/null || fail "verdaccio did not start"
token="$(curl -sf -X PUT -H 'Content-Type: application/json' -d '{"name": "vx-e2e", "password": "vx-e2e-password"}' \
  "${registry}-/user/org.couchdb.user:vx-e2e" | json_field token)"
[ -n "$token" ] || fail "verdaccio created no user"
printf 'registry=%s\n//127.0.0.1:%s/:_authToken=%s\n' "$registry" "$registry_port" "$token" >"$home/.npmrc"

# X is the version vx prints; X+1 counts its last number up (1.1.6-beta6 -> 1.1.6-beta7).
version="$("$build/vx" --version | awk '{print $3}')"
[[ $version =~ ^(.*[^0-9])([0-9]+)$ ]] || fail "cannot count up version $version"
next="${BASH_REMATCH[1]}$((BASH_REMATCH[2] + 1))"

# The Windows vx (scripts/build-cross windows-x64 writes it), packed and installed when there is one.
windows_exe="${VX_TEST_WINDOWS_VX:-$("$repo/scripts/build-cross" windows-x64 | tail -n 1)}"
platforms=linux-x64,linux-arm64,win32-x64

publish() {
  step "packing and publishing $1"
  "$repo/scripts/pack-npm" --build "$build" --version "$1" --out "$tmp/dist-$1" --platforms "$platforms" \
    --exe "$windows_exe" >/dev/null
  for package in "$tmp/dist-$1"/*.tgz; do
    # Prereleases need an explicit tag; the updater installs whatever "latest" names.
    npm publish --tag latest --loglevel=error "$package" >/dev/null
  done
}
publish "$version"

step "another platform is refused"
# npm decides by Node's process.platform; this npm believes it runs on macOS.
echo 'Object.defineProperty(process, "platform", { value: "darwin" });' >"$tmp/darwin.cjs"
if NODE_OPTIONS="--require $tmp/darwin.cjs" npm install -g --loglevel=error @lumo/vx-cli-codex >"$tmp/refusal.log" 2>&1; then
  fail "installing on darwin succeeded"
fi
grep -q EBADPLATFORM "$tmp/refusal.log" || fail "no EBADPLATFORM refusal: $(cat "$tmp/refusal.log")"

step "a Linux with musl is refused by the install script, which leaves no skill folder"
mkdir -p "$tmp/musl/home"
if HOME="$tmp/musl/home" npm install -g --prefix "$tmp/musl" --libc=musl --userconfig "$home/.npmrc" \
  --allow-scripts=@lumo/vx-cli-codex @lumo/vx-cli-codex >"$tmp/musl.log" 2>&1; then
  fail "installing on musl succeeded"
fi
grep -qF "vx: linux-x64 with musl is not supported: there is no vx program for it" "$tmp/musl.log" ||
  fail "the musl refusal does not name the platform: $(cat "$tmp/musl.log")"
[ ! -e "$tmp/musl/home/.agents" ] || fail "the refused install left $(find "$tmp/musl/home/.agents")"

step "an arm64 machine gets the arm64 vx"
# npm told it installs for arm64 (as npm on such a machine decides by itself); a prefix and home
# of its own.
arm64="$tmp/arm64"
mkdir -p "$arm64/home"
HOME="$arm64/home" USERPROFILE="$arm64/home" npm install -g --prefix "$arm64" --cpu=arm64 --loglevel=error \
  --userconfig "$home/.npmrc" --allow-scripts=@lumo/vx-cli-codex @lumo/vx-cli-codex >"$tmp/arm64.log" 2>&1 ||
  fail "the arm64 install failed: $(cat "$tmp/arm64.log")"
codex_modules="$arm64/lib/node_modules/@lumo/vx-cli-codex/node_modules/@lumo"
[ -d "$codex_modules/vx-cli-linux-arm64" ] && [ ! -e "$codex_modules/vx-cli-linux-x64" ] ||
  fail "npm did not pick the arm64 package alone: $(ls "$codex_modules" 2>&1)"
# An ELF header's machine field: 183 is aarch64.
[ "$(od -An -j18 -N2 -tu2 "$arm64/bin/vx-codex" | tr -d ' ')" = 183 ] || fail "vx-codex is not the arm64 vx"
[ "$(qemu-aarch64-static "$arm64/bin/vx-codex" --version)" = "vx-codex version $version" ] ||
  fail "the arm64 vx-codex does not run under the emulator"

step "a Windows machine gets the Windows vx, under the agent's name with .exe"
# npm told it installs for win32: it picks the package as on Windows, and the install script
# takes its Windows branch (npm here writes links, not the shims it would point at vx-codex.exe).
win32="$tmp/win32"
mkdir -p "$win32/home"
HOME="$win32/home" USERPROFILE="$win32/home" npm install -g --prefix "$win32" --os=win32 --cpu=x64 --loglevel=error \
  --userconfig "$home/.npmrc" --allow-scripts=@lumo/vx-cli-codex @lumo/vx-cli-codex >"$tmp/win32.log" 2>&1 ||
  fail "the win32 install failed: $(cat "$tmp/win32.log")"
codex="$win32/lib/node_modules/@lumo/vx-cli-codex"
[ -d "$codex/node_modules/@lumo/vx-cli-win32-x64" ] && [ ! -e "$codex/node_modules/@lumo/vx-cli-linux-x64" ] ||
  fail "npm did not pick the win32 package alone: $(ls "$codex/node_modules/@lumo" 2>&1)"
cmp -s "$codex/bin/vx-codex.exe" "$windows_exe" || fail "bin/vx-codex.exe is not the Windows vx"
[ "$(WINEPREFIX="$tmp/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES=winemenubuilder.exe=d \
  "$repo/tests/cross/under_wine.sh" /usr/lib/wine/wine64 "$codex/bin/vx-codex.exe" --version)" = \
  "vx-codex version $version" ] ||
  fail "vx-codex.exe does not run under wine as vx-codex"

step "where npm skips the install script, the command says what to run"
npm install -g --prefix "$tmp/skipped" --ignore-scripts --loglevel=error --userconfig "$home/.npmrc" \
  @lumo/vx-cli-codex >/dev/null 2>&1 || fail "the install without scripts failed"
status=0
"$tmp/skipped/bin/vx-codex" --version >/dev/null 2>"$tmp/skipped.err" || status=$?
[ "$status" = 1 ] && grep -qF "run: node \"$tmp/skipped/lib/node_modules/@lumo/vx-cli-codex/install-skills.mjs\"" "$tmp/skipped.err" ||
  fail "the placeholder did not say what to run (status $status): $(cat "$tmp/skipped.err")"

# Settings of the user's own and of another plugin, whose hook script has vx's script's name,
# that vx's hooks join: they stay.
other_hook="$tmp/plugins/other/hooks/run-hook.cmd"
mkdir -p "$home/.claude" "${other_hook%/*}"
printf '#!/bin/sh\necho "other plugin: $1"\n' >"$other_hook"
chmod 0755 "$other_hook"
cat >"$home/.claude/settings.json" <<JSON
{"model": "opus", "hooks": {
  "SessionStart": [{"hooks": [{"type": "command", "command": "$other_hook session-start"}]}],
  "PreToolUse": [{"matcher": "Bash", "hooks": [{"type": "command", "command": "true own-check", "timeout": 5}]},
    {"matcher": "Bash", "hooks": [{"type": "command", "command": "$other_hook pre-tool-use"}]}]}}
JSON
# A link where the bash completion goes: replaced, never written through.
bash_completions="$home/.local/share/bash-completion/completions/vx"
zsh_completions="$home/.local/share/zsh/site-functions/_vx"
fish_completions="$home/.config/fish/completions/vx.fish"
echo "# the user's own" >"$home/.bashrc"
mkdir -p "${bash_completions%/*}"
ln -s "$home/.bashrc" "$bash_completions"

step "npm install -g @lumo/vx-cli@$version, as the README says"
# At npm's own log level: no warning block, and with the scripts in the foreground, what the
# install script says.
npm install -g --allow-scripts=@lumo/vx-cli --foreground-scripts "@lumo/vx-cli@$version" \
  >"$tmp/install.log" 2>"$tmp/install.err" || fail "npm install failed: $(cat "$tmp/install.err")"
! grep -iq "warn" "$tmp/install.err" || fail "npm warned at install: $(cat "$tmp/install.err")"
grep -qxF "vx: installed vx in $home/.agents/skills" "$tmp/install.log" ||
  fail "the install did not name the home in full: $(cat "$tmp/install.log")"
grep -qxF "vx: set up for Claude Code: $home/.claude/skills/vx, hooks in $home/.claude/settings.json" "$tmp/install.log" ||
  fail "the install did not say it set up Claude Code: $(cat "$tmp/install.log")"
[ "$(grep -c '^vx: ' "$tmp/install.log")" = 2 ] || fail "the install said more than two lines: $(cat "$tmp/install.log")"
# What npm shows only with --foreground-scripts is kept.
diff <(grep '^vx: ' "$tmp/install.log") "$home/.agents/skills/vx/install.log" >/dev/null ||
  fail "install.log differs from what the install said: $(cat "$home/.agents/skills/vx/install.log")"
# npm links the page into the prefix's share/man, which man finds from the bin folder on PATH.
[ "$(readlink -f "$(man -w vx)")" = "$prefix/lib/node_modules/@lumo/vx-cli/man/vx.1" ] ||
  fail "man does not find vx's page: $(man -w vx 2>&1)"
[ "$(command -v vx)" = "$prefix/bin/vx" ] || fail "vx is not on npm's bin path"
[ "$(vx --version)" = "vx version $version" ] || fail "vx --version: $(vx --version)"
for file in SKILL.md hooks/run-hook.cmd scripts/purge.mjs scripts/vx-updater.mjs; do
  [ -f "$home/.agents/skills/vx/$file" ] || fail "~/.agents/skills/vx/$file is missing"
done
[ -x "$home/.agents/skills/vx/hooks/run-hook.cmd" ] || fail "the hook script is not executable"
# The platform package's vx and the command are one file, hard-linked.
[ "$(find "$prefix" -type f -name vx -printf '%i\n' | sort -u | wc -l)" = 1 ] || fail "more than one vx binary under the prefix"
[ -f "$prefix/lib/node_modules/@lumo/vx-cli/node_modules/@lumo/vx-cli-linux-x64/bin/vx" ] ||
  fail "npm did not install the linux-x64 package"
[ ! -e "$prefix/lib/node_modules/@lumo/vx-cli/node_modules/@lumo/vx-cli-linux-arm64" ] ||
  fail "npm installed the arm64 package on x64"

step "Claude Code finds the skill and runs its hooks"
[ "$(readlink "$home/.claude/skills/vx")" = "$home/.agents/skills/vx" ] || fail "~/.claude/skills/vx is not the link"
# The user's own and the other plugin's hooks, as they were.
others_kept() {
  node -e 'const [file, other] = process.argv.slice(1); const s = require(file);
    const commands = (event) => (s.hooks?.[event] ?? []).flatMap((e) => e.hooks.map((h) => h.command));
    if (s.model !== "opus" || !commands("PreToolUse").includes("true own-check") ||
      !commands("PreToolUse").includes(`${other} pre-tool-use`) || !commands("SessionStart").includes(`${other} session-start`))
      process.exit(1)' "$1" "$other_hook"
}
others_kept "$home/.claude/settings.json" || fail "the user's settings changed: $(cat "$home/.claude/settings.json")"
# Every command registered for `event` (with the matcher `matcher`, if any), run as Claude Code
# runs it: through sh, the event's JSON on standard input. Fails on the first that exits 126 or 127
# (a missing or unrunnable script); prints how many ran.
run_hooks() {
  local event=$1 matcher=$2 settings
  for settings in "${@:3}"; do
    [ -f "$settings" ] || continue
    node -e 'const [file, event, matcher] = process.argv.slice(1);
      for (const e of require(file).hooks?.[event] ?? [])
        if (!matcher || !e.matcher || e.matcher === matcher) for (const h of e.hooks ?? []) console.log(h.command)' \
      "$settings" "$event" "$matcher"
  done | {
    local ran=0 command status
    while IFS= read -r command; do
      status=0
      printf '{"hook_event_name": "%s", "session_id": "s1", "tool_name": "Bash", "tool_input": {"command": "ls"}}' \
        "$event" | (cd "$tmp" && CLAUDE_ENV_FILE="$tmp/claude-env" sh -c "$command") >/dev/null 2>&1 || status=$?
      [ "$status" != 126 ] && [ "$status" != 127 ] || { echo "$event: $command exits $status" >&2; exit 1; }
      ran=$((ran + 1))
    done
    echo "$ran"
  }
}
[ "$(run_hooks SessionStart "" "$home/.claude/settings.json")" = 2 ] || fail "session start does not run both hooks"
[ "$(run_hooks PreToolUse Bash "$home/.claude/settings.json")" = 3 ] || fail "a shell call does not run all three hooks"
# What vx's own hook for `event` prints when the tool runs `command`, run as Claude Code runs it.
vx_hook() {
  local event=$1 command=$2 hook
  hook="$(node -e 'for (const e of require(process.argv[1]).hooks[process.argv[2]]) for (const h of e.hooks)
    if (h.command.includes("/.agents/skills/vx/hooks/")) console.log(h.command)' "$home/.claude/settings.json" "$event")"
  [ "$(printf '%s\n' "$hook" | grep -c .)" = 1 ] || fail "$event: not one hook of vx: $hook"
  node -e 'console.log(JSON.stringify({hook_event_name: process.argv[1], session_id: "s1", tool_name: "Bash",
    tool_input: {command: process.argv[2]}}))' "$event" "$command" |
    (cd "$tmp" && CLAUDE_ENV_FILE="$tmp/claude-env" sh -c "$hook") || fail "$event: $hook exits $?"
}
reminder="$(vx_hook SessionStart "")"
grep -qF "Task id for this session: s1" <<<"$reminder" || fail "vx's session start hook does not remind: $reminder"
vx_hook PreToolUse "vx delete docs/old.md --yes" | node -e 'let s = ""; process.stdin.on("data", (d) => (s += d)).on("end", () =>
  process.exit(JSON.parse(s).hookSpecificOutput.permissionDecision === "ask" ? 0 : 1))' ||
  fail "vx's hook does not ask before a confirmed delete"
# A project of its own, linked by hand as the README says.
project="$tmp/project"
mkdir -p "$project/.claude"
vx symbol_link "$project/.claude/skills" >/dev/null
# A project's hooks are personal: in its settings.local.json.
[ "$(run_hooks SessionStart "" "$project/.claude/settings.local.json")" = 1 ] || fail "the project's hooks do not run"

step "the completions are where bash, zsh and fish look for a user's own"
for file in "$bash_completions" "$zsh_completions" "$fish_completions"; do
  [ -s "$file" ] && [ ! -L "$file" ] || fail "no completion script $file"
done
[ "$(cat "$home/.bashrc")" = "# the user's own" ] || fail "the install wrote through the link into .bashrc"
# bash-completion (2.11) splits the user's folder at spaces, so in this home it cannot look there
# by itself; sourced, the script completes.
bash -c 'source /usr/share/bash-completion/bash_completion && source "$1" && complete -p vx' _ "$bash_completions" \
  >/dev/null 2>&1 || fail "bash-completion does not load vx's completion"
zsh -fc 'fpath=("$HOME/.local/share/zsh/site-functions" $fpath); autoload -Uz compinit && compinit -u -D &&
  [[ -n ${_comps[vx]} ]]' || fail "zsh does not find _vx on the fpath the README names"
[[ "$(cd "$tmp" && fish -c 'complete --do-complete "vx re"')" == read* ]] || fail "fish does not complete 'vx re'"

step "the install script checks that vx can load libcurl, and a settings file it cannot read"
mkdir -p "$tmp/badlibs"
echo "not a library" >"$tmp/badlibs/libcurl.so.4"
package_dir="$prefix/lib/node_modules/@lumo/vx-cli"
LD_LIBRARY_PATH="$tmp/badlibs" node "$package_dir/install-skills.mjs" >"$tmp/probe.log" 2>&1 ||
  fail "the install script failed: $(cat "$tmp/probe.log")"
grep -q '^vx: libcurl cannot be loaded (.*libcurl.so.4' "$tmp/probe.log" || fail "no word of libcurl: $(cat "$tmp/probe.log")"
cp "$home/.claude/settings.json" "$tmp/settings.json"
echo '{"model": ' >"$home/.claude/settings.json"
node "$package_dir/install-skills.mjs" >"$tmp/unreadable.log" 2>&1 || fail "the install script failed: $(cat "$tmp/unreadable.log")"
# The command to run, as the user would type it: the home quoted for sh.
retry="run: vx symbol_link '${home//\'/\'\\\'\'}/.claude/skills'"
grep -qF "vx: linked $home/.claude/skills/vx for Claude Code, but could not register hooks in $home/.claude/settings.json: " \
  "$tmp/unreadable.log" && grep -qF "; fix that, then $retry" "$tmp/unreadable.log" ||
  fail "the install did not say what to run: $(cat "$tmp/unreadable.log")"
[ "$(cat "$home/.claude/settings.json")" = '{"model": ' ] || fail "the unreadable settings file was changed"
cp "$tmp/settings.json" "$home/.claude/settings.json"
# A folder of the user's own where the link would go: nothing is linked, and the install says so.
rm "$home/.claude/skills/vx"
mkdir "$home/.claude/skills/vx"
node "$package_dir/install-skills.mjs" >"$tmp/unlinked.log" 2>&1 || fail "the install script failed: $(cat "$tmp/unlinked.log")"
grep -qxF "vx: Claude Code is not set up ($home/.claude/skills/vx exists and is not a symlink); $retry" \
  "$tmp/unlinked.log" || fail "the install did not say what to run: $(cat "$tmp/unlinked.log")"
rmdir "$home/.claude/skills/vx"
vx symbol_link "$home/.claude/skills" >/dev/null

# Starts vx-devserver (log NAME.log, then the extra flags) and sets `url` to where it listens.
# Not in a subshell, so cleanup knows its process.
start_devserver() {
  local name=$1
  shift
  "$build/vx-devserver" --listen 127.0.0.1:0 --data "$tmp/spaces" --app-token e2e-token "$@" \
    >"$tmp/$name.log" 2>&1 &
  pids+=($!)
  wait_for 30 grep -q '^listening on ' "$tmp/$name.log" || fail "$name did not start"
  url="$(sed -n 's/^listening on //p' "$tmp/$name.log")"
}
start_devserver devserver
service="$url"

step "vx against vx-devserver at $service"
vx login e2e-token --base-url "$service" >/dev/null
[ -f "$home/.config/vx/credentials" ] || fail "vx login saved the credentials elsewhere"
export VX_TASK_ID=e2e VX_SPACE_ROOT=team
VX_BASE_URL="$service" vx write file notes/plan.md "first plan" --yes 2>/dev/null
[ "$(VX_BASE_URL="$service" vx read file notes/plan.md 2>/dev/null)" = "first plan" ] || fail "read back differs"

publish "$next"
step "the service asks for an update; vx's updater installs $next"
start_devserver devserver-ask-update --ask-update
asking="$url"
VX_BASE_URL="$asking" vx read file notes/plan.md >/dev/null 2>&1
updated() { [ "$(installed_version @lumo/vx-cli)" = "$next" ] && [ ! -e "$home/.config/vx/updater.lock" ]; }
if ! wait_for 180 updated; then
  node "$home/.agents/skills/vx/scripts/vx-updater.mjs" >"$tmp/updater-rerun.log" 2>&1 || true
  fail "still at $(installed_version @lumo/vx-cli) after 180 s (stamp: $(cat "$home/.config/vx/updater.stamp" 2>&1))"
fi
[ "$(vx --version)" = "vx version $version" ] || fail "vx does not run after the update"

step "vx purge removes the skill folders, the credentials, the npm package and what pointed at them"
# Of what the install's list names, only regular files in the completion folders go.
node -e 'const fs = require("fs"); const [list, ...more] = process.argv.slice(1); const installed = JSON.parse(fs.readFileSync(list));
  installed.files.push(...more); fs.writeFileSync(list, JSON.stringify(installed))' \
  "$home/.agents/skills/vx/.installed.json" "$home/.bashrc" "${fish_completions%/*}"
vx purge >"$tmp/purge.log" 2>&1 || fail "vx purge failed: $(cat "$tmp/purge.log")"
[ ! -e "$home/.agents/skills/vx" ] || fail "the skill folder is still there"
[ ! -e "$home/.config/vx/credentials" ] || fail "the credentials are still there"
! globally_installed @lumo/vx-cli || fail "npm ls -g still lists @lumo/vx-cli"
[ ! -e "$prefix/bin/vx" ] || fail "the vx command is still on the bin path"
for link in "$home/.claude/skills/vx" "$project/.claude/skills/vx"; do
  [ ! -L "$link" ] || fail "the link $link is still there"
done
for file in "$bash_completions" "$zsh_completions" "$fish_completions"; do
  [ ! -e "$file" ] || fail "the completion script $file is still there"
done
settings_files=("$home/.claude/settings.json" "$project/.claude/settings.local.json")
! grep -q /.agents/skills/vx/hooks/ "${settings_files[@]}" || fail "a hook entry still runs vx's hook script"
[ "$(run_hooks SessionStart "" "${settings_files[@]}")" = 1 ] || fail "session start runs other than the other plugin's hook"
[ "$(run_hooks PreToolUse Bash "${settings_files[@]}")" = 2 ] || fail "a shell call runs other than the user's and the plugin's hooks"
others_kept "$home/.claude/settings.json" || fail "purge changed the user's settings: $(cat "$home/.claude/settings.json")"
[ "$(cat "$home/.bashrc")" = "# the user's own" ] || fail "purge touched .bashrc"
[ -d "${fish_completions%/*}" ] || fail "purge removed fish's completion folder"
[ "$(account_state)" = "$account_before" ] || fail "the account's own home was written: $(account_state)"

step "an agent's package alone presents no skill of a command it lacks; Hermes finds its own"
# A file of the user's own where a completion would go stays.
own_completion="$home/.local/share/zsh/site-functions/_vx-hermes"
echo "# the user's own" >"$own_completion"
npm install -g --foreground-scripts --allow-scripts=@lumo/vx-cli-hermes --loglevel=error @lumo/vx-cli-hermes \
  >"$tmp/hermes.log" 2>&1
[ -f "$home/.agents/skills/vx-hermes/SKILL.md" ] || fail "the hermes skill is missing"
[ -f "$home/.agents/skills/vx/scripts/vx-updater.mjs" ] || fail "the updater is missing"
[ ! -e "$home/.agents/skills/vx/SKILL.md" ] || fail "a hermes-only install presents the vx skill"
[ ! -e "$home/.claude/skills/vx" ] || fail "a hermes-only install set up Claude Code"
[ -s "$home/.config/fish/completions/vx-hermes.fish" ] || fail "no fish completion for vx-hermes"
[ "$(readlink "$home/.hermes/skills/vx-hermes")" = "$home/.agents/skills/vx-hermes" ] ||
  fail "Hermes' skill folder has no link to vx-hermes: $(cat "$tmp/hermes.log")"
grep -qxF "vx-hermes: left $own_completion alone: vx did not write it" "$tmp/hermes.log" ||
  fail "the install did not say it left the user's completion file: $(cat "$tmp/hermes.log")"
[ "$(cat "$own_completion")" = "# the user's own" ] || fail "the install wrote over the user's completion file"

step "vx purge hermes on a two-package install removes only that agent"
npm install -g --allow-scripts=@lumo/vx-cli --loglevel=error @lumo/vx-cli >/dev/null
[ -f "$home/.agents/skills/vx/SKILL.md" ] || fail "the vx package did not bring its skill"
npm install -g --allow-scripts=@lumo/vx-cli-hermes --loglevel=error @lumo/vx-cli-hermes >/dev/null
[ -f "$home/.agents/skills/vx/SKILL.md" ] || fail "the hermes package took the vx skill away"
[ "$(installed_version @lumo/vx-cli-hermes)" = "$next" ] || fail "the hermes package is not at $next"
[ -f "$home/.agents/skills/vx-hermes/scripts/purge.mjs" ] && [ -f "$home/.agents/skills/vx-hermes/scripts/home.mjs" ] ||
  fail "the hermes skill folder has no removal script of its own"
vx-hermes login e2e-token --base-url "$service" >/dev/null
vx-hermes purge hermes >"$tmp/purge-hermes.log" 2>&1 || fail "vx-hermes purge hermes failed"
[ ! -e "$home/.agents/skills/vx-hermes" ] || fail "the hermes skill folder is still there"
[ ! -L "$home/.hermes/skills/vx-hermes" ] || fail "Hermes' link to the skill is still there"
[ "$(cat "$own_completion")" = "# the user's own" ] || fail "purge removed the user's completion file"
! globally_installed @lumo/vx-cli-hermes || fail "npm ls -g still lists @lumo/vx-cli-hermes"
[ -f "$home/.agents/skills/vx/SKILL.md" ] || fail "purging hermes removed the shared skill folder"
[ -f "$home/.config/vx/credentials" ] || fail "purging hermes removed the credentials"
globally_installed @lumo/vx-cli || fail "purging hermes uninstalled @lumo/vx-cli"
[ "$(VX_BASE_URL="$service" vx read file notes/plan.md 2>/dev/null)" = "first plan" ] || fail "vx stopped working"
[ ! -e "$home/.config/fish/completions/vx-hermes.fish" ] || fail "vx-hermes's completion is still there"
[ -L "$home/.claude/skills/vx" ] || fail "purging hermes removed Claude Code's link"

step "the Codex and OpenClaw packages set up their hosts; purging each takes exactly that away"
for package in @lumo/vx-cli-codex @lumo/vx-cli-openclaw; do
  npm install -g --foreground-scripts --allow-scripts="$package" --loglevel=error "$package" >>"$tmp/hosts.log" 2>&1 ||
    fail "npm install -g $package failed"
done
for command in vx vx-codex vx-openclaw; do
  cmp -s "$home/.agents/skills/$command/bin/$command" "$(command -v "$command")" ||
    fail "$command's skill folder does not hold the program"
done
head -n 1 "$home/.codex/rules/vx.rules" | grep -qF "vx's rules for Codex" || fail "no rules for Codex: $(cat "$tmp/hosts.log")"
[ "$(grep -c "/.agents/skills/vx/hooks/run-hook.cmd' .* vx-codex\"" "$home/.codex/hooks.json")" = 2 ] ||
  fail "vx's hooks for Codex are not in hooks.json: $(cat "$home/.codex/hooks.json")"
[ -f "$home/.agents/skills/vx-openclaw/plugin/openclaw.plugin.json" ] || fail "the consent plugin is not in the skill folder"
node -e 'const c = require(process.argv[1]); const d = process.argv[2];
  process.exit(c.skills.load.extraDirs[0] === d && c.plugins.entries["vx-consent"].enabled === true && !c.plugins.allow && c.plugins.load.paths[0] === `${d}/plugin` ? 0 : 1)' \
  "$home/.openclaw/openclaw.json" "$home/.agents/skills/vx-openclaw" ||
  fail "OpenClaw's config lacks vx's entries: $(cat "$home/.openclaw/openclaw.json")"
vx-codex purge codex >"$tmp/purge-codex.log" 2>&1 || fail "vx-codex purge codex failed: $(cat "$tmp/purge-codex.log")"
vx-openclaw purge openclaw >"$tmp/purge-openclaw.log" 2>&1 || fail "vx-openclaw purge openclaw failed: $(cat "$tmp/purge-openclaw.log")"
# The install made the hosts' files and folders; nothing else was put there.
[ ! -e "$home/.codex" ] && [ ! -e "$home/.openclaw" ] || fail "purge left the hosts' set-up: $(find "$home/.codex" "$home/.openclaw" 2>&1)"
[ -f "$home/.agents/skills/vx/SKILL.md" ] || fail "purging the agents removed the shared skill folder"

echo "npm_e2e: all steps passed in $((SECONDS - started)) s"

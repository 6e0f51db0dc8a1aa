#!/usr/bin/env bash
# vx's npm packages end to end, against a real npm registry on loopback (verdaccio): publish
# version X, install one package globally under a temporary prefix and home, use it against
# vx-devserver, publish X+1 and let the updater that vx starts bring the install to X+1, then
# purge everything, and purge one agent of a two-package install.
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
home="$tmp/home"
prefix="$tmp/prefix"
mkdir -p "$home" "$prefix" "$tmp/storage"
export HOME="$home" USERPROFILE="$home" npm_config_prefix="$prefix" npm_config_cache="$tmp/npm-cache"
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

publish() {
  step "packing and publishing $1"
  "$repo/scripts/pack-npm" --build "$build" --version "$1" --out "$tmp/dist-$1" >/dev/null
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

step "npm install -g @lumo/vx-cli@$version"
npm install -g --loglevel=error "@lumo/vx-cli@$version" >/dev/null
[ "$(command -v vx)" = "$prefix/bin/vx" ] || fail "vx is not on npm's bin path"
[ "$(vx --version)" = "vx version $version" ] || fail "vx --version: $(vx --version)"
for file in SKILL.md hooks/run-hook.cmd scripts/purge.mjs scripts/vx-updater.mjs; do
  [ -f "$home/.agents/skills/vx/$file" ] || fail "~/.agents/skills/vx/$file is missing"
done
[ -x "$home/.agents/skills/vx/hooks/run-hook.cmd" ] || fail "the hook script is not executable"
[ "$(find "$prefix" -type f -name vx | wc -l)" = 1 ] || fail "more than one vx binary under the prefix"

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

step "vx purge removes the skill folders, the credentials and the npm package"
vx purge >"$tmp/purge.log" 2>&1 || fail "vx purge failed"
[ ! -e "$home/.agents/skills/vx" ] || fail "the skill folder is still there"
[ ! -e "$home/.config/vx/credentials" ] || fail "the credentials are still there"
! globally_installed @lumo/vx-cli || fail "npm ls -g still lists @lumo/vx-cli"
[ ! -e "$prefix/bin/vx" ] || fail "the vx command is still on the bin path"

step "vx purge hermes on a hermes install removes only that agent"
npm install -g --loglevel=error @lumo/vx-cli @lumo/vx-cli-hermes >/dev/null
[ "$(installed_version @lumo/vx-cli-hermes)" = "$next" ] || fail "the hermes package is not at $next"
[ -f "$home/.agents/skills/vx-hermes/scripts/purge.mjs" ] || fail "the hermes skill folder is missing"
vx-hermes login e2e-token --base-url "$service" >/dev/null
vx-hermes purge hermes >"$tmp/purge-hermes.log" 2>&1 || fail "vx-hermes purge hermes failed"
[ ! -e "$home/.agents/skills/vx-hermes" ] || fail "the hermes skill folder is still there"
! globally_installed @lumo/vx-cli-hermes || fail "npm ls -g still lists @lumo/vx-cli-hermes"
[ -f "$home/.agents/skills/vx/SKILL.md" ] || fail "purging hermes removed the shared skill folder"
[ -f "$home/.config/vx/credentials" ] || fail "purging hermes removed the credentials"
globally_installed @lumo/vx-cli || fail "purging hermes uninstalled @lumo/vx-cli"
[ "$(VX_BASE_URL="$service" vx read file notes/plan.md 2>/dev/null)" = "first plan" ] || fail "vx stopped working"

echo "npm_e2e: all steps passed in $((SECONDS - started)) s"

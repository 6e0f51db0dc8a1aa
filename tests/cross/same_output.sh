#!/usr/bin/env bash
# A vx built for another platform prints, byte for byte, what the native vx prints, and ends with
# the same statuses, over one agent-style session against the stand-in service: sign-in, writes
# held back and confirmed, reads, a patch, a search, runs, the spaces listing, an upload of a
# local folder, a refused connection, deletes, sign-out. Each vx gets a stand-in of its own over
# the same fresh spaces, and a home of its own; the stand-in's address is the only text that may
# differ.
#
#   same_output.sh NATIVE_VX OTHER_VX DEVSERVER
#
# OTHER_VX is a command (a script starting the emulator is fine) that runs the other vx.
set -euo pipefail
# shellcheck source-path=SCRIPTDIR source=../../scripts/lib.sh
. "$(dirname "${BASH_SOURCE[0]}")/../../scripts/lib.sh"

native=$(realpath "$1") other=$(realpath "$2") devserver=$(realpath "$3")
work=$(mktemp -d)
servers=()
cleanup() {
  for pid in "${servers[@]}"; do kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null; done
  [ -n "${KEEP:-}" ] || rm -rf "$work"
}
trap cleanup EXIT

# Starts a stand-in over fresh spaces in $1 and sets server_url to its address. Not run in a
# command substitution, whose subshell would keep the process id from cleanup.
start_server() {
  local dir=$1
  mkdir -p "$dir/spaces"
  "$devserver" --listen 127.0.0.1:0 --data "$dir/spaces" --app-token same-token --user alice \
    >"$dir/server.out" 2>"$dir/server.log" &
  servers+=($!)
  server_url=$(wait_listening "$dir/server.out" 30 "${servers[-1]}") || { cat "$dir/server.log" >&2; exit 1; }
}

# The local folder both upload, relative to the folder each session runs in.
make_local_tree() {
  mkdir -p "$1/guide/node_modules" "$1/guide/deep/er"
  printf '# Guide\n' >"$1/guide/README.md"
  printf 'a,b\r\n1,2\r\n' >"$1/guide/data.csv"
  printf 'skipped\n' >"$1/guide/node_modules/x.js"
  printf 'deep\n' >"$1/guide/deep/er/note.txt"
}

# Runs the session with vx command $1 in folder $2, writing each step's outputs and status to
# $2/transcript.
session() {
  local vx=$1 dir=$2 url
  start_server "$dir"
  url=$server_url
  make_local_tree "$dir"
  mkdir -p "$dir/home"
  (
    cd "$dir"
    # LANG: wine reads the arguments in the locale's encoding, and without one keeps only ASCII.
    export HOME=$dir/home USERPROFILE=$dir/home VX_TASK_ID=same-task VX_SPACE_ROOT=team LANG=C.UTF-8
    unset VX_BASE_URL VX_AGENT
    # The address and the home, which differ by run. wine gives Windows programs its own profile
    # folder as USERPROFILE whatever the environment says, so the credentials file is named by
    # its place below whichever home the program took, with either separator.
    normalize() {
      sed -e "s|$url|URL|g" -e 's|[^ ]*[/\\]\.config[/\\]vx[/\\]credentials|HOME/.config/vx/credentials|g'
    }
    step() {
      local status=0
      { printf '$ vx'; printf ' %q' "$@"; printf '\n'; } | sed "s|$url|URL|g" >>transcript
      $vx "$@" >out 2>err </dev/null || status=$?
      { printf -- '--- out\n'; normalize <out; printf -- '--- err\n'; normalize <err
        printf -- '--- status %d\n' "$status"; } >>transcript
    }
    step login same-token --base-url "$url"
    export VX_BASE_URL=$url
    step write file .vx_tmp/same-task/notes.md 'draft\nscratch'
    step write file docs/plan.md 'line 1\nline 2\nline 3\n'
    step write file docs/plan.md 'line 1\nline 2\nline 3\n' --yes
    step write file docs/wide.md '表 é ✓ 🙂\n' --yes
    step read file docs/plan.md --limit 2
    step read file docs/wide.md
    step read raw docs/plan.md
    step write patch docs/plan.md --old 'line 2' --new 'line two' --yes
    step search 'line t' --context 1
    step exec cmd 'wc -l docs/plan.md' --intent read
    step list
    step upload guide --dest-dir imports
    step upload guide --dest-dir imports --yes
    step read file imports/guide/data.csv
    step read raw imports/guide/data.csv
    step read file no/such/file.md
    step read file docs/wide.md --base-url http://127.0.0.1:1  # nothing listens there
    step delete imports/guide docs/plan.md
    step delete imports/guide docs/plan.md --yes
    step write file
    step frobnicate
    step --version
    step logout
  )
}

session "$native" "$work/native"
session "$other" "$work/other"
if ! diff -u "$work/native/transcript" "$work/other/transcript"; then
  echo "same_output: the other platform's vx printed something else (diff above: - native, + other)" >&2
  exit 1
fi
echo "same_output: $(grep -c '^\$ vx' "$work/native/transcript") steps printed the same"

#!/usr/bin/env bash
# vx's Debian package: built with scripts/build-deb, checked by lintian, its programs built for the
# package's architecture and started by glibc 2.35; then installed with dpkg -i, found by bash,
# zsh, fish and man, its agents' commands and skills installed for a user, and removed with
# dpkg -r without a file left behind.
#
#   tests/packaging/deb_test.sh OUT-DIR [ARCH]   (the package is built there; keep it for the next run)
#
# ARCH is this machine's architecture (the default) or arm64, cross-built; a foreign package
# cannot be installed here, so its checks end before dpkg -i. Needs dpkg-dev, lintian, the build
# dependencies, and no vx package installed already; without root a native package is skipped
# (status 77).
set -euo pipefail

repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
out="${1:?usage: deb_test.sh OUT-DIR [ARCH]}"
machine_arch="$(dpkg --print-architecture)"
arch="${2:-$machine_arch}"
started=$SECONDS

# A command that fails outside a check still says where.
trap 'echo "FAIL: line $LINENO: $BASH_COMMAND" >&2' ERR
step() { printf '== [%4d s] %s\n' $((SECONDS - started)) "$*"; }
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

case "$arch" in
  amd64) elf_machine="x86-64" objdump=objdump ;;
  arm64) elf_machine="ARM aarch64" objdump=aarch64-linux-gnu-objdump ;;
  *) fail "unknown architecture: $arch" ;;
esac
if [ "$arch" = "$machine_arch" ]; then
  if [ "$(id -u)" != 0 ]; then
    echo "deb_test: skipped: needs root, for dpkg -i"
    exit 77
  fi
  if dpkg-query -W -f='${Status}' vx 2>/dev/null | grep -q installed; then
    fail "a vx package is installed already; this test would replace it"
  fi
fi
installed=""
tmp="$(mktemp -d)"
cleanup() {
  [ -z "$installed" ] || dpkg -r vx >/dev/null 2>&1 || true
  rm -rf -- "$tmp"
}
trap cleanup EXIT

step "building the $arch package"
"$repo/scripts/build-deb" --arch "$arch" --out "$out" >/dev/null
version="$(dpkg-parsechangelog -l "$repo/packaging/debian/changelog" -S Version)"
deb="$out/vx_${version}_$arch.deb"
[ -f "$deb" ] || fail "no $deb"
ls -l "$out"/*.deb

step "Depends is computed from the shared libraries"
depends="$(dpkg-deb -f "$deb" Depends)"
echo "Depends: $depends"
# libcurl4 is named by hand (vx opens it at its first request); the others come from the scan.
for library in libc6 libcurl4 libfmt9 libstdc++6; do
  [[ ", $depends," =~ ,\ ${library//+/\\+}[\ ,] ]] || fail "Depends lacks $library"
done

step "lintian"
lintian --fail-on error --display-info "$deb" | tee "$tmp/lintian.log" || fail "lintian found errors"
echo "lintian: $(grep -c '^E:' "$tmp/lintian.log" || true) errors, $(grep -c '^W:' "$tmp/lintian.log" || true) warnings"

step "every program is built for $arch and starts on glibc 2.35"
dpkg-deb -x "$deb" "$tmp/root"
programs=()
while read -r path; do
  description="$(file -b "$path")"
  [[ "$description" == ELF* ]] || continue
  [[ "$description" == *"$elf_machine"* ]] || fail "${path#"$tmp/root"} is not $elf_machine: $description"
  programs+=("$path")
done < <(find "$tmp/root" -type f)
for program in vx vx-devserver; do
  [ -f "$tmp/root/usr/bin/$program" ] || fail "no /usr/bin/$program in the package"
done
echo "${#programs[@]} programs: ${programs[*]#"$tmp/root"}"
python3 "$repo/tests/symbols/check_glibc_versions.py" "$objdump" 2.35 "${programs[@]}"

if [ "$arch" != "$machine_arch" ]; then
  echo "deb_test: the $arch package passed its checks in $((SECONDS - started)) s; it cannot be installed on $machine_arch"
  exit 0
fi

step "dpkg -i"
installed=yes
dpkg -i "$deb" >/dev/null
# The package's version is the one vx prints, with Debian's "~" for a pre-release.
[ "$(vx --version)" = "vx version ${version/\~/-}" ] || fail "vx --version: $(vx --version), package $version"
vx-devserver --help >/dev/null || fail "vx-devserver does not run"
dpkg -L vx | sort >"$tmp/files"

step "bash, zsh, fish and man find what they look for"
bash_dir="$(pkg-config --variable=completionsdir bash-completion 2>/dev/null || echo /usr/share/bash-completion/completions)"
[ -f "$bash_dir/vx" ] || fail "no bash completion in $bash_dir"
bash -c "source '$bash_dir/vx' && complete -p vx" >/dev/null || fail "bash does not load the completion"
zsh_found="$(zsh -fc 'for d in $fpath; do [[ -f $d/_vx ]] && print $d; done; true')"
[ -n "$zsh_found" ] || fail "no _vx on zsh's fpath"
fish_words="$(cd "$tmp" && HOME="$tmp" fish -c 'complete --do-complete "vx re"')"
[[ "$fish_words" == read* ]] || fail "fish completes 'vx re' as: $fish_words"
for page in vx vx-devserver; do
  path="$(man -w "$page")" || fail "man does not find $page"
  warnings="$(LC_ALL=C.UTF-8 man --warnings -l "$path" 2>&1 >/dev/null)"
  [ -z "$warnings" ] || fail "man warns about $path: $warnings"
done
[ -x /usr/share/vx/skill/vx/hooks/run-hook.cmd ] || fail "the hook script is not executable"

step "every skill names a command the package installs, and vx answers to each name"
for skill in /usr/share/vx/skill/*/SKILL.md; do
  command="$(basename "$(dirname "$skill")")"
  [ "$(command -v "$command")" = "/usr/bin/$command" ] || fail "the skill $command has no command"
  [ "$(readlink -f "/usr/bin/$command")" = "$(readlink -f /usr/bin/vx)" ] || fail "/usr/bin/$command is not vx"
  [ "$("$command" --version)" = "$command version ${version/\~/-}" ] || fail "$command --version: $("$command" --version)"
  man -w "$command" >/dev/null || fail "man does not find $command"
done

step "install-skills.mjs for a user: the skill folders and Claude Code"
user_home="$tmp/user"
mkdir -p "$user_home"
env -u USERPROFILE HOME="$user_home" node /usr/share/vx/install-skills.mjs >"$tmp/skills.log" 2>&1 ||
  fail "install-skills.mjs failed: $(cat "$tmp/skills.log")"
for folder in vx vx-codex vx-hermes vx-openclaw; do
  [ -f "$user_home/.agents/skills/$folder/SKILL.md" ] || fail "no $folder skill for the user"
done
grep -qxF "vx: set up for Claude Code: $user_home/.claude/skills/vx, hooks in $user_home/.claude/settings.json" "$tmp/skills.log" ||
  fail "Claude Code was not set up: $(cat "$tmp/skills.log")"
[ "$(readlink "$user_home/.claude/skills/vx")" = "$user_home/.agents/skills/vx" ] || fail "no Claude Code link"
[ "$(readlink "$user_home/.hermes/skills/vx-hermes")" = "$user_home/.agents/skills/vx-hermes" ] || fail "no Hermes link"

step "dpkg -r leaves no file behind"
dpkg -r vx >/dev/null
installed=""
while read -r path; do
  [ -e "$path" ] || continue
  # Folders such as /usr/bin stay: other packages own them, or hold files in them.
  if [ -d "$path" ] && { dpkg-query -S "$path" >/dev/null 2>&1 || [ -n "$(ls -A "$path")" ]; }; then
    continue
  fi
  fail "$path is still there"
done <"$tmp/files"

echo "deb_test: all steps passed in $((SECONDS - started)) s"

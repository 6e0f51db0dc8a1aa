#!/usr/bin/env bash
# Whole-process latency of vx against a static empty program and curl, as agents pay it: one new
# process per call. Targets: a command that sends nothing takes at most 2x a static empty
# program; `read file` of a 200-byte file takes at most 1.0x curl's same request over HTTP and at
# most 0.6x over HTTPS (curl with its default CA configuration, verification on for both).
# The HTTPS server's test CA is added to a copy of the system's trust store, as a bundle and as a
# hashed folder, which is mounted over /etc/ssl/certs in a mount namespace of its own: vx and
# curl both run with their unchanged defaults.
# Usage: bench/latency/run.sh [path/to/vx] [rounds] [runs]   (default: build/vx, 20, 5; build
# it Release; vx-devserver is taken from the same folder)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
vx=$(realpath "${1:-$root/build/vx}")
rounds=${2:-20}
runs=${3:-5}
devserver=$(dirname "$vx")/vx-devserver
command -v hyperfine >/dev/null || apt-get install -y -qq hyperfine >/dev/null
work=$(mktemp -d /tmp/vx-bench-latency.XXXXXX)
servers=()
trap 'kill "${servers[@]}" 2>/dev/null || true; rm -rf "$work"' EXIT

printf 'int main(void) { return 0; }\n' > "$work/empty.c"
cc -O2 -static -o "$work/empty" "$work/empty.c"

# A 200-byte file in space "s", served over HTTP by the stand-in service.
mkdir -p "$work/data/s/notes" "$work/home/.config/vx"
head -c 200 /dev/zero | tr '\0' 'n' > "$work/data/s/notes/note.md"
printf 'apptoken=bench\napp_env=prod\n' > "$work/home/.config/vx/credentials"
"$devserver" --listen 127.0.0.1:0 --data "$work/data" --app-token bench > "$work/devserver.out" 2>/dev/null &
servers+=($!)
until [ -s "$work/devserver.out" ]; do sleep 0.1; done
http_url=$(head -1 "$work/devserver.out" | sed 's/^listening on //')

# The payload vx sends for `read file notes/note.md`; its answer is what the HTTPS server gives.
printf '{"filepath":"notes/note.md","limit":500,"offset":1,"space_root":"s","task_id":"t"}' > "$work/payload"
curl -sS -H 'Apptoken: bench' -H 'Content-Type: application/json' --data-binary @"$work/payload" \
  "$http_url/api/v1/tools/read/file" > "$work/answer"

# A test CA and a server certificate for 127.0.0.1 that it signs.
cd "$work"
openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -days 2 -subj '/CN=vx bench CA' \
  -keyout ca.key -out ca.pem 2>/dev/null
openssl req -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -subj '/CN=127.0.0.1' \
  -keyout server.key -out server.csr 2>/dev/null
printf 'subjectAltName=IP:127.0.0.1,DNS:localhost\n' > server.ext
openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -days 2 -extfile server.ext \
  -out server.pem 2>/dev/null
cd - >/dev/null

# The system's trust store and the test CA: one file per certificate with hash links, and the bundle.
mkdir "$work/certs"
cp -L /etc/ssl/certs/*.pem "$work/certs/"
cp "$work/ca.pem" "$work/certs/vx-bench-ca.pem"
openssl rehash "$work/certs"
cat /etc/ssl/certs/ca-certificates.crt "$work/ca.pem" > "$work/certs/ca-certificates.crt"
echo "trust store copy: $(ls "$work/certs" | grep -c '\.0$') hashed certificates," \
  "$(grep -c 'BEGIN CERTIFICATE' "$work/certs/ca-certificates.crt") in the bundle"

python3 "$here/../serve_body.py" "$work/answer" "$work/server.pem" "$work/server.key" > "$work/tls.port" &
servers+=($!)
until [ -s "$work/tls.port" ]; do sleep 0.1; done
https_url=https://127.0.0.1:$(cat "$work/tls.port")

echo "vx: $(stat -c %s "$vx") bytes; libraries loaded before main:" \
  "$(LD_DEBUG=libs "$vx" --version 2>&1 >/dev/null | awk '/calling init:/ {printf "%s ", $NF}')"

unshare_args=(--mount)
[ "$(id -u)" -eq 0 ] || unshare_args+=(--map-root-user)
# A clean environment: no proxy, CA or VX_BASE_URL setting of the caller's may change the requests.
env -i PATH="$PATH" HOME="$work/home" USERPROFILE="$work/home" VX_TASK_ID=t VX_SPACE_ROOT=s \
  unshare "${unshare_args[@]}" sh -c 'mount --bind "$1" /etc/ssl/certs && shift && exec python3 "$@"' \
  sh "$work/certs" "$here/measure.py" "$vx" "$work/empty" "$http_url" "$https_url" "$work/payload" \
  "$work/ca.pem" "$rounds" "$runs"

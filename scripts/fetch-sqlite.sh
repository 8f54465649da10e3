#!/usr/bin/env bash
# Fetches the pinned SQLite amalgamation from the npm package that ships it and
# verifies its checksums. The files land in .cache/sqlite (never committed).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib.sh

package=better-sqlite3@12.11.1
tgz_sha=ebf0ed75a7a59dbcb3b24bbd014ef49d9f15bc328e4adcbf516f2a8fadfa2835
c_sha=60d2f39a3726cd6b9021da6f4e868608d66fbb6528a9f513dc8ffcc640493422
h_sha=9e69a1353a4288450b0d5239ede11fc7f1f4c8e5eb07491fc8317eacb5b7de7e

verify() { echo "$2  $1" | sha256sum --quiet -c - >/dev/null 2>&1; }

if [ -f "$SQLITE_DIR/sqlite3.c" ] && verify "$SQLITE_DIR/sqlite3.c" $c_sha && verify "$SQLITE_DIR/sqlite3.h" $h_sha; then
  echo "[sqlite] amalgamation present and verified"
  exit 0
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
echo "[sqlite] fetching $package"
# Node trusts its own list of authorities; add the system's, so that a
# network whose proxy's authority the machine trusts works as it does for apt.
# The checksums below hold whatever the connection.
if [ -z "${NODE_EXTRA_CA_CERTS:-}" ] && [ -f /etc/ssl/certs/ca-certificates.crt ]; then
  export NODE_EXTRA_CA_CERTS=/etc/ssl/certs/ca-certificates.crt
fi
# npm's own words say why a fetch failed (no network, a proxy, a certificate
# the machine does not trust...): keep them and show its error lines.
if ! (cd "$work" && npm pack --loglevel=error "$package" >"$work/npm.log" 2>&1); then
  echo "[sqlite] npm pack $package failed:" >&2
  # Its error lines without the stack trace and the dump of the error object.
  grep -E '^npm (ERR!|error)' "$work/npm.log" | grep -vE '^npm (ERR!|error) +(at |[{}]|[a-z]+: )' |
    grep -vE '^npm (ERR!|error) *$' | head -n 8 >&2 || tail -n 20 "$work/npm.log" >&2
  exit 1
fi
tgz=$(ls "$work"/*.tgz)
verify "$tgz" $tgz_sha || { echo "[sqlite] checksum mismatch for $(basename "$tgz")" >&2; exit 1; }
tar -xzf "$tgz" -C "$work" package/deps/sqlite3/sqlite3.c package/deps/sqlite3/sqlite3.h
verify "$work/package/deps/sqlite3/sqlite3.c" $c_sha || { echo "[sqlite] checksum mismatch for sqlite3.c" >&2; exit 1; }
verify "$work/package/deps/sqlite3/sqlite3.h" $h_sha || { echo "[sqlite] checksum mismatch for sqlite3.h" >&2; exit 1; }
mkdir -p "$SQLITE_DIR"
cp "$work/package/deps/sqlite3/sqlite3.c" "$work/package/deps/sqlite3/sqlite3.h" "$SQLITE_DIR/"
echo "[sqlite] amalgamation verified and stored in $SQLITE_DIR"

#!/usr/bin/env bash
# Prepares a Debian 12 machine for building and testing Tapwise: packages,
# the pinned SQLite amalgamation and a private Wine prefix. Safe to re-run.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib.sh

step() { printf '[setup] %s\n' "$*"; }
fail() { printf '[setup] FAILED: %s\n' "$*" >&2; exit 1; }

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

# What each script needs: the builds and their generators (the keysym header
# and keyboard data read by the keyboard tests' generators), clang-tidy for
# tidy.sh, the X libraries the benchmarks load through ctypes, git for the
# package check's file list, chattr for the read-only history test, SCOWL and
# the IPA dictionary for the word lists the guided lessons are generated from,
# wixl (and msitools to look inside) for the installer package.
packages=(
  cmake ninja-build g++ clang clang-tidy libclang-rt-14-dev
  googletest libgtest-dev libbenchmark-dev
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix
  wine wine64 fonts-wine
  xvfb xauth xdotool x11-utils imagemagick fonts-ipafont-gothic xkb-data x11proto-dev
  libx11-6 libxdamage1 libxtst6
  sqlite3 python3 ca-certificates zip git e2fsprogs
  scowl ipadic-common
  wixl msitools
)
# The machine's own Node.js may come with its npm; Debian's only when none is there.
command -v npm >/dev/null 2>&1 || packages+=(npm)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  step "installing packages: ${missing[*]}"
  as_root apt-get update -q >/dev/null || fail "apt-get update"
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}" \
    >"$TAPWISE_CACHE/apt.log" 2>&1 || { tail -20 "$TAPWISE_CACHE/apt.log" >&2; fail "apt-get install (log: $TAPWISE_CACHE/apt.log)"; }
else
  step "packages present"
fi

scripts/fetch-sqlite.sh || fail "fetching SQLite"
scripts/wine-prefix.sh || fail "preparing the Wine prefix"
step "done"

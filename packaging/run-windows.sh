#!/usr/bin/env bash
# Runs a Windows program of the build under Wine in the project's own prefix
# (scripts/setup.sh makes it), from any shell: the build's way to run its
# helper programs.
set -euo pipefail
source "$(dirname "$0")/../scripts/lib.sh"
exec "$repo_root/cmake/wine-run.sh" "$@"

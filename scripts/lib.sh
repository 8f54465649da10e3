# Shared locations for the project's scripts; sourced, never run.
# TAPWISE_CACHE holds everything fetched or generated outside the build folders.
repo_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
export TAPWISE_CACHE=${TAPWISE_CACHE:-$repo_root/.cache}
# Each checkout (or each person working in parallel) may point at its own prefix.
export WINEPREFIX=${TAPWISE_WINEPREFIX:-$TAPWISE_CACHE/wine-prefix}
export WINEARCH=win64
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
SQLITE_DIR=$TAPWISE_CACHE/sqlite
mkdir -p "$TAPWISE_CACHE"
# Wine maps Windows file names to Unix ones through the locale's character set:
# without a UTF-8 locale, names holding Japanese characters cannot be created.
if [ "$(LC_ALL= locale charmap 2>/dev/null)" != "UTF-8" ]; then
  export LC_ALL=C.UTF-8
fi

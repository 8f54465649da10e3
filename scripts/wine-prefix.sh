#!/usr/bin/env bash
# Creates the project's private Wine prefix (never ~/.wine): initialised without
# a display, with Marlett for caption buttons and font replacements so that the
# program's face lists find the installed CJK-capable fonts.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib.sh

stamp=$WINEPREFIX/.tapwise-ready
if [ -f "$stamp" ]; then
  echo "[wine] prefix ready at $WINEPREFIX"
  exit 0
fi
echo "[wine] creating prefix at $WINEPREFIX"
rm -rf "$WINEPREFIX"
mkdir -p "$WINEPREFIX"
env -u DISPLAY wineboot --init >"$TAPWISE_CACHE/wineboot.log" 2>&1 || { tail "$TAPWISE_CACHE/wineboot.log" >&2; exit 1; }
env -u DISPLAY wineserver -w
cp /usr/share/wine/fonts/marlett.ttf "$WINEPREFIX/drive_c/windows/Fonts/"
printf '%s\r\n' 'REGEDIT4' '' \
  '[HKEY_CURRENT_USER\Software\Wine\Fonts\Replacements]' \
  '"Meiryo UI"="IPAPGothic"' '"Meiryo"="IPAPGothic"' '"Yu Gothic UI"="IPAPGothic"' \
  '"MS UI Gothic"="IPAPGothic"' '"MS Gothic"="IPAGothic"' '"MS PGothic"="IPAPGothic"' \
  '"Segoe UI"="DejaVu Sans"' '"Tahoma"="DejaVu Sans"' \
  '"Consolas"="DejaVu Sans Mono"' '"Courier New"="DejaVu Sans Mono"' '' \
  >"$WINEPREFIX/drive_c/tapwise-fonts.reg"
env -u DISPLAY wine regedit /S 'C:\tapwise-fonts.reg' >/dev/null 2>&1
env -u DISPLAY wineserver -w
touch "$stamp"
echo "[wine] prefix ready"

#!/usr/bin/env bash
# Creates the project's private Wine prefix (never ~/.wine): initialised without
# a display, with Marlett for caption buttons, font replacements so that the
# program's face lists find the installed CJK-capable fonts, and font links so
# that menus and task dialogs drawn in the Latin system font still find
# Japanese glyphs. Safe to re-run: a prefix made by an older version of this
# script gets the missing settings.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib.sh

settings_version=2
stamp=$WINEPREFIX/.tapwise-ready
if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$settings_version" ]; then
  echo "[wine] prefix ready at $WINEPREFIX"
  exit 0
fi

if [ ! -f "$WINEPREFIX/system.reg" ]; then
  echo "[wine] creating prefix at $WINEPREFIX"
  rm -rf "$WINEPREFIX"
  mkdir -p "$WINEPREFIX"
  env -u DISPLAY wineboot --init >"$TAPWISE_CACHE/wineboot.log" 2>&1 || { tail "$TAPWISE_CACHE/wineboot.log" >&2; exit 1; }
  env -u DISPLAY wineserver -w
fi

echo "[wine] applying font settings"
cp /usr/share/wine/fonts/marlett.ttf "$WINEPREFIX/drive_c/windows/Fonts/"
reg() { env -u DISPLAY wine reg add "$@" /f >/dev/null 2>&1; }
replacements='HKCU\Software\Wine\Fonts\Replacements'
for face in "Meiryo UI" "Meiryo" "Yu Gothic UI" "MS UI Gothic" "MS PGothic"; do
  reg "$replacements" /v "$face" /t REG_SZ /d IPAPGothic
done
reg "$replacements" /v "MS Gothic" /t REG_SZ /d IPAGothic
for face in "Segoe UI" "Tahoma"; do reg "$replacements" /v "$face" /t REG_SZ /d "DejaVu Sans"; done
for face in "Consolas" "Courier New"; do reg "$replacements" /v "$face" /t REG_SZ /d "DejaVu Sans Mono"; done
links='HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontLink\SystemLink'
for face in "Tahoma" "DejaVu Sans" "DejaVu Sans Mono"; do
  reg "$links" /v "$face" /t REG_MULTI_SZ /d 'ipagp.ttf,IPAPGothic'
done
env -u DISPLAY wineserver -w
echo "$settings_version" >"$stamp"
echo "[wine] prefix ready"

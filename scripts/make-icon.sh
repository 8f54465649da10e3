#!/usr/bin/env bash
# Draws the application icon (a white あ key cap on a blue-to-teal rounded
# square, with an orange rising arrow) and writes resources/app.ico with nine
# PNG-compressed images. The result is committed; run this only to change it.
set -euo pipefail
cd "$(dirname "$0")/.."
font=/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf
[ -f "$font" ] || { echo "IPA Gothic is missing (apt-get install fonts-ipafont-gothic)" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Master picture at 512 pixels; the small sizes are scaled from it.
convert -size 512x512 xc:none -fill white -draw "roundrectangle 16,16 495,495 96,96" "$work/mask.png"
convert -size 512x512 gradient:'#2563eb'-'#14b8a6' "$work/mask.png" -alpha off \
  -compose CopyOpacity -composite "$work/back.png"
convert "$work/back.png" \
  -fill '#0b2a5c60' -draw "roundrectangle 110,106 410,402 44,44" \
  -fill white -draw "roundrectangle 100,92 400,388 44,44" \
  -fill '#e8eef8' -draw "roundrectangle 124,112 376,352 30,30" \
  -font "$font" -pointsize 220 -fill '#12306e' -gravity center -annotate +0-22 'あ' \
  -gravity northwest -fill none \
  -stroke '#0b2a5c' -strokewidth 46 -draw "stroke-linejoin round stroke-linecap round polyline 236,446 314,370 362,408 440,326" \
  -stroke '#0b2a5c' -strokewidth 12 -fill '#0b2a5c' -draw "polygon 486,276 474,360 404,300" \
  -stroke '#fb923c' -strokewidth 28 -fill none -draw "stroke-linejoin round stroke-linecap round polyline 236,446 314,370 362,408 440,326" \
  -stroke none -fill '#fb923c' -draw "polygon 480,286 470,352 412,302" \
  "$work/master.png"

sizes="16 20 24 32 40 48 64 128 256"
for s in $sizes; do
  convert "$work/master.png" -filter Lanczos -resize ${s}x${s} -define png:color-type=6 "PNG32:$work/i$s.png"
done

# ICO container: header, one directory entry per image, then the PNG data.
python3 - "$work" resources/app.ico $sizes <<'PY'
import struct, sys, os
work, out, sizes = sys.argv[1], sys.argv[2], [int(s) for s in sys.argv[3:]]
blobs = [open(os.path.join(work, f"i{s}.png"), "rb").read() for s in sizes]
data = struct.pack("<HHH", 0, 1, len(sizes))
offset = 6 + 16 * len(sizes)
for s, b in zip(sizes, blobs):
    dim = 0 if s >= 256 else s
    data += struct.pack("<BBBBHHII", dim, dim, 0, 0, 1, 32, len(b), offset)
    offset += len(b)
open(out, "wb").write(data + b"".join(blobs))
PY
cp "$work/i256.png" "$work/preview.png"
echo "wrote resources/app.ico ($(stat -c %s resources/app.ico) bytes)"

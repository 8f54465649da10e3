#!/bin/sh
# Encodes one UTF-8 text into the encodings the import must recognise, with
# the system's iconv: Shift_JIS (code page 932) and UTF-16 LE and BE, each
# UTF-16 file with its byte-order mark.
# Usage: import_make_fixtures.sh SOURCE.txt OUTPUT_DIR
set -eu
src=$1
out=$2
mkdir -p "$out"
iconv -f UTF-8 -t CP932 "$src" > "$out/sjis.txt"
{ printf '\377\376'; iconv -f UTF-8 -t UTF-16LE "$src"; } > "$out/utf16le.txt"
{ printf '\376\377'; iconv -f UTF-8 -t UTF-16BE "$src"; } > "$out/utf16be.txt"
cp "$src" "$out/utf8.txt"

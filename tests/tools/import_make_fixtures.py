#!/usr/bin/env python3
"""Encodes one UTF-8 text into the encodings the import must recognise, with
Python's own codecs (an encoder independent of the decoders under test):
Shift_JIS as Windows code page 932, and UTF-16 LE and BE, each UTF-16 file
with its byte-order mark.

usage: import_make_fixtures.py SOURCE.txt OUTPUT_DIR
"""
import os
import sys


def main():
    src, out = sys.argv[1:3]
    text = open(src, encoding='utf-8', newline='').read()
    os.makedirs(out, exist_ok=True)
    files = {
        'utf8.txt': text.encode('utf-8'),
        'sjis.txt': text.encode('cp932'),
        'utf16le.txt': b'\xff\xfe' + text.encode('utf-16-le'),
        'utf16be.txt': b'\xfe\xff' + text.encode('utf-16-be'),
    }
    for name, data in files.items():
        with open(os.path.join(out, name), 'wb') as f:
            f.write(data)


if __name__ == '__main__':
    main()

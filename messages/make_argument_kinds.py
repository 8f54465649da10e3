#!/usr/bin/env python3
"""Writes the argument kinds of every catalog text, in the order of the ids.

Reads the catalog table (messages_table.cpp), takes each entry's Japanese and
English text, and lists the printf conversions each holds as one letter per
argument: s (a string), i (an int: %d, %u), L (a 64-bit integer: %lld) and
f (a double: %f with any flags and precision). The two texts of an entry
must ask for the same arguments in the same order; a text with a conversion
the formatters do not know is refused too. Either stops the build with the
entry's name.

  make_argument_kinds.py --table messages_table.cpp --out message_argument_kinds.h
"""
import argparse
import re
import sys

CONVERSION = re.compile(r"%([-+ #0]*)(\d+|\*)?(\.(\d+|\*))?(ll|l|h|hh|z|j|t)?([a-zA-Z%])")
KINDS = {("", "s"): "s", ("", "d"): "i", ("", "u"): "i", ("", "f"): "f", ("ll", "d"): "L",
         ("ll", "u"): "L"}
ESCAPES = {"n": "\n", "t": "\t", "r": "\r", "\\": "\\", '"': '"', "'": "'", "0": "\0"}


def tokens(source):
    """The table's identifiers, string literals (decoded) and braces, in order."""
    i = 0
    n = len(source)
    while i < n:
        c = source[i]
        if source.startswith("//", i):
            i = source.index("\n", i) if "\n" in source[i:] else n
        elif source.startswith("/*", i):
            i = source.index("*/", i) + 2
        elif c == '"':
            j = i + 1
            text = []
            while source[j] != '"':
                if source[j] == "\\":
                    e = source[j + 1]
                    if e == "x":
                        m = re.match(r"[0-9a-fA-F]+", source[j + 2:])
                        text.append(chr(int(m.group(0), 16)))
                        j += 2 + len(m.group(0))
                        continue
                    if e not in ESCAPES:
                        raise ValueError("unknown escape \\%s" % e)
                    text.append(ESCAPES[e])
                    j += 2
                else:
                    text.append(source[j])
                    j += 1
            yield ("string", "".join(text))
            i = j + 1
        elif c.isalpha() or c == "_":
            m = re.match(r"[A-Za-z_][A-Za-z_0-9]*", source[i:])
            yield ("name", m.group(0))
            i += len(m.group(0))
        elif c in "{},":
            yield (c, c)
            i += 1
        else:
            i += 1


def entries(table_source):
    """(name, [texts]) of each catalog entry, in the table's order."""
    start = table_source.index("kMessageCatalog[] = {")
    end = table_source.index("\n};", start)
    body = table_source[table_source.index("{", start) + 1:end]
    result = []
    current = None
    texts = []
    pending = None  # adjacent literals join into one text
    for kind, value in tokens(body):
        if kind == "{":
            current, texts, pending = None, [], None
        elif kind == "name" and current is None:
            current = value
        elif kind == "string":
            pending = (pending or "") + value
        elif kind in (",", "}"):
            if pending is not None:
                texts.append(pending)
                pending = None
            if kind == "}":
                result.append((current, texts))
                current = None
    return result


def kinds_of(name, text):
    out = []
    for m in CONVERSION.finditer(text):
        length, conversion = m.group(5) or "", m.group(6)
        if conversion == "%":
            continue
        kind = KINDS.get((length, conversion))
        if kind is None or m.group(2) == "*" or m.group(4) == "*":
            raise ValueError("%s: the conversion %s is not one the catalog uses" % (name, m.group(0)))
        out.append(kind)
    return "".join(out)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--table", required=True)
    parser.add_argument("--out", required=True)
    args = parser.parse_args()
    with open(args.table, encoding="utf-8") as f:
        source = f.read()
    lines = []
    try:
        for name, texts in entries(source):
            if len(texts) != 2:
                raise ValueError("%s: expected a Japanese and an English text" % name)
            japanese, english = (kinds_of(name, t) for t in texts)
            if japanese != english:
                raise ValueError("%s: the Japanese text takes the arguments \"%s\", the English "
                                 "text \"%s\"" % (name, japanese, english))
            lines.append('    "%s",  // %s' % (english, name))
    except ValueError as e:
        sys.exit("%s: %s" % (args.table, e))
    header = [
        "// Generated from messages/messages_table.cpp by messages/make_argument_kinds.py:",
        "// the arguments each catalog text takes, one letter each (s a string, i an",
        "// int, L a 64-bit integer, f a double), in the order of the ids.",
        "#pragma once",
        "",
        "inline constexpr const char* kMessageArgumentKinds[] = {",
    ] + lines + ["};", ""]
    text = "\n".join(header)
    try:
        with open(args.out, encoding="utf-8") as f:
            if f.read() == text:
                return  # unchanged: what includes it need not build again
    except OSError:
        pass
    with open(args.out, "w", encoding="utf-8") as f:
        f.write(text)


if __name__ == "__main__":
    main()

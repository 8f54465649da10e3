#!/usr/bin/env python3
"""Writes the guided lessons' word lists as a C++ source file.

English: the lower-case words of SCOWL's two most common size levels (10 and
20, the spelling-neutral and the American lists), level 10 first, without the
words listed in the left-out file.

Japanese: words of the IPA dictionary (the ChaSen text form), by its word
costs, which are lower for words seen more often in its corpus: general nouns,
verbal nouns, adjectival nouns, adverbs, and the dictionary forms of
independent verbs and adjectives, each class ranked by cost and the classes
interleaved by rank. A word is kept as its reading in hiragana, or in
katakana when the dictionary writes the word in katakana alone.

The output depends on nothing but the files named on the command line.
"""
import argparse
import os
import re
import sys

ENGLISH_FILES = [("english-words.10", 0), ("american-words.10", 0),
                 ("english-words.20", 1), ("american-words.20", 1)]
ENGLISH_LENGTHS = range(2, 11)

# (file, part of speech that must match, how many of the class to keep)
JAPANESE_CLASSES = [
    ("Noun.dic", "名詞 一般", 2400),
    ("Noun.verbal.dic", "名詞 サ変接続", 900),
    ("Noun.adjv.dic", "名詞 形容動詞語幹", 300),
    ("Adverb.dic", "副詞", 300),
    ("Adj.dic", "形容詞 自立", 250),
    ("Verb.dic", "動詞 自立", 700),
]
KANA_LENGTHS = range(2, 8)

ENTRY = re.compile(r"^\(品詞 \(([^)]*)\)\) \(\(見出し語 \((\S+) (\d+)\)\) \(読み (\S+)\)")
INFLECTION = re.compile(r"\(活用型 ([^)]*)\)")
# Inflections of the modern language; the dictionary also lists classical
# forms (思ふ, あり), which a learner would not type today.
MODERN = ("一段", "五段", "サ変・−スル", "サ変・スル", "カ変", "形容詞・ア", "形容詞・イ")
ALTERNATIVES = re.compile(r"\{([^/}]*)(?:/[^}]*)?\}")
# Katakana the readings may hold: the letters without ゐ, ゑ, ヵ, ヶ and ヮ
# (archaic or not typed as themselves), and the long-vowel mark.
KATAKANA = set(chr(c) for c in range(0x30A1, 0x30F5)) - set("ヰヱヮ") | {"ー"}
KATAKANA_ONLY = re.compile("^[\u30A1-\u30F4\u30FC]+$")
SMALL = set("ァィゥェォャュョッ")


def read_lines(path):
    with open(path, encoding="utf-8") as f:
        return f.read().splitlines()


def english_words(folder, left_out):
    words, seen, common = [], set(), 0
    for name, level in ENGLISH_FILES:
        for w in read_lines(os.path.join(folder, name)):
            if (re.fullmatch("[a-z]+", w) and len(w) in ENGLISH_LENGTHS and w not in seen
                    and w not in left_out):
                seen.add(w)
                words.append((level, w))
    words.sort(key=lambda lw: lw[0])  # stable: file order within a level
    common = sum(1 for level, _ in words if level == 0)
    return [w for _, w in words], common


def to_hiragana(katakana):
    return "".join(chr(ord(c) - 0x60) if "\u30A1" <= c <= "\u30F4" else c for c in katakana)


def plausible_reading(reading):
    if not all(c in KATAKANA for c in reading):
        return False
    # A word starts with a full kana and ends with no small ッ (an
    # exclamation's glottal stop, spelled with a key of its own in romaji).
    if reading[0] in SMALL or reading[0] in "ーン" or reading[-1] == "ッ":
        return False
    return len(reading) in KANA_LENGTHS


def japanese_words(folder):
    classes = []
    for name, pos, keep in JAPANESE_CLASSES:
        entries = []
        for line in read_lines(os.path.join(folder, name)):
            m = ENTRY.match(line)
            if not m or not m.group(1).startswith(pos):
                continue
            inflection = INFLECTION.search(line)
            if inflection and not inflection.group(1).startswith(MODERN):
                continue
            written, cost = m.group(2), int(m.group(3))
            reading = ALTERNATIVES.sub(lambda a: a.group(1), m.group(4))
            if not plausible_reading(reading):
                continue
            # Words written in katakana are shown so (the long-vowel mark is
            # typed as it is written); the others as their reading in hiragana.
            if KATAKANA_ONLY.match(written) and written == reading:
                shown = written
            elif "ー" in reading:
                continue
            else:
                shown = to_hiragana(reading)
            entries.append((cost, shown))
        entries.sort(key=lambda e: e[0])  # stable: dictionary order among equal costs
        unique, seen = [], set()
        for _, shown in entries:
            if shown not in seen:
                seen.add(shown)
                unique.append(shown)
            if len(unique) == keep:
                break
        classes.append(unique)
    # Interleave by rank within each class: a word's place is its rank over
    # its class's size, so every class keeps its most common words first.
    ranked = []
    for words in classes:
        for i, w in enumerate(words):
            ranked.append(((i + 0.5) / len(words), w))
    ranked.sort(key=lambda r: r[0])
    out, seen = [], set()
    for _, w in ranked:
        if w not in seen:
            seen.add(w)
            out.append(w)
    return out


def c_string(words):
    body = "\n".join(words) + "\n"
    raw = body.encode("utf-8")
    # Short literal pieces keep the file readable and every compiler content.
    pieces, line = [], bytearray()
    for b in raw:
        if b == 0x22 or b == 0x5C:
            line += b"\\" + bytes([b])
        elif b == 0x0A:
            line += b"\\n"
        elif b < 0x20 or b >= 0x7F:
            line += b"\\%03o" % b
        else:
            line += bytes([b])
        if b == 0x0A and len(line) > 70:
            pieces.append('    "' + line.decode("ascii") + '"')
            line = bytearray()
    if line:
        pieces.append('    "' + line.decode("ascii") + '"')
    return "\n".join(pieces), len(raw)


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--scowl", required=True, help="folder of SCOWL's final lists")
    p.add_argument("--ipadic", required=True, help="folder of the IPA dictionary (ChaSen text)")
    p.add_argument("--left-out", required=True, help="English words to leave out, one a line")
    p.add_argument("--out")
    p.add_argument("--list-inputs", action="store_true",
                   help="print the files read, one a line, and write nothing")
    a = p.parse_args()
    inputs = ([os.path.join(a.scowl, name) for name, _ in ENGLISH_FILES] +
              [os.path.join(a.ipadic, name) for name, _, _ in JAPANESE_CLASSES])
    if a.list_inputs:
        print(";".join(inputs))
        return
    missing = [path for path in inputs if not os.path.isfile(path)]
    if missing:
        sys.exit("make_word_data: missing %s (scripts/setup.sh installs scowl and ipadic-common)"
                 % ", ".join(missing))
    left_out = {w.strip() for w in read_lines(a.left_out) if w.strip() and not w.startswith("#")}
    english, common = english_words(a.scowl, left_out)
    japanese = japanese_words(a.ipadic)
    if len(english) < 3000 or len(japanese) < 3000:
        sys.exit("make_word_data: too few words (%d English, %d Japanese)" % (len(english), len(japanese)))
    en_text, en_bytes = c_string(english)
    ja_text, ja_bytes = c_string(japanese)
    source = f"""// Generated by guide/make_word_data.py from SCOWL and the IPA dictionary; not edited.
#include "guide/guide_word_data.h"

const char kGuideEnglishWordText[] =
{en_text};
const std::size_t kGuideEnglishWordBytes = {en_bytes};
const std::uint32_t kGuideEnglishWordCount = {len(english)};
const std::uint32_t kGuideEnglishCommonCount = {common};

const char kGuideJapaneseWordText[] =
{ja_text};
const std::size_t kGuideJapaneseWordBytes = {ja_bytes};
const std::uint32_t kGuideJapaneseWordCount = {len(japanese)};
"""
    tmp = a.out + ".part"
    with open(tmp, "w", encoding="ascii", newline="\n") as f:
        f.write(source)
    os.replace(tmp, a.out)


if __name__ == "__main__":
    main()

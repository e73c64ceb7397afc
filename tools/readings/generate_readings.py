#!/usr/bin/env python3
"""Generates the match engine's reading tables from Unihan (Debian package unicode-data).

Outputs, both committed so that the build needs neither the network nor Unihan:
  src/guides/search/PinyinDefaultTable.cpp  one default reading per code point U+4E00..U+9FFF
  resources/multipy_unicode.dat            the polyphonic characters with up to five readings

Sources: kMandarin gives the default reading; kXHC1983 and kHanyuPinyin add the other
readings of polyphonic characters. A reading is stripped of its tone and written with "v" for
u-umlaut, then looked up in the syllable list of src/guides/search/PinyinSyllables.cpp (the one
list the engine uses); readings outside that list ("ng", "hm", "shei" ...) are left out.

Usage:
  generate_readings.py [--unihan PATH] [--root REPO]   write the outputs
  generate_readings.py --check [--unihan PATH]          compare with the committed outputs
Exit status 77 when Unihan cannot be found (the check is then skipped), 1 when --check differs.
Python 3 standard library only.
"""
import argparse
import os
import re
import sys
import unicodedata

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "ucd"))
from ucd import SKIP, find_source, read_unihan, stale_outputs, write_outputs  # noqa: E402

FIRST, END = 0x4E00, 0xA000
# The characters after U+9FA5 came with later Unicode versions; the table has never read them.
LAST_READ = 0x9FA5
# The table has always left this many code points unread, 90 of them after U+9FA5.
UNREAD_TOTAL = 246
MAX_READINGS = 5

# Rows that the table must keep whatever the source data says.
PINNED_DEFAULTS = {
    0x884C: "hang",  # 行: the table reads it hang, the name of trades and rows
    0x4E06: None,    # 丆: left unread
}
# Rows checked after generation (code point -> syllable, None for unread).
EXPECTED_ROWS = {
    0x4E00: "yi", 0x4E2D: "zhong", 0x91CD: "zhong", 0x884C: "hang", 0x957F: "zhang",
    0x4E50: "le", 0x90FD: "dou", 0x65C5: "lv", 0x4E06: None,
}

# Spellings of the syllable list for readings with u-umlaut after l and n plus "e".
SPELLING = {"lve": "lue", "nve": "nue"}

DEFAULT_ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
SYLLABLES_SOURCE = "src/guides/search/PinyinSyllables.cpp"
TABLE_OUTPUT = "src/guides/search/PinyinDefaultTable.cpp"
DAT_OUTPUT = "resources/multipy_unicode.dat"
UNIHAN_CANDIDATES = [
    "/usr/share/unicode/Unihan_Readings.txt",
    "/usr/share/unicode/Unihan_Readings.txt.bz2",
    "/usr/share/unicode/Unihan.zip",
]
# The Unihan fields read: the readings, and those that vouch for a character's reading.
UNIHAN_FIELDS = {"kMandarin", "kHanyuPinyin", "kXHC1983", "kTGHZ2013", "kHanyuPinlu", "kDefinition"}


def read_syllables(root):
    text = open(os.path.join(root, SYLLABLES_SOURCE), encoding="utf-8").read()
    body = text[text.index("// syllables begin"):text.index("// syllables end")]
    syllables = re.findall(r'"([a-z]*)"', body)
    if len(syllables) != 406 or len(set(syllables)) != 406:
        raise SystemExit("syllable list: expected 406 distinct entries, found %d" % len(syllables))
    return syllables


def plain(reading):
    """Tone marks off, u-umlaut as v, then the list's own spelling."""
    decomposed = unicodedata.normalize("NFD", reading.strip().lower())
    kept = "".join(ch for ch in decomposed if ch == "\u0308" or not unicodedata.combining(ch))
    text = unicodedata.normalize("NFC", kept).replace("\u00fc", "v")
    return SPELLING.get(text, text)


def listed_readings(entry):
    """Readings in order of preference: kMandarin, then kXHC1983, then kHanyuPinyin."""
    out = list(entry.get("kMandarin", "").split())
    for field in ("kXHC1983", "kHanyuPinyin"):
        for item in entry.get(field, "").split():
            out.extend(item.split(":", 1)[-1].split(","))
    return [plain(r) for r in out if r]


def least_attested(entry):
    # Read by kMandarin alone: no dictionary, frequency list or definition vouches for it.
    return not any(k in entry for k in
                   ("kHanyuPinyin", "kXHC1983", "kTGHZ2013", "kHanyuPinlu", "kDefinition"))


def build(fields, syllables):
    index = {s: i for i, s in enumerate(syllables) if s}
    readings = {}  # code point -> syllable indexes, default first
    for cp in range(FIRST, LAST_READ + 1):
        entry = fields.get(cp, {})
        found = []
        for r in listed_readings(entry):
            i = index.get(r)
            if i is not None and i not in found:
                found.append(i)
        if cp in PINNED_DEFAULTS:
            pinned = PINNED_DEFAULTS[cp]
            if pinned is None:
                found = []
            else:
                found = [index[pinned]] + [i for i in found if i != index[pinned]]
        if found:
            readings[cp] = found[:MAX_READINGS]

    # Fill the unread count with the least attested characters, lowest code points first.
    unread = (END - FIRST) - len(readings)
    if unread > UNREAD_TOTAL:
        raise SystemExit("%d code points have no reading; the table keeps %d" % (unread, UNREAD_TOTAL))
    for cp in range(FIRST, LAST_READ + 1):
        if unread == UNREAD_TOTAL:
            break
        if cp in readings and cp not in PINNED_DEFAULTS and least_attested(fields.get(cp, {})):
            del readings[cp]
            unread += 1
    if unread != UNREAD_TOTAL:
        raise SystemExit("could not reach %d unread code points (%d)" % (UNREAD_TOTAL, unread))

    table = [0] * (END - FIRST)
    for cp, found in readings.items():
        table[cp - FIRST] = 1 + found[0]
    for cp, syllable in EXPECTED_ROWS.items():
        want = 0 if syllable is None else 1 + index[syllable]
        if table[cp - FIRST] != want:
            raise SystemExit("U+%04X reads %d, expected %d" % (cp, table[cp - FIRST], want))
    polyphones = {cp: found for cp, found in readings.items() if len(found) > 1}
    return table, polyphones


def render_table(table):
    lines = [
        "// Generated by tools/readings/generate_readings.py from Unihan (kMandarin, kXHC1983,",
        "// kHanyuPinyin). Do not edit: run the generator again.",
        '#include "guides/search/PinyinTables.h"',
        "",
        "namespace orv::guides {",
        "",
        "const int32_t kPinyinDefaultReadings[kPinyinDefaultCount] = {",
    ]
    for start in range(0, len(table), 16):
        row = table[start:start + 16]
        lines.append("    " + ", ".join(str(v) for v in row) + ",  // U+%04X" % (FIRST + start))
    lines.append("};")
    lines.append("")
    lines.append("}  // namespace orv::guides")
    return "\n".join(lines) + "\n"


def render_dat(polyphones):
    # Upper-case hexadecimal code point, then the decimal syllable indexes, default first.
    return "".join("%04X %s\n" % (cp, " ".join(str(i) for i in polyphones[cp]))
                   for cp in sorted(polyphones))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--unihan", help="Unihan_Readings.txt (plain, .bz2) or Unihan.zip")
    parser.add_argument("--root", default=DEFAULT_ROOT, help="repository root")
    parser.add_argument("--check", action="store_true", help="compare with the committed outputs")
    args = parser.parse_args()

    source = find_source(args.unihan, UNIHAN_CANDIDATES)
    if not source:
        print("Unihan readings not found (install unicode-data); skipped")
        return SKIP
    syllables = read_syllables(args.root)
    table, polyphones = build(read_unihan(source, UNIHAN_FIELDS, FIRST, END), syllables)
    outputs = {TABLE_OUTPUT: render_table(table), DAT_OUTPUT: render_dat(polyphones)}

    if args.check:
        stale = stale_outputs(args.root, outputs)
        if stale:
            print("out of date: " + ", ".join(stale))
            return 1
        print("reading tables match %s" % source)
        return 0

    write_outputs(args.root, outputs)
    print("wrote %s (%d unread) and %s (%d polyphonic characters)"
          % (TABLE_OUTPUT, table.count(0), DAT_OUTPUT, len(polyphones)))
    return 0


if __name__ == "__main__":
    sys.exit(main())

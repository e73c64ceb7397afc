#!/usr/bin/env python3
"""Generates the line breaker's class table from the Unicode Character Database (Debian package
unicode-data).

Output, committed so that the build needs neither the network nor the database:
  src/platform/ui/LineBreakClasses.inc  the line breaking class of every code point, as ranges
                                       (a code point in none is AL), and the opening
                                       punctuation that is wide in East Asian text

Sources: LineBreak.txt gives each code point's class, EastAsianWidth.txt the width of opening
punctuation (a letter or digit keeps to a narrow opening, not to a wide one). The breaker has
the classes of the scripts this application shows; the others are resolved to one of them:
  AI, SG, XX, CB  -> AL   (ambiguous, surrogates, unassigned, objects: as letters)
  SA              -> CM when a nonspacing or spacing mark, else AL
  CJ              -> NS   (small kana do not start a line)
  CR, LF, NL      -> BK   (hard breaks, which the layout takes as paragraph ends)
  HL              -> AL   (Hebrew letters)
  JL, JV, JT      -> AL   (conjoining Hangul letters keep together as a word)
  H2, H3, RI, EB, EM -> ID (Hangul syllables, flags and emoji break as ideographs)

Usage:
  generate_line_break_classes.py [--ucd DIR] [--root REPO]   write the output
  generate_line_break_classes.py --check [--ucd DIR]          compare with the committed output
Exit status 77 when LineBreak.txt cannot be found (the check is then skipped), 1 when --check
differs. Python 3 standard library only.
"""
import argparse
import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
DEFAULT_ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
OUTPUT = "src/platform/ui/LineBreakClasses.inc"
UCD_CANDIDATES = ["/usr/share/unicode"]
SKIP = 77

# The classes of the breaker (enum LineBreakClass in src/platform/ui/TextBreaks.h).
CLASSES = {"AL", "BA", "BB", "B2", "BK", "CL", "CM", "CP", "EX", "GL", "HY", "ID", "IN", "IS",
           "NS", "NU", "OP", "PO", "PR", "QU", "SP", "SY", "WJ", "ZW", "ZWJ"}
RESOLVED = {
    "AI": "AL", "SG": "AL", "XX": "AL", "CB": "AL",
    "CJ": "NS",
    "CR": "BK", "LF": "BK", "NL": "BK",
    "HL": "AL",
    "JL": "AL", "JV": "AL", "JT": "AL",
    "H2": "ID", "H3": "ID", "RI": "ID", "EB": "ID", "EM": "ID",
}
WIDE = {"F", "W", "H"}
# Rows checked after generation (code point -> class).
EXPECTED_ROWS = {
    0x0020: "SP", 0x0041: "AL", 0x0030: "NU", 0x0308: "CM", 0x3002: "CL", 0x3041: "NS",
    0x4E2D: "ID", 0xAC00: "ID", 0xFF08: "OP", 0xFF67: "NS", 0x000A: "BK", 0x0E01: "AL",
    0x0E31: "CM", 0x200D: "ZWJ", 0x1F600: "ID",
}


def find_ucd(path):
    for candidate in ([path] if path else UCD_CANDIDATES):
        if candidate and os.path.exists(os.path.join(candidate, "LineBreak.txt")):
            return candidate
    return None


def read_property(path):
    """(first, last, value, general category) per data line, and the file's Unicode version."""
    rows, version = [], None
    with open(path, encoding="utf-8") as lines:
        for line in lines:
            if version is None:
                found = re.match(r"#\s*\w+-(\d+\.\d+\.\d+)\.txt", line)
                if found:
                    version = found.group(1)
            data, _, comment = line.partition("#")
            data = data.strip()
            if not data:
                continue
            span, value = (field.strip() for field in data.split(";"))
            first, _, last = span.partition("..")
            category = comment.split()[0] if comment.split() else ""
            rows.append((int(first, 16), int(last or first, 16), value, category))
    if version is None:
        raise SystemExit("%s: no version in its first lines" % path)
    return rows, version


def resolve(value, category):
    if value in CLASSES:
        return value
    if value == "SA":
        return "CM" if category in ("Mn", "Mc") else "AL"
    if value not in RESOLVED:
        raise SystemExit("line breaking class %s is new: give it a class of the breaker" % value)
    return RESOLVED[value]


def build(ucd):
    rows, version = read_property(os.path.join(ucd, "LineBreak.txt"))
    widths, width_version = read_property(os.path.join(ucd, "EastAsianWidth.txt"))
    if width_version != version:
        raise SystemExit("LineBreak.txt is of Unicode %s, EastAsianWidth.txt of %s" % (version, width_version))
    classes = {}  # code point -> class; absent: AL (the file's @missing XX, resolved)
    for first, last, value, category in rows:
        cls = resolve(value, category)
        for cp in range(first, last + 1):
            classes[cp] = cls
    wide = set()
    for first, last, value, _ in widths:
        if value in WIDE:
            wide.update(range(first, last + 1))
    if any(cls == "CP" and cp in wide for cp, cls in classes.items()):
        raise SystemExit("a wide closing parenthesis: the breaker keeps only openings apart")
    for cp, want in EXPECTED_ROWS.items():
        if classes.get(cp, "AL") != want:
            raise SystemExit("U+%04X is %s, expected %s" % (cp, classes.get(cp, "AL"), want))

    ranges = []
    for cp in sorted(classes):
        cls = classes[cp]
        if cls == "AL":
            continue
        if ranges and ranges[-1][1] == cp - 1 and ranges[-1][2] == cls:
            ranges[-1][1] = cp
        else:
            ranges.append([cp, cp, cls])
    openings = sorted(cp for cp, cls in classes.items() if cls == "OP" and cp in wide)
    return version, ranges, openings


def render(version, ranges, openings):
    lines = [
        "// Generated by tools/textbreaks/generate_line_break_classes.py from the Unicode Character",
        "// Database %s (LineBreak.txt, EastAsianWidth.txt). Do not edit: run the generator again." % version,
        "// Included by TextBreaks.cpp, which declares Range and LB.",
        "",
        'constexpr char kLineBreakVersion[] = "%s";' % version,
        "",
        "// Sorted, non-overlapping; a code point in none is AL.",
        "constexpr Range kRanges[] = {",
    ]
    for first, last, cls in ranges:
        lines.append("    {0x%04X, 0x%04X, LB::%s}," % (first, last, cls))
    lines.append("};")
    lines.append("")
    lines.append("// Opening punctuation that is full-width, wide or half-width in East Asian text, sorted.")
    lines.append("constexpr char32_t kWideOpenings[] = {")
    for start in range(0, len(openings), 8):
        lines.append("    " + " ".join("0x%04X," % cp for cp in openings[start:start + 8]))
    lines.append("};")
    return "\n".join(lines) + "\n"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--ucd", help="folder of LineBreak.txt and EastAsianWidth.txt")
    parser.add_argument("--root", default=DEFAULT_ROOT, help="repository root")
    parser.add_argument("--check", action="store_true", help="compare with the committed output")
    args = parser.parse_args()

    ucd = find_ucd(args.ucd)
    if not ucd:
        print("LineBreak.txt not found (install unicode-data); skipped")
        return SKIP
    version, ranges, openings = build(ucd)
    text = render(version, ranges, openings)
    path = os.path.join(args.root, OUTPUT)

    if args.check:
        current = open(path, encoding="utf-8").read() if os.path.exists(path) else None
        if current != text:
            print("out of date: %s (regenerate from Unicode %s: %s)" % (OUTPUT, version, os.path.relpath(__file__, args.root)))
            return 1
        print("line break classes match Unicode %s in %s" % (version, ucd))
        return 0

    with open(path, "w", encoding="utf-8", newline="\n") as out:
        out.write(text)
    print("wrote %s: Unicode %s, %d ranges, %d wide openings" % (OUTPUT, version, len(ranges), len(openings)))
    return 0


if __name__ == "__main__":
    sys.exit(main())

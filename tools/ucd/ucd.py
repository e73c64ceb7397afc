"""Reading the Unicode Character Database (Debian package unicode-data) for the generators of
committed tables, and comparing or writing what they generate.

The generators run as scripts (python3 tools/<name>/<script>.py, also from ctest), so they
import this module by putting its folder on sys.path. Python 3 standard library only.
"""
import bz2
import io
import os
import re
import zipfile

# Exit status of a generator that finds no data: ctest counts the check as skipped.
SKIP = 77


def find_source(given, candidates, inside=None):
    """The first of [given] (or else candidates) that exists; with `inside`, the first folder
    holding that file. None when there is none."""
    for candidate in ([given] if given else candidates):
        if candidate and os.path.exists(os.path.join(candidate, inside) if inside else candidate):
            return candidate
    return None


def read_property(path):
    """A property file (LineBreak.txt, EastAsianWidth.txt ...): fields separated by ';', '#'
    comments, a code point or a range 'XXXX..YYYY' first. (first, last, value, general
    category) per data line, the category being the first word of the line's comment, and the
    file's Unicode version from its first lines."""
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


def open_unihan(path):
    """Unihan_Readings.txt as text, plain, compressed (.bz2) or inside Unihan.zip."""
    if path.endswith(".bz2"):
        return io.TextIOWrapper(bz2.open(path, "rb"), encoding="utf-8")
    if path.endswith(".zip"):
        archive = zipfile.ZipFile(path)
        return io.TextIOWrapper(archive.open("Unihan_Readings.txt"), encoding="utf-8")
    return open(path, encoding="utf-8")


def read_unihan(path, wanted, first, end):
    """code point -> {field: value} for the `wanted` fields of code points first..end-1 of a
    Unihan file (lines 'U+XXXX<tab>field<tab>value', '#' comments)."""
    fields = {}
    with open_unihan(path) as lines:
        for line in lines:
            if not line.startswith("U+"):
                continue
            code, field, value = line.rstrip("\n").split("\t", 2)
            cp = int(code[2:], 16)
            if first <= cp < end and field in wanted:
                fields.setdefault(cp, {})[field] = value
    return fields


def stale_outputs(root, outputs):
    """The paths (relative to root) among outputs {path: text} whose committed file is missing
    or differs from the text."""
    stale = []
    for rel, text in outputs.items():
        path = os.path.join(root, rel)
        current = open(path, encoding="utf-8").read() if os.path.exists(path) else None
        if current != text:
            stale.append(rel)
    return stale


def write_outputs(root, outputs):
    """Writes each of outputs {path relative to root: text}, with '\\n' line ends."""
    for rel, text in outputs.items():
        with open(os.path.join(root, rel), "w", encoding="utf-8", newline="\n") as out:
            out.write(text)

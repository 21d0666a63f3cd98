#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Converts the same listings with the native brisel-table and with the Windows one under Wine,
and compares what they write: the tables (.brs), the CSV files, standard output and the log
byte for byte, the workbooks cell by cell (each cell's sheet, place, type, value and number
format; the files' bytes differ by the zip packing alone). The listings are the example, the
test listings, copies under Unicode names, standard input and listings made of shuffled pieces
of the others with odd bytes and line ends, the same on every run.

Usage: cross_build_check.py NATIVE-BRISEL-TABLE WINE WINDOWS-BRISEL-TABLE EXAMPLES TEST-DATA"""

import os
import random
import re
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree
import zipfile

MAIN = "{http://schemas.openxmlformats.org/spreadsheetml/2006/main}"
RELATIONS = "{http://schemas.openxmlformats.org/officeDocument/2006/relationships}"
PACKAGE = "{http://schemas.openxmlformats.org/package/2006/relationships}"
# Excel's own number formats, which a workbook names by number only.
BUILT_IN_FORMATS = {0: "General", 1: "0", 2: "0.00", 9: "0%", 10: "0.00%", 11: "0.00E+00"}


def fail(message):
    print("FAIL: " + message)
    sys.exit(1)


def mixed_listings(sources, count):
    """Listings made of lines of the real ones, shuffled, with line ends of every kind, stray
    bytes above 127, tabs and NUL bytes now and then."""
    lines = []
    for source in sources:
        with open(source, "rb") as stream:
            lines += re.split(rb"\r\n|\r|\n", stream.read())
    generator = random.Random(1991)
    listings = []
    for _ in range(count):
        text = b""
        for _ in range(generator.randrange(20, 400)):
            line = generator.choice(lines)
            if generator.random() < 0.1:
                at = generator.randrange(len(line) + 1)
                line = line[:at] + bytes([generator.randrange(128, 256), 9]) + line[at:]
            if generator.random() < 0.002:
                line += b"\0"
            text += line + generator.choice([b"\r\n", b"\n", b"\r"])
        listings.append(text)
    return listings


def workbook_cells(path):
    """Every cell of a workbook: (sheet, reference, type, value, number format)."""
    with zipfile.ZipFile(path) as workbook:
        def read(name):
            return xml.etree.ElementTree.fromstring(workbook.read(name))

        strings = []
        if "xl/sharedStrings.xml" in workbook.namelist():
            strings = ["".join(node.itertext()) for node in read("xl/sharedStrings.xml")]
        styles = read("xl/styles.xml")
        formats = dict(BUILT_IN_FORMATS)
        for number_format in styles.iter(MAIN + "numFmt"):
            formats[int(number_format.get("numFmtId"))] = number_format.get("formatCode")
        cell_formats = [formats.get(int(xf.get("numFmtId", "0")), xf.get("numFmtId"))
                        for xf in styles.find(MAIN + "cellXfs")]
        targets = {relation.get("Id"): relation.get("Target")
                   for relation in read("xl/_rels/workbook.xml.rels").iter(PACKAGE + "Relationship")}
        cells = []
        for sheet in read("xl/workbook.xml").iter(MAIN + "sheet"):
            part = "xl/" + targets[sheet.get(RELATIONS + "id")]
            for cell in read(part).iter(MAIN + "c"):
                kind = cell.get("t", "n")
                value = cell.find(MAIN + "v")
                text = value.text if value is not None else ""
                if kind == "s":
                    text = strings[int(text)]
                elif kind == "inlineStr":
                    text = "".join(cell.find(MAIN + "is").itertext())
                cells.append((sheet.get("name"), cell.get("r"), kind, text,
                              cell_formats[int(cell.get("s", "0"))]))
        return cells


def run_both(native, wine, windows, arguments, folder, stdin_path):
    """Runs both programs with the same arguments in folders of their own under `folder`;
    gives each one's (exit status, standard output, standard error)."""
    outcomes = []
    environment = dict(os.environ, LANG="C.UTF-8")  # Wine reads arguments in the locale's encoding
    for name, command in (("linux", [native]), ("windows", [wine, windows])):
        with open(stdin_path, "rb") as stdin:
            done = subprocess.run(command + arguments, stdin=stdin, capture_output=True,
                                  cwd=os.path.join(folder, name), env=environment, timeout=120)
        outcomes.append((done.returncode, done.stdout, done.stderr))
    return outcomes


def compare_folders(folder, kind):
    linux, windows = (os.path.join(folder, side, "out-" + kind) for side in ("linux", "windows"))
    names = sorted(os.listdir(linux))
    if names != sorted(os.listdir(windows)):
        fail("out-%s: %r beside %r" % (kind, names, sorted(os.listdir(windows))))
    for name in names:
        compare_files(os.path.join(linux, name), os.path.join(windows, name))
    return len(names)


def compare_files(linux, windows):
    if linux.endswith(".xlsx"):
        if workbook_cells(linux) != workbook_cells(windows):
            fail("%s: the workbooks' cells differ" % os.path.basename(linux))
        return
    with open(linux, "rb") as one, open(windows, "rb") as other:
        if one.read() != other.read():
            fail("%s: the files differ" % os.path.basename(linux))


def main():
    if len(sys.argv) != 6:
        print(__doc__)
        return 2
    native, wine, windows, examples, data = sys.argv[1:]
    native, windows = os.path.abspath(native), os.path.abspath(windows)
    folder = tempfile.mkdtemp(prefix="brisel-cross-build-")
    try:
        sources = [os.path.join(examples, "chipmunks.txt")] + sorted(
            os.path.join(data, name) for name in os.listdir(data) if name.endswith(".txt"))
        listings = {os.path.basename(source): open(source, "rb").read() for source in sources}
        listings["\u00c9tang-\u0152.txt"] = listings["chipmunks.txt"]
        listings["\u6e56.txt"] = listings["voles-noisy.txt"]
        for number, text in enumerate(mixed_listings(sources, 20)):
            listings["mixed-%02d.txt" % number] = text
        for side in ("linux", "windows"):
            os.makedirs(os.path.join(folder, side))
            for name, text in listings.items():
                with open(os.path.join(folder, side, name), "wb") as stream:
                    stream.write(text)
        names = sorted(listings)
        stdin_path = sources[0]

        runs = [
            ["--log", "--out-dir", "out-tsv"] + names,
            ["--format", "csv", "--out-dir", "out-csv"] + names,
            ["--format", "xlsx", "--out-dir", "out-xlsx"] + names,
            ["--combine", "-o", "out-combined/all.csv"] + names + ["-"],
            ["--combine", "-o", "out-combined/all.xlsx"] + names + ["-"],
            ["--log", "--out-dir", "out-reported", "chipmunks.txt", "missing.txt", "a-folder"],
            ["chipmunks.txt"],
            ["--format", "csv", "voles-noisy.txt"],
        ]
        for side in ("linux", "windows"):
            os.makedirs(os.path.join(folder, side, "out-combined"))
            os.makedirs(os.path.join(folder, side, "a-folder"))
        for arguments in runs:
            linux, windows_outcome = run_both(native, wine, windows, arguments, folder, stdin_path)
            if linux != windows_outcome:
                fail("brisel-table %s: exit status, standard output or log differ:\n%r\n%r"
                     % (" ".join(arguments), linux[::2], windows_outcome[::2]))
        files = sum(compare_folders(folder, kind)
                    for kind in ("tsv", "csv", "xlsx", "combined", "reported"))
        print("%d listings, %d runs, %d files: the same on both builds"
              % (len(names), len(runs), files))
        return 0
    finally:
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())

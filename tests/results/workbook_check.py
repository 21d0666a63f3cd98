#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Reads the workbooks and CSV files of the example, the sample listings and a table of awkward
cells as others read them: the workbooks converted to CSV by LibreOffice (once as shown, once as
stored values), the CSV files by Python's csv module. Each must give the table's own fields in the
table's order: a plain decimal number as a number equal to the printed value, shown with the
printed decimals; everything else as the same text, without the blanks at its ends; each row's
model and M(t+1) as the listing gave them; the appropriate model marked.

Usage: workbook_check.py EXPORT-TOOL EXAMPLES-FOLDER TEST-DATA-FOLDER
Exits 77 (skipped) when LibreOffice is not installed."""

import csv
import decimal
import os
import re
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree
import zipfile

SEPARATOR = "-" * 79
HEADER = ("Model\tN\tstandarderror\tlow 95%conf.int.\tupp 95%conf.int.\tlow likelyhood\t"
          "upp likelyhood")
ESTIMATE_TITLES = ["Listing", "Model", "Label", "N", "SE", "95% CI lower", "95% CI upper",
                   "likelihood lower", "likelihood upper", "M(t+1)", "Appropriate"]
SELECTION_TITLES = ["Listing", "Section", "Model", "Criterion", "Appropriate"]
PLAIN_NUMBER = re.compile(r"[+-]?([0-9]+\.?[0-9]*|\.[0-9]+)([eE][+-]?[0-9]+)?")
MODEL_NAME = re.compile(r"M\([A-Za-z]+\)")
APPROPRIATE = b"Appropriate model probably is"
CELL_LIMIT = 32767

# A table of awkward cells: text a spreadsheet could take for a formula, a number or an escaped
# character, quotes and commas, Windows-1252 letters, a label longer than a cell holds.
AWKWARD = b"\r\n".join([
    b"Site \x80 4, \"spring\"",
    SEPARATOR.encode(),
    b" Model selection criteria.",
    b"",
    b" Model          \tM(o)   \tM(th)  \t=M(x)",
    b" Criteria       \t0.50   \t1.00   \t@x",
    b" Appropriate model probably is M(th)",
    b"",
    SEPARATOR.encode(),
    HEADER.encode(),
    b"=1+1\t-3.2\t+4\t@SUM(A1)\t\"q,\"\t_x0041_\t\xe9\x80",
    b"M(th) caf\xe9, \"Chao\"\t10.00\t1.5E+03\t.5\t5.\t \t(approx.)",
    b"-M(o)\t05 \t0.000125\t-0\t1e-3\t-12.50\t+x",
    b"M(o)\t1\t2",
    b"L" * 40000 + b"\t1\t\t\t\t\t",
    b"",
]) + b"\r\n"


def fail(message):
    print("FAIL: " + message)
    sys.exit(1)


def windows1252(data):
    """Text of Windows-1252 bytes; the five unassigned bytes keep their C1 code points."""
    out = []
    for byte in data:
        try:
            out.append(bytes([byte]).decode("cp1252"))
        except UnicodeDecodeError:
            out.append(chr(byte))
    return "".join(out).replace("\0", "\ufffd")


def lines_of(data):
    lines = re.split(rb"\r\n|\r|\n", data)
    if lines and lines[-1] == b"":
        lines.pop()
    return lines


def read_table(data):
    """The rows a table's text should give in the "Estimates" sheet and the CSV, in table order,
    each with the appropriate model of its section, and those of the "Model selection" sheet,
    read from the table as Brisel writes it."""
    lines = lines_of(data)
    rows, selection = [], []
    appropriate = None
    number = 0
    at = 0
    while at < len(lines):
        line = lines[at]
        if line.decode("latin-1") == SEPARATOR:
            # separator, six lines, separator, header row
            section = (lines[at + 1:at + 7] + [b""] * 6)[:6]
            appropriate = None
            for text in section:
                if APPROPRIATE in text:
                    match = MODEL_NAME.search(text.split(APPROPRIATE, 1)[1].decode("latin-1"))
                    appropriate = match.group(0) if match else None
                    break
            # The words after each line's title, without the tabs the table put in.
            models = re.sub(rb"\t(?=M)", b"", section[2]).split()[1:]
            criteria = re.sub(rb"\t(?=.\.)", b"", section[3]).split()[1:]
            number += 1
            for i in range(max(len(models), len(criteria))):
                model = models[i] if i < len(models) else b""
                criterion = criteria[i] if i < len(criteria) else b""
                marked = None
                if appropriate and model:
                    name = MODEL_NAME.search(model.decode("latin-1"))
                    marked = bool(name) and name.group(0) == appropriate
                selection.append((number, model, criterion, marked))
            at += 9
            continue
        at += 1
        if line.decode("latin-1") == HEADER or not line.strip(b" \t"):
            continue
        cells = line.split(b"\t")
        if len(cells) == 7:
            rows.append((cells[0], cells[1:], appropriate))
        else:
            # A note, unless the listing's facts tell that the scan made it (a tab in its line).
            rows.append((line, None, appropriate))
    return rows, selection


def text_or_empty(data):
    text = data.strip(b" \t")
    return ("text", windows1252(text)) if text else ("empty", "")


def field_cell(field):
    printed = field.strip(b" \t").decode("latin-1")
    if not printed:
        return ("empty", "")
    if PLAIN_NUMBER.fullmatch(printed):
        return ("number", printed)
    return text_or_empty(field)


def expected_cells(listing, label, fields, model, captured, marked):
    """Each cell as (kind, text): kind "number" with the printed text, "text", "empty" or
    "boolean"."""
    cells = [("text", listing) if listing else ("empty", ""),
             ("text", model) if model else ("empty", ""),
             text_or_empty(label)]
    cells += [field_cell(field) for field in (fields if fields is not None else [b""] * 6)]
    cells.append(("number", captured) if captured else ("empty", ""))
    cells.append(("empty", "") if marked is None else ("boolean", "TRUE" if marked else "FALSE"))
    return cells


def expected_sheets(name, table, facts=None):
    """The expected cells of the "Estimates" and "Model selection" sheets of one table text,
    its listing named `name`; `facts` gives each row's model and M(t+1) as the listing tells
    them, or, when missing, the model is the label's and M(t+1) unknown."""
    rows, sections = read_table(table)
    estimates = []
    for number, (label, fields, appropriate) in enumerate(rows):
        made_by_scan = facts is not None and any(facts[number][2:])
        if fields is None and not made_by_scan:
            estimates.append(expected_cells(name, label, None, "", "", None))
            continue
        if fields is None:
            label = label.split(b"\t")[0]
        if facts is not None:
            model, captured = facts[number][:2]
            if len(facts[number]) > 2:
                fields = [field.encode("latin-1") for field in facts[number][2:]]
        else:
            match = MODEL_NAME.search(label.decode("latin-1"))
            model, captured = (match.group(0) if match else ""), ""
        marked = None if appropriate is None else model == appropriate
        estimates.append(expected_cells(name, label, fields, model, captured, marked))
    selection = [[("text", name), ("number", str(number)),
                  ("text", windows1252(model)) if model else ("empty", ""),
                  field_cell(criterion),
                  ("empty", "") if marked is None
                  else ("boolean", "TRUE" if marked else "FALSE")]
                 for number, model, criterion, marked in sections]
    return estimates, selection


def read_facts(path):
    """The model, M(t+1) and values of each row, as the export tool wrote them beside its files."""
    with open(path, encoding="latin-1", newline="") as stream:
        return [tuple(line.split("\t")) for line in stream.read().split("\n")[:-1]]


def shown(printed):
    """How a number format with the printed decimals shows a printed number."""
    mantissa = re.split("[eE]", printed)[0]
    decimals = len(mantissa.split(".")[1]) if "." in mantissa else 0
    if mantissa != printed:
        return None  # exponent forms: the reader picks the exponent's digits
    value = decimal.Decimal(printed)
    # A negative zero shows as zero.
    return format(abs(value) if value == 0 else value, "." + str(decimals) + "f")


def read_csv_with_quotes(path):
    """Records of a CSV file as (text, quoted) pairs; LibreOffice quotes every text cell."""
    with open(path, encoding="utf-8", newline="") as stream:
        data = stream.read()
    records, record, field, quoted, at = [], [], [], False, 0
    while at <= len(data):
        if at == len(data):
            if record or field:
                record.append(("".join(field), quoted))
                records.append(record)
            break
        c = data[at]
        if c == '"' and not field and not quoted:
            quoted = True
            at += 1
            while True:
                if data[at] == '"':
                    if at + 1 < len(data) and data[at + 1] == '"':
                        field.append('"')
                        at += 2
                        continue
                    at += 1
                    break
                field.append(data[at])
                at += 1
            continue
        if c == ",":
            record.append(("".join(field), quoted))
            field, quoted = [], False
        elif c in "\r\n":
            record.append(("".join(field), quoted))
            records.append(record)
            record, field, quoted = [], [], False
            if c == "\r" and at + 1 < len(data) and data[at + 1] == "\n":
                at += 1
        else:
            field.append(c)
        at += 1
    return records


def check_sheet(where, expected, as_shown, stored):
    """Compares one sheet, converted twice by LibreOffice, with the expected cells."""
    if len(as_shown) != len(expected) or len(stored) != len(expected):
        fail("%s: %d rows expected, %d shown, %d stored"
             % (where, len(expected), len(as_shown), len(stored)))
    for number, (cells, shown_row, stored_row) in enumerate(zip(expected, as_shown, stored)):
        for column, (kind, text) in enumerate(cells):
            place = "%s row %d column %d" % (where, number + 1, column + 1)
            shown_text, quoted = shown_row[column] if column < len(shown_row) else ("", False)
            stored_text = stored_row[column][0] if column < len(stored_row) else ""
            if kind == "empty":
                if shown_text or quoted:
                    fail("%s: empty expected, got %r" % (place, shown_text))
            elif kind == "number":
                if quoted:
                    fail("%s: number %s written as text" % (place, text))
                want = shown(text)
                if want is not None and shown_text != want:
                    fail("%s: %s shown as %r, not %r" % (place, text, shown_text, want))
                if float(stored_text) != float(text):
                    fail("%s: %s stored as %r" % (place, text, stored_text))
            elif kind == "boolean":
                if shown_text != text:
                    fail("%s: %s expected, got %r" % (place, text, shown_text))
            else:
                want = text if len(text) <= CELL_LIMIT else text[:CELL_LIMIT]
                if not quoted or shown_text != want:
                    fail("%s: text %r shown as %r (quoted: %s)"
                         % (place, want[:80], shown_text[:80], quoted))


def check_csv(path, expected):
    """Reads one of Brisel's CSV files with the csv module and compares it with the expected
    cells: numbers exactly as printed, text whole."""
    with open(path, "rb") as stream:
        data = stream.read()
    if data.startswith(b"\xef\xbb\xbf"):
        fail("%s: starts with a byte order mark" % path)
    if data.count(b"\n") != data.count(b"\r\n") or data.count(b"\r") != data.count(b"\r\n"):
        fail("%s: a line ends in a bare LF or CR" % path)
    with open(path, encoding="utf-8", newline="") as stream:
        records = list(csv.reader(stream))
    if records[0] != ESTIMATE_TITLES:
        fail("%s: header %r" % (path, records[0]))
    if len(records) - 1 != len(expected):
        fail("%s: %d rows, %d expected" % (path, len(records) - 1, len(expected)))
    for number, (cells, record) in enumerate(zip(expected, records[1:])):
        if len(record) != len(cells):
            fail("%s row %d: %d fields" % (path, number + 1, len(record)))
        for column, (kind, text) in enumerate(cells):
            want = {"empty": "", "number": text, "boolean": text, "text": text}[kind]
            if record[column] != want:
                fail("%s row %d column %d: %r, not %r"
                     % (path, number + 1, column + 1, record[column][:80], want[:80]))


def excel_strings(path):
    """The strings of a workbook's cells as Excel reads them, shared or inline: it takes every
    "_xHHHH_" for the character HHHH (LibreOffice only some), so text holding one must arrive
    escaped."""
    namespace = "{http://schemas.openxmlformats.org/spreadsheetml/2006/main}"
    strings = set()
    with zipfile.ZipFile(path) as workbook:
        for part in workbook.namelist():
            if part != "xl/sharedStrings.xml" and not part.startswith("xl/worksheets/sheet"):
                continue
            root = xml.etree.ElementTree.fromstring(workbook.read(part))
            for item in list(root.iter(namespace + "si")) + list(root.iter(namespace + "is")):
                strings.add(re.sub("_x([0-9A-Fa-f]{4})_", lambda m: chr(int(m.group(1), 16)),
                                   "".join(t.text or "" for t in item.iter(namespace + "t"))))
    return strings


def convert(soffice, profile, options, target, workbooks):
    os.makedirs(target)
    command = [soffice, "-env:UserInstallation=file://" + profile, "--headless",
               "--convert-to", "csv:Text - txt - csv (StarCalc):" + options,
               "--outdir", target] + workbooks
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                   timeout=400)


def main():
    if len(sys.argv) != 4:
        print(__doc__)
        return 2
    tool, examples, data = sys.argv[1:]
    soffice = shutil.which("soffice") or shutil.which("libreoffice")
    if not soffice:
        print("LibreOffice is not installed; skipped")
        return 77

    folder = tempfile.mkdtemp(prefix="brisel-workbook-check-")
    try:
        awkward = os.path.join(folder, "awkward-cells.brs")
        with open(awkward, "wb") as stream:
            stream.write(AWKWARD)
        inputs = [os.path.join(examples, "chipmunks.txt"),
                  os.path.join(data, "skinks-clean.txt"),
                  os.path.join(data, "voles-noisy.txt"),
                  os.path.join(data, "awkward-lines.txt"),
                  os.path.join(data, "two-analyses.txt"),
                  awkward]
        out = os.path.join(folder, "out")
        os.makedirs(out)
        subprocess.run([tool, out] + inputs, check=True)
        names = [os.path.splitext(os.path.basename(path))[0] for path in inputs]
        workbooks = [os.path.join(out, name + ".xlsx") for name in names + ["combined"]]

        profile = os.path.join(folder, "profile")
        # Comma, double quote, UTF-8, quote all text cells, as shown (or as stored), every sheet.
        convert(soffice, profile, "44,34,76,1,,0,true,false,true,false,false,-1",
                os.path.join(folder, "shown"), workbooks)
        convert(soffice, profile, "44,34,76,1,,0,true,false,false,false,false,-1",
                os.path.join(folder, "stored"), workbooks)

        combined_estimates, combined_selection = [], []
        for name in names + ["combined"]:
            if name == "combined":
                estimates, selection = combined_estimates, combined_selection
            else:
                with open(os.path.join(out, name + ".brs"), "rb") as stream:
                    estimates, selection = expected_sheets(
                        name, stream.read(), read_facts(os.path.join(out, name + ".facts")))
                combined_estimates += estimates
                combined_selection += selection
                check_csv(os.path.join(out, name + ".csv"), estimates)
            for sheet, titles, expected in (("Estimates", ESTIMATE_TITLES, estimates),
                                            ("Model selection", SELECTION_TITLES, selection)):
                shown_rows = read_csv_with_quotes(
                    os.path.join(folder, "shown", name + "-" + sheet + ".csv"))
                stored_rows = read_csv_with_quotes(
                    os.path.join(folder, "stored", name + "-" + sheet + ".csv"))
                if [text for text, _ in shown_rows[0]] != titles:
                    fail("%s %s: header %r" % (name, sheet, shown_rows[0]))
                check_sheet(name + " " + sheet, expected, shown_rows[1:], stored_rows[1:])
        check_csv(os.path.join(out, "combined.csv"), combined_estimates)
        strings = excel_strings(os.path.join(out, "awkward-cells.xlsx"))
        for text in ("_x0041_", "=1+1", "@SUM(A1)", "\"q,\"", "\xe9\u20ac"):
            if text not in strings:
                fail("awkward-cells.xlsx: Excel does not read %r" % text)

        # The appropriate model is marked in each real listing, and M(t+1) is known.
        for name in ("chipmunks", "skinks-clean", "voles-noisy", "two-analyses"):
            with open(os.path.join(out, name + ".csv"), encoding="utf-8", newline="") as stream:
                records = list(csv.reader(stream))[1:]
            if "TRUE" not in [record[10] for record in records]:
                fail("%s: no row marked appropriate" % name)
            if "" in [record[9] for record in records]:
                fail("%s: a row without M(t+1)" % name)
        print("checked %d workbooks and CSV files" % len(workbooks))
        return 0
    finally:
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())

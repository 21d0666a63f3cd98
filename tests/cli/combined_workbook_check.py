#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Runs brisel-table --combine over the example, the sample listings, a listing of awkward lines,
one listing from standard input and one missing listing, and reads the combined workbook as a
spreadsheet program does (LibreOffice converts it to CSV, once as shown, once as stored values)
and the combined CSV file with Python's csv module. Both must hold, in the order given, the rows
of each listing's own table (brisel-table's .brs output): each number equal to the printed
value, text as it stands, each row's model and M(t+1) as the listing's own CSV file gives them,
the appropriate model marked, the Listing column naming the listing's
file without folder and extension ("-" for standard input); the missing listing is reported and
left out.

Usage: combined_workbook_check.py BRISEL-TABLE EXAMPLES-FOLDER TEST-DATA-FOLDER
Exits 77 (skipped) when LibreOffice is not installed."""

import csv
import io
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "results"))
import workbook_check  # noqa: E402  (the results tests' readers of workbooks and CSV files)

fail = workbook_check.fail


def run(command, stdin_path, cwd):
    with open(stdin_path, "rb") as stdin:
        return subprocess.run(command, stdin=stdin, cwd=cwd, capture_output=True, timeout=120)


def main():
    if len(sys.argv) != 4:
        print(__doc__)
        return 2
    brisel_table, examples, data = (os.path.abspath(arg) for arg in sys.argv[1:])
    soffice = shutil.which("soffice") or shutil.which("libreoffice")
    if not soffice:
        print("LibreOffice is not installed; skipped")
        return 77

    folder = tempfile.mkdtemp(prefix="brisel-combined-check-")
    try:
        os.makedirs(os.path.join(folder, "site"))
        shutil.copy(os.path.join(examples, "chipmunks.txt"), folder)
        shutil.copy(os.path.join(data, "skinks-clean.txt"),
                    os.path.join(folder, "site", "skinks.1991.txt"))
        shutil.copy(os.path.join(data, "awkward-lines.txt"), folder)
        standard_input = os.path.join(data, "voles-noisy.txt")
        arguments = ["chipmunks.txt", "site/skinks.1991.txt", "missing.txt", "-",
                     "awkward-lines.txt"]
        # The Listing names, each with the listing it names.
        listings = [("chipmunks", "chipmunks.txt"), ("skinks.1991", "site/skinks.1991.txt"),
                    ("-", standard_input), ("awkward-lines", "awkward-lines.txt")]

        expected_estimates, expected_selection = [], []
        for name, listing in listings:
            table = run([brisel_table, "-o", "-", "-"], os.path.join(folder, listing), folder)
            if table.returncode != 0:
                fail("the table of %s: exit %d" % (listing, table.returncode))
            # Each row's model, M(t+1) and values, which only the listing tells where a tab
            # moved a cut, as the listing's own CSV file gives them.
            own = run([brisel_table, "--format", "csv", "-o", "-", "-"],
                      os.path.join(folder, listing), folder)
            records = list(csv.reader(io.StringIO(own.stdout.decode("utf-8"), newline="")))
            facts = [(record[1], record[9]) + tuple(record[3:9]) for record in records[1:]]
            estimates, selection = workbook_check.expected_sheets(name, table.stdout, facts)
            expected_estimates += estimates
            expected_selection += selection

        for output in ("combined.xlsx", "combined.csv"):
            combined = run([brisel_table, "--combine", "-o", output] + arguments,
                           standard_input, folder)
            if combined.returncode != 1:
                fail("%s: exit %d, not 1 for the missing listing" % (output, combined.returncode))
            if not combined.stderr.endswith(
                    b"brisel-table: cannot read missing.txt: No such file or directory\n"):
                fail("%s: %r" % (output, combined.stderr))

        workbook_check.check_csv(os.path.join(folder, "combined.csv"), expected_estimates)

        profile = os.path.join(folder, "profile")
        workbook = [os.path.join(folder, "combined.xlsx")]
        # Comma, double quote, UTF-8, quote all text cells, as shown (or as stored), every sheet.
        workbook_check.convert(soffice, profile, "44,34,76,1,,0,true,false,true,false,false,-1",
                               os.path.join(folder, "shown"), workbook)
        workbook_check.convert(soffice, profile, "44,34,76,1,,0,true,false,false,false,false,-1",
                               os.path.join(folder, "stored"), workbook)
        for sheet, titles, expected in (
                ("Estimates", workbook_check.ESTIMATE_TITLES, expected_estimates),
                ("Model selection", workbook_check.SELECTION_TITLES, expected_selection)):
            shown = workbook_check.read_csv_with_quotes(
                os.path.join(folder, "shown", "combined-" + sheet + ".csv"))
            stored = workbook_check.read_csv_with_quotes(
                os.path.join(folder, "stored", "combined-" + sheet + ".csv"))
            if [text for text, _ in shown[0]] != titles:
                fail("combined %s: header %r" % (sheet, shown[0]))
            workbook_check.check_sheet("combined " + sheet, expected, shown[1:], stored[1:])

        print("checked the combined workbook and CSV file of %d listings, %d rows"
              % (len(listings), len(expected_estimates)))
        return 0
    finally:
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())

// SPDX-License-Identifier: GPL-3.0-or-later
// Writes the table, the workbook and the CSV of each file given (a listing, or a table when its
// name ends in ".brs") into a folder, and a combined workbook and CSV of them all, for
// workbook_check.py to read with a spreadsheet program and a CSV reader. Beside each, NAME.facts
// holds the model and M(t+1) of each row of the results (empty for a note), which only the
// listing tells, and its six values as read (from the listing's lines where a tab moved a cut).
#include <charconv>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <vector>

#include "results/writers.h"
#include "table/convert.h"

namespace {

bool writeFile(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
    out.close();
    if (!out) std::cerr << "cannot write " << path << "\n";
    return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::cerr << "usage: " << argv[0] << " OUTPUT-FOLDER FILE...\n";
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::vector<brisel::results::NamedResults> runs;
    bool written = true;
    for (int i = 2; i < argc; ++i) {
        const std::filesystem::path file = argv[i];
        std::ifstream in(file, std::ios::binary);
        if (!in) {
            std::cerr << "cannot read " << file << "\n";
            return 1;
        }
        std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        std::vector<brisel::results::ListingRow> rows;
        if (file.extension() != ".brs") {
            bytes = brisel::table::convertListing(bytes, [&rows](const auto& facts) {
                        rows.push_back(brisel::results::listingRowOf(facts));
                    }).table;
        }
        const std::string name = file.stem().string();
        std::vector<brisel::results::NamedResults> one = {
            {name, brisel::results::readTable(bytes, rows)}};
        std::string facts;
        for (const brisel::results::EstimateRow& row : one[0].results.rows) {
            facts += row.model + "\t";
            if (row.animalsCaptured) {
                char digits[32];
                facts.append(digits, std::to_chars(digits, digits + 32, *row.animalsCaptured).ptr);
            }
            for (const brisel::results::Field& field : row.fields) facts += "\t" + field.text;
            facts += "\n";
        }
        written &= writeFile(folder / (name + ".facts"), facts);
        written &= writeFile(folder / (name + ".brs"), bytes);
        written &= writeFile(folder / (name + ".xlsx"), brisel::results::workbookBytes(one));
        written &= writeFile(folder / (name + ".csv"), brisel::results::csvBytes(one));
        runs.push_back(std::move(one[0]));
    }
    written &= writeFile(folder / "combined.xlsx", brisel::results::workbookBytes(runs));
    written &= writeFile(folder / "combined.csv", brisel::results::csvBytes(runs));
    return written ? 0 : 1;
}

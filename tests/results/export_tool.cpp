// SPDX-License-Identifier: GPL-3.0-or-later
// Writes the table, the workbook and the CSV of each file given (a listing, or a table when its
// name ends in ".brs") into a folder, and a combined workbook and CSV of them all, for
// workbook_check.py to read with a spreadsheet program and a CSV reader.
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
        if (file.extension() != ".brs") bytes = brisel::table::convertListing(bytes).table;
        const std::string name = file.stem().string();
        std::vector<brisel::results::NamedResults> one = {
            {name, brisel::results::readTable(bytes)}};
        written &= writeFile(folder / (name + ".brs"), bytes);
        written &= writeFile(folder / (name + ".xlsx"), brisel::results::workbookBytes(one));
        written &= writeFile(folder / (name + ".csv"), brisel::results::csvBytes(one));
        runs.push_back(std::move(one[0]));
    }
    written &= writeFile(folder / "combined.xlsx", brisel::results::workbookBytes(runs));
    written &= writeFile(folder / "combined.csv", brisel::results::csvBytes(runs));
    return written ? 0 : 1;
}

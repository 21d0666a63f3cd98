// SPDX-License-Identifier: GPL-3.0-or-later
#include "writers.h"

#include <cstddef>

namespace brisel::results {

void writeRuns(const std::vector<NamedResults>& runs, NumbersWriter& writer) {
    for (const NamedResults& run : runs) {
        int number = 0;
        for (const SelectionSection& section : run.results.sections) {
            writer.selectionSection(run.listing, ++number, section);
        }
        for (const EstimateRow& row : run.results.rows) {
            const SelectionSection* section =
                row.section >= 0 ? &run.results.sections[static_cast<std::size_t>(row.section)]
                                 : nullptr;
            writer.estimateRow(run.listing, section, row);
        }
    }
    writer.finish();
}

std::string workbookBytes(const std::vector<NamedResults>& runs) {
    std::string bytes;
    const auto writer = workbookWriter([&bytes](std::string_view piece) { bytes += piece; });
    writeRuns(runs, *writer);
    return bytes;
}

std::string csvBytes(const std::vector<NamedResults>& runs) {
    std::string bytes;
    const auto writer = csvWriter([&bytes](std::string_view piece) { bytes += piece; });
    writeRuns(runs, *writer);
    return bytes;
}

}  // namespace brisel::results

// SPDX-License-Identifier: GPL-3.0-or-later
#include "writers.h"

#include <cstddef>

namespace brisel::results {

// Each section goes to the writer just before the first row below it, as when the rows are
// written as a scan finds them, so that both ways give the same bytes.
void writeRuns(const std::vector<NamedResults>& runs, NumbersWriter& writer) {
    for (const NamedResults& run : runs) {
        const std::vector<SelectionSection>& sections = run.results.sections;
        std::size_t written = 0;
        const auto writeSectionsUpTo = [&](std::size_t last) {
            for (; written <= last && written < sections.size(); ++written) {
                writer.selectionSection(run.listing, static_cast<int>(written) + 1,
                                        sections[written]);
            }
        };
        for (const EstimateRow& row : run.results.rows) {
            const SelectionSection* section = nullptr;
            if (row.section >= 0) {
                const auto index = static_cast<std::size_t>(row.section);
                writeSectionsUpTo(index);
                section = &sections[index];
            }
            writer.estimateRow(run.listing, section, row);
        }
        if (!sections.empty()) writeSectionsUpTo(sections.size() - 1);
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

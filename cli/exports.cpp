// SPDX-License-Identifier: GPL-3.0-or-later
#include "exports.h"

#include <new>
#include <stdexcept>
#include <system_error>

#include "files.h"
#include "io/files.h"

namespace fs = std::filesystem;

namespace brisel::cli {
namespace {

std::string numbersBytes(Format format, const std::vector<results::NamedResults>& runs) {
    if (format == Format::xlsx) return results::workbookBytes(runs);
    return results::csvBytes(runs);
}

}  // namespace

void createOutputFolder(const fs::path& folder) {
    std::error_code error;
    fs::create_directories(folder, error);
    if (error) throw FileError("cannot create folder " + folder.string() + ": " + error.message());
}

std::string listingName(std::string_view listing, bool isFile) {
    if (listing == standardStreamName || !isFile) return std::string(standardStreamName);
    return io::pathOf(listing).stem().string();
}

void writeNumbers(Format format, const std::vector<results::NamedResults>& runs,
                  const std::optional<fs::path>& file) {
    const std::string name = file ? file->string() : "standard output";
    std::string bytes;
    try {
        bytes = numbersBytes(format, runs);
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception& error) {
        // The workbook library's own failures, e.g. no room for its temporary files.
        throw FileError("cannot write " + name + ": " + error.what());
    }
    if (!file) {
        writeStandardOutput(bytes);
        return;
    }
    try {
        io::saveFile(*file, bytes, io::Waiting::allow);
    } catch (const io::FileError& error) {
        throw FileError("cannot write " + name + ": " + error.reason());
    }
}

void NumbersOutput::add(std::string name, std::string_view tableText,
                        std::span<const results::ListingRow> listingRows,
                        const std::optional<fs::path>& file) {
    results::NamedResults run{std::move(name), results::readTable(tableText, listingRows)};
    if (m_options.combine) {
        m_combined.push_back(std::move(run));
        return;
    }
    std::vector<results::NamedResults> runs;
    runs.push_back(std::move(run));
    writeNumbers(m_options.format, runs, file);
}

void NumbersOutput::finish() {
    if (!m_options.combine || m_combined.empty()) return;
    const auto file = m_options.toStandardOutput() ? std::nullopt : m_options.outputFile;
    writeNumbers(m_options.format, m_combined, file);
}

}  // namespace brisel::cli

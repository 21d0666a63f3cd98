// SPDX-License-Identifier: GPL-3.0-or-later
#include "exports.h"

#include <new>
#include <stdexcept>
#include <system_error>

#include "files.h"
#include "io/files.h"
#include "results/results_stream.h"

namespace fs = std::filesystem;

namespace brisel::cli {

void createOutputFolder(const fs::path& folder) {
    // The error code form keeps the filesystem library from throwing its own exception, so a
    // failure reaches the caller as a FileError naming the folder. A folder that already exists is
    // no error.
    std::error_code error;
    fs::create_directories(folder, error);
    if (error) throw FileError("cannot create folder " + folder.string() + ": " + error.message());
}

std::string listingName(std::string_view listing, bool isFile) {
    if (listing == standardStreamName || !isFile) return std::string(standardStreamName);
    // Only the last extension goes: "runs/a.b.txt" gives "a.b".
    return io::pathOf(listing).stem().string();
}

// One workbook or CSV file being written: its rows go to the output as they come.
struct NumbersOutput::Export {
    std::string name;
    TableOutput output;
    // Declared after the output because its sink writes there: members are destroyed in reverse
    // order, so the writer goes first.
    std::unique_ptr<results::NumbersWriter> writer;

    // Runs `step` of the writer, with the library's own failures (no room for its temporary
    // file, say) worded for the user.
    template <typename Step>
    void run(Step&& step) {
        try {
            step();
        } catch (const std::bad_alloc&) {
            // Both rethrows must stand ahead of the std::exception handler, which would otherwise
            // turn running out of memory, or a listing that failed to read during the step, into a
            // failure of the output.
            throw;
        } catch (const FileError&) {
            throw;
        } catch (const std::exception& error) {
            throw OutputFailed("cannot write " + name + ": " + error.what());
        }
    }
};

NumbersOutput::NumbersOutput(const Options& options) : m_options(options) {}

NumbersOutput::~NumbersOutput() = default;

// Runs `step` of the output itself: its failures are the output's, as against the listing's.
template <typename Step>
auto ofOutput(Step&& step) {
    try {
        return step();
    } catch (const OutputFailed&) {
        throw;
    } catch (const FileError& error) {
        throw OutputFailed(error.what());
    }
}

std::unique_ptr<NumbersOutput::Export> NumbersOutput::open(
    const std::optional<fs::path>& file) const {
    auto out = ofOutput([&] {
        return std::make_unique<Export>(Export{file ? file->string() : "standard output",
                                               file ? TableOutput(*file) : TableOutput(), nullptr});
    });
    // The sink keeps this reference for as long as the writer lives. It stays valid when the
    // pointer is returned, since the Export itself stays put on the heap.
    Export& opened = *out;
    const results::ByteSink sink = [&opened](std::string_view bytes) {
        ofOutput([&] { opened.output.write(bytes); });
    };
    opened.run([&] {
        opened.writer = m_options.format == Format::xlsx ? results::workbookWriter(sink)
                                                         : results::csvWriter(sink);
    });
    return out;
}

void NumbersOutput::convert(ListingInput& listing, const std::string& name, table::LineList& log,
                            const std::optional<fs::path>& file) {
    std::unique_ptr<Export> own;
    // The first listing opens the shared output; `file` is ignored for those after it.
    if (m_options.combine && !m_combined) m_combined = open(file);
    Export& target = m_options.combine ? *m_combined : *(own = open(file));
    results::ResultsStream stream(*target.writer, name);
    // Reading and writing interleave here, so the exception's type tells them apart: the sink
    // throws OutputFailed, while a FileError from the listing passes through unchanged.
    target.run([&] {
        scanListing(listing, stream, log,
                    [&stream](const table::RowFacts& facts) { stream.take(facts); });
        stream.finish();
    });
    if (own) {
        // The writer finishes first, as it may still send bytes through the sink to the output.
        own->run([&] { own->writer->finish(); });
        ofOutput([&] { own->output.finish(); });
    }
}

void NumbersOutput::finish() {
    // Without a combined export, or before any listing was converted, there is nothing to close.
    if (!m_combined) return;
    m_combined->run([&] { m_combined->writer->finish(); });
    ofOutput([&] { m_combined->output.finish(); });
}

}  // namespace brisel::cli

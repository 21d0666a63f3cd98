// SPDX-License-Identifier: GPL-3.0-or-later
#include <algorithm>
#include <array>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <map>
#include <new>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "cells.h"
#include "io/files.h"
#include "io/scratch_file.h"
#include "writers.h"
#include "xlsxwriter_library.h"

namespace brisel::results {
namespace {

// The most decimals a number format of the workbook shows.
constexpr int decimalsLimit = 30;
// The widest a fitted column gets, in characters.
constexpr std::size_t widthLimit = 80;
// Workbooks carry this creation time (2000-01-01 00:00:00 UTC), so that the same results always
// give the same bytes.
constexpr std::time_t fixedCreationTime = 946684800;
// The rows a sheet takes, its title row included; fewer in a build for tests, which reach the
// limit with a small listing.
#ifdef BRISEL_SHEET_ROWS
constexpr lxw_row_t sheetRows = BRISEL_SHEET_ROWS;
#else
// With the library's limit of 1,048,576 rows, a sheet holds the title row and 1,048,575 rows of
// results.
constexpr lxw_row_t sheetRows = LXW_ROW_MAX;
#endif
// The finished workbook is read back and handed on in blocks of this size.
constexpr std::size_t blockSize = std::size_t{1} << 20;

// The temporary folder that the system was asked for, named for a message: the library names
// none when the variable that gives it names a missing folder.
std::string temporaryFolderAsked(const std::filesystem::path& named) {
    if (!named.empty()) return named.string();
    // These are the variables that temp_directory_path looks at on POSIX systems, in its order,
    // with /tmp after them; a set but empty one is passed over here.
    for (const char* variable : {"TMPDIR", "TMP", "TEMP", "TEMPDIR"}) {
        if (const char* folder = std::getenv(variable); folder && *folder) {
            return std::string(folder) + " (" + variable + ")";
        }
    }
    return "/tmp";
}

std::filesystem::path temporaryFolder() {
    try {
        return std::filesystem::temp_directory_path();
    } catch (const std::filesystem::filesystem_error& error) {
        throw std::runtime_error("Cannot make the workbook: no temporary folder at " +
                                 temporaryFolderAsked(error.path1()) + ": " +
                                 error.code().message());
    }
}

// Turns the library's error codes into exceptions. Running out of memory becomes std::bad_alloc,
// as it is where the library returns a null pointer, so callers meet one kind of exception for it;
// the other codes become a message with the library's own text.
void check(lxw_error error) {
    if (error == LXW_NO_ERROR) return;
    if (error == LXW_ERROR_MEMORY_MALLOC_FAILED) throw std::bad_alloc();
    throw std::runtime_error(std::string("Cannot make the workbook: ") +
                             xlsxwriterLibrary().lxw_strerror(error));
}

// One sheet: its rows so far and the width each column shows.
template <std::size_t columns>
struct Sheet {
    // Belongs to the workbook and is freed with it, so it must not be used once the workbook is
    // closed.
    lxw_worksheet* sheet = nullptr;
    // Counts the rows below the title. As the title is row 0, this is also the index of the last
    // row written.
    lxw_row_t rows = 0;
    std::array<std::size_t, columns> widths{};
};

class WorkbookWriter final : public NumbersWriter {
public:
    // Opens the workbook and writes both title rows, so a missing folder or a failing library
    // shows before any result arrives. The members are set up in the order of their declaration:
    // m_file needs m_folder, and the workbook needs the name of m_file.
    explicit WorkbookWriter(ByteSink out)
        : m_out(std::move(out)),
          m_xlsx(xlsxwriterLibrary()),
          m_folder(temporaryFolder()),
          m_file(scratchFileIn(m_folder)) {
        const std::string folderName = m_folder.string();
        lxw_workbook_options options{};
        // Each row goes to a file of the library's own as it is written, which it unlinks at once.
        options.constant_memory = LXW_TRUE;
        options.tmpdir = const_cast<char*>(folderName.c_str());
        m_workbook = m_xlsx.workbook_new_opt(m_file.name().c_str(), &options);
        if (!m_workbook) throw std::bad_alloc();

        const std::string title = "Estimates of capture-recapture listings";
        const std::string comments = "Written by Brisel " BRISEL_VERSION;
        lxw_doc_properties properties{};
        properties.title = const_cast<char*>(title.c_str());
        properties.comments = const_cast<char*>(comments.c_str());
        properties.created = fixedCreationTime;
        check(m_xlsx.workbook_set_properties(m_workbook, &properties));
        check(m_xlsx.workbook_set_custom_property_string(m_workbook, "Generator",
                                                         "Brisel " BRISEL_VERSION));
        m_bold = m_xlsx.workbook_add_format(m_workbook);
        if (!m_bold) throw std::bad_alloc();
        m_xlsx.format_set_bold(m_bold);
        // The titles are written with m_bold, so the format has to exist by now. The order of
        // these two calls is the order of the sheets in the workbook.
        startSheet(m_estimates, "Estimates", cells::estimateTitles);
        startSheet(m_selection, "Model selection", cells::selectionTitles);
    }

    ~WorkbookWriter() override {
        // A workbook given up is let go of without being written.
        if (m_workbook) m_xlsx.lxw_workbook_free(m_workbook);
    }

    void estimateRow(std::string_view listing, const SelectionSection* section,
                     const EstimateRow& row) override {
        // Lasts until writeRow has returned, so cells that refer to it stay valid while they are
        // written.
        Field animalsCaptured;
        writeRow(m_estimates,
                 cells::estimateCells(listingText(listing), section, row, animalsCaptured));
    }

    void selectionSection(std::string_view listing, int number,
                          const SelectionSection& section) override {
        // Held in a named string for the whole loop, because the field read from it may refer to
        // its characters.
        const std::string text = std::to_string(number);
        Field numberField = readField(text);
        const std::string& name = listingText(listing);
        for (std::size_t i = 0; i < cells::selectionRowCount(section); ++i) {
            writeRow(m_selection, cells::selectionCells(name, section, i, numberField));
        }
    }

    // Widths and filters are set first, since closing the workbook is what writes the file. Only
    // then is there something to read back and pass to the sink.
    void finish() override {
        endSheet(m_estimates);
        endSheet(m_selection);
        // workbook_close frees the workbook even when it fails. The member is cleared beforehand,
        // so the destructor does not free it a second time if check throws.
        lxw_workbook* workbook = std::exchange(m_workbook, nullptr);
        check(m_xlsx.workbook_close(workbook));
        std::vector<char> block(blockSize);
        // The offset advances by what was really read, so short reads do no harm. A file of 2.5
        // MiB read in full blocks gives pieces of 1, 1 and 0.5 MiB, then a read of 0 ends the
        // loop.
        for (std::uint64_t offset = 0;;) {
            std::size_t read = 0;
            try {
                read = m_file.readAt(offset, block);
            } catch (const io::FileError& error) {
                throw std::runtime_error("Cannot make the workbook: cannot read it back: " +
                                         error.reason());
            }
            if (read == 0) break;
            // Called outside the try block, so an exception from the sink reaches the caller
            // unchanged.
            m_out(std::string_view(block.data(), read));
            offset += read;
        }
    }

private:
    // Static because it runs in the constructor's initializer list, before the members after
    // m_file exist.
    static io::ScratchFile scratchFileIn(const std::filesystem::path& folder) {
        try {
            return io::ScratchFile(folder);
        } catch (const io::FileError& error) {
            throw std::runtime_error("Cannot make the workbook: no temporary file in " +
                                     folder.string() + ": " + error.reason());
        }
    }

    // Converts a listing's name once for a run of rows with the same name. The reference holds
    // until a call with another name replaces the text.
    const std::string& listingText(std::string_view listing) {
        // m_listing starts out empty, so a first listing with an empty name would look already
        // converted; the test for an empty text makes the conversion happen.
        if (listing != m_listing || m_listingText.empty()) {
            m_listing = listing;
            m_listingText = cells::listingText(listing);
        }
        return m_listingText;
    }

    template <std::size_t columns>
    void startSheet(Sheet<columns>& sheet, const char* name,
                    const std::array<std::string_view, columns>& titles) {
        sheet.sheet = m_xlsx.workbook_add_worksheet(m_workbook, name);
        if (!sheet.sheet) throw std::bad_alloc();
        for (std::size_t column = 0; column < columns; ++column) {
            const std::string title(titles[column]);
            check(m_xlsx.worksheet_write_string(sheet.sheet, 0, static_cast<lxw_col_t>(column),
                                                title.c_str(), m_bold));
            sheet.widths[column] = title.size();
        }
    }

    template <std::size_t columns>
    void writeRow(Sheet<columns>& sheet, const std::array<cells::Cell, columns>& cells) {
        // Tested before anything of the row is written or counted. With sheetRows at 4, rows 1 to
        // 3 are accepted; the next call finds 3 + 1 >= 4 and throws.
        if (sheet.rows + 1 >= sheetRows) throw SheetFullError();
        // Rows only ever go forward: in constant-memory mode the library cannot return to an
        // earlier row once a later one is begun.
        ++sheet.rows;
        for (std::size_t column = 0; column < columns; ++column) {
            const std::size_t width = writeCell(sheet.sheet, sheet.rows, column, cells[column]);
            sheet.widths[column] = std::max(sheet.widths[column], width);
        }
    }

    // Runs once all rows are in, as only then are the widest cells and the last row known.
    template <std::size_t columns>
    void endSheet(Sheet<columns>& sheet) {
        for (std::size_t column = 0; column < columns; ++column) {
            const auto col = static_cast<lxw_col_t>(column);
            // The limit applies before the two extra characters: a widest cell of 12 gives 14, one
            // of 200 gives 82.
            const double width =
                static_cast<double>(std::min(sheet.widths[column], widthLimit) + 2);
            check(m_xlsx.worksheet_set_column(sheet.sheet, col, col, width, nullptr));
        }
        m_xlsx.worksheet_freeze_panes(sheet.sheet, 1, 0);
        // The range runs from the title row to the last row written; without results it is the
        // title row alone.
        check(m_xlsx.worksheet_autofilter(sheet.sheet, 0, 0, sheet.rows,
                                          static_cast<lxw_col_t>(columns - 1)));
    }

    // Writes one cell and returns how wide it shows, in characters.
    std::size_t writeCell(lxw_worksheet* sheet, lxw_row_t row, std::size_t column,
                          const cells::Cell& cell) {
        const auto col = static_cast<lxw_col_t>(column);
        switch (cell.kind) {
            case cells::Cell::Kind::empty:
                return 0;
            case cells::Cell::Kind::number:
                check(m_xlsx.worksheet_write_number(sheet, row, col, cell.number->value,
                                                    numberFormat(*cell.number)));
                // The width is that of the number's text in the cell, not of its binary value.
                return cell.text.size();
            case cells::Cell::Kind::text: {
                const std::string text = cells::workbookText(cell.text, cell.windows1252);
                check(m_xlsx.worksheet_write_string(sheet, row, col, text.c_str(), nullptr));
                // Counted in characters, since a character can take several bytes in the text
                // handed to the library.
                return cells::characterCount(text);
            }
            case cells::Cell::Kind::boolean:
                check(m_xlsx.worksheet_write_boolean(sheet, row, col, cell.truth, nullptr));
                // The length of "FALSE", the longer of the two words shown.
                return 5;
        }
        return 0;
    }

    // The format that shows a number with the decimals it was printed with: "0.00" for
    // "10.00", "0.0E+00" for "1.5E+03" (a reader shows at least two exponent digits).
    lxw_format* numberFormat(const Field& field) {
        const int decimals = std::min(field.decimals, decimalsLimit);
        // Made after the limit is applied, so fields with 30 and 35 decimals share one format.
        // Each distinct pattern is added to the workbook once, however many cells use it.
        const std::pair key(decimals, field.exponent);
        auto found = m_numberFormats.find(key);
        if (found != m_numberFormats.end()) return found->second;
        std::string pattern = "0";
        if (decimals > 0) {
            pattern += '.';
            pattern.append(static_cast<std::size_t>(decimals), '0');
        }
        if (field.exponent) pattern += "E+00";
        lxw_format* format = m_xlsx.workbook_add_format(m_workbook);
        if (!format) throw std::bad_alloc();
        m_xlsx.format_set_num_format(format, pattern.c_str());
        m_numberFormats.emplace(key, format);
        return format;
    }

    ByteSink m_out;
    const XlsxwriterLibrary& m_xlsx;
    std::filesystem::path m_folder;
    io::ScratchFile m_file;
    lxw_workbook* m_workbook = nullptr;
    lxw_format* m_bold = nullptr;
    // The formats belong to the workbook; the map only finds them again.
    std::map<std::pair<int, bool>, lxw_format*> m_numberFormats;
    Sheet<cells::estimateTitles.size()> m_estimates;
    Sheet<cells::selectionTitles.size()> m_selection;
    std::string m_listing;
    std::string m_listingText;
};

}  // namespace

SheetFullError::SheetFullError()
    : std::runtime_error(
          "Cannot make the workbook: the results have more rows than a sheet holds") {}

// The temporary file and the workbook are made here, so this call can already throw, before any
// row is given.
std::unique_ptr<NumbersWriter> workbookWriter(ByteSink out) {
    return std::make_unique<WorkbookWriter>(std::move(out));
}

}  // namespace brisel::results

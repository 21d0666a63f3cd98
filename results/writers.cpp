// SPDX-License-Identifier: GPL-3.0-or-later
#include "writers.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <new>
#include <optional>
#include <random>
#include <stdexcept>
#include <string_view>
#include <system_error>
#include <utility>

#include "table/portable.h"
#include "table/windows1252.h"
#include "xlsxwriter_library.h"

namespace brisel::results {
namespace {

constexpr std::array<std::string_view, 11> estimateTitles = {"Listing",
                                                             "Model",
                                                             "Label",
                                                             "N",
                                                             "SE",
                                                             "95% CI lower",
                                                             "95% CI upper",
                                                             "likelihood lower",
                                                             "likelihood upper",
                                                             "M(t+1)",
                                                             "Appropriate"};
// Where the columns of the "Estimates" sheet stand.
constexpr std::size_t modelColumn = 1;
constexpr std::size_t labelColumn = 2;
constexpr std::size_t firstFieldColumn = 3;
constexpr std::size_t animalsCapturedColumn = 9;
constexpr std::size_t appropriateColumn = 10;
constexpr std::array<std::string_view, 5> selectionTitles = {"Listing", "section", "model",
                                                             "criterion", "appropriate"};

// The most characters a workbook cell holds.
constexpr std::size_t cellLimit = 32767;
// The most decimals a number format of the workbook shows.
constexpr int decimalsLimit = 30;
// The widest a fitted column gets, in characters.
constexpr std::size_t widthLimit = 80;
// Workbooks carry this creation time (2000-01-01 00:00:00 UTC), so that the same results always
// give the same bytes.
constexpr std::time_t fixedCreationTime = 946684800;

bool isValidUtf8(std::string_view text) {
    std::size_t at = 0;
    while (at < text.size()) {
        const auto lead = static_cast<unsigned char>(text[at]);
        std::size_t length = 0;
        char32_t code = 0;
        if (lead < 0x80) {
            length = 1;
            code = lead;
        } else if (lead >= 0xC2 && lead < 0xE0) {
            length = 2;
            code = lead & 0x1F;
        } else if (lead >= 0xE0 && lead < 0xF0) {
            length = 3;
            code = lead & 0x0F;
        } else if (lead >= 0xF0 && lead < 0xF5) {
            length = 4;
            code = lead & 0x07;
        } else {
            return false;
        }
        if (at + length > text.size()) return false;
        for (std::size_t i = 1; i < length; ++i) {
            const auto next = static_cast<unsigned char>(text[at + i]);
            if ((next & 0xC0) != 0x80) return false;
            code = (code << 6) | (next & 0x3F);
        }
        const bool overlong = (length == 3 && code < 0x800) || (length == 4 && code < 0x10000);
        if (overlong || code > 0x10FFFF || (code >= 0xD800 && code < 0xE000) || code == 0) {
            return false;
        }
        at += length;
    }
    return true;
}

// The Listing column names a file: its name is kept when it is UTF-8 already, as file names
// usually are, and taken as Windows-1252 otherwise.
std::string listingText(std::string_view name) {
    return isValidUtf8(name) ? std::string(name) : table::utf8OfWindows1252(name);
}

bool isHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// At `at`, text that a workbook reader would take for an escaped character ("_x0041_" for "A").
bool looksEscaped(std::string_view text, std::size_t at) {
    return at + 7 <= text.size() && text[at] == '_' && text[at + 1] == 'x' &&
           isHexDigit(text[at + 2]) && isHexDigit(text[at + 3]) && isHexDigit(text[at + 4]) &&
           isHexDigit(text[at + 5]) && text[at + 6] == '_';
}

// A workbook cell's text: UTF-8, an underscore that starts something like "_x0041_" escaped
// itself ("_x005F_") so that a reader shows the text as it stands, cut to the characters a cell
// holds.
std::string workbookText(std::string_view text, bool windows1252) {
    const std::string utf8 = windows1252 ? table::utf8OfWindows1252(text) : std::string(text);
    std::string out;
    std::size_t characters = 0;
    std::size_t at = 0;
    while (at < utf8.size()) {
        std::string_view piece = "_x005F_";
        std::size_t advance = 1;
        std::size_t width = piece.size();
        if (!looksEscaped(utf8, at)) {
            while (at + advance < utf8.size() &&
                   (static_cast<unsigned char>(utf8[at + advance]) & 0xC0) == 0x80) {
                ++advance;
            }
            piece = std::string_view(utf8).substr(at, advance);
            width = 1;
        }
        if (characters + width > cellLimit) break;
        out += piece;
        characters += width;
        at += advance;
    }
    return out;
}

std::size_t characterCount(std::string_view utf8) {
    return static_cast<std::size_t>(std::count_if(utf8.begin(), utf8.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

// Whether a row's model is the one its section names appropriate; unknown without one.
std::optional<bool> isAppropriate(const Results& results, const EstimateRow& row) {
    if (!row.parsed || row.section < 0) return std::nullopt;
    const std::string& appropriate =
        results.sections[static_cast<std::size_t>(row.section)].appropriateModel;
    if (appropriate.empty()) return std::nullopt;
    return row.appropriate;
}

std::optional<bool> isAppropriate(const SelectionSection& section, std::string_view model) {
    if (section.appropriateModel.empty() || trimBlanks(model).empty()) return std::nullopt;
    return firstModelName(model) == section.appropriateModel;
}

// One cell of an output row, decided once for both writers.
struct Cell {
    enum class Kind { empty, number, text, boolean };
    Kind kind = Kind::empty;
    std::string_view text;  // the table's bytes: a number as printed, or the text
    const Field* number = nullptr;
    bool windows1252 = true;  // false for a listing name, which is already UTF-8 or close to it
    bool truth = false;
};

// A text cell, without the blanks at its ends as numbers are.
Cell textCell(std::string_view text) {
    Cell cell;
    text = trimBlanks(text);
    if (!text.empty()) {
        cell.kind = Cell::Kind::text;
        cell.text = text;
    }
    return cell;
}

Cell fieldCell(const Field& field) {
    if (field.kind == Field::Kind::text) return textCell(field.text);
    Cell cell;
    if (field.kind == Field::Kind::number) {
        cell.kind = Cell::Kind::number;
        cell.text = trimBlanks(field.text);
        cell.number = &field;
    }
    return cell;
}

// A number that was read, not printed in the table, as its shortest decimal form gives it.
Field numberField(std::optional<double> value) {
    if (!value) return {};
    std::array<char, 32> digits{};
    const auto end = portable::toChars(digits.data(), digits.data() + digits.size(), *value).ptr;
    return readField(
        std::string_view(digits.data(), static_cast<std::size_t>(end - digits.data())));
}

// The Listing column: a file's name as it is, blanks included.
Cell listingNameCell(std::string_view utf8Name) {
    Cell cell;
    if (!utf8Name.empty()) {
        cell.kind = Cell::Kind::text;
        cell.text = utf8Name;
        cell.windows1252 = false;
    }
    return cell;
}

Cell booleanCell(std::optional<bool> value) {
    Cell cell;
    if (value) {
        cell.kind = Cell::Kind::boolean;
        cell.truth = *value;
    }
    return cell;
}

// Calls `write` with the cells of each row of the "Estimates" sheet, in the table's order for
// each listing: an estimate row with its model, label and numbers, a note with its whole line as
// the label.
template <typename Write>
void forEachEstimateRow(const std::vector<NamedResults>& runs, Write&& write) {
    std::array<Cell, estimateTitles.size()> cells;
    Field animalsCaptured;
    for (const NamedResults& run : runs) {
        const std::string listing = listingText(run.listing);
        const Cell listingCell = listingNameCell(listing);
        for (const EstimateRow& row : run.results.rows) {
            cells.fill(Cell());
            cells[0] = listingCell;
            if (row.parsed) {
                cells[modelColumn] = textCell(row.model);
                cells[labelColumn] = textCell(row.label);
                for (std::size_t i = 0; i < fieldCount; ++i) {
                    cells[firstFieldColumn + i] = fieldCell(row.fields[i]);
                }
                animalsCaptured = numberField(row.animalsCaptured);
                cells[animalsCapturedColumn] = fieldCell(animalsCaptured);
                cells[appropriateColumn] = booleanCell(isAppropriate(run.results, row));
            } else {
                cells[labelColumn] = textCell(row.line);
            }
            write(cells);
        }
    }
}

// The same for the "Model selection" sheet: one row per model of each section, numbered from 1
// within its listing; a section that names no model and no criterion still gets one row.
template <typename Write>
void forEachSelectionRow(const std::vector<NamedResults>& runs, Write&& write) {
    std::array<Cell, selectionTitles.size()> cells;
    for (const NamedResults& run : runs) {
        const std::string listing = listingText(run.listing);
        const Cell listingCell = listingNameCell(listing);
        int number = 0;
        for (const SelectionSection& section : run.results.sections) {
            const std::string sectionNumber = std::to_string(++number);
            const Field sectionField = readField(sectionNumber);
            const std::size_t count = std::max<std::size_t>(
                {section.models.size(), section.criteria.size(), std::size_t{1}});
            for (std::size_t i = 0; i < count; ++i) {
                const std::string_view model =
                    i < section.models.size() ? std::string_view(section.models[i]) : "";
                cells.fill(Cell());
                cells[0] = listingCell;
                cells[1] = fieldCell(sectionField);
                cells[2] = textCell(model);
                if (i < section.criteria.size()) cells[3] = fieldCell(section.criteria[i]);
                cells[4] = booleanCell(isAppropriate(section, model));
                write(cells);
            }
        }
    }
}

// ---- the workbook

// The temporary folder that the system was asked for, named for a message: the library names
// none when the variable that gives it names a missing folder.
std::string temporaryFolderAsked(const std::filesystem::path& named) {
    if (!named.empty()) return named.string();
    for (const char* variable : {"TMPDIR", "TMP", "TEMP", "TEMPDIR"}) {
        if (const char* folder = std::getenv(variable); folder && *folder) {
            return std::string(folder) + " (" + variable + ")";
        }
    }
    return "/tmp";
}

// A folder of our own in the system's temporary folder, removed with all it holds at the end.
class PrivateFolder {
public:
    PrivateFolder() {
        std::random_device entropy;
        std::mt19937_64 random((std::uint64_t{entropy()} << 32) ^ entropy());
        std::filesystem::path base;
        try {
            base = std::filesystem::temp_directory_path();
        } catch (const std::filesystem::filesystem_error& error) {
            throw std::runtime_error("Cannot make the workbook: no temporary folder at " +
                                     temporaryFolderAsked(error.path1()) + ": " +
                                     error.code().message());
        }
        for (int attempt = 0; attempt < 100; ++attempt) {
            std::filesystem::path folder = base / ("brisel-workbook-" + std::to_string(random()));
            std::error_code error;
            // Fails when the name is taken, so nobody else's folder or link is ever used.
            if (std::filesystem::create_directory(folder, error)) {
                std::filesystem::permissions(folder, std::filesystem::perms::owner_all,
                                             std::filesystem::perm_options::replace, error);
                m_path = std::move(folder);
                return;
            }
        }
        throw std::runtime_error("Cannot make the workbook: no temporary folder can be made in " +
                                 base.string());
    }
    ~PrivateFolder() {
        std::error_code error;
        std::filesystem::remove_all(m_path, error);
    }
    PrivateFolder(const PrivateFolder&) = delete;
    PrivateFolder& operator=(const PrivateFolder&) = delete;

    const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

void check(lxw_error error) {
    if (error == LXW_NO_ERROR) return;
    if (error == LXW_ERROR_MEMORY_MALLOC_FAILED) throw std::bad_alloc();
    throw std::runtime_error(std::string("Cannot make the workbook: ") +
                             xlsxwriterLibrary().lxw_strerror(error));
}

// Writes the workbook's sheets, with the number formats each printed form of a number needs.
class WorkbookWriter {
public:
    WorkbookWriter(const XlsxwriterLibrary& xlsx, lxw_workbook* workbook)
        : m_xlsx(xlsx), m_workbook(workbook) {
        m_bold = m_xlsx.workbook_add_format(workbook);
        if (!m_bold) throw std::bad_alloc();
        m_xlsx.format_set_bold(m_bold);
    }

    template <std::size_t columns, typename ForEachRow>
    void writeSheet(const char* name, const std::array<std::string_view, columns>& titles,
                    ForEachRow&& forEachRow) {
        lxw_worksheet* sheet = m_xlsx.workbook_add_worksheet(m_workbook, name);
        if (!sheet) throw std::bad_alloc();
        std::array<std::size_t, columns> widths{};
        for (std::size_t column = 0; column < columns; ++column) {
            const std::string title(titles[column]);
            check(m_xlsx.worksheet_write_string(sheet, 0, static_cast<lxw_col_t>(column),
                                                title.c_str(), m_bold));
            widths[column] = title.size();
        }
        lxw_row_t row = 0;
        forEachRow([&](const std::array<Cell, columns>& cells) {
            if (row + 1 >= LXW_ROW_MAX) {
                throw std::runtime_error(
                    "Cannot make the workbook: the results have more rows than a sheet holds");
            }
            ++row;
            for (std::size_t column = 0; column < columns; ++column) {
                const std::size_t width = writeCell(sheet, row, column, cells[column]);
                widths[column] = std::max(widths[column], width);
            }
        });
        for (std::size_t column = 0; column < columns; ++column) {
            const auto col = static_cast<lxw_col_t>(column);
            const double width = static_cast<double>(std::min(widths[column], widthLimit) + 2);
            check(m_xlsx.worksheet_set_column(sheet, col, col, width, nullptr));
        }
        m_xlsx.worksheet_freeze_panes(sheet, 1, 0);
        check(m_xlsx.worksheet_autofilter(sheet, 0, 0, row, static_cast<lxw_col_t>(columns - 1)));
    }

private:
    // Writes one cell and returns how wide it shows, in characters.
    std::size_t writeCell(lxw_worksheet* sheet, lxw_row_t row, std::size_t column,
                          const Cell& cell) {
        const auto col = static_cast<lxw_col_t>(column);
        switch (cell.kind) {
            case Cell::Kind::empty:
                return 0;
            case Cell::Kind::number:
                check(m_xlsx.worksheet_write_number(sheet, row, col, cell.number->value,
                                                    numberFormat(*cell.number)));
                return cell.text.size();
            case Cell::Kind::text: {
                const std::string text = workbookText(cell.text, cell.windows1252);
                check(m_xlsx.worksheet_write_string(sheet, row, col, text.c_str(), nullptr));
                return characterCount(text);
            }
            case Cell::Kind::boolean:
                check(m_xlsx.worksheet_write_boolean(sheet, row, col, cell.truth, nullptr));
                return 5;
        }
        return 0;
    }

    // The format that shows a number with the decimals it was printed with: "0.00" for
    // "10.00", "0.0E+00" for "1.5E+03" (a reader shows at least two exponent digits).
    lxw_format* numberFormat(const Field& field) {
        const int decimals = std::min(field.decimals, decimalsLimit);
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

    const XlsxwriterLibrary& m_xlsx;
    lxw_workbook* m_workbook;
    lxw_format* m_bold = nullptr;
    std::map<std::pair<int, bool>, lxw_format*> m_numberFormats;
};

// Closes the workbook unless it was closed, so that a failure leaves nothing open.
struct WorkbookCloser {
    const XlsxwriterLibrary& xlsx;
    lxw_workbook* workbook;
    ~WorkbookCloser() {
        if (workbook) xlsx.workbook_close(workbook);
    }
};

// ---- the CSV

bool needsQuotes(std::string_view field) {
    return field.find_first_of("\",\r\n") != std::string_view::npos;
}

void appendCsvField(std::string& out, std::string_view field) {
    if (!needsQuotes(field)) {
        out += field;
        return;
    }
    out += '"';
    for (const char c : field) {
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
}

}  // namespace

std::string workbookBytes(const std::vector<NamedResults>& runs) {
    const XlsxwriterLibrary& xlsx = xlsxwriterLibrary();
    const PrivateFolder folder;
    const std::filesystem::path file = folder.path() / "results.xlsx";
    const std::string fileName = file.string();
    const std::string folderName = folder.path().string();

    lxw_workbook_options options{};
    options.tmpdir = const_cast<char*>(folderName.c_str());
    lxw_workbook* workbook = xlsx.workbook_new_opt(fileName.c_str(), &options);
    if (!workbook) throw std::bad_alloc();
    WorkbookCloser closer{xlsx, workbook};

    const std::string title = "Estimates of capture-recapture listings";
    const std::string comments = "Written by Brisel " BRISEL_VERSION;
    lxw_doc_properties properties{};
    properties.title = const_cast<char*>(title.c_str());
    properties.comments = const_cast<char*>(comments.c_str());
    properties.created = fixedCreationTime;
    check(xlsx.workbook_set_properties(workbook, &properties));
    check(
        xlsx.workbook_set_custom_property_string(workbook, "Generator", "Brisel " BRISEL_VERSION));

    WorkbookWriter writer(xlsx, workbook);
    writer.writeSheet("Estimates", estimateTitles,
                      [&](auto&& write) { forEachEstimateRow(runs, write); });
    writer.writeSheet("Model selection", selectionTitles,
                      [&](auto&& write) { forEachSelectionRow(runs, write); });

    closer.workbook = nullptr;
    check(xlsx.workbook_close(workbook));

    std::ifstream in(file, std::ios::binary);
    std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (!in.good() && !in.eof()) {
        throw std::runtime_error("Cannot make the workbook: cannot read back " + fileName);
    }
    return bytes;
}

std::string csvBytes(const std::vector<NamedResults>& runs) {
    std::string out;
    auto endRow = [&out] { out += "\r\n"; };
    for (std::size_t column = 0; column < estimateTitles.size(); ++column) {
        if (column > 0) out += ',';
        appendCsvField(out, estimateTitles[column]);
    }
    endRow();
    forEachEstimateRow(runs, [&](const std::array<Cell, estimateTitles.size()>& cells) {
        for (std::size_t column = 0; column < cells.size(); ++column) {
            if (column > 0) out += ',';
            const Cell& cell = cells[column];
            switch (cell.kind) {
                case Cell::Kind::empty:
                    break;
                case Cell::Kind::number:
                    out += cell.text;
                    break;
                case Cell::Kind::text:
                    appendCsvField(out, cell.windows1252 ? table::utf8OfWindows1252(cell.text)
                                                         : std::string(cell.text));
                    break;
                case Cell::Kind::boolean:
                    out += cell.truth ? "TRUE" : "FALSE";
                    break;
            }
        }
        endRow();
    });
    return out;
}

}  // namespace brisel::results

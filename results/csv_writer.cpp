// SPDX-License-Identifier: GPL-3.0-or-later
#include <algorithm>
#include <string>

#include "cells.h"
#include "table/windows1252.h"
#include "writers.h"

namespace brisel::results {
namespace {

// The CSV is handed on in pieces of about this size.
constexpr std::size_t pieceSize = std::size_t{64} << 10;

// Text that Windows-1252 and UTF-8 write alike: ASCII without NUL.
bool isAscii(std::string_view text) {
    for (const char c : text) {
        // Where `char` is signed, bytes from 0x80 up would compare as negative without the cast.
        const auto byte = static_cast<unsigned char>(c);
        if (byte == 0 || byte >= 0x80) return false;
    }
    return true;
}

bool needsQuotes(std::string_view field) {
    return field.find_first_of("\",\r\n") != std::string_view::npos;
}

// Appends a field, quoted only where it holds a quote, comma or line break; quotes inside are
// doubled, so a"b becomes "a""b".
void appendCsvField(std::string& out, std::string_view field) {
    if (!needsQuotes(field)) {
        out += field;
        return;
    }
    out += '"';
    for (std::size_t at = 0; at < field.size();) {
        // With no quote left, `quote` is the field's size: the rest is copied, and `at` steps past
        // the end, which stops the loop. For a"b, `quote` is 1, then 3.
        const std::size_t quote = std::min(field.find('"', at), field.size());
        out.append(field.substr(at, quote - at));
        if (quote < field.size()) out += "\"\"";
        at = quote + 1;
    }
    out += '"';
}

class CsvWriter final : public NumbersWriter {
public:
    explicit CsvWriter(ByteSink out) : m_out(std::move(out)) {
        for (std::size_t column = 0; column < cells::estimateTitles.size(); ++column) {
            if (column > 0) m_buffer += ',';
            appendCsvField(m_buffer, cells::estimateTitles[column]);
        }
        m_buffer += "\r\n";
    }

    void estimateRow(std::string_view listing, const SelectionSection* section,
                     const EstimateRow& row) override {
        // The name is converted once for a run of rows from the same listing. The test for an
        // empty text covers the first row, when nothing has been converted yet.
        if (listing != m_listing || m_listingText.empty()) {
            m_listing = listing;
            m_listingText = cells::listingText(listing);
        }
        // Declared outside the call because the M(t+1) cell views this field's text until the row
        // is written.
        Field animalsCaptured;
        const cells::EstimateCells cells =
            cells::estimateCells(m_listingText, section, row, animalsCaptured);
        for (std::size_t column = 0; column < cells.size(); ++column) {
            if (column > 0) m_buffer += ',';
            const cells::Cell& cell = cells[column];
            switch (cell.kind) {
                case cells::Cell::Kind::empty:
                    break;
                case cells::Cell::Kind::number:
                    // Needs no quoting: `readField` accepts only a sign, digits, a point and an
                    // exponent as a number.
                    m_buffer += cell.text;
                    break;
                case cells::Cell::Kind::text:
                    // A listing name was converted above, and converting it again would garble its
                    // non-ASCII characters. ASCII text is the same in both encodings and skips the
                    // conversion.
                    if (!cell.windows1252 || isAscii(cell.text)) {
                        appendCsvField(m_buffer, cell.text);
                    } else {
                        appendCsvField(m_buffer, table::utf8OfWindows1252(cell.text));
                    }
                    break;
                case cells::Cell::Kind::boolean:
                    m_buffer += cell.truth ? "TRUE" : "FALSE";
                    break;
            }
        }
        m_buffer += "\r\n";
        // Tested only after a whole row, so a piece ends at a row's end and may exceed
        // `pieceSize`.
        if (m_buffer.size() >= pieceSize) handOn();
    }

    void selectionSection(std::string_view, int, const SelectionSection&) override {}

    // Hands on the rows still below `pieceSize`, or the titles alone when no row came; without
    // this call they would never reach the sink.
    void finish() override { handOn(); }

private:
    void handOn() {
        if (m_buffer.empty()) return;
        m_out(m_buffer);
        m_buffer.clear();
    }

    ByteSink m_out;
    std::string m_buffer;
    std::string m_listing;
    std::string m_listingText;
};

}  // namespace

std::unique_ptr<NumbersWriter> csvWriter(ByteSink out) {
    return std::make_unique<CsvWriter>(std::move(out));
}

}  // namespace brisel::results

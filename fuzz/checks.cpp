// SPDX-License-Identifier: GPL-3.0-or-later
// One check per input, chosen by its bytes, so that a run costs one scan beside the fast one:
// the fast scan against the step-by-step one (into empty areas, or into typed text), the bytes
// a block at a time, the pieces that cuts found from a few lines leave, or the scan in pieces
// over the text or the file. Each compares with the fast scan of the loaded text, which the
// first check holds to the step-by-step one. The load rule is checked on every input.
#include "checks.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "literal_scan.h"
#include "piece_scan.h"
#include "streamed_scan.h"
#include "table/convert.h"
#include "table/line_ends.h"
#include "table/pieces.h"
#include "table/scan.h"

namespace brisel::fuzz {
namespace {

using namespace brisel::table;
using Facts = std::vector<literal::RowFacts>;

// The load rule written the plain way, byte by byte, to check the fast one against.
std::string plainLoad(std::string_view bytes) {
    std::string out;
    for (size_t i = 0; i < bytes.size() && bytes[i] != '\0'; ++i) {
        if (bytes[i] == '\r' || bytes[i] == '\n') {
            out += "\r\n";
            if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
        } else {
            out += bytes[i];
        }
    }
    return out;
}

// Up to 60 bytes of `text` from `at`, with breaks and other control bytes escaped.
std::string excerpt(std::string_view text, size_t at) {
    std::string out;
    for (char c : text.substr(std::min(at, text.size()), 60)) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 32 && byte < 127 && c != '\\') {
            out += c;
        } else {
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
            out += escaped;
        }
    }
    return out;
}

void expectEqual(const char* what, std::string_view expected, std::string_view actual) {
    if (expected == actual) return;
    size_t at = 0;
    while (at < expected.size() && at < actual.size() && expected[at] == actual[at]) ++at;
    std::fprintf(stderr,
                 "Mismatch in the %s: %zu bytes expected, %zu given, first difference at %zu\n"
                 "  expected: %s\n  given:    %s\n",
                 what, expected.size(), actual.size(), at, excerpt(expected, at).c_str(),
                 excerpt(actual, at).c_str());
    std::abort();
}

void expectEqualFacts(const char* what, const Facts& expected, const Facts& actual) {
    if (expected == actual) return;
    std::fprintf(stderr, "Mismatch in the facts of the %s: %zu rows expected, %zu given\n", what,
                 expected.size(), actual.size());
    std::abort();
}

// Facts as the scans give them, copied out of the views they hand over.
RowFactsSink collect(Facts& facts) {
    return [&facts](const RowFacts& row) {
        facts.push_back({std::string(row.row), std::string(row.model),
                         std::string(row.animalsCaptured), std::string(row.appropriateModel)});
    };
}

// The fast scan of the loaded text, which every check compares with.
struct Expected {
    TextLineList table, log;
    Facts facts;
};

// The input's bytes after the one that chose the check, read as small numbers; 0 past the end.
class Choices {
public:
    explicit Choices(std::span<const std::uint8_t> bytes) : m_bytes(bytes) {}
    unsigned next() { return m_next < m_bytes.size() ? m_bytes[m_next++] : 0; }

private:
    std::span<const std::uint8_t> m_bytes;
    size_t m_next = 1;
};

void checkAgainstStepByStep(std::string_view listing, const Expected& fast) {
    TextLineList table, log;
    Facts facts;
    literal::scan(TextLineList(std::string(listing)), table, log, facts);
    expectEqual("table", table.text(), fast.table.text());
    expectEqual("log", log.text(), fast.log.text());
    expectEqualFacts("fast scan", facts, fast.facts);
}

// The window scans into whatever the user typed into the table and log areas; the bytes after a
// NUL, which loading drops, stand for that text, else the listing's second half.
void checkIntoTypedText(std::string_view bytes, std::string_view listing) {
    const size_t nul = bytes.find('\0');
    const std::string typed(nul != std::string_view::npos ? bytes.substr(nul + 1)
                                                          : listing.substr(listing.size() / 2));
    TextLineList fastTable(typed), fastLog(typed);
    scan(listing, fastTable, fastLog);
    TextLineList literalTable(typed), literalLog(typed);
    literal::scan(TextLineList(std::string(listing)), literalTable, literalLog);
    expectEqual("table scanned into typed text", literalTable.text(), fastTable.text());
    expectEqual("log scanned into typed text", literalLog.text(), fastLog.text());
}

// The converter scans the bytes cut at NUL in place, and reads a file a block at a time, the
// scan told whenever no estimate line follows when it reads ahead.
void checkBlocks(std::string_view bytes, const Expected& fast, Choices& choices) {
    const Conversion direct = convertListing(bytes);
    expectEqual("table of the bytes scanned in place", fast.table.text(), direct.table);
    expectEqual("log of the bytes scanned in place", fast.log.text(), direct.log);
    const unsigned choice = choices.next();
    const size_t blockSize = choice & 1 ? 1 + (choice >> 1) % 61 : 1 + bytes.size() / 3;
    const bool lookingAhead = (choice & 0x80) != 0;
    TextLineList table, log;
    Facts facts;
    scanInBlocks(bytes, blockSize, lookingAhead, table, log, collect(facts));
    expectEqual("table of the blocks", fast.table.text(), table.text());
    expectEqual("log of the blocks", fast.log.text(), log.text());
    expectEqualFacts("blocks", fast.facts, facts);
}

// A large listing is cut where no rule of the scan reaches across and its pieces scanned apart:
// the cuts found from up to three lines that the input picks, each alone and all at once.
void checkCuts(std::string_view listing, const Expected& fast, Choices& choices) {
    std::vector<size_t> lineStarts = {0};
    for (size_t at = 0; at < listing.size(); ++at) {
        if (listing[at] == '\n' && at + 1 < listing.size()) lineStarts.push_back(at + 1);
    }
    const bool withFacts = (choices.next() & 1) != 0;
    std::vector<Cut> cuts;
    for (int pick = 0; pick < 3; ++pick) {
        const size_t from = lineStarts[choices.next() * lineStarts.size() / 256];
        if (std::optional<Cut> cut = findCut(listing, from, listing.size(), true, withFacts)) {
            cuts.push_back(std::move(*cut));
        }
    }
    std::sort(cuts.begin(), cuts.end(),
              [](const Cut& a, const Cut& b) { return a.offset < b.offset; });
    cuts.erase(std::unique(cuts.begin(), cuts.end(),
                           [](const Cut& a, const Cut& b) { return a.offset == b.offset; }),
               cuts.end());
    std::vector<std::vector<Cut>> tried;
    for (const Cut& cut : cuts) tried.push_back({cut});
    if (cuts.size() > 1) tried.push_back(cuts);
    for (const std::vector<Cut>& some : tried) {
        TextLineList table, log;
        Facts facts;
        scanAtCuts(listing, some, table, log, withFacts ? collect(facts) : RowFactsSink());
        expectEqual("table of the pieces", fast.table.text(), table.text());
        expectEqual("log of the pieces", fast.log.text(), log.text());
        if (withFacts) expectEqualFacts("pieces", fast.facts, facts);
    }
}

// Piece sizes that the input chooses; a second thread only now and then, as it costs most.
PieceSizes chosenSizes(size_t size, Choices& choices) {
    PieceSizes sizes;
    sizes.piece = 1 + choices.next() % 200;
    sizes.block = 1 + size / 5;
    sizes.waiting = size / 2;
    sizes.threads = (choices.next() & 7) == 0 ? 2 : 1;
    return sizes;
}

// The whole scan in pieces, over the text as the window scans it.
void checkTextInPieces(std::string_view listing, const Expected& fast, Choices& choices) {
    TextLineList table, log;
    Facts facts;
    scanTextInPieces(listing, table, log, collect(facts), chosenSizes(listing.size(), choices));
    expectEqual("table of the text in pieces", fast.table.text(), table.text());
    expectEqual("log of the text in pieces", fast.log.text(), log.text());
    expectEqualFacts("text in pieces", fast.facts, facts);
}

// The same over the file's bytes as brisel-table reads them.
void checkFileInPieces(std::string_view bytes, const Expected& fast, Choices& choices) {
    TextLineList table, log;
    Facts facts;
    FileBytes file(bytes);
    scanFileInPieces(file, table, log, collect(facts), chosenSizes(bytes.size(), choices));
    expectEqual("table of the file in pieces", fast.table.text(), table.text());
    expectEqual("log of the file in pieces", fast.log.text(), log.text());
    expectEqualFacts("file in pieces", fast.facts, facts);
}

}  // namespace

void checkListing(std::span<const std::uint8_t> data) {
    const std::string_view bytes(reinterpret_cast<const char*>(data.data()), data.size());
    const std::string listing = listingFromFileBytes(bytes);
    expectEqual("loaded text", plainLoad(bytes), listing);

    Expected fast;
    scan(listing, fast.table, fast.log, collect(fast.facts));

    // The first byte and the size together, so that a mutation of either tries another check.
    Choices choices(data);
    switch ((data.empty() ? 0 : data[0] + data.size()) % 6) {
        case 0:
            checkAgainstStepByStep(listing, fast);
            break;
        case 1:
            checkIntoTypedText(bytes, listing);
            break;
        case 2:
            checkBlocks(bytes, fast, choices);
            break;
        case 3:
            checkCuts(listing, fast, choices);
            break;
        case 4:
            checkTextInPieces(listing, fast, choices);
            break;
        default:
            checkFileInPieces(bytes, fast, choices);
            break;
    }
}

}  // namespace brisel::fuzz

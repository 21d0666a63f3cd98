// SPDX-License-Identifier: GPL-3.0-or-later
// Feeds arbitrary file bytes through the load rule and one scan, and aborts when the fast scan
// (over the text in memory, over the bytes a block at a time as the converter reads them, and
// over pieces of either scanned apart) and the step-by-step one disagree on the table, the log or
// the rows' facts. Bytes after a NUL also serve as text already in the table and log areas.
#include <algorithm>
#include <cstdint>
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

namespace {

using namespace brisel::table;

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

// Facts as the scans give them, copied out of the views they hand over.
RowFactsSink collect(std::vector<literal::RowFacts>& facts) {
    return [&facts](const RowFacts& row) {
        facts.push_back({std::string(row.row), std::string(row.model),
                         std::string(row.animalsCaptured), std::string(row.appropriateModel)});
    };
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    const std::string listing = listingFromFileBytes(bytes);
    expectEqual("loaded text", plainLoad(bytes), listing);

    TextLineList fastTable, fastLog;
    scan(listing, fastTable, fastLog);
    TextLineList literalTable, literalLog;
    literal::scan(TextLineList(listing), literalTable, literalLog);
    expectEqual("table", literalTable.text(), fastTable.text());
    expectEqual("log", literalLog.text(), fastLog.text());

    // The window scans into whatever the user typed into the table and log areas; the bytes
    // after a NUL, which loading drops, stand for that text.
    if (const size_t nul = bytes.find('\0'); nul != std::string_view::npos) {
        const std::string typed(bytes.substr(nul + 1));
        TextLineList typedFastTable(typed), typedFastLog(typed);
        scan(listing, typedFastTable, typedFastLog);
        TextLineList typedLiteralTable(typed), typedLiteralLog(typed);
        literal::scan(TextLineList(listing), typedLiteralTable, typedLiteralLog);
        expectEqual("table scanned into typed text", typedLiteralTable.text(),
                    typedFastTable.text());
        expectEqual("log scanned into typed text", typedLiteralLog.text(), typedFastLog.text());
    }

    // The batch converter scans the bytes cut at NUL in place, without the loaded copy.
    const Conversion direct = convertListing(bytes);
    expectEqual("table of the bytes scanned in place", fastTable.text(), direct.table);
    expectEqual("log of the bytes scanned in place", fastLog.text(), direct.log);

    // It reads a file a block at a time: blocks of a size the first byte chooses, and of a third
    // of the bytes, each also with the scan told whenever no estimate line follows, as the
    // converter tells it after reading a file ahead.
    for (const size_t blockSize :
         {size_t{1} + (size > 0 ? data[0] % 61 : 0), size_t{1} + size / 3}) {
        for (const bool lookingAhead : {false, true}) {
            TextLineList table, log;
            scanInBlocks(bytes, blockSize, lookingAhead, table, log);
            expectEqual(lookingAhead ? "table of the blocks, looking ahead" : "table of the blocks",
                        fastTable.text(), table.text());
            expectEqual(lookingAhead ? "log of the blocks, looking ahead" : "log of the blocks",
                        fastLog.text(), log.text());
        }
    }

    // A large listing is cut where no rule of the scan reaches across and its pieces scanned
    // apart. Every cut found from every line, in turn and all at once, with the rows' facts
    // asked for or not, must leave pieces that together give the table, log and facts of one
    // scan.
    TextLineList factsTable, factsLog;
    std::vector<literal::RowFacts> expectedFacts;
    literal::scan(TextLineList(listing), factsTable, factsLog, expectedFacts);
    for (const bool withFacts : {false, true}) {
        const std::vector<Cut> cuts = cutsFromEveryLine(listing, withFacts);
        std::vector<std::vector<Cut>> cutsTried;
        for (const Cut& cut : cuts) cutsTried.push_back({cut});
        cutsTried.push_back(cuts);
        for (const std::vector<Cut>& tried : cutsTried) {
            TextLineList table, log;
            std::vector<literal::RowFacts> facts;
            scanAtCuts(listing, tried, table, log, withFacts ? collect(facts) : RowFactsSink());
            expectEqual("table of the pieces", fastTable.text(), table.text());
            expectEqual("log of the pieces", fastLog.text(), log.text());
            if (withFacts && facts != expectedFacts) {
                std::fprintf(stderr, "Mismatch in the facts of the pieces\n");
                std::abort();
            }
        }
    }

    // The whole scan in pieces of a size the second byte chooses, on two threads, over the text
    // as the window scans it and over the file's bytes as brisel-table reads them.
    PieceSizes sizes;
    sizes.piece = 1 + (size > 1 ? data[1] % 200 : 0);
    sizes.block = 1 + size / 5;
    sizes.waiting = size / 2;
    sizes.threads = 2;
    {
        TextLineList table, log;
        std::vector<literal::RowFacts> facts;
        scanTextInPieces(listing, table, log, collect(facts), sizes);
        expectEqual("table of the text in pieces", fastTable.text(), table.text());
        expectEqual("log of the text in pieces", fastLog.text(), log.text());
        if (facts != expectedFacts) {
            std::fprintf(stderr, "Mismatch in the facts of the text in pieces\n");
            std::abort();
        }
    }
    {
        TextLineList table, log;
        FileBytes file(bytes);
        scanFileInPieces(file, table, log, {}, sizes);
        expectEqual("table of the file in pieces", fastTable.text(), table.text());
        expectEqual("log of the file in pieces", fastLog.text(), log.text());
    }
    return 0;
}

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "line_list.h"

namespace brisel::table {

class ScanCore;

/// Runs one scan over a capture listing: appends each model-selection section and one row per
/// estimate block to `table`, and what was found to `log`. `listing` is the listing area's whole
/// text, its lines broken by CR LF, lone CR or lone LF, read as `LineList::get` reads them
/// (a final empty line uncounted, lines cut to `maxLineLength`). Never fails: missing pieces of
/// the listing give empty fields or no row. Its cost grows linearly with the listing.
void scan(std::string_view listing, LineList& table, LineList& log);

/// The same scan over the bytes of a listing file that arrive a block at a time, for a listing
/// of any size: each block is read into the one buffer that `space` shows, and the table and the
/// log grow as rows are found. The bytes are taken as loading a file takes them: cut at the
/// first NUL byte, lines broken by CR LF, lone CR or lone LF also where a block ends between CR
/// and LF. What is held besides the buffer is what rows still wait for: the labels of "See "
/// lines whose estimate line has not come yet, and the lines a model-selection section copies.
class StreamingScan {
public:
    /// Bytes that one block may hold unless the caller asks otherwise.
    static constexpr size_t defaultBlockSize = size_t{128} << 10;

    /// A scan into `table` and `log`, reading blocks of at most `blockSize` bytes (at least 1).
    StreamingScan(LineList& table, LineList& log, size_t blockSize = defaultBlockSize);
    StreamingScan(const StreamingScan&) = delete;
    StreamingScan& operator=(const StreamingScan&) = delete;
    ~StreamingScan();

    /// Where the next bytes of the listing go: up to `blockSize` bytes.
    std::span<char> space();
    /// Scans the first `count` bytes put into `space()`.
    void add(size_t count);
    /// Copies `bytes` in and scans them, a block at a time.
    void add(std::string_view bytes);
    /// True once a NUL byte has ended the listing: further bytes are not needed.
    bool ended() const { return m_ended; }
    /// Ends the listing: rows still waiting are written, lines beyond the end read as empty.
    /// Nothing may be added afterwards.
    void finish();

private:
    void scanComplete(size_t from, size_t end);
    void keepIncomplete(size_t from, size_t end);

    std::unique_ptr<ScanCore> m_core;
    size_t m_blockSize;
    // The part of the last line that has not ended yet, then the block being read.
    std::vector<char> m_buffer;
    size_t m_kept = 0;
    // The kept line is longer than lines are read: the rest of it is passed over up to its break.
    bool m_passingOver = false;
    // The last bytes scanned ended with CR: an LF right after it belongs to the same line break.
    bool m_afterCr = false;
    bool m_ended = false;
    bool m_finished = false;
};

}  // namespace brisel::table

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

namespace brisel::table {

/// The text that loading a listing file of these bytes gives: cut at the first NUL byte,
/// with every CR LF, lone CR and lone LF made one CR LF. No other byte changes.
std::string listingFromFileBytes(std::string_view bytes);

/// `bytes` up to its first NUL byte.
std::string_view cutAtNul(std::string_view bytes);

/// The same rule for a file read block by block: each block's text is appended as it comes. A CR
/// at the end of one block and an LF at the start of the next make one line break, and nothing
/// is added after the first NUL byte.
class UniformLineEnds {
public:
    /// Appends the text of the next block to `out`.
    void add(std::string_view block, std::string& out);
    /// True once a NUL byte has ended the text.
    bool ended() const { return m_ended; }

private:
    bool m_afterCr = false;
    bool m_ended = false;
};

}  // namespace brisel::table

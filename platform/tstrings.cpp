// SPDX-License-Identifier: GPL-3.0-or-later
#include "tstrings.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>

#include "io/files.h"
#include "platform_error.h"
#include "scintilla_messages.h"
#include "table/line_ends.h"
#include "table/line_list.h"
#include "tmemo.h"

namespace {

using brisel::io::FileError;
using brisel::io::pathOf;

// The system's reason follows the name: "Cannot open file C:\\a.txt: No such file or directory".
std::string cannotOpen(const std::string& fileName, const FileError& error) {
    return "Cannot open file " + fileName + ": " + error.reason();
}

std::string cannotCreate(const std::string& fileName, const FileError& error) {
    return "Cannot create file " + fileName + ": " + error.reason();
}

const char* const writeError = "Stream write error";
const char* const readError = "Stream read error";

// Reads a file that cannot be read twice (a pipe, a device) up to its first NUL byte; everything
// after it would be cut off anyway, so a device that never ends (/dev/zero) stops there too.
// Making line ends uniform never shortens a text, so more bytes than the capacity before the NUL
// can only be refused.
std::string readUpToNul(brisel::io::InputFile& file) {
    std::string bytes;
    constexpr std::size_t chunkSize = std::size_t{1} << 20;
    for (;;) {
        const std::size_t used = bytes.size();
        bytes.resize(used + chunkSize);
        const std::size_t read = file.read(std::span(bytes.data() + used, chunkSize));
        const std::string_view chunk(bytes.data() + used, read);
        const std::size_t nul = chunk.find('\0');
        if (nul != std::string_view::npos) {
            bytes.resize(used + nul);
            break;
        }
        bytes.resize(used + read);
        if (bytes.size() > TMemo::capacity) throw memoCapacityError();
        if (read == 0) break;
    }
    return bytes;
}

// Reads a file block by block up to its first NUL byte and hands its text on in pieces, its line
// ends made uniform. Two small buffers serve for a file of any size, read as often as needed.
class UniformText {
public:
    explicit UniformText(brisel::io::InputFile& file) : m_file(file), m_block(new char[blockSize]) {
        // Every byte of a block may become two.
        m_piece.reserve(2 * blockSize);
    }

    // Starts again at the start of the file.
    void restart() {
        m_file.rewind();
        m_uniform = {};
    }

    // The next piece of the text; empty at its end.
    std::string_view next() {
        m_piece.clear();
        while (m_piece.empty() && !m_uniform.ended()) {
            const std::size_t read = m_file.read(std::span(m_block.get(), blockSize));
            if (read == 0) break;
            m_uniform.add(std::string_view(m_block.get(), read), m_piece);
        }
        return m_piece;
    }

private:
    // Small enough to stay in the processor's cache between reading and handing on.
    static constexpr std::size_t blockSize = std::size_t{256} << 10;

    brisel::io::InputFile& m_file;
    std::unique_ptr<char[]> m_block;
    std::string m_piece;
    brisel::table::UniformLineEnds m_uniform;
};

// Reads a regular file twice: first for the size of its text, so that a text too large is
// refused before the area changes and the area makes room for it once; then into the area.
void loadTwice(brisel::io::InputFile& file, TMemo& memo) {
    UniformText text(file);
    std::size_t size = 0;
    for (std::string_view piece = text.next(); !piece.empty(); piece = text.next()) {
        size += piece.size();
        if (size > TMemo::capacity) throw memoCapacityError();
    }
    text.restart();
    try {
        TMemo::Replacement replacement(memo, size);
        // A file that grows meanwhile is taken as it was when measured.
        for (std::string_view piece = text.next(); !piece.empty() && size > 0;
             piece = text.next()) {
            piece = piece.substr(0, size);
            replacement.append(piece);
            size -= piece.size();
        }
    } catch (...) {
        // Whatever stopped the reading, the area is left empty, not with part of the file.
        memo.clear();
        throw;
    }
}

}  // namespace

int TStrings::count() const {
    if (m_memo.size() == 0) return 0;
    const auto lines = static_cast<int>(m_memo.send(sci::GETLINECOUNT));
    return brisel::table::isLineBreak(m_memo.lastByte()) ? lines - 1 : lines;
}

std::string TStrings::get(int index) const {
    if (index < 0 || index >= count()) return {};
    const auto line = static_cast<std::uintptr_t>(index);
    const std::intptr_t start = m_memo.send(sci::POSITIONFROMLINE, line);
    const std::intptr_t end = m_memo.send(sci::GETLINEENDPOSITION, line);
    const auto length = std::min<std::intptr_t>(end - start, brisel::table::maxLineLength);
    return std::string(
        m_memo.bytes(static_cast<std::size_t>(start), static_cast<std::size_t>(length)));
}

void TStrings::add(std::string_view line) {
    std::string piece;
    if (m_memo.size() == 0 || brisel::table::isLineBreak(m_memo.lastByte())) {
        piece.append(line).append("\r\n");
    } else {
        piece.append("\r\n").append(line);
    }
    m_memo.appendBytes(piece);
}

void TStrings::clear() { m_memo.clear(); }

std::string_view TStrings::text() const { return m_memo.bytes(); }

void TStrings::setText(std::string_view text) {
    if (text.size() > TMemo::capacity) throw memoCapacityError();
    m_memo.replaceBytes(text);
}

void TStrings::loadFromFile(const std::string& fileName) {
    try {
        // The window never waits for another program: a FIFO or socket is refused, and a device
        // that has nothing to give at once fails the read.
        brisel::io::InputFile file =
            brisel::io::InputFile::open(pathOf(fileName), brisel::io::Waiting::refuse);
        if (file.size()) {
            loadTwice(file, m_memo);
        } else {
            setText(brisel::table::listingFromFileBytes(readUpToNul(file)));
        }
    } catch (const FileError& error) {
        if (error.kind() == FileError::Kind::cannotOpen) {
            throw PlatformError(cannotOpen(fileName, error));
        }
        throw PlatformError(readError);
    }
}

void TStrings::saveToFile(const std::string& fileName) const {
    try {
        brisel::io::saveFile(pathOf(fileName), text(), brisel::io::Waiting::refuse);
    } catch (const FileError& error) {
        if (error.kind() == FileError::Kind::cannotCreate) {
            throw PlatformError(cannotCreate(fileName, error));
        }
        throw PlatformError(writeError);
    }
}

// SPDX-License-Identifier: GPL-3.0-or-later
#include "tstrings.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <algorithm>

#include "platform_error.h"
#include "table/line_ends.h"
#include "table/line_list.h"
#include "tmemo.h"

namespace {

QString cannotOpen(const QString& fileName) {
    return QStringLiteral("Cannot open file %1").arg(fileName);
}

QString cannotCreate(const QString& fileName) {
    return QStringLiteral("Cannot create file %1").arg(fileName);
}

const QString writeError = QStringLiteral("Stream write error");
const QString readError = QStringLiteral("Stream read error");
const QString tooLarge = QStringLiteral("Text exceeds memo capacity");

bool endsWithLineBreak(std::string_view text) {
    return !text.empty() && brisel::table::isLineBreak(text.back());
}

// Reads a file up to its first NUL byte; everything after it would be cut off anyway, so a
// device that never ends (/dev/zero) stops there too. Making line ends uniform never shortens
// a text, so more bytes than the capacity before the NUL can only be refused.
std::string readUpToNul(QFile& file) {
    std::string bytes;
    if (file.size() > 0) bytes.reserve(static_cast<std::size_t>(std::min<qint64>(
                             file.size(), static_cast<qint64>(TMemo::capacity) + 1)));
    constexpr qint64 chunkSize = qint64{1} << 20;
    for (;;) {
        const std::size_t used = bytes.size();
        bytes.resize(used + chunkSize);
        const qint64 read = file.read(bytes.data() + used, chunkSize);
        if (read < 0) throw PlatformError(readError);
        const std::string_view chunk(bytes.data() + used, static_cast<std::size_t>(read));
        const std::size_t nul = chunk.find('\0');
        if (nul != std::string_view::npos) {
            bytes.resize(used + nul);
            break;
        }
        bytes.resize(used + static_cast<std::size_t>(read));
        if (bytes.size() > TMemo::capacity) throw PlatformError(tooLarge);
        if (read == 0) break;
    }
    return bytes;
}

// A file that nobody may write to keeps its content, even for a user (root) whom the system
// would let through.
bool refusesWriting(const QFileInfo& file) {
    constexpr auto anyWrite = QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther;
    return !(file.permissions() & anyWrite) || !file.isWritable();
}

void writeInPlace(const QString& fileName, std::string_view text) {
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
        throw PlatformError(cannotCreate(fileName));
    const auto size = static_cast<qint64>(text.size());
    if (size > 0 && file.write(text.data(), size) != size) throw PlatformError(writeError);
}

}  // namespace

int TStrings::count() const {
    const std::string_view text = m_memo.bytes();
    if (text.empty()) return 0;
    const auto lines = static_cast<int>(m_memo.SendScintilla(QsciScintillaBase::SCI_GETLINECOUNT));
    return endsWithLineBreak(text) ? lines - 1 : lines;
}

std::string TStrings::get(int index) const {
    if (index < 0 || index >= count()) return {};
    const auto line = static_cast<unsigned long>(index);
    const auto start = m_memo.SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, line);
    const auto end = m_memo.SendScintilla(QsciScintillaBase::SCI_GETLINEENDPOSITION, line);
    const auto length = std::min<long>(end - start, brisel::table::maxLineLength);
    return std::string(m_memo.bytes().substr(static_cast<std::size_t>(start),
                                             static_cast<std::size_t>(length)));
}

void TStrings::add(std::string_view line) {
    std::string piece;
    if (m_memo.bytes().empty() || endsWithLineBreak(m_memo.bytes())) {
        piece.append(line).append("\r\n");
    } else {
        piece.append("\r\n").append(line);
    }
    m_memo.appendBytes(piece);
}

void TStrings::clear() { m_memo.clear(); }

std::string_view TStrings::text() const { return m_memo.bytes(); }

void TStrings::setText(std::string_view text) {
    if (text.size() > TMemo::capacity) throw PlatformError(tooLarge);
    m_memo.replaceBytes(text);
}

void TStrings::loadFromFile(const QString& fileName) {
    std::string listing;
    {
        QFile file(fileName);
        if (!file.open(QIODevice::ReadOnly)) throw PlatformError(cannotOpen(fileName));
        listing = brisel::table::listingFromFileBytes(readUpToNul(file));
    }
    setText(listing);
}

void TStrings::saveToFile(const QString& fileName) const {
    const std::string_view bytes = text();
    const QFileInfo target(fileName);
    if (target.exists() && !target.isFile()) {
        writeInPlace(fileName, bytes);
        return;
    }
    if (target.exists() && refusesWriting(target)) throw PlatformError(cannotCreate(fileName));

    // Written beside the target and renamed over it at the end, so a failed save leaves the
    // old file whole. In a folder that takes no new file the target is written in place.
    QSaveFile file(fileName);
    file.setDirectWriteFallback(true);
    if (!file.open(QIODevice::WriteOnly)) throw PlatformError(cannotCreate(fileName));
    const auto size = static_cast<qint64>(bytes.size());
    if (file.write(bytes.data(), size) != size || !file.commit()) throw PlatformError(writeError);
}

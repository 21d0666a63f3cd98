// SPDX-License-Identifier: GPL-3.0-or-later
#include "tstrings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>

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

// Reads a file that cannot be read twice (a pipe, a device) up to its first NUL byte; everything
// after it would be cut off anyway, so a device that never ends (/dev/zero) stops there too.
// Making line ends uniform never shortens a text, so more bytes than the capacity before the NUL
// can only be refused.
std::string readUpToNul(QFile& file) {
    std::string bytes;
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

// Reads a file block by block up to its first NUL byte and hands its text on in pieces, its line
// ends made uniform. Two small buffers serve for a file of any size, read as often as needed.
class UniformText {
public:
    explicit UniformText(QFile& file) : m_file(file), m_block(new char[blockSize]) {
        // Every byte of a block may become two.
        m_piece.reserve(2 * blockSize);
    }

    // Starts again at the start of the file. Throws "Stream read error".
    void restart() {
        if (!m_file.seek(0)) throw PlatformError(readError);
        m_uniform = {};
    }

    // The next piece of the text; empty at its end. Throws "Stream read error".
    std::string_view next() {
        m_piece.clear();
        while (m_piece.empty() && !m_uniform.ended()) {
            const qint64 read = m_file.read(m_block.get(), static_cast<qint64>(blockSize));
            if (read < 0) throw PlatformError(readError);
            if (read == 0) break;
            m_uniform.add(std::string_view(m_block.get(), static_cast<std::size_t>(read)), m_piece);
        }
        return m_piece;
    }

private:
    // Small enough to stay in the processor's cache between reading and handing on.
    static constexpr std::size_t blockSize = std::size_t{256} << 10;

    QFile& m_file;
    std::unique_ptr<char[]> m_block;
    std::string m_piece;
    brisel::table::UniformLineEnds m_uniform;
};

// A file that nobody may write to keeps its content, even for a user (root) whom the system
// would let through.
bool refusesWriting(const QFileInfo& file) {
    constexpr auto anyWrite = QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther;
    return !(file.permissions() & anyWrite) || !file.isWritable();
}

// Writes every byte or reports failure: a short write (a full disk, a size limit) is one.
bool writeAll(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t written = ::write(fd, text.data(), text.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        text.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

// Closes the file in any case; an error that only closing reveals is a failure too.
bool closeAfter(int fd, bool ok) { return ::close(fd) == 0 && ok; }

void writeInPlace(const QString& fileName, std::string_view text) {
    const int fd = ::open(QFile::encodeName(fileName).constData(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd < 0) throw PlatformError(cannotCreate(fileName));
    if (!closeAfter(fd, writeAll(fd, text))) throw PlatformError(writeError);
}

// The name at the end of the symbolic links that start at `fileName` (itself when it is no
// link); a loop of links is left to fail when the file is created.
QString linkedName(const QString& fileName) {
    constexpr int maxLinks = 40;
    QString name = fileName;
    for (int link = 0; link < maxLinks; ++link) {
        const QFileInfo info(name);
        if (!info.isSymLink()) return name;
        name = info.symLinkTarget();
    }
    return fileName;
}

// Writes a new file beside the target and renames it over the target once every byte is on
// disk, so that a failed save leaves the old file whole.
void replaceFile(const QString& fileName, const QFileInfo& target, std::string_view text) {
    // Through a symbolic link the file that it names is replaced, not the link, also when that
    // file is not there yet.
    const QString finalName = target.exists() ? target.canonicalFilePath() : linkedName(fileName);
    const QByteArray finalPath = QFile::encodeName(finalName);
    const QByteArray folder = QFile::encodeName(QFileInfo(finalName).absolutePath());
    QByteArray temporary = folder + "/.brisel-XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) {
        // A folder that takes no new file: an existing file that may be written is written in
        // place, as it would be without the temporary file.
        if (target.exists()) return writeInPlace(fileName, text);
        throw PlatformError(cannotCreate(fileName));
    }
    mode_t mode = 0;
    if (target.exists()) {
        struct stat existing {};
        if (::stat(finalPath.constData(), &existing) == 0) mode = existing.st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    ::fchmod(fd, mode);
    bool written = writeAll(fd, text);
    // Some file systems report a failed write only when the data reaches the disk.
    written = written && (::fsync(fd) == 0 || errno == EINVAL);
    if (!closeAfter(fd, written)) {
        ::unlink(temporary.constData());
        throw PlatformError(writeError);
    }
    if (::rename(temporary.constData(), finalPath.constData()) != 0) {
        ::unlink(temporary.constData());
        throw PlatformError(cannotCreate(fileName));
    }
}

}  // namespace

int TStrings::count() const {
    if (m_memo.size() == 0) return 0;
    const auto lines = static_cast<int>(m_memo.SendScintilla(QsciScintillaBase::SCI_GETLINECOUNT));
    return brisel::table::isLineBreak(m_memo.lastByte()) ? lines - 1 : lines;
}

std::string TStrings::get(int index) const {
    if (index < 0 || index >= count()) return {};
    const auto line = static_cast<unsigned long>(index);
    const auto start = m_memo.SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, line);
    const auto end = m_memo.SendScintilla(QsciScintillaBase::SCI_GETLINEENDPOSITION, line);
    const auto length = std::min<long>(end - start, brisel::table::maxLineLength);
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
    if (text.size() > TMemo::capacity) throw PlatformError(tooLarge);
    m_memo.replaceBytes(text);
}

void TStrings::loadFromFile(const QString& fileName) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) throw PlatformError(cannotOpen(fileName));
    if (file.isSequential()) {
        setText(brisel::table::listingFromFileBytes(readUpToNul(file)));
        return;
    }
    // A file is read twice: first for the size of its text, so that a text too large is refused
    // before the area changes and the area makes room for it once; then into the area.
    UniformText text(file);
    std::size_t size = 0;
    for (std::string_view piece = text.next(); !piece.empty(); piece = text.next()) {
        size += piece.size();
        if (size > TMemo::capacity) throw PlatformError(tooLarge);
    }
    text.restart();
    try {
        TMemo::Replacement replacement(m_memo, size);
        // A file that grows meanwhile is taken as it was when measured.
        for (std::string_view piece = text.next(); !piece.empty() && size > 0;
             piece = text.next()) {
            piece = piece.substr(0, size);
            replacement.append(piece);
            size -= piece.size();
        }
    } catch (...) {
        // Whatever stopped the reading, the area is left empty, not with part of the file.
        m_memo.clear();
        throw;
    }
}

void TStrings::saveToFile(const QString& fileName) const {
    const std::string_view bytes = text();
    const QFileInfo target(fileName);
    if (target.exists() && !target.isFile()) {
        writeInPlace(fileName, bytes);
        return;
    }
    if (target.exists() && refusesWriting(target)) throw PlatformError(cannotCreate(fileName));
    replaceFile(fileName, target, bytes);
}

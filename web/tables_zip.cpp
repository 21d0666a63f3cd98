// SPDX-License-Identifier: GPL-3.0-or-later
#include "tables_zip.h"

#include <minizip/zip.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <utility>
#include <vector>

#include "io/files.h"
#include "output.h"

namespace brisel::web {
namespace {

// Builds a zip in a scratch file through minizip, then reads that file back and emits it in
// blocks. The constructor opens the archive, entry() closes the previous entry and starts the
// next, add() compresses bytes into the open one, and finish() closes the archive before reading
// it. The methods share one State, whose handle and open-entry flag tell what is still to be
// closed.
constexpr const char* failure = "Cannot make the .zip of the tables";
constexpr std::size_t blockSize = std::size_t{1} << 20;

void check(bool done) {
    if (!done) throw std::runtime_error(failure);
}

io::ScratchFile scratchFile() {
    try {
        return io::ScratchFile(std::filesystem::temp_directory_path());
    } catch (const std::exception& error) {
        throw std::runtime_error(std::string(failure) + ": no temporary file: " + error.what());
    }
}

}  // namespace

struct TablesZip::State {
    io::ScratchFile file = scratchFile();
    zipFile zip = nullptr;
    zip_fileinfo info{};
    std::set<std::string> taken;
    bool inEntry = false;
};

TablesZip::TablesZip(int year, int month, int day, int hour, int minute, int second)
    : m_state(std::make_unique<State>()) {
    State& state = *m_state;
    state.info.tmz_date.tm_year = static_cast<unsigned>(year);
    state.info.tmz_date.tm_mon = static_cast<unsigned>(month);
    state.info.tmz_date.tm_mday = static_cast<unsigned>(day);
    state.info.tmz_date.tm_hour = static_cast<unsigned>(hour);
    state.info.tmz_date.tm_min = static_cast<unsigned>(minute);
    state.info.tmz_date.tm_sec = static_cast<unsigned>(second);
    state.zip = zipOpen64(state.file.name().c_str(), APPEND_STATUS_CREATE);
    check(state.zip != nullptr);
}

TablesZip::~TablesZip() {
    // The handle is null once finish() has taken it, so this closes only an abandoned zip. The
    // result is ignored because a destructor must not throw.
    if (m_state->zip) zipClose(m_state->zip, nullptr);
}

void TablesZip::entry(const std::string& stem) {
    State& state = *m_state;
    closeEntry();
    std::string name = stem + ".brs";
    // A failed insert means the name is taken: stem "a" twice gives a.brs and a-2.brs, and a later
    // stem "a-2" becomes a-2-2.brs.
    for (int n = 2; !state.taken.insert(name).second; ++n) {
        name = stem + "-" + std::to_string(n) + ".brs";
    }
    // Bit 11: the names are UTF-8.
    check(zipOpenNewFileInZip4_64(state.zip, name.c_str(), &state.info, nullptr, 0, nullptr, 0,
                                  nullptr, Z_DEFLATED, Z_DEFAULT_COMPRESSION, 0, -MAX_WBITS, 8,
                                  Z_DEFAULT_STRATEGY, nullptr, 0, 0, 1 << 11, 0) == ZIP_OK);
    state.inEntry = true;
}

void TablesZip::add(std::string_view bytes) {
    while (!bytes.empty()) {
        // minizip takes the length as unsigned, so capping it at blockSize keeps the cast from
        // truncating a larger size_t.
        const auto piece = static_cast<unsigned>(std::min<std::size_t>(bytes.size(), blockSize));
        check(zipWriteInFileInZip(m_state->zip, bytes.data(), piece) == ZIP_OK);
        bytes.remove_prefix(piece);
    }
}

void TablesZip::closeEntry() {
    if (!m_state->inEntry) return;
    // Cleared before the check, so a failed close is not tried again.
    m_state->inEntry = false;
    check(zipCloseFileInZip(m_state->zip) == ZIP_OK);
}

void TablesZip::finish() {
    State& state = *m_state;
    closeEntry();
    // Closing writes the central directory, so it must precede the reading. The handle is nulled
    // first, which keeps the destructor from closing it twice if the check throws.
    const int closed = zipClose(std::exchange(state.zip, nullptr), nullptr);
    check(closed == ZIP_OK);
    std::vector<char> block(blockSize);
    for (std::uint64_t offset = 0;;) {
        std::size_t read = 0;
        try {
            read = state.file.readAt(offset, block);
        } catch (const io::FileError& error) {
            throw std::runtime_error(std::string(failure) +
                                     ": cannot read it back: " + error.reason());
        }
        if (read == 0) break;
        emit(Channel::output, std::string_view(block.data(), read));
        // Advances by what was read, so a short block leaves no gap.
        offset += read;
    }
}

}  // namespace brisel::web

// SPDX-License-Identifier: GPL-3.0-or-later
// The safe save on Windows: where an output goes and by which route, the replacement that takes
// the old file's attributes and then its place through ReplaceFileW, and OutputFile's members.
#include "windows_save.h"

#include <windows.h>

#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "files.h"
#include "output_route.h"
#include "windows_system.h"

namespace brisel::io {
namespace {

// The attributes that a program may give a file; the others the system keeps.
constexpr DWORD settableAttributes = FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN |
                                     FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED |
                                     FILE_ATTRIBUTE_OFFLINE | FILE_ATTRIBUTE_TEMPORARY;

}  // namespace

void OutputFile::State::open(const fs::path& path, Waiting waiting, bool keepsCopy) {
    // Written as a table, CON would print it and NUL swallow it: a name that the user cannot have
    // meant as a file is refused, as POSIX systems refuse a FIFO.
    if (isReservedName(path)) failWith(Kind::cannotCreate, reservedReason);
    const std::wstring name = systemName(path, Kind::cannotCreate);
    // A device (\\.\pipe\...) is opened as it is: asking for its attributes may connect to it.
    const bool device = startsWith(name, L"\\\\.\\");
    const DWORD attributes = device ? INVALID_FILE_ATTRIBUTES : ::GetFileAttributesW(name.c_str());
    if (!device && attributes == INVALID_FILE_ATTRIBUTES &&
        ::GetLastError() == ERROR_FILE_NOT_FOUND) {
        removeStaleTemporaries(folderOf(name));
        // Created as any new file in the folder is, with the folder's default access rules.
        Temporary temporary;
        DWORD made = 0;
        if (!createTemporary(folderOf(name), FILE_ATTRIBUTE_NORMAL, temporary, made)) {
            failFor(Kind::cannotCreate, name, made);
        }
        side = std::move(temporary.file);
        temporaryName.set(temporary.name);
        finalName = name;
        route = Route::replace;
        return;
    }
    // A device may have no attributes to give; opening it tells the rest.
    if (attributes != INVALID_FILE_ATTRIBUTES) {
        if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            failWith(Kind::cannotCreate, "Is a directory");
        }
        if ((attributes & FILE_ATTRIBUTE_READONLY) != 0) {
            failWith(Kind::cannotCreate, readOnlyReason);
        }
    }
    // Opening it for writing proves that this user may write it, and finds a program that holds
    // it open without letting others write (Excel its open workbooks), before anything is done.
    target = Handle(::CreateFileW(name.c_str(), GENERIC_WRITE | FILE_READ_ATTRIBUTES,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!target.valid()) failFor(Kind::cannotCreate, name, ::GetLastError());
    if (waiting == Waiting::refuse && waitsForOthers(target.get())) {
        failWith(Kind::cannotCreate, waitsReason);
    }
    targetIsRegular = ::GetFileType(target.get()) == FILE_TYPE_DISK;
    if (!targetIsRegular) {
        route = Route::direct;
        return;
    }
    FileIdentity identity;
    FILE_BASIC_INFO old{};
    if (!identify(target.get(), identity) ||
        !::GetFileInformationByHandleEx(target.get(), FileBasicInfo, &old, sizeof old)) {
        fail(Kind::cannotCreate, ::GetLastError());
    }
    // The file itself, also when `path` is a symbolic link to it, so that the link stays.
    const std::wstring fileName = finalNameOf(target.get(), name);
    removeStaleTemporaries(folderOf(fileName));
    if (identity.links == 1 && prepareReplacement(fileName, old)) {
        // Closed, so that ReplaceFileW may take the name; a program that opens it meanwhile
        // is reported then.
        target.reset();
        route = Route::replace;
        return;
    }
    route = Route::inPlace;
    finalName = fileName;
    if (keepsCopy) side = unnamedCopyFor(fileName);
}

// A temporary file beside the target that already has the old file's attributes and creation
// time, which ReplaceFileW carries over only where the file system keeps them (not under Wine);
// false, with nothing left behind, when the folder takes no new file or the file takes them not.
bool OutputFile::State::prepareReplacement(const std::wstring& name, const FILE_BASIC_INFO& old) {
    Temporary temporary;
    DWORD error = 0;
    if (!createTemporary(folderOf(name), FILE_ATTRIBUTE_NORMAL, temporary, error)) return false;
    side = std::move(temporary.file);
    temporaryName.set(temporary.name);
    finalName = name;
    replacesExisting = true;
    FILE_BASIC_INFO identity{};
    identity.CreationTime = old.CreationTime;
    identity.FileAttributes = old.FileAttributes & settableAttributes;
    if (identity.FileAttributes == 0) identity.FileAttributes = FILE_ATTRIBUTE_NORMAL;
    if (::SetFileInformationByHandle(side.get(), FileBasicInfo, &identity, sizeof identity)) {
        return true;
    }
    dropTemporary();
    return false;
}

void OutputFile::State::dropTemporary() {
    if (temporaryName.empty()) return;
    side.reset();
    temporaryName.remove();
}

void OutputFile::State::write(std::string_view bytes) {
    if (bytes.empty()) return;
    const HANDLE file = route == Route::direct ? target.get() : side.get();
    if (const DWORD error = writeAll(file, bytes)) fail(Kind::cannotWrite, error);
    size += bytes.size();
}

void OutputFile::State::finishDirect() {
    // Pipes and consoles have nothing to put on disk; flushing a pipe would wait for its reader.
    if (targetIsRegular) {
        if (const DWORD error = syncFile(target.get())) fail(Kind::cannotWrite, error);
    }
    if (const DWORD error = target.close()) fail(Kind::cannotWrite, error);
}

void OutputFile::State::finishReplacement() {
    if (const DWORD error = syncFile(side.get())) fail(Kind::cannotWrite, error);
    if (const DWORD error = side.close()) fail(Kind::cannotWrite, error);
    const PuttingInPlace putting;
    if (!replacesExisting) {
        if (!::MoveFileExW(temporaryName.c_str(), finalName.c_str(), MOVEFILE_WRITE_THROUGH)) {
            fail(Kind::cannotWrite, ::GetLastError());
        }
        temporaryName.clear();
        return;
    }
    // A program that opened the old file meanwhile and lets nobody write or delete it is found
    // before ReplaceFileW, whose failure may leave a file of its own behind (Wine's does).
    Handle check(::CreateFileW(finalName.c_str(), GENERIC_WRITE | DELETE,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!check.valid() &&
        (::GetLastError() == ERROR_SHARING_VIOLATION || ::GetLastError() == ERROR_LOCK_VIOLATION)) {
        failWith(Kind::cannotWrite, lockedReason);
    }
    check.reset();
    if (::ReplaceFileW(finalName.c_str(), temporaryName.c_str(), nullptr,
                       REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr)) {
        temporaryName.clear();
        return;
    }
    const DWORD refused = ::GetLastError();
    switch (refused) {
        case ERROR_UNABLE_TO_REMOVE_REPLACED:
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
            // The old file is whole: the other program keeps it.
            fail(Kind::cannotWrite, refused);
        case ERROR_UNABLE_TO_MOVE_REPLACEMENT:
            // The old file is gone already; the new one takes its name.
            if (!::MoveFileExW(temporaryName.c_str(), finalName.c_str(), MOVEFILE_WRITE_THROUGH)) {
                fail(Kind::cannotWrite, ::GetLastError());
            }
            temporaryName.clear();
            return;
        default:
            break;
    }
    // The old file cannot be replaced but may be written (the folder refuses deleting, or the
    // file system does not replace): it is written in place, from the temporary file.
    target = openInPlace();
    const Handle copy(::CreateFileW(temporaryName.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_DELETE_ON_CLOSE, nullptr));
    if (!copy.valid()) fail(Kind::cannotWrite, refused);
    temporaryName.clear();
    copyInPlace(copy.get(), size);
}

OutputFile::OutputFile(std::unique_ptr<State> state) : m_state(std::move(state)) {}
OutputFile::OutputFile(OutputFile&&) noexcept = default;
OutputFile& OutputFile::operator=(OutputFile&&) noexcept = default;
OutputFile::~OutputFile() = default;

OutputFile OutputFile::create(const fs::path& path, Waiting waiting) {
    auto state = std::make_unique<State>();
    state->open(path, waiting, true);
    return OutputFile(std::move(state));
}

OutputFile OutputFile::standardOutput() {
    auto state = std::make_unique<State>();
    state->target = Handle::borrowed(::GetStdHandle(STD_OUTPUT_HANDLE));
    return OutputFile(std::move(state));
}

void OutputFile::write(std::string_view bytes) {
    stepOrBreak(*m_state, [&] { m_state->write(bytes); });
}

void OutputFile::finish() {
    if (m_state->finished) return;
    stepOrBreak(*m_state, [&] { finishAlongRoute(*m_state); });
}

void saveFile(const fs::path& path, std::string_view bytes, Waiting waiting) {
    OutputFile::State state;
    state.open(path, waiting, false);
    finishWholeAlongRoute(state, bytes);
}

}  // namespace brisel::io

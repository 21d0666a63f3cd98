// SPDX-License-Identifier: GPL-3.0-or-later
// OutputFile::State on POSIX systems, for posix_save.cpp (the output's opening, its routes and
// the replacement by a rename) and posix_save_in_place.cpp (a file rewritten in place).
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "files.h"
#include "output_route.h"
#include "posix_system.h"

namespace brisel::io {

struct OutputFile::State {
    Route route = Route::direct;
    Folder folder;      // where the output is made; none for a direct output
    Descriptor target;  // the target, open for writing; none for a new file
    bool targetIsRegular = false;
    Descriptor source;      // the old file, open for reading, to copy aside before it is rewritten
    TemporaryFile side;     // the new file, or the unnamed copy of an output written in place
    std::string finalName;  // the target's name in its folder
    bool replacesExisting = false;
    std::string keptName;        // the copy of the old content beside the file, while it is there
    bool targetTouched = false;  // the rewrite in place has begun
    std::uint64_t size = 0;      // bytes written so far
    std::uint64_t writtenBack = 0;  // bytes of a replacement already on their way to the disk
    bool finished = false;
    std::string brokenReason;  // why an earlier step failed; nothing more is done then

    State() = default;
    State(const State&) = delete;
    State& operator=(const State&) = delete;
    // The kept copy goes unless the rewrite began and failed: then it holds the old content.
    ~State() {
        if (!targetTouched) removeKeptCopy();
    }

    void open(const fs::path& path, Waiting waiting, bool keepsCopy);
    void write(std::string_view bytes);
    // The steps at the end of each route (output_route.h).
    void finishDirect();
    void finishReplacement();
    void finishInPlace();
    void putInPlace(std::string_view bytes);

private:
    void openTarget(const fs::path& path, int flags, Waiting waiting);
    void enterFolder(const fs::path& file);
    bool prepareReplacement(const struct stat& old);
    void makeUnnamedCopy();
    void keepOldContent();
    void removeKeptCopy();
    void reserveInPlace(std::uint64_t newSize);
    void writeInPlaceAt(std::string_view bytes, std::uint64_t offset);
    void endInPlace(std::uint64_t newSize);
    void copyInPlace(int copy, std::uint64_t newSize);
};

}  // namespace brisel::io

// SPDX-License-Identifier: GPL-3.0-or-later
// OutputFile::State on Windows, for windows_save.cpp (the output's opening, its routes and the
// replacement by ReplaceFileW) and windows_save_in_place.cpp (a file rewritten in place).
#pragma once

#include <windows.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "files.h"
#include "output_route.h"
#include "windows_system.h"

namespace brisel::io {

struct OutputFile::State {
    Route route = Route::direct;
    Handle target;  // the target, open for writing, when it is written directly or in place
    bool targetIsRegular = false;
    Handle side;                  // the temporary file, or the unnamed copy
    TemporaryName temporaryName;  // the temporary file's name while it is there
    std::wstring finalName;       // the name that the temporary file takes, or the file itself
    std::wstring keptName;        // the copy of the old content beside the file, while it is there
    bool targetTouched = false;   // the rewrite in place has begun
    bool replacesExisting = false;
    std::uint64_t size = 0;  // bytes written so far
    bool finished = false;
    std::string brokenReason;  // why an earlier step failed; nothing more is done then

    State() = default;
    State(const State&) = delete;
    State& operator=(const State&) = delete;
    // The kept copy goes unless the rewrite began and failed: then it holds the old content.
    ~State() {
        dropTemporary();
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
    bool prepareReplacement(const std::wstring& name, const FILE_BASIC_INFO& old);
    void dropTemporary();
    Handle openInPlace();
    void keepOldContent();
    void removeKeptCopy();
    void reserveInPlace(std::uint64_t newSize);
    void endInPlace(std::uint64_t newSize);
    void copyInPlace(HANDLE copy, std::uint64_t newSize);
};

}  // namespace brisel::io

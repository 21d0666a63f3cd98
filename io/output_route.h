// SPDX-License-Identifier: GPL-3.0-or-later
// The steps of an output that are the same on every system, for the system files only
// (posix_save*.cpp, windows_save*.cpp): the ways an output reaches its file, the order of the
// steps along each, and the rule that a failed step breaks the output. Each system's
// OutputFile::State has the members used here: `route`, `side`, `finished`, `brokenReason`, and
// the steps `write`, `finishDirect`, `finishReplacement`, `finishInPlace` and `putInPlace`.
#pragma once

#include <string_view>

#include "files.h"

namespace brisel::io {

enum class Route {
    /// The bytes go straight to the open file: standard output, a device, a pipe, a name of an
    /// already open file.
    direct,
    /// The bytes go to a temporary file beside the target, which takes the target's identity and
    /// its place at the end.
    replace,
    /// The target is rewritten at the end, its new size reserved first; until then a streamed
    /// output is kept in an unnamed copy (`side`).
    inPlace,
};

/// Puts a written output in place along its route.
template <typename State>
void finishAlongRoute(State& state) {
    switch (state.route) {
        case Route::direct:
            state.finishDirect();
            break;
        case Route::replace:
            state.finishReplacement();
            break;
        case Route::inPlace:
            state.finishInPlace();
            break;
    }
    state.finished = true;
}

/// Writes `bytes` as the whole output and finishes; in place straight from memory, with no copy
/// on the side.
template <typename State>
void finishWholeAlongRoute(State& state, std::string_view bytes) {
    if (state.route == Route::inPlace && !state.side.valid()) {
        state.putInPlace(bytes);
        state.finished = true;
        return;
    }
    state.write(bytes);
    finishAlongRoute(state);
}

/// Runs one step of an output; once a step has failed, every later one fails with its reason,
/// so that an output with a lost piece is never put in place.
template <typename State, typename Step>
void stepOrBreak(State& state, Step step) {
    if (!state.brokenReason.empty()) {
        throw FileError(FileError::Kind::cannotWrite, state.brokenReason);
    }
    try {
        step();
    } catch (const FileError& error) {
        state.brokenReason = error.reason();
        throw;
    }
}

}  // namespace brisel::io

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace brisel::io {

/// A library of the system loaded while the program runs, for code that only some runs need:
/// a program linked with it pays for loading it, and the libraries it needs, at every start.
/// It is found by its name where the system finds the libraries a program is linked with (never
/// in the working folder), and stays loaded until the program ends.
class SharedLibrary {
public:
    /// Loads `name` (e.g. "libz.so.1"). Throws std::runtime_error with the system's reason.
    explicit SharedLibrary(const char* name);
    /// The address of the library's function `name`. Throws std::runtime_error with the
    /// system's reason.
    void* function(const char* name) const;

private:
    void* m_handle;
};

}  // namespace brisel::io

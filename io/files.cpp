// SPDX-License-Identifier: GPL-3.0-or-later
// The parts of the file module that are the same on every system.
#include "files.h"

#include <utility>

namespace brisel::io {

FileError::FileError(Kind kind, std::string reason)
    : std::runtime_error(reason), m_kind(kind), m_reason(std::move(reason)) {}

std::filesystem::path pathOf(std::string_view utf8Name) {
    return std::u8string_view(reinterpret_cast<const char8_t*>(utf8Name.data()), utf8Name.size());
}

}  // namespace brisel::io

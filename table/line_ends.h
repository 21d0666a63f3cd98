// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

namespace brisel::table {

/// The text that loading a listing file of these bytes gives: cut at the first NUL byte,
/// with every CR LF, lone CR and lone LF made one CR LF. No other byte changes.
std::string listingFromFileBytes(std::string_view bytes);

/// `bytes` up to its first NUL byte.
std::string_view cutAtNul(std::string_view bytes);

}  // namespace brisel::table

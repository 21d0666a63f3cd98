// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What some standard libraries still lack (libc++ before 14 for writing floating-point numbers,
// libc++ for reading them and for uninitialised arrays): the standard's function where the
// library has it, otherwise a stand-in that gives the same bytes.

#include <charconv>
#include <cstddef>
#include <memory>

namespace brisel::portable {

/// An array of `size` characters left uninitialised, as std::make_unique_for_overwrite gives it.
std::unique_ptr<char[]> uninitializedChars(std::size_t size);

/// Reads a double as std::from_chars(first, last, value, std::chars_format::general) does:
/// correctly rounded, no leading "+", errc::result_out_of_range beyond a double's range.
std::from_chars_result fromChars(const char* first, const char* last, double& value);

/// Writes `value` as std::to_chars(first, last, value) does: the shortest form that reads back
/// as the same double, fixed or with an exponent, whichever is shorter (fixed on a tie).
std::to_chars_result toChars(char* first, char* last, double value);

/// Writes `value` as std::to_chars(first, last, value, format, precision) does, for the fixed,
/// scientific and general formats.
std::to_chars_result toChars(char* first, char* last, double value, std::chars_format format,
                             int precision);

}  // namespace brisel::portable

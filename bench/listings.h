// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

namespace brisel::bench {

/// A listing of about `bytes` bytes made of whole analysis runs: a title page, a
/// model-selection section and estimate blocks for the eight models, with varied values,
/// interpolated and bias-corrected estimates, and CR LF line ends.
std::string realisticListing(size_t bytes);

/// Writes the bytes of `realisticListing(bytes)` to `file` a run at a time, so that a large
/// listing is never held whole. False when writing fails.
bool writeRealisticListing(const std::filesystem::path& file, size_t bytes);

/// A listing of `lines` recognised "See " lines with distinct labels and no estimate line:
/// every block searches to the end of the listing.
std::string pathologicalListing(int lines);

}  // namespace brisel::bench

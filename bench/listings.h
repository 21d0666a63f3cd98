// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace brisel::bench {

/// How much other text an analysis run prints around its estimate blocks.
enum class Shape {
    /// As the analysis program prints it: per model, tables of the trapping occasions and a
    /// histogram, about 30 lines between two estimate lines.
    realistic,
    /// The same runs without the tables and histograms: an estimate block about every 20 lines.
    dense,
    /// Whole runs of about 5 KB as a field season's runs are concatenated into one file: the
    /// title page, capture frequencies, the tests, a model-selection section and eight or nine
    /// estimate blocks, among them the removal model and Pollock and Otto's, with every kind of
    /// estimate line, some blocks without an estimate or without a likelihood interval, and a
    /// page break within the run.
    wholeRuns,
};

/// A listing of about `bytes` bytes made of whole analysis runs: a title page, a
/// model-selection section and estimate blocks for the eight models, with varied values,
/// interpolated and bias-corrected estimates, and CR LF line ends.
std::string realisticListing(size_t bytes, Shape shape = Shape::realistic);

/// Writes the bytes of `realisticListing(bytes, shape)` to `file` a run at a time, so that a
/// large listing is never held whole. False when writing fails.
bool writeRealisticListing(const std::filesystem::path& file, size_t bytes,
                           Shape shape = Shape::realistic);

/// A listing of `lines` recognised "See " lines with distinct labels and no estimate line:
/// every block searches to the end of the listing.
std::string pathologicalListing(int lines);

/// Writes a pathological listing of about `bytes` bytes to `file`. False when writing fails.
bool writePathologicalListing(const std::filesystem::path& file, size_t bytes);

/// The number of estimate blocks in a listing made here: the rows its table gets when an
/// estimate line follows them.
size_t estimateRows(std::string_view listing);

}  // namespace brisel::bench

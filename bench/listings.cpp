// SPDX-License-Identifier: GPL-3.0-or-later
#include "listings.h"

#include <array>
#include <cstdio>
#include <fstream>
#include <random>

namespace brisel::bench {
namespace {

constexpr std::array<const char*, 8> models = {"M(o)", "M(h)",  "M(b)",  "M(bh)",
                                               "M(t)", "M(th)", "M(tb)", "M(tbh)"};

std::string format(const char* pattern, auto... values) {
    char line[512];
    const int n = std::snprintf(line, sizeof line, pattern, values...);
    return std::string(line, static_cast<size_t>(n));
}

// The estimate line of model `m` and its two interval lines.
void appendEstimate(std::string& out, std::mt19937& rng, size_t m, int estimate) {
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const char* kind = m == 1   ? " Interpolated population"
                       : m == 5 ? " Bias-corrected population"
                                : " Population";
    out += format("%s estimate is %6d with standard error %11.4f\r\n\r\n", kind, estimate,
                  unit(rng) * 90.0);
    out += format(" Approximate 95 percent confidence interval %5d to %5d\r\n\r\n", estimate - 30,
                  estimate + 60);
    out +=
        format(" Profile likelihood interval %5d to %5d\r\n\r\n\r\n", estimate - 29, estimate + 58);
}

void appendRun(std::string& out, std::mt19937& rng, int run, Shape shape) {
    std::uniform_int_distribution<int> animals(40, 900);
    std::uniform_int_distribution<int> occasions(3, 18);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const int caught = animals(rng);
    const int days = occasions(rng);

    out += "\f\r\n                        Program  CAPTURE\r\n\r\n";
    out += " Capture-recapture analysis for closed populations.\r\n\r\n";
    out += format(" Page %4d                                        14-Jun-1988\r\n\r\n", run);
    out += format(" Title:  Trapping grid %d\r\n\r\n", run);
    out += format(" Number of trapping occasions was %2d\r\n", days);
    out += format(" Number of animals captured, M(t+1), was %5d\r\n", caught);
    out += " Frequencies of capture, f(i)\r\n i=   ";
    for (int i = 1; i <= days; ++i) out += format("%7d", i);
    out += "\r\n f(i)=";
    for (int i = 1; i <= days; ++i) out += format("%7d", animals(rng) / 10);
    out += "\r\n\r\n Model selection criteria.  Model selected has maximum value.\r\n\r\n";
    out += " Model          M(o)   M(h)   M(b)  M(bh)   M(t)  M(th)  M(tb) M(tbh)\r\n";
    out += " Criteria    ";
    for (size_t m = 0; m < models.size(); ++m) out += format("%7.2f", unit(rng));
    out += "\r\n\r\n\r\n Appropriate model probably is M(bh)\r\n";
    out += " Suggested estimator: see the section for model M(bh).\r\n\r\n";

    for (size_t m = 0; m < models.size(); ++m) {
        const int estimate = caught + animals(rng) / 4;
        out += " Population estimation for the model below.\r\n";
        out += format(" See model %s of the Monograph for details.\r\n\r\n", models[m]);
        out += format(" Number of trapping occasions was %2d\r\n", days);
        out += format(" Number of animals captured, M(t+1), was %5d\r\n\r\n", caught);
        out += format(" Estimated probability of capture, p-hat =   %.4f\r\n\r\n", unit(rng));
        if (shape == Shape::dense) {
            out += format(
                "  Chi-square value = %9.3f  Degrees of freedom = %2d  "
                "Probability of larger value = %.5f\r\n\r\n",
                unit(rng) * 30.0, days - 1, unit(rng));
            appendEstimate(out, rng, m, estimate);
            continue;
        }
        out += " Occasion  j=    ";
        for (int i = 1; i <= days; ++i) out += format("%6d", i);
        out += "\r\n Animals caught n(j)=";
        for (int i = 1; i <= days; ++i) out += format("%6d", animals(rng) / 8);
        out += "\r\n Newly caught  u(j)=";
        for (int i = 1; i <= days; ++i) out += format("%6d", animals(rng) / 12);
        out += "\r\n Estimated p-hat(j)=";
        for (int i = 1; i <= days; ++i) out += format("%6.2f", unit(rng));
        out += "\r\n\r\n Histogram of u(j), the newly caught animals\r\n";
        for (int row = 0; row < 6; ++row) {
            out += "  ";
            for (int i = 1; i <= days; ++i) out += unit(rng) < 0.5 ? "     *" : "      ";
            out += "\r\n";
        }
        out += format(
            "  Chi-square value = %9.3f  Degrees of freedom = %2d  "
            "Probability of larger value = %.5f\r\n\r\n",
            unit(rng) * 30.0, days - 1, unit(rng));
        appendEstimate(out, rng, m, estimate);
    }
}

// Writes at least `bytes` bytes to `file`, made by `appendPiece(text, index)` for index 0, 1, ...
// and written a megabyte at a time, so that a listing of any size needs little memory.
template <typename AppendPiece>
bool writeListing(const std::filesystem::path& file, size_t bytes, AppendPiece appendPiece) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    std::string block;
    size_t written = 0;
    for (int index = 0; written + block.size() < bytes; ++index) {
        appendPiece(block, index);
        if (block.size() >= (size_t{1} << 20)) {
            out.write(block.data(), static_cast<std::streamsize>(block.size()));
            written += block.size();
            block.clear();
        }
    }
    out.write(block.data(), static_cast<std::streamsize>(block.size()));
    return static_cast<bool>(out.flush());
}

}  // namespace

std::string realisticListing(size_t bytes, Shape shape) {
    std::mt19937 rng(1988);
    std::string out;
    out.reserve(bytes + 8192);
    for (int run = 1; out.size() < bytes; ++run) appendRun(out, rng, run, shape);
    return out;
}

bool writeRealisticListing(const std::filesystem::path& file, size_t bytes, Shape shape) {
    std::mt19937 rng(1988);
    return writeListing(file, bytes, [&](std::string& block, int index) {
        appendRun(block, rng, index + 1, shape);
    });
}

std::string pathologicalListing(int lines) {
    std::string out;
    for (int i = 0; i < lines; ++i) out += format(" See model M(%d) for details.\r\n", i);
    return out;
}

bool writePathologicalListing(const std::filesystem::path& file, size_t bytes) {
    return writeListing(file, bytes, [](std::string& block, int index) {
        block += format(" See model M(%d) for details.\r\n", index);
    });
}

size_t estimateRows(std::string_view listing) {
    size_t rows = 0;
    for (size_t at = listing.find(" See model "); at != std::string_view::npos;
         at = listing.find(" See model ", at + 1)) {
        ++rows;
    }
    return rows;
}

}  // namespace brisel::bench

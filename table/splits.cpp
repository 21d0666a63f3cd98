// SPDX-License-Identifier: GPL-3.0-or-later
#include "splits.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace brisel::table {
namespace {

// The rule walks one-based positions from 3 while the position is less than the length, which
// grows by one with every tab, and moves on by two after a tab: so the characters examined are
// those of the original text from its third to the one before its last.

// Puts a tab before the character at each (zero-based, original) index i in [first, last) whose
// character `ahead` places further on is `mark`. The text is read and its characters moved once.
void insertTabs(Text& line, char mark, size_t ahead, size_t first, size_t last) {
    if (first >= last) return;
    const size_t count = last - first;
    // Bit i of the marks for index first + i, all found before anything moves. Lines are read
    // to at most 4096 characters; longer texts take room of their own.
    constexpr size_t wordsAtHand = 4096 / 64 + 1;
    std::array<std::uint64_t, wordsAtHand> marksAtHand;
    std::vector<std::uint64_t> moreMarks;
    const size_t words = (count + 63) / 64;
    if (words > wordsAtHand) moreMarks.assign(words, 0);
    std::uint64_t* const marks = words > wordsAtHand ? moreMarks.data() : marksAtHand.data();
    // Only the words that the line's length needs are cleared: lines are mostly short.
    if (words <= wordsAtHand) std::fill_n(marks, words, 0);
    const char* const data = line.data() + first + ahead;
    size_t tabs = 0;
    size_t at = 0;
#if defined(__SSE2__)
    const __m128i wanted = _mm_set1_epi8(mark);
    for (; at + 16 <= count; at += 16) {
        const auto bits = static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(
            _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at)), wanted))));
        marks[at / 64] |= bits << (at % 64);
        // Marks are few: counted one by one, which needs no population-count instruction.
        for (std::uint64_t rest = bits; rest != 0; rest &= rest - 1) ++tabs;
    }
#endif
    for (; at < count; ++at) {
        if (data[at] == mark) {
            marks[at / 64] |= std::uint64_t{1} << (at % 64);
            ++tabs;
        }
    }
    if (tabs == 0) return;
    const size_t size = line.size();
    line.resize(size + tabs);
    char* const text = line.data();
    // From the back: the characters from each marked index on move right by the tabs before them.
    size_t end = size;
    for (size_t word = words; word-- > 0 && tabs > 0;) {
        for (std::uint64_t bits = marks[word]; bits != 0 && tabs > 0;) {
            const size_t top = 63 - static_cast<size_t>(std::countl_zero(bits));
            bits &= ~(std::uint64_t{1} << top);
            const size_t index = first + word * 64 + top;
            std::memmove(text + index + tabs, text + index, end - index);
            text[index + tabs - 1] = '\t';
            --tabs;
            end = index;
        }
    }
}

}  // namespace

void splitAtModels(Text& line) {
    // A tab right before each "M" examined.
    if (line.size() >= 4) insertTabs(line, 'M', 0, 2, line.size() - 1);
}

void splitAtPoints(Text& line) {
    // A tab one character ahead of each point examined: before index i when index i + 1 holds it.
    if (line.size() >= 4) insertTabs(line, '.', 1, 1, line.size() - 2);
}

}  // namespace brisel::table

// SPDX-License-Identifier: GPL-3.0-or-later
// Which vector instructions this processor has, asked once.
#include "line_search_kernels.h"

namespace brisel::table::detail {

// Names the widest vectors that both the build and the processor allow. AVX-512 counts only with F
// and BW together, as its byte compares need BW; the static keeps the answer from the first call.
Vectors widestVectors() {
#if defined(BRISEL_LINE_SEARCH_AVX)
    static const Vectors widest =
        __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") ? Vectors::avx512
        : __builtin_cpu_supports("avx2")                                        ? Vectors::avx2
                                                                                : Vectors::sse2;
    return widest;
#elif defined(__SSE2__)
    return Vectors::sse2;
#else
    return Vectors::none;
#endif
}

}  // namespace brisel::table::detail

// SPDX-License-Identifier: GPL-3.0-or-later
// The fuzz target over listing files as they come: every input is one listing, checked one way.
#include <cstddef>
#include <cstdint>

#include "checks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    brisel::fuzz::checkListing({data, size});
    return 0;
}

// SPDX-License-Identifier: GPL-3.0-or-later
// Libraries loaded while the program runs: a function found is the library's own, and a
// library or function that is missing fails with words that name it.
#include "io/shared_library.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace brisel::io::test {
namespace {

TEST(SharedLibrary, FunctionsFoundAreTheLibrarysOwn) {
    const SharedLibrary maths("libm.so.6");
    const auto squareRoot = reinterpret_cast<double (*)(double)>(maths.function("sqrt"));
    EXPECT_EQ(squareRoot(6.25), 2.5);
}

TEST(SharedLibrary, WhatIsMissingIsNamed) {
    struct Case {
        const char* library;
        const char* function;
        const char* named;
    };
    const Case cases[] = {
        {"libbrisel-nowhere.so.1", nullptr, "libbrisel-nowhere.so.1"},
        {"libm.so.6", "brisel_no_such_function", "brisel_no_such_function"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.named);
        try {
            const SharedLibrary library(c.library);
            if (c.function != nullptr) library.function(c.function);
            ADD_FAILURE() << "no error";
        } catch (const std::runtime_error& error) {
            EXPECT_NE(std::string(error.what()).find(c.named), std::string::npos) << error.what();
        }
    }
}

}  // namespace
}  // namespace brisel::io::test

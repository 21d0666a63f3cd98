// SPDX-License-Identifier: GPL-3.0-or-later
#include "xlsxwriter_library.h"

#include <stdexcept>
#include <string>

#ifdef BRISEL_XLSXWRITER_SONAME
#include "io/shared_library.h"
#endif

namespace brisel::results {
namespace {

// Fills the table of library functions, either by looking each one up in the shared library at run
// time or by taking the addresses of the linked ones. Both ways go through the same list macro, so
// a function added there is filled in by either build.
XlsxwriterLibrary loadedLibrary() {
    XlsxwriterLibrary library;
#ifdef BRISEL_XLSXWRITER_SONAME
    try {
        const io::SharedLibrary shared(BRISEL_XLSXWRITER_SONAME);
// The member's name doubles as the symbol looked up, and the cast gives each pointer the type its
// member has.
#define BRISEL_XLSXWRITER_LOAD(name) \
    library.name = reinterpret_cast<decltype(library.name)>(shared.function(#name));
        BRISEL_XLSXWRITER_FUNCTIONS(BRISEL_XLSXWRITER_LOAD)
#undef BRISEL_XLSXWRITER_LOAD
    } catch (const std::runtime_error& error) {
        throw std::runtime_error(std::string("Cannot make the workbook: ") + error.what());
    }
#else
#define BRISEL_XLSXWRITER_LINKED(name) library.name = &::name;
    BRISEL_XLSXWRITER_FUNCTIONS(BRISEL_XLSXWRITER_LINKED)
#undef BRISEL_XLSXWRITER_LINKED
#endif
    return library;
}

}  // namespace

const XlsxwriterLibrary& xlsxwriterLibrary() {
    // Loaded once, by whichever thread asks first; a failure leaves it to be tried again.
    static const XlsxwriterLibrary library = loadedLibrary();
    return library;
}

}  // namespace brisel::results

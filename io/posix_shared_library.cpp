// SPDX-License-Identifier: GPL-3.0-or-later
// Loading a shared library on POSIX systems, with dlopen.
#include <dlfcn.h>

#include <stdexcept>
#include <string>

#include "shared_library.h"

namespace brisel::io {

// Loads a library and looks up its functions, turning failures into exceptions; RTLD_NOW resolves
// undefined symbols at once, so a missing one fails here and not at a later call.
SharedLibrary::SharedLibrary(const char* name) : m_handle(::dlopen(name, RTLD_NOW | RTLD_LOCAL)) {
    if (m_handle == nullptr) {
        const char* reason = ::dlerror();
        throw std::runtime_error(reason != nullptr ? reason : std::string("cannot load ") + name);
    }
}

// Clearing dlerror first drops any older error, so the reason thrown belongs to this lookup.
void* SharedLibrary::function(const char* name) const {
    ::dlerror();
    void* address = ::dlsym(m_handle, name);
    if (address == nullptr) {
        const char* reason = ::dlerror();
        throw std::runtime_error(reason != nullptr ? reason : std::string("no function ") + name);
    }
    return address;
}

}  // namespace brisel::io

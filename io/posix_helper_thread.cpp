// SPDX-License-Identifier: GPL-3.0-or-later
// Helper threads on POSIX systems: started with pthreads, with a stack of the size asked for.
#include <pthread.h>
// After a header of the C library, which defines __GLIBC__.
#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <algorithm>
#include <climits>
#include <cstring>
#include <functional>
#include <memory>
#include <system_error>
#include <utility>

#include "helper_thread.h"

namespace brisel::io {

HelperThread::HelperThread(std::size_t stackSize, std::function<void()> work)
    : m_work(std::make_unique<Work>(Work{std::move(work), nullptr})) {
#ifdef __GLIBC__
    // glibc gives each new thread that allocates an arena of its own, up to eight per processor,
    // each reserving 64 MiB of address space, and under an address-space limit that leaves no
    // room for one, every allocation of that thread becomes a system call of its own. Helpers
    // allocate seldom: they share the one arena.
    static const bool oneArena = ::mallopt(M_ARENA_MAX, 1) == 1;
    (void)oneArena;
#endif
    pthread_attr_t attributes;
    int error = ::pthread_attr_init(&attributes);
    if (error == 0) {
        error = ::pthread_attr_setstacksize(
            &attributes, std::max(stackSize, static_cast<std::size_t>(PTHREAD_STACK_MIN)));
        pthread_t thread{};
        if (error == 0) {
            error = ::pthread_create(
                &thread, &attributes,
                [](void* work) -> void* {
                    static_cast<Work*>(work)->run();
                    return nullptr;
                },
                m_work.get());
        }
        ::pthread_attr_destroy(&attributes);
        static_assert(sizeof thread <= sizeof m_handle);
        if (error == 0) std::memcpy(&m_handle, &thread, sizeof thread);
    }
    if (error != 0)
        throw std::system_error(error, std::generic_category(), "cannot start a thread");
}

void HelperThread::waitForEnd() noexcept {
    if (m_handle == 0) return;
    pthread_t thread{};
    std::memcpy(&thread, &m_handle, sizeof thread);
    ::pthread_join(thread, nullptr);
    m_handle = 0;
}

}  // namespace brisel::io

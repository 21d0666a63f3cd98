// SPDX-License-Identifier: GPL-3.0-or-later
// Helper threads on Windows: started through the C runtime, with a stack of the size asked for.
#include <windows.h>
// After windows.h, whose types it uses.
#include <process.h>

#include <cerrno>
#include <functional>
#include <memory>
#include <system_error>
#include <utility>

#include "helper_thread.h"

namespace brisel::io {

HelperThread::HelperThread(std::size_t stackSize, std::function<void()> work)
    : m_work(std::make_unique<Work>(Work{std::move(work), nullptr})) {
    // The size is what the stack reserves, not what it commits at once; the C runtime's start
    // gives the thread what the runtime keeps for each thread.
    m_handle = ::_beginthreadex(
        nullptr, static_cast<unsigned>(stackSize),
        [](void* work) -> unsigned {
            static_cast<Work*>(work)->run();
            return 0;
        },
        m_work.get(), STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    if (m_handle == 0)
        throw std::system_error(errno, std::generic_category(), "cannot start a thread");
}

void HelperThread::waitForEnd() noexcept {
    if (m_handle == 0) return;
    const auto thread = reinterpret_cast<HANDLE>(m_handle);
    ::WaitForSingleObject(thread, INFINITE);
    ::CloseHandle(thread);
    m_handle = 0;
}

}  // namespace brisel::io

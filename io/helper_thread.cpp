// SPDX-License-Identifier: GPL-3.0-or-later
// The parts of helper threads that are the same on every system; each system's file starts and
// waits for them.
#include "helper_thread.h"

#include <utility>

namespace brisel::io {

void HelperThread::Work::run() noexcept {
    try {
        work();
    } catch (...) {
        error = std::current_exception();
    }
}

HelperThread::HelperThread(HelperThread&& other) noexcept
    : m_work(std::move(other.m_work)), m_handle(std::exchange(other.m_handle, 0)) {}

HelperThread::~HelperThread() { waitForEnd(); }

void HelperThread::join() {
    waitForEnd();
    if (m_work && m_work->error) std::rethrow_exception(std::exchange(m_work->error, nullptr));
}

}  // namespace brisel::io

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>

namespace brisel::io {

/// A thread for work that needs little stack, with a stack of its own size: many such threads
/// reserve little memory, where each thread that the system starts by default reserves
/// megabytes (8 MiB on Linux). What the work throws is kept and thrown by `join`. With glibc, the
/// first helper has the program's threads share one allocator arena from then on, so that they
/// reserve no address space of their own for it either.
class HelperThread {
public:
    /// Starts `work` on a thread whose stack holds `stackSize` bytes (at least what the system
    /// needs). Throws std::system_error when the system cannot start a thread, std::bad_alloc
    /// when there is no memory for it.
    HelperThread(std::size_t stackSize, std::function<void()> work);
    HelperThread(HelperThread&& other) noexcept;
    HelperThread& operator=(HelperThread&&) = delete;
    /// Waits for the work to end, if `join` did not; what it threw is dropped.
    ~HelperThread();

    /// Waits for the work to end and throws what it threw.
    void join();

private:
    struct Work {
        std::function<void()> work;
        std::exception_ptr error;
        // Runs the work on the new thread: nothing it throws leaves the thread.
        void run() noexcept;
    };
    void waitForEnd() noexcept;

    std::unique_ptr<Work> m_work;
    std::uintptr_t m_handle = 0;
};

}  // namespace brisel::io

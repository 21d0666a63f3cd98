// SPDX-License-Identifier: GPL-3.0-or-later
// Interruption on POSIX systems: SIGINT, SIGTERM and SIGHUP remove the temporary files that have
// a name now before they end the program, and wait while an output is being put in place.
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <iterator>
#include <mutex>
#include <string>

#include "files.h"
#include "posix_system.h"

namespace brisel::io {
namespace {

// The temporary files that have a name now, for the signal handler to remove: fixed slots that
// it reads without locks or allocation.
struct NamedTemporary {
    std::atomic<bool> used{false};
    int folder = -1;
    char name[32] = {};
};
NamedTemporary namedTemporaries[32];
std::mutex namedTemporariesLock;

std::atomic<int> outputsBeingPutInPlace{0};
std::atomic<int> deferredSignal{0};

[[noreturn]] void endBySignal(int signal) {
    for (const NamedTemporary& entry : namedTemporaries) {
        if (entry.used.load(std::memory_order_acquire)) ::unlinkat(entry.folder, entry.name, 0);
    }
    // Ended by the signal itself, so that a calling shell sees 128 + its number and stops too.
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    ::sigaction(signal, &standard, nullptr);
    sigset_t only;
    ::sigemptyset(&only);
    ::sigaddset(&only, signal);
    ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
    ::raise(signal);
    ::_exit(128 + signal);
}

extern "C" void onEndingSignal(int signal) {
    if (outputsBeingPutInPlace.load() > 0) {
        deferredSignal.store(signal);
        return;
    }
    endBySignal(signal);
}

}  // namespace

int rememberName(int folder, const std::string& name) {
    const std::lock_guard lock(namedTemporariesLock);
    for (int slot = 0; slot < static_cast<int>(std::size(namedTemporaries)); ++slot) {
        NamedTemporary& entry = namedTemporaries[slot];
        if (entry.used.load(std::memory_order_relaxed)) continue;
        entry.folder = folder;
        std::snprintf(entry.name, sizeof entry.name, "%s", name.c_str());
        entry.used.store(true, std::memory_order_release);
        return slot;
    }
    return -1;
}

void forgetName(int slot) {
    if (slot < 0) return;
    const std::lock_guard lock(namedTemporariesLock);
    namedTemporaries[slot].used.store(false, std::memory_order_release);
}

PuttingInPlace::PuttingInPlace() { ++outputsBeingPutInPlace; }

PuttingInPlace::~PuttingInPlace() {
    if (--outputsBeingPutInPlace == 0) {
        if (const int signal = deferredSignal.exchange(0)) endBySignal(signal);
    }
}

void endOnInterruption() {
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction old {};
        ::sigaction(signal, nullptr, &old);
        // A signal ignored from the start (nohup, a job in the background) stays ignored.
        if (old.sa_handler == SIG_IGN) continue;
        struct sigaction handler {};
        handler.sa_handler = onEndingSignal;
        handler.sa_flags = SA_RESTART;
        ::sigemptyset(&handler.sa_mask);
        ::sigaction(signal, &handler, nullptr);
    }
}

}  // namespace brisel::io

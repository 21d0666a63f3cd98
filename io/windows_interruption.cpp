// SPDX-License-Identifier: GPL-3.0-or-later
// Interruption on Windows: Ctrl-C, Ctrl-Break and a closing console remove the temporary files
// that exist now before they end the program, and wait a while for an output being put in place.
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "files.h"
#include "windows_system.h"

namespace brisel::io {
namespace {

// The names of the temporary files that exist now, for the console handler to remove.
std::mutex temporariesLock;
std::vector<std::wstring> temporaries;
// Outputs being put in place now; the console handler lets them finish first.
std::atomic<int> outputsBeingPutInPlace{0};

BOOL WINAPI onConsoleEvent(DWORD event) {
    UINT status = 0;
    switch (event) {
        case CTRL_C_EVENT:
        case CTRL_BREAK_EVENT:
            status = 130;
            break;
        case CTRL_CLOSE_EVENT:
            status = 129;
            break;
        case CTRL_LOGOFF_EVENT:
        case CTRL_SHUTDOWN_EVENT:
            status = 143;
            break;
        default:
            return FALSE;
    }
    // Windows ends a program 5 seconds after its console closes.
    for (int wait = 0; outputsBeingPutInPlace.load() > 0 && wait < 400; ++wait) ::Sleep(10);
    const std::lock_guard lock(temporariesLock);
    for (const std::wstring& name : temporaries) ::DeleteFileW(name.c_str());
    // At once: the program's other thread may hold any lock that an orderly exit would take.
    ::TerminateProcess(::GetCurrentProcess(), status);
    return TRUE;
}

}  // namespace

void TemporaryName::set(const std::wstring& name) {
    clear();
    const std::lock_guard lock(temporariesLock);
    temporaries.push_back(name);
    m_name = name;
}

void TemporaryName::clear() {
    if (m_name.empty()) return;
    const std::lock_guard lock(temporariesLock);
    const auto found = std::find(temporaries.begin(), temporaries.end(), m_name);
    if (found != temporaries.end()) temporaries.erase(found);
    m_name.clear();
}

void TemporaryName::remove() {
    if (m_name.empty()) return;
    ::DeleteFileW(m_name.c_str());
    clear();
}

PuttingInPlace::PuttingInPlace() { ++outputsBeingPutInPlace; }

PuttingInPlace::~PuttingInPlace() { --outputsBeingPutInPlace; }

void endOnInterruption() { ::SetConsoleCtrlHandler(onConsoleEvent, TRUE); }

}  // namespace brisel::io

// SPDX-License-Identifier: GPL-3.0-or-later
#include <windows.h>

#include <map>

#include "platform/ttimer.h"

/// A system timer, stopped when it first fires.
struct TTimer::Impl {
    static void CALLBACK fired(HWND /*window*/, UINT /*message*/, UINT_PTR id, DWORD /*time*/) {
        // The callback gets no object of its own, only the system's identifier, so the map leads
        // back to the timer. A message still queued when `stop` ran finds no entry and is dropped.
        auto found = running().find(id);
        if (found == running().end()) return;
        TTimer& timer = *found->second;
        // Stopped before the handler runs, so a handler that calls `start` keeps its new timer.
        timer.stop();
        timer.fire();
    }

    // The running timers by the system's timer identifier.
    static std::map<UINT_PTR, TTimer*>& running() {
        static std::map<UINT_PTR, TTimer*> timers;
        return timers;
    }

    UINT interval = 0;
    UINT_PTR id = 0;
};

TTimer::TTimer(TComponent* owner, std::string_view name)
    : TComponent(owner, name), m_impl(std::make_unique<Impl>()) {}

TTimer::~TTimer() { stop(); }

void TTimer::setInterval(int milliseconds) {
    m_impl->interval = static_cast<UINT>(milliseconds > 0 ? milliseconds : 0);
}

void TTimer::start() {
    stop();
    // Without a window the system ignores the identifier passed and returns a new one, known only
    // after this call.
    m_impl->id = SetTimer(nullptr, 0, m_impl->interval, Impl::fired);
    if (m_impl->id) Impl::running()[m_impl->id] = this;
}

void TTimer::stop() {
    if (!m_impl->id) return;
    KillTimer(nullptr, m_impl->id);
    Impl::running().erase(m_impl->id);
    m_impl->id = 0;
}

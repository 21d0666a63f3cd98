// SPDX-License-Identifier: GPL-3.0-or-later
#include <QTimer>

#include "platform/ttimer.h"

// Runs TTimer on a single-shot QTimer: one start gives at most one fire, and a start before the
// timeout begins the wait anew. The connection ends with the QTimer in Impl, so no timeout reaches
// a destroyed TTimer.
struct TTimer::Impl {
    QTimer timer;
};

TTimer::TTimer(TComponent* owner, std::string_view name)
    : TComponent(owner, name), m_impl(std::make_unique<Impl>()) {
    m_impl->timer.setSingleShot(true);
    QObject::connect(&m_impl->timer, &QTimer::timeout, [this] { fire(); });
}

TTimer::~TTimer() = default;

void TTimer::setInterval(int milliseconds) { m_impl->timer.setInterval(milliseconds); }

void TTimer::start() { m_impl->timer.start(); }

void TTimer::stop() { m_impl->timer.stop(); }

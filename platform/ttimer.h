// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <memory>
#include <string_view>

#include "tcontrol.h"

/// A single-shot timer: once started, runs its handler once after the interval, as a click
/// handler runs, errors shown once. Starting it again while it waits starts the wait anew.
class TTimer : public TComponent {
public:
    TTimer(TComponent* owner, std::string_view name);
    ~TTimer() override;

    void setInterval(int milliseconds);
    void setOnTimer(std::function<void()> handler) { m_onTimer = std::move(handler); }
    void start();
    void stop();

    struct Impl;

private:
    /// Runs the handler; the backend calls it when the interval has passed.
    void fire();

    std::function<void()> m_onTimer;
    std::unique_ptr<Impl> m_impl;
};

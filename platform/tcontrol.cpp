// SPDX-License-Identifier: GPL-3.0-or-later
#include "tcontrol.h"

#include <algorithm>
#include <cmath>

// Scales design lengths to the screen and keeps the ownership tree of components. A component
// enters its owner's list when constructed and leaves it when destroyed, which is what brings the
// loop in destroyComponents to its end. Owned components are freed with delete, so they must be
// made with new.
int fromDesign(int designPixels) {
    return static_cast<int>(
        std::lround(designPixels * double(screenPixelsPerInch) / designPixelsPerInch));
}

TComponent::TComponent(TComponent* owner, std::string_view name) : m_name(name), m_owner(owner) {
    if (m_owner) m_owner->m_components.push_back(this);
}

TComponent::~TComponent() {
    // Runs while this object's list still exists, because each owned component erases itself from
    // it.
    destroyComponents();
    if (m_owner) std::erase(m_owner->m_components, this);
}

void TComponent::destroyComponents() {
    while (!m_components.empty()) {
        // Each one leaves the list as it goes.
        delete m_components.back();
    }
}

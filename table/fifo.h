// SPDX-License-Identifier: GPL-3.0-or-later
// Fifo, a queue whose slots keep their room when they are used again: the scan queues what waits
// to be written in it.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace brisel::table {

// A queue whose slots keep their room when they are used again, so that a scan that writes rows
// one after the other asks for no memory once it runs. Entries are named by ids that count up.
template <class T>
class Fifo {
public:
    bool empty() const { return m_count == 0; }
    uint64_t frontId() const { return m_firstId; }
    uint64_t endId() const { return m_firstId + m_count; }
    T& operator[](uint64_t id) {
        return m_slots[(m_head + (id - m_firstId)) & (m_slots.size() - 1)];
    }
    T& front() { return m_slots[m_head]; }
    T& back() { return (*this)[endId() - 1]; }

    // Adds an entry at the back and gives its id. The slot still holds what it held before: the
    // caller sets every member.
    uint64_t push() {
        if (m_count == m_slots.size()) grow();
        ++m_count;
        return endId() - 1;
    }
    void pop() {
        m_head = (m_head + 1) & (m_slots.size() - 1);
        --m_count;
        ++m_firstId;
    }
    void clear() {
        m_firstId += m_count;
        m_count = 0;
    }

private:
    void grow() {
        std::vector<T> slots(std::max<size_t>(8, m_slots.size() * 2));
        for (size_t k = 0; k < m_count; ++k) slots[k] = std::move((*this)[m_firstId + k]);
        m_slots.swap(slots);
        m_head = 0;
    }

    std::vector<T> m_slots;  // a power of two of them
    size_t m_head = 0;
    size_t m_count = 0;
    uint64_t m_firstId = 0;
};

}  // namespace brisel::table

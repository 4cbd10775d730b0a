#pragma once

#include <QMutex>
#include <QMutexLocker>

#include <utility>

// A value read and written from several threads: each access takes the value's own lock, so
// memory-only settings and session facts need no lock of their owner.
template <typename T>
class OVLocked
{
public:
    OVLocked() = default;
    explicit OVLocked(T value) : m_value(std::move(value)) {}

    T value() const
    {
        QMutexLocker locker(&m_mutex);
        return m_value;
    }

    void setValue(T value)
    {
        QMutexLocker locker(&m_mutex);
        m_value = std::move(value);
    }

private:
    mutable QMutex m_mutex;
    T m_value{};
};

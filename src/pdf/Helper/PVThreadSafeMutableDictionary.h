#pragma once

#include <QHash>
#include <QList>

#include <mutex>
#include <optional>

// A dictionary whose every single operation takes its lock, so document providers can share it
// between threads. Each operation is atomic on its own; a sequence of them is not. keys() is a
// copy taken under the lock, so later changes do not disturb a walk over it.
template <typename Key, typename Value>
class PVThreadSafeMutableDictionary
{
public:
    PVThreadSafeMutableDictionary() = default;
    explicit PVThreadSafeMutableDictionary(qsizetype capacity) { m_dictionary.reserve(capacity); }
    PVThreadSafeMutableDictionary(const QList<Value> &objects, const QList<Key> &keys)
    {
        for (qsizetype i = 0; i < keys.size() && i < objects.size(); ++i)
            m_dictionary.insert(keys.at(i), objects.at(i));
    }

    void setObject(const Value &value, const Key &key)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_dictionary.insert(key, value);
    }
    void removeObjectForKey(const Key &key)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_dictionary.remove(key);
    }
    qsizetype count() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_dictionary.size();
    }
    std::optional<Value> objectForKey(const Key &key) const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto it = m_dictionary.constFind(key);
        if (it == m_dictionary.constEnd())
            return std::nullopt;
        return *it;
    }
    QList<Key> keys() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_dictionary.keys();
    }

private:
    mutable std::mutex m_mutex;
    QHash<Key, Value> m_dictionary;
};

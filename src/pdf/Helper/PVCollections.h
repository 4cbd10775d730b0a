#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QtConcurrent/QtConcurrentMap>

#include <atomic>
#include <functional>
#include <numeric>
#include <optional>
#include <vector>

// Higher-order operations on lists and hashes (filter, map, fold, search) shared by the PDF
// framework. With PVEnumerationConcurrent the block runs on several threads at once and must be
// thread-safe; results are written into preallocated slots, so the order of the output never
// depends on the threads. Not for shared containers: the caller owns the input while it runs.
enum PVEnumerationOption { PVEnumerationDefault = 0, PVEnumerationConcurrent = 1, PVEnumerationReverse = 2 };

namespace PVCollectionsDetail {

// Runs body(i) for every index, concurrently when asked; returns once all have run.
inline void forEachIndex(qsizetype count, int options, const std::function<void(qsizetype)> &body)
{
    if ((options & PVEnumerationConcurrent) && count > 1) {
        std::vector<qsizetype> indexes(static_cast<size_t>(count));
        std::iota(indexes.begin(), indexes.end(), qsizetype(0));
        QtConcurrent::blockingMap(indexes, [&body](qsizetype index) { body(index); });
        return;
    }
    if (options & PVEnumerationReverse) {
        for (qsizetype i = count - 1; i >= 0; --i)
            body(i);
    } else {
        for (qsizetype i = 0; i < count; ++i)
            body(i);
    }
}

} // namespace PVCollectionsDetail

template <typename T>
std::optional<T> ps_firstObject(const QList<T> &list)
{
    if (list.isEmpty())
        return std::nullopt;
    return list.first();
}

// The elements the block passes, and (when asked) the others, both in list order, or both in
// reverse order with PVEnumerationReverse.
template <typename T>
QList<T> pv_filteredArray(const QList<T> &list, const std::function<bool(const T &)> &block, int options = 0,
                          QList<T> *failedObjects = nullptr)
{
    std::vector<char> passed(size_t(list.size()), 0);
    PVCollectionsDetail::forEachIndex(list.size(), options & PVEnumerationConcurrent,
                                      [&](qsizetype i) { passed[size_t(i)] = block(list.at(i)) ? 1 : 0; });
    QList<T> result;
    QList<T> failed;
    const bool reverse = options & PVEnumerationReverse;
    for (qsizetype n = 0; n < list.size(); ++n) {
        const qsizetype i = reverse ? list.size() - 1 - n : n;
        (passed[size_t(i)] ? result : failed).append(list.at(i));
    }
    if (failedObjects)
        *failedObjects = failed;
    return result;
}

// The block's results in list order (reversed with PVEnumerationReverse); results of none are left
// out.
template <typename U, typename T>
QList<U> pv_mappedArray(const QList<T> &list, const std::function<std::optional<U>(const T &, qsizetype)> &block,
                        int options = 0)
{
    std::vector<std::optional<U>> slots(size_t(list.size()));
    const bool reverse = options & PVEnumerationReverse;
    PVCollectionsDetail::forEachIndex(list.size(), options, [&](qsizetype i) {
        slots[size_t(reverse ? list.size() - 1 - i : i)] = block(list.at(i), i);
    });
    QList<U> result;
    result.reserve(list.size());
    for (auto &slot : slots) {
        if (slot)
            result.append(std::move(*slot));
    }
    return result;
}

template <typename A, typename T>
A pv_foldLeft(const QList<T> &list, A value, const std::function<A(const A &, const T &)> &block)
{
    for (const T &element : list)
        value = block(value, element);
    return value;
}

template <typename A, typename T>
A pv_foldRight(const QList<T> &list, A value, const std::function<A(const T &, const A &)> &block)
{
    for (auto it = list.crbegin(); it != list.crend(); ++it)
        value = block(*it, value);
    return value;
}

// The first element (last with PVEnumerationReverse) that passes the test; the test may set stop.
template <typename T>
std::optional<T> pv_objectPassingTest(const QList<T> &list, const std::function<bool(const T &, qsizetype, bool &)> &test,
                                      int options = 0)
{
    const bool reverse = options & PVEnumerationReverse;
    bool stop = false;
    for (qsizetype n = 0; n < list.size() && !stop; ++n) {
        const qsizetype i = reverse ? list.size() - 1 - n : n;
        if (test(list.at(i), i, stop))
            return list.at(i);
    }
    return std::nullopt;
}

template <typename T>
void ps_addObjectSafe(QList<T> &list, const std::optional<T> &object)
{
    if (object)
        list.append(*object);
}

template <typename T>
void ps_addObjectsFromArraySafe(QList<T> &list, const std::optional<QList<T>> &objects)
{
    if (objects)
        list.append(*objects);
}

template <typename T>
void pv_filterUsingBlock(QList<T> &list, const std::function<bool(const T &)> &block)
{
    list.removeIf([&block](const T &element) { return !block(element); });
}

// Entries the block passes, and (when asked) the others.
template <typename K, typename V>
QHash<K, V> pv_filterEntries(const QHash<K, V> &hash, const std::function<bool(const K &, const V &)> &block,
                             int options = 0, QHash<K, V> *failedEntries = nullptr)
{
    const QList<K> keys = hash.keys();
    std::vector<char> passed(size_t(keys.size()), 0);
    PVCollectionsDetail::forEachIndex(keys.size(), options & PVEnumerationConcurrent, [&](qsizetype i) {
        passed[size_t(i)] = block(keys.at(i), hash.value(keys.at(i))) ? 1 : 0;
    });
    QHash<K, V> result;
    QHash<K, V> failed;
    for (qsizetype i = 0; i < keys.size(); ++i)
        (passed[size_t(i)] ? result : failed).insert(keys.at(i), hash.value(keys.at(i)));
    if (failedEntries)
        *failedEntries = failed;
    return result;
}

template <typename A, typename K, typename V>
A pv_foldEntries(const QHash<K, V> &hash, A value, const std::function<A(const A &, const K &, const V &)> &block)
{
    for (auto it = hash.constBegin(); it != hash.constEnd(); ++it)
        value = block(value, it.key(), it.value());
    return value;
}

// Each key's value replaced by the block's result; entries whose result is none are left out.
template <typename U, typename K, typename V>
QHash<K, U> pv_mapValues(const QHash<K, V> &hash, const std::function<std::optional<U>(const K &, const V &)> &block,
                         int options = 0)
{
    const QList<K> keys = hash.keys();
    std::vector<std::optional<U>> slots(size_t(keys.size()));
    PVCollectionsDetail::forEachIndex(keys.size(), options & PVEnumerationConcurrent,
                                      [&](qsizetype i) { slots[size_t(i)] = block(keys.at(i), hash.value(keys.at(i))); });
    QHash<K, U> result;
    for (qsizetype i = 0; i < keys.size(); ++i) {
        if (slots[size_t(i)])
            result.insert(keys.at(i), std::move(*slots[size_t(i)]));
    }
    return result;
}

// The key of an entry that passes; without a stop the last passing entry in enumeration order.
template <typename K, typename V>
std::optional<K> pv_keyOfEntryPassingTest(const QHash<K, V> &hash,
                                          const std::function<bool(const K &, const V &, bool &)> &test)
{
    std::optional<K> answer;
    bool stop = false;
    for (auto it = hash.constBegin(); it != hash.constEnd() && !stop; ++it) {
        if (test(it.key(), it.value(), stop))
            answer = it.key();
    }
    return answer;
}

// A dictionary whose text keys match regardless of letter case.
template <typename V>
class PVCaseInsensitiveDictionary
{
public:
    PVCaseInsensitiveDictionary() = default;
    explicit PVCaseInsensitiveDictionary(const QHash<QString, V> &entries)
    {
        for (auto it = entries.constBegin(); it != entries.constEnd(); ++it)
            m_entries.insert(it.key().toCaseFolded(), {it.key(), it.value()});
    }
    bool contains(const QString &key) const { return m_entries.contains(key.toCaseFolded()); }
    std::optional<V> value(const QString &key) const
    {
        const auto it = m_entries.constFind(key.toCaseFolded());
        if (it == m_entries.constEnd())
            return std::nullopt;
        return it->second;
    }
    qsizetype count() const { return m_entries.size(); }

private:
    QHash<QString, std::pair<QString, V>> m_entries;
};

template <typename V>
PVCaseInsensitiveDictionary<V> pv_caseInsensitiveDictionary(const QHash<QString, V> &hash)
{
    return PVCaseInsensitiveDictionary<V>(hash);
}

/*
 * Keeps one entry per path that moves from Waiting to Reading to Done under m_mutex, while file
 * reads and identity checks run outside the lock. take() and forget() claim a path by removing its
 * entry; the worker then skips it, or drops what it read. A stop request takes effect between
 * files, so a read under way still reaches Done and releases its waiters.
 */
#include "platform/foundation/OVReadAhead.h"

#include <QFile>

OVReadAhead::OVReadAhead(Reader reader) : m_reader(std::move(reader)) {}

OVReadAhead::~OVReadAhead()
{
    if (m_worker.joinable()) {
        m_worker.request_stop();
        m_worker.join();
    }
}

void OVReadAhead::start(const QStringList &paths)
{
    if (m_worker.joinable()) {
        m_worker.request_stop();
        m_worker.join();
    }
    {
        std::lock_guard lock(m_mutex);
        m_order.clear();
        for (const QString &path : paths) {
            if (path.isEmpty() || m_order.contains(path))
                continue;
            m_order.append(path);
            m_entries.insert(path, Entry());
        }
    }
    // Launched once m_order is filled: work() walks that list without the lock, and start()
    // changes it only after joining the previous worker.
    m_worker = std::jthread([this](const std::stop_token &stop) { work(stop); });
}

std::optional<QVariant> OVReadAhead::take(const QString &path)
{
    std::unique_lock lock(m_mutex);
    auto entry = m_entries.find(path);
    if (entry == m_entries.end())
        return std::nullopt;
    // With the entry gone, work() skips this path, so the file is not read twice.
    if (entry->state == State::Waiting) {
        m_entries.erase(entry);
        return std::nullopt;
    }
    // The lookup is repeated on each wake because forget() or another take() may erase the entry
    // during the wait.
    m_changed.wait(lock, [&] {
        entry = m_entries.find(path);
        return entry == m_entries.end() || entry->state == State::Done;
    });
    if (entry == m_entries.end())
        return std::nullopt;
    const Entry done = *entry;
    m_entries.erase(entry);
    lock.unlock();
    if (!done.value || !done.identity || OVFileIdentity::of(path) != done.identity)
        return std::nullopt;
    return done.value;
}

void OVReadAhead::forget(const QString &path)
{
    {
        std::lock_guard lock(m_mutex);
        m_entries.remove(path);
    }
    // Wakes a take() waiting on this path, which then finds no entry and returns nothing.
    m_changed.notify_all();
}

void OVReadAhead::work(const std::stop_token &stop)
{
    for (const QString &path : std::as_const(m_order)) {
        if (stop.stop_requested())
            return;
        {
            std::lock_guard lock(m_mutex);
            auto entry = m_entries.find(path);
            if (entry == m_entries.end() || entry->state != State::Waiting)
                continue;
            entry->state = State::Reading;
        }
        // The file as it was before it was read, and after: a change in between drops it.
        const std::optional<OVFileIdentity> before = OVFileIdentity::of(path);
        std::optional<QVariant> value;
        if (before) {
            value = m_reader(path);
            if (OVFileIdentity::of(path) != before)
                value.reset();
        }
        {
            std::lock_guard lock(m_mutex);
            auto entry = m_entries.find(path);
            if (entry != m_entries.end()) {
                entry->state = State::Done;
                entry->identity = before;
                entry->value = std::move(value);
            }
        }
        m_changed.notify_all();
    }
}

#pragma once

#include "platform/foundation/OVFileIdentity.h"

#include <QHash>
#include <QStringList>
#include <QVariant>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

// Files a start needs before its first screen, read on a worker ahead of the one who asks for
// them: start() hands the worker a list; take() gives what the worker read of a path, once, if
// the file is still the one it read (the same device, inode, size and times), waits for it while
// the worker reads it, and gives nothing where the worker has not come to it yet, has nothing,
// or the file changed since (the asker reads the file itself then).
//
// start() comes from one thread; take() and forget() from any.
class OVReadAhead
{
public:
    // Reads one file into a value; nothing where it cannot.
    using Reader = std::function<std::optional<QVariant>(const QString &path)>;

    explicit OVReadAhead(Reader reader);
    ~OVReadAhead();
    OVReadAhead(const OVReadAhead &) = delete;
    OVReadAhead &operator=(const OVReadAhead &) = delete;

    // One list at a time: a new one waits for the worker to end the last (what it has not come
    // to by then is left to whoever asks for it).
    void start(const QStringList &paths);
    std::optional<QVariant> take(const QString &path);
    // A file the app writes is read anew (a worker reading it drops what it read).
    void forget(const QString &path);

private:
    enum class State { Waiting, Reading, Done };
    struct Entry
    {
        State state = State::Waiting;
        std::optional<OVFileIdentity> identity;
        std::optional<QVariant> value;
    };

    void work(const std::stop_token &stop);

    const Reader m_reader;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    QStringList m_order;
    QHash<QString, Entry> m_entries;
    std::jthread m_worker;
};

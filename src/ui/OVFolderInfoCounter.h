#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <atomic>
#include <functional>
#include <memory>

class OVFolder;

// Counts one folder's tree for a folder header or row, off the GUI thread: a folder of the
// object store in a private child context of its own (made for that one count, only read, the
// folder fetched again there by its id), any other folder on the background queue. Each count
// carries a generation; the result reaches the GUI thread and is handed on only when it belongs
// to the newest count of this counter and its receiver still lives, so a slow count of a folder
// the view no longer shows never overwrites a newer one. Made and used on the GUI thread.
class OVFolderInfoCounter
{
public:
    OVFolderInfoCounter();

    using Completion = std::function<void(const QList<qint64> &counts)>;
    // Starts a count of the folder (documents, subfolders, confirmations, overdue ones); nothing
    // for no folder. completion runs on the GUI thread while receiver lives.
    void count(OVFolder *folder, QObject *receiver, Completion completion);
    // Drops the result of every count under way.
    void invalidate() { ++*m_generation; }

private:
    std::shared_ptr<std::atomic<quint64>> m_generation;
};

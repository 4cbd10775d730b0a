#pragma once

#include "model/BriefingState.h"
#include "platform/foundation/OVError.h"
#include "platform/peerstore/OVPeerStore.h"
#include "platform/store/OVManagedObjectID.h"
#include "store/briefings/OVPeerStoreBriefingRowNames.h"

#include <QDateTime>
#include <QHash>
#include <QMap>
#include <QMutex>
#include <QReadWriteLock>
#include <QSet>
#include <QVariantMap>
#include <QWaitCondition>
#include <functional>
#include <memory>
#include <optional>

class Briefing;

// What the preparation of a full row update read from the briefing, inside its context, so that
// the task that talks to the store never touches the object.
struct OVPeerStoreBriefingUpdate
{
    QString peerStoreID;
    std::optional<BriefingState> state; // the row holds its text
    QString serverPath;
    bool isCurrentBriefing = false;
    QString masterUser;
    QString packageHash;
    QString stateChangedByUser;
    QDateTime stateChangeDate;
    QString stateChangeDateText; // empty when the briefing has no state-change date
    std::optional<QString> definitionOVID;
    std::optional<QString> definitionID;
    QDateTime definitionDate;
    std::optional<QString> definitionDateText;
    QMap<QString, QString> descriptor;
    bool isDownloaded = false;
    OVManagedObjectID objectID;
    QString zipPath; // empty when no package could be placed

    bool isActiveDownloaded() const { return isDownloaded && briefingStateIsActive(state); }
};

// The store side of the briefing rows: the tasks that run the statements, one lane per row id so
// that the writes to one row land in the order they were started, the attachment guard with the
// replay of a dropped update, and the log lines with operation and source line. Shared between
// the manager and its tasks (a task keeps it alive). The store belongs to its manager, which takes
// it away (setStore(nullptr)) before deleting it: that waits for a statement running on it, and no
// statement starts after. Thread-safe: tasks run on the worker pool.
class OVPeerStoreBriefingRowWriter : public OVPeerStoreBriefingRowNames,
                                     public std::enable_shared_from_this<OVPeerStoreBriefingRowWriter>
{
public:
    using StatementInterceptor = std::function<std::optional<OVError>(const QString &statement, const QVariantMap &arguments)>;
    static constexpr int ErrorStoreGone = 3840;

    explicit OVPeerStoreBriefingRowWriter(OVPeerStore *store);

    // Waits for a statement that runs on the old store to end.
    void setStore(OVPeerStore *store);
    // Runs on the main queue for a dropped update once its row's guard is free again.
    void setReplay(std::function<void(const OVManagedObjectID &objectID)> replay);
    static void setStatementInterceptor(StatementInterceptor interceptor);

    // Starts the work on the worker pool after every earlier work of the same lane.
    void runInLane(const QString &lane, std::function<void()> work);
    bool waitForTasks(int timeoutMs) const;

    // One statement on the store, now, on the calling thread. Null with the error on failure,
    // also when the store has gone away.
    std::optional<OVPeerStoreQueryResult> query(const QString &statement, const QVariantMap &arguments, OVError *error);

    // The attachment guard. take() answers false (and remembers the object for a replay) when
    // an attachment of the row is already in progress.
    bool takeAttachmentGuard(const QString &peerStoreID, const OVManagedObjectID &objectID);
    void removeAttachmentInProgress(std::optional<BriefingState> state, const QString &peerStoreID);
    bool isAttachmentInProgress(const QString &peerStoreID) const;

    // The statements.
    QString selectRowStatement() const;
    QString insertRowStatement() const;
    QString archivedUpdateStatement() const;
    // The upsert's UPDATE with its arguments, for the row as read and the attachment token (when
    // the group is to be written).
    QString updateStatement(const OVPeerStoreBriefingUpdate &update, const QVariantMap &row,
                            const std::optional<QVariantMap> &attachment, QVariantMap *arguments) const;
    // Whether the update writes the attachment group over this row.
    bool shouldWriteAttachmentGroup(const OVPeerStoreBriefingUpdate &update, const QVariantMap &row) const;

    // The row document of a local briefing; on the briefing's context queue.
    QVariantMap rowDocument(Briefing *briefing) const;

    // Tasks.
    void insertRow(const QVariantMap &document);
    void upsert(OVPeerStoreBriefingUpdate update);
    void updateArchivedNonCurrent(const QString &peerStoreID, const QString &stateChangeDateText, const QString &stateChangedByUser);
    void updateServerPath(const QString &oldServerPath, const QString &newServerPath);
    void removeRows(const QString &peerStoreID, const QString &serverPath);

    // One log line at info level naming this class, the operation and the source line.
    static void log(const char *operation, int line, const QString &text);

private:
    void runUpsert(const OVPeerStoreBriefingUpdate &update);
    void runArchivedNonCurrent(const QString &peerStoreID, const QString &stateChangeDateText, const QString &stateChangedByUser);
    void laneDone(const QString &lane);

    mutable QMutex m_mutex;
    mutable QWaitCondition m_idle;
    // Held for reading by each statement while it runs on the store, for writing to change it.
    QReadWriteLock m_storeLock;
    OVPeerStore *m_store = nullptr;
    QHash<QString, QList<std::function<void()>>> m_lanes; // waiting work per lane; present = busy
    int m_running = 0;
    QSet<QString> m_attachmentsInProgress; // under m_attachmentsLock
    QHash<QString, OVManagedObjectID> m_droppedUpdates;
    mutable QMutex m_attachmentsLock;
    std::function<void(const OVManagedObjectID &)> m_replay;
};

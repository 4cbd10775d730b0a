#pragma once

#include "OVPeerStoreHybridClock.h"
#include "OVPeerStoreQueryResult.h"
#include "OVPeerStoreRecord.h"
#include "OVPeerStoreStatement.h"
#include "platform/foundation/OVError.h"

#include <QMutex>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <optional>

struct sqlite3;

// The documents of one store instance in one SQLite file (WAL): every collection's records with
// their field clocks, and a small table of the instance's own values (its peer key). Runs the
// statements of the query language: the statement text is parsed, field and collection names are
// compared in C++ as map keys and every value stays a named argument, so nothing from a caller or
// a peer ever becomes SQL text. Every statement and every merge of peers' records is one
// transaction: a crash keeps the last commit whole.
//
// Thread-safe: one lock around the file. The commit handler runs after the commit, outside the
// lock, on the thread that committed.
class OVPeerStoreDocumentStore
{
public:
    OVPeerStoreDocumentStore();
    ~OVPeerStoreDocumentStore();
    OVPeerStoreDocumentStore(const OVPeerStoreDocumentStore &) = delete;
    OVPeerStoreDocumentStore &operator=(const OVPeerStoreDocumentStore &) = delete;

    // Opens (or creates) the file; makes the instance's peer key on first use.
    bool open(const QString &filePath, OVError *error = nullptr);
    bool isOpen() const { return m_db != nullptr; }
    // A random key made once per store file: identifies this device to its peers.
    QString peerKey() const { return m_peerKey; }

    void setMaximumDocumentBytes(qint64 bytes) { m_maximumDocumentBytes = bytes; }
    qint64 maximumDocumentBytes() const { return m_maximumDocumentBytes; }

    std::optional<OVPeerStoreQueryResult> execute(const QString &statement, const QVariantMap &arguments,
                                                  OVError *error = nullptr);
    std::optional<OVPeerStoreQueryResult> execute(const OVPeerStoreStatement &statement,
                                                  const QVariantMap &arguments, OVError *error = nullptr);

    // Every record of the collection, deleted ones included (what a peer needs to catch up).
    QList<OVPeerStoreRecord> records(const QString &collection, OVError *error = nullptr);
    // Merges peers' records in one transaction; returns the merged state of those that changed.
    std::optional<QList<OVPeerStoreRecord>> mergeRecords(const QList<OVPeerStoreRecord> &incoming,
                                                         OVError *error = nullptr);

    // Called after every commit that changed documents: the collection, the records as they now
    // are and whether peers should hear of it (eviction is local).
    using CommitHandler = std::function<void(const QString &collection, const QList<OVPeerStoreRecord> &records,
                                             bool replicate)>;
    void setCommitHandler(CommitHandler handler);

    OVPeerStoreHybridClock *clock() const { return m_clock.get(); }

private:
    struct Commit
    {
        QString collection;
        QList<OVPeerStoreRecord> records;
        bool replicate = true;
    };

    std::optional<OVPeerStoreQueryResult> executeLocked(const OVPeerStoreStatement &statement,
                                                        const QVariantMap &arguments, Commit *commit, OVError *error);
    std::optional<OVPeerStoreQueryResult> select(const OVPeerStoreStatement &statement, const QVariantMap &arguments,
                                                 OVError *error);
    std::optional<OVPeerStoreQueryResult> insert(const OVPeerStoreStatement &statement, const QVariantMap &arguments,
                                                 Commit *commit, OVError *error);
    std::optional<OVPeerStoreQueryResult> update(const OVPeerStoreStatement &statement, const QVariantMap &arguments,
                                                 Commit *commit, OVError *error);
    std::optional<OVPeerStoreQueryResult> remove(const OVPeerStoreStatement &statement, const QVariantMap &arguments,
                                                 Commit *commit, OVError *error);
    std::optional<OVPeerStoreQueryResult> evict(const OVPeerStoreStatement &statement, const QVariantMap &arguments,
                                                Commit *commit, OVError *error);

    // The visible documents of a collection that match the statement's WHERE, ordered by _id.
    bool matchingRecords(const OVPeerStoreStatement &statement, const QVariantMap &arguments,
                         QList<OVPeerStoreRecord> *out, OVError *error);
    // Changes each matching document in place (all under one clock reading), then saves it and
    // adds it to the commit, one after the other; the first change or save that fails ends the
    // statement.
    using RecordChange = std::function<bool(OVPeerStoreRecord &record, const QString &clock, OVError *error)>;
    std::optional<OVPeerStoreQueryResult> changeMatchingRecords(const OVPeerStoreStatement &statement, const QVariantMap &arguments,
                                                                Commit *commit, OVError *error, const RecordChange &change);
    // Whether the document stays within the size a document may have; the error when not.
    bool fitsSizeLimit(const OVPeerStoreRecord &record, OVError *error) const;
    std::optional<OVPeerStoreRecord> loadRecord(const QString &collection, const QString &id, OVError *error);
    bool loadRecords(const QString &collection, bool visibleOnly, QList<OVPeerStoreRecord> *out, OVError *error);
    bool saveRecord(const OVPeerStoreRecord &record, OVError *error);
    bool exec(const char *sql, OVError *error);
    bool storageFailure(OVError *error);
    void deliver(const Commit &commit);

    mutable QMutex m_mutex;
    sqlite3 *m_db = nullptr;
    QString m_peerKey;
    std::unique_ptr<OVPeerStoreHybridClock> m_clock;
    qint64 m_maximumDocumentBytes = 4 * 1024 * 1024;
    CommitHandler m_commitHandler;
};

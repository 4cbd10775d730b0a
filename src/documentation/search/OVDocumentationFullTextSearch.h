#pragma once

#include "platform/foundation/OVError.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <atomic>
#include <memory>
#include <optional>

class OVManagedObjectContext;
class OVOperationQueue;

// What the documentation screens hear of a full-text search.
class OVDocumentationFullTextSearchDelegate
{
public:
    virtual ~OVDocumentationFullTextSearchDelegate() = default;
    virtual void didStartFullTextSearch() {}
    virtual void didFinishFullTextSearch() {}
    // The search text was refused before it reached the index (it is longer than the setting
    // allows); the error's text says so, for the user. No start and no finish follow.
    virtual void didRefuseFullTextSearch(const OVError &error) { Q_UNUSED(error); }
};

// The documentation search: finds the document versions whose index row (text, kind or metadata)
// holds the search text as a phrase, its last word possibly the beginning of a longer word, and
// marks each found version by writing the search text into its searchResult; list screens then
// show the documents whose last version carries their search text. The text is never read as
// query syntax (OVFullTextQuery).
//
// Made and driven on the GUI thread. Searches run one after another on the search's own queue,
// each on its context's queue (a thread of the store's shared pool). The found versions are read
// in batches, one fetch for each (the first batch a screenful, so that the lists show results at
// once), and marked straight in the search's child context, which saves them on into the main
// context, where the GUI thread takes them in: the first screenful on its own as soon as it is
// marked, later batches as they come, so the lists fill while the search goes on; then the
// delegate hears didFinishFullTextSearch on the GUI thread, and the main context writes the marks
// to the file. cancel reports the finish at once (and the drained queue reports it again); a
// cancelled search marks no further batch.
class OVDocumentationFullTextSearch : public QObject
{
    Q_OBJECT
public:
    explicit OVDocumentationFullTextSearch(QObject *parent = nullptr);
    ~OVDocumentationFullTextSearch() override;

    OVDocumentationFullTextSearchDelegate *delegate() const { return m_delegate; }
    void setDelegate(OVDocumentationFullTextSearchDelegate *delegate) { m_delegate = delegate; }
    QString searchText() const { return m_searchText; }
    void setSearchText(const QString &text) { m_searchText = text; }
    OVManagedObjectContext *managedObjectContext();

    void start();
    void cancel();
    // Why the last start was refused; none when it was not.
    const std::optional<OVError> &error() const { return m_error; }

    // Ids in the first batch (a screenful), and in each one after it.
    static constexpr int FirstBatchSize = 22;
    static constexpr int BatchSize = 500;
    // After the first screenful, marked batches reach the lists at most this often (and the rest
    // with the end of the search): each hand-over is a merge on the GUI thread, which the search
    // waits for.
    static constexpr int HandOverIntervalMs = 100;

private:
    void queueCountChanged(int count);
    // Hands the marks left in the search's context on into the main context, and on to the file.
    void finalizeSearch();

    OVDocumentationFullTextSearchDelegate *m_delegate = nullptr;
    QString m_searchText;
    std::optional<OVError> m_error;
    std::unique_ptr<OVManagedObjectContext> m_context;
    // Marks moved into the main context since its last save by this search (set by the search's
    // operations on their thread).
    std::shared_ptr<std::atomic<bool>> m_marksInMainContext = std::make_shared<std::atomic<bool>>(false);
    std::unique_ptr<OVOperationQueue> m_searchQueue;
};

#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>

class OVManagedObjectContext;
class OVOperationQueue;

// What the documentation screens hear of a full-text search.
class OVDocumentationFullTextSearchDelegate
{
public:
    virtual ~OVDocumentationFullTextSearchDelegate() = default;
    virtual void didStartFullTextSearch() {}
    virtual void didFinishFullTextSearch() {}
};

// The documentation search: finds the document versions whose index row (text, kind or metadata)
// holds the search text as a phrase, its last word possibly the beginning of a longer word, and
// marks each found version by writing the search text into its searchResult; list screens then
// show the documents whose last version carries their search text. The text is never read as
// query syntax (OVFullTextQuery).
//
// Made and driven on the GUI thread. Searches run one after another on the search's own queue;
// the marks go through the search's child context into the main context, and then the delegate
// hears didFinishFullTextSearch on the GUI thread. cancel reports the finish at once (and the
// drained queue reports it again).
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

private:
    void queueCountChanged(int count);
    void finalizeSearch();

    OVDocumentationFullTextSearchDelegate *m_delegate = nullptr;
    QString m_searchText;
    std::unique_ptr<OVManagedObjectContext> m_context;
    std::unique_ptr<OVOperationQueue> m_searchQueue;
};

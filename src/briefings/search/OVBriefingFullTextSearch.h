#pragma once

#include "model/Briefing.h"
#include "platform/store/OVStoredObjectRef.h"

#include <QObject>
#include <QString>
#include <memory>

class BriefingDocument;
class OVOperationQueue;

// What the briefing search results screen hears of a briefing search.
class OVBriefingFullTextSearchDelegate
{
public:
    virtual ~OVBriefingFullTextSearchDelegate() = default;
    // Declared for the screen; the search never sends it.
    virtual void didStartSearchForTerm(const QString &term) = 0;
    // One document matched; on the GUI thread (the document looked up again there: one deleted
    // meanwhile is not reported).
    virtual void didFindText(const QString &searchString, BriefingDocument *document) = 0;
    // The search has ended; on the GUI thread, asynchronously.
    virtual void didFinishSearchForTerm(const QString &term) = 0;
};

// Searches every document file of one briefing (OVTextNodeMatcher's rule), at most four files at
// a time; a matching document is reported with the search string of its operation. A briefing
// without documents reports the finish at once; otherwise the finish is reported whenever the
// queue has run dry. The queue is kept across searches, so after cancelSearch and a new start late
// reports of the earlier search may still come, carrying its string.
//
// Made and driven on the GUI thread; the delegate must outlive the searches. The briefing and its
// documents are held by identity: a briefing deleted meanwhile is searched no more.
class OVBriefingFullTextSearch : public QObject
{
    Q_OBJECT
public:
    explicit OVBriefingFullTextSearch(QObject *parent = nullptr);
    OVBriefingFullTextSearch(Briefing *briefing, const QString &searchTerm, QObject *parent = nullptr);
    ~OVBriefingFullTextSearch() override;

    OVBriefingFullTextSearchDelegate *delegate() const { return m_delegate; }
    void setDelegate(OVBriefingFullTextSearchDelegate *delegate) { m_delegate = delegate; }
    Briefing *briefing() const { return m_briefing.get(); }
    void setBriefing(Briefing *briefing) { m_briefing = OVStoredObjectRef<Briefing>(briefing); }
    QString searchTerm() const { return m_searchTerm; }
    void setSearchTerm(const QString &term) { m_searchTerm = term; }
    OVOperationQueue *searchQueue() const { return m_searchQueue.get(); }

    void startSearch();
    void cancelSearch();

private:
    void reportFinish();

    OVBriefingFullTextSearchDelegate *m_delegate = nullptr;
    OVStoredObjectRef<Briefing> m_briefing;
    QString m_searchTerm;
    std::unique_ptr<OVOperationQueue> m_searchQueue;
};

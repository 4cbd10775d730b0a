#pragma once

#include "documentation/search/OVFullTextSearchResult.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>

class OVOperationQueue;
class OVXMLTOCManager;

// What the table-of-contents screen of the HTML-zip reader hears of its search. Find and finish
// reports come on the search's worker thread; the screen moves to the GUI thread itself.
class OVHTMLFullTextSearchDelegate
{
public:
    virtual ~OVHTMLFullTextSearchDelegate() = default;
    virtual void didStartSearchForTerm(const QString &) {}
    virtual void didFindText(const OVFullTextSearchResult &) {}
    virtual void didFinishSearchForTerm(const QString &) {}
};

// Searches the HTML files of one expanded HTML-zip document, one file at a time in name order,
// and reports each matching file; the finish always follows the start, also without files. Every
// start drops the previous search's queue. Names from the table of contents stay inside the
// document's folder.
//
// Made and driven on the GUI thread; the table-of-contents manager and the delegate must outlive
// the search.
class OVHTMLFullTextSearch : public QObject
{
    Q_OBJECT
public:
    explicit OVHTMLFullTextSearch(QObject *parent = nullptr);
    static std::unique_ptr<OVHTMLFullTextSearch> searchWithSearchString(const QString &searchString);
    ~OVHTMLFullTextSearch() override;

    OVHTMLFullTextSearchDelegate *delegate() const { return m_delegate; }
    void setDelegate(OVHTMLFullTextSearchDelegate *delegate) { m_delegate = delegate; }
    QString searchString() const { return m_searchString; }
    void setSearchString(const QString &text) { m_searchString = text; }
    QString inputStreamPath() const { return m_inputStreamPath; }
    void setInputStreamPath(const QString &path) { m_inputStreamPath = path; }
    OVXMLTOCManager *tocManager() const { return m_tocManager; }
    void setTocManager(OVXMLTOCManager *manager) { m_tocManager = manager; }
    QStringList files() const { return m_files; }

    // Takes the HTML files of the table of contents, sorted by name.
    void documentsPath();
    void startSearchOperation();
    void cancelSearch();
    // Blocks until the current search has ended (tools and tests).
    void waitUntilFinished();

private:
    OVHTMLFullTextSearchDelegate *m_delegate = nullptr;
    QString m_searchString;
    QString m_inputStreamPath;
    OVXMLTOCManager *m_tocManager = nullptr;
    QStringList m_files;
    std::shared_ptr<OVOperationQueue> m_operationQueue;
};

#pragma once

#include "platform/store/OVFetchRequest.h"
#include "platform/store/OVPredicate.h"
#include "platform/store/OVSortDescriptor.h"

#include <QDateTime>
#include <QList>
#include <QPair>
#include <QObject>
#include <QString>
#include <array>
#include <memory>
#include <optional>

class Document;
class Folder;
class OVDocumentViewControllerConfigurator;
class OVFetchedResultsController;
class OVFetchedResultsControllerDelegate;
class OVManagedObjectContext;

// Which documents a document grid lists and in which order: one fetched-results controller over
// the Document entity of the store's main context, built from the module's view mode (read from
// the configurator each time), the module's slice of the library (notices, memos, read
// confirmations), visibility and validity measured against the clock when the request is built,
// the current folder and the search text with its scope. Sorted by the one column the user chose.
// When one of these inputs changes the grid resets the controller; the store's own changes reach
// it through the controller. Main thread only.
class OVDocumentGridFilterManager : public QObject
{
public:
    // The search scope of the grid's segmented control.
    enum SearchScope { ScopeTitles = 0, ScopeAll = 1 };

    explicit OVDocumentGridFilterManager(std::shared_ptr<OVDocumentViewControllerConfigurator> configurator,
                                         QObject *parent = nullptr);
    ~OVDocumentGridFilterManager() override;

    const std::shared_ptr<OVDocumentViewControllerConfigurator> &configurator() const { return m_configurator; }
    void setConfigurator(std::shared_ptr<OVDocumentViewControllerConfigurator> configurator);
    // The folder of folder view (not owned).
    Folder *folder() const { return m_folder; }
    void setFolder(Folder *folder) { m_folder = folder; }
    bool isSearchActive() const { return m_searchActive; }
    void setSearchActive(bool active) { m_searchActive = active; }
    QString searchText() const { return m_searchText; }
    void setSearchText(const QString &text) { m_searchText = text; }
    int scopeIndex() const { return m_scopeIndex; }
    void setScopeIndex(int index) { m_scopeIndex = index; }
    // Told of the controller's changes (the grid).
    void setDelegate(OVFetchedResultsControllerDelegate *delegate) { m_delegate = delegate; }

    // Made and fetched on first use; none without a main context. A failed fetch leaves a
    // controller that lists nothing (the failure is logged).
    OVFetchedResultsController *fetchedResultsController();
    // A freshly fetched controller in place of the current one (fetched at its first use).
    void resetFetchedResultsController();
    // The documents of the current controller, in the order of the sort column (a title search
    // and a sort by a text column are applied to the fetched documents here).
    QList<Document *> fetchedDocuments();

    // The steps of the request; a subclass (the download list) replaces the first two.
    virtual std::optional<OVFetchRequest> fetchRequestWithSearchString(const QString &searchString);
    virtual QList<OVSortDescriptor> fetchSortDescriptors();
    OVPredicate fetchPredicateWithSearchString(const QString &searchString);
    OVPredicate noticesFolderPredicate() const;
    OVPredicate memoFolderPredicate() const;
    OVPredicate confirmationModulePredicate() const;
    OVPredicate searchPredicate(const OVPredicate &basePredicate, const QString &searchString) const;
    OVPredicate folderViewPredicate(const OVPredicate &validityPredicate);
    OVPredicate newestDocumentsPredicate(const OVPredicate &validityPredicate);
    OVPredicate recentDownloadsPredicate() const;
    static OVPredicate unconfirmedDocumentsPredicate(const OVPredicate &predicate);
    // Valid now: not expired and already valid (a missing date does not limit).
    static OVPredicate validityPredicate();
    // Every folder below the folder, depth first; none for a folder without subfolders. A folder
    // met twice (a cycle in the tree) is not descended into again, and the walk stops at the
    // deepest folder level a tree can have.
    QList<Folder *> allSubfolders(Folder *folder);

    // The sort column to use for a stored one: a Document attribute, or an attribute reached
    // through to-one relationships; anything else (logged) gives "fileName".
    static QString sortKeyForColumn(const QString &column);

    // The view mode the predicate follows (the configurator's; 0 without one).
    qint64 viewMode() const;

private:
    void collectSubfolders(Folder *folder, int depth, QSet<Folder *> &visited, QList<Folder *> &out);
    static QString folded(const QString &text, int options);
    void keepTitleMatches(const QString &searchString);
    void sortByText(const OVSortDescriptor &descriptor);
    // The request of the listing, built as it would have been at the given time.
    std::optional<OVFetchRequest> listingRequestAt(const QDateTime &now);
    // Whether the kept whole listing still answers the request built now (see Listing).
    bool keptListingAnswers(const QDateTime &now);
    QPair<qint64, qint64> storeChangeStamp() const;

    std::shared_ptr<OVDocumentViewControllerConfigurator> m_configurator;
    std::unique_ptr<OVFetchedResultsController> m_controller;
    OVManagedObjectContext *m_context = nullptr;
    OVFetchedResultsControllerDelegate *m_delegate = nullptr;
    Folder *m_folder = nullptr;
    bool m_searchActive = false;
    QString m_searchText;
    int m_scopeIndex = ScopeTitles;
    // The listing of the current controller, and how it was made from the fetch.
    QList<Document *> m_listed;
    // A whole listing (sorted, no title search applied) and what it answered: the request built
    // at its time, that time, and the store as it stood. A title search over the same documents
    // keeps its matches instead of fetching again, as long as the store, the context and every
    // validity date that could move a document in or out between then and now stay as they were.
    struct Listing
    {
        std::unique_ptr<OVFetchedResultsController> controller;
        OVFetchRequest request;
        QDateTime madeAt;
        QPair<qint64, qint64> storeStamp;
        QList<Document *> documents;
        bool keepable = false;
        // The documents' searched texts (name, information, revision) folded, once asked for;
        // none where the text is missing.
        QList<std::array<std::optional<QString>, 3>> titleTexts;
        // The first validity or expiry date at or after the listing's time (none: no date moves
        // it), once asked for.
        bool movesKnown = false;
        QDateTime movesAt;
    };
    Listing m_current;
    std::optional<Listing> m_kept;
    bool m_buildingListing = false;
    mutable QString m_listingTitleSearch;
};

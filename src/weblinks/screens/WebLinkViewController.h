#pragma once

#include "module/OVModuleURLHandler.h"
#include "documentation/search/OVFullTextSearch.h"
#include "platform/store/OVFetchedResultsControllerDelegate.h"
#include "platform/store/OVIndexPath.h"
#include "platform/store/OVManagedObjectID.h"
#include "ui/OVContextMenuController.h"
#include "ui/OVContextMenuDefaultHandler.h"
#include "ui/OVContextMenuDefaultHandlerDelegate.h"
#include "ui/OVFetchedList.h"
#include "ui/OVSortObserver.h"
#include "ui/OVTableViewCellDelegate.h"
#include "ui/OVTableViewDataSource.h"
#include "ui/OVTableViewDelegate.h"
#include "webforms/screens/OVWebLinkWebFormViewController.h"
#include "weblinks/WebLinkOpener.h"

#include <QDialog>
#include <QPointer>
#include <QWidget>
#include <memory>

class LinkListItem;
class OVActivityIndicator;
class OVCustomSplitViewControllerProtocol;
class OVFetchedResultsController;
class OVManagedObjectContext;
class OVNavigationController;
class OVPullSynchronization;
class OVRefreshControl;
class OVTableView;
class OVTableViewCell;
class QAction;
class QLineEdit;
class QToolBar;
class QVBoxLayout;
class WebLinksSortController;

// The web links of the Web-Interface tab: in the "All Weblinks" mode every link in sections by
// category (headed "Internal", "Public" or the category as stored, with their counts), in the
// "Grouped Weblinks" mode only the links of the current folder. Sorted by the filter sheet's
// column after the category; with full-text search on, the search field limits the list to the
// links the search marked with its text. A tap opens the link (WebLinkOpener): a page pushed over
// the split view, a popup, the service-account popup, the browser or the app's own URL handling.
// Pulling the list synchronises the web links, after a login when signed out. Main thread.
class WebLinkViewController : public QWidget,
                             public OVTableViewDataSource,
                             public OVTableViewDelegate,
                             public OVFetchedResultsControllerDelegate,
                             public OVSortObserver,
                             public OVTableViewCellDelegate,
                             public OVContextMenuDefaultHandlerDelegate,
                             public OVModuleURLHandler
{
    Q_OBJECT
public:
    explicit WebLinkViewController(QWidget *parent = nullptr);
    ~WebLinkViewController() override;

    bool isStandaloneMode() const { return m_standalone; }
    void setStandaloneMode(bool standalone) { m_standalone = standalone; }
    void setSplitViewControllerDelegate(OVCustomSplitViewControllerProtocol *splitView) { m_splitView = splitView; }

    OVFetchedResultsController *fetchedResultsController();
    void resetFetchedResultsController();
    OVTableView *tableView() const { return m_tableView; }
    QToolBar *navigationBar() const { return m_navigationBar; }
    QLineEdit *searchBar() const { return m_searchBar; }
    QAction *filterButton() const { return m_filterButton; }
    OVRefreshControl *refreshControl() const { return m_refresh; }
    WebLinksSortController *sortController() const { return m_sortController; }
    OVWebLinkWebFormViewController *webLinkWebFormViewController() const { return m_webLinkWebFormViewController; }
    QDialog *presentedSheet() const { return m_sheet; }
    WebLinkOpener &opener() { return m_opener; }

    // The one way a web link is opened (see WebLinkOpener).
    WebLinkOpener::Target openLink(LinkListItem *link);
    // Pushes a page of the address over the split view.
    void webLinkViewOpenFromSelectedTableView(const QUrl &url, const QString &title);
    void filterButtonAction();
    void filterContentForSearchText(const QString &text);
    void startFullTextSearchForTerm(const QString &term);
    void cancelFullTextSearch();
    // Turns at the right end of the search field while a full-text search runs.
    void startSearchActivityIndicator();
    void stopSearchActivityIndicator();
    OVActivityIndicator *searchActivityIndicator() const;
    void updateColorScheme();
    void dismissPopover();
    void scrollToTop();
    static QString titleForCategory(const QString &category);
    static QIcon imageForWebLinkItem(const LinkListItem *link);
    LinkListItem *linkAtIndexPath(const OVIndexPath &indexPath);

    // A long press on a row: the favourites menu of its link.
    void executeLongPressForCell(OVTableViewCell *cell) override;
    void didCloseContextMenu(OVContextMenu *contextMenu) override;
    OVContextMenuController *contextMenu() const { return m_contextMenu.get(); }

    // OVSortObserver.
    void sortDidChange(const QString &sortColumn, uint sortOrder, const QString &viewColumn) override;
    // OVModuleURLHandler.
    bool canOpenResource(const QString &resource) override { return WebLinkOpener::canOpenResource(resource); }
    void openResource(const QString &resource, const QVariantMap &queryDictionary, OVError *error) override;
    bool canOpenFileURL(const QUrl &) override { return false; }
    void openFileURL(const QUrl &, const QVariantMap &, OVError *) override {}

    // Table.
    int numberOfSectionsInTableView(OVTableView *tableView) override;
    int numberOfRowsInSection(OVTableView *tableView, int section) override;
    OVTableCell *cellForRowAtIndexPath(OVTableView *tableView, const OVIndexPath &indexPath) override;
    QString titleForHeaderInSection(OVTableView *tableView, int section) override;
    QWidget *viewForHeaderInSection(OVTableView *tableView, int section) override;
    int heightForHeaderInSection(OVTableView *tableView, int section) override;
    int heightForRowAtIndexPath(OVTableView *tableView, const OVIndexPath &indexPath) override;
    void didSelectRowAtIndexPath(OVTableView *tableView, const OVIndexPath &indexPath) override;
    // Store changes.
    void controllerDidChangeContent(OVFetchedResultsController *controller) override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void viewDidLoad();
    void configureToolbarItems();
    void handleStoreChange(const QList<OVManagedObjectID> &deleted);
    OVFetchedList::Query query() const;
    static bool groupedMode();
    OVNavigationController *pageNavigation() const;

    bool m_standalone = false;
    bool m_viewLoaded = false;
    // Every row's height, measured on the first row asked for.
    int m_rowHeight = 0;
    OVCustomSplitViewControllerProtocol *m_splitView = nullptr;
    OVFetchedList m_list;
    OVPullSynchronization *m_pull = nullptr;
    QVBoxLayout *m_layout = nullptr;
    QToolBar *m_navigationBar = nullptr;
    QLineEdit *m_searchBar = nullptr;
    QAction *m_filterButton = nullptr;
    QAction *m_showContentsItem = nullptr;
    OVTableView *m_tableView = nullptr;
    OVRefreshControl *m_refresh = nullptr;
    WebLinksSortController *m_sortController = nullptr;
    QPointer<OVFullTextSearch> m_fullTextSearch;
    QPointer<OVActivityIndicator> m_searchActivityIndicator;
    QPointer<OVWebLinkWebFormViewController> m_webLinkWebFormViewController;
    // The link whose page was pushed last: its deletion takes the page away.
    OVManagedObjectID m_pushedLinkID;
    QPointer<QDialog> m_sheet;
    WebLinkOpener m_opener;
    std::unique_ptr<OVContextMenuDefaultHandler> m_contextMenuHandler;
    std::unique_ptr<OVContextMenuController> m_contextMenu;
};

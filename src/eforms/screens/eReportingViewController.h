#pragma once

#include "eforms/record/OVEFormsManager.h"
#include "eforms/screens/OVEFormsWebFormDelegate.h"
#include "eforms/screens/OVEFormsWebFormViewController.h"
#include "eforms/screens/OVEReportsSortController.h"
#include "eforms/screens/OVPContextMenuEFormsHandler.h"
#include "module/OVSyncState.h"
#include "platform/store/OVManagedObjectContext.h"
#include "platform/store/OVFetchRequest.h"
#include "platform/store/OVFetchedResultsControllerDelegate.h"
#include "platform/store/OVIndexPath.h"
#include "ui/OVRefreshControl.h"
#include "ui/OVTableViewCellDelegate.h"
#include "ui/OVTableViewDataSource.h"
#include "ui/OVTableViewDelegate.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>

class EReport;
class EReportState;
class OVActivityIndicator;
class OVSynchronizeModule;
class OVContextMenuController;
class OVEFormsManager;
class OVEFormsWebFormViewController;
class OVEReportsSortController;
class OVFetchedResultsController;
class OVFullTextSearch;
class OVManagedObjectContext;
class OVTableView;
class OVTableViewCell;
class QLineEdit;
class QVBoxLayout;

// The hooks below, shared by the two source files of the screen.
std::function<void()> &eReportingReindexHandlerFor();
std::function<OVCanSyncState()> &eReportingCanSyncProviderFor();
std::function<OVSynchronizeModule *()> &eReportingSynchronizationProviderFor();
std::function<void(const QStringList &)> &eReportingSynchronizeStarterFor();

// The list of eForms by state (templates, drafts, outbox, archive, inbox, trash), kept in step
// with the main object context by a fetched-results controller. The preference
// "eFormsCurrentView" narrows it to drafts or the outbox; the eForms sort state orders each
// section; the search field narrows it to the forms the full-text search marked with the text.
// A tap opens the form in an eForm page screen (a template first becomes a new draft); the page
// reports how it ended and this screen saves, sends, drops or copies the form.
// The base of the module's two panes and of the template chooser. Main thread only.
class eReportingViewController : public QWidget,
                                  public OVTableViewDataSource,
                                  public OVTableViewDelegate,
                                  public OVFetchedResultsControllerDelegate,
                                  public OVEFormsWebFormDelegate,
                                  public OVTableViewCellDelegate,
                                  public OVContextMenuEFormsHandlerDelegate
{
    Q_OBJECT
public:
    static inline const QString cViewAll = QStringLiteral("All eForms");
    static inline const QString cViewGrouped = QStringLiteral("Grouped eForms");
    static inline const QString cViewDraft = QStringLiteral("Draft eForms");
    static inline const QString cViewOutbox = QStringLiteral("Outbox eForms");

    explicit eReportingViewController(QWidget *parent = nullptr);
    ~eReportingViewController() override;

    // Lazy: built over the current view, sort and search at the first read after a drop.
    OVFetchedResultsController *fetchedResultsController();
    OVManagedObjectContext *managedObjectContext();
    OVEFormsManager *eFormsManager() const { return m_eFormsManager; }
    // Follows the manager's active eForm (activeEFormDidChange) until another is set.
    void setEFormsManager(OVEFormsManager *manager);
    OVEReportsSortController *eReportsSortController() const { return m_sortController; }
    void setEReportsSortController(OVEReportsSortController *controller);

    OVTableView *tableView() const { return m_tableView; }
    QLineEdit *searchBar() const { return m_searchBar; }
    OVEFormsWebFormViewController *eFormsWebViewController() const { return m_eFormsWebViewController; }
    OVIndexPath changedIndexPath() const { return m_changedIndexPath; }

    virtual OVFetchRequest fetchedRequest();
    virtual OVFetchRequest fetchedRequestForState(const QString &state);
    // Drops the fetched-results controller and reloads the table.
    virtual void updateView();
    void updateTableView();
    virtual void updateSelection() {}
    // The manager's active eForm changed: the rows are drawn again.
    virtual void activeEFormDidChange() { updateTableView(); }
    void resetFetchedResultsController();
    EReport *eReportAtIndexPath(const OVIndexPath &indexPath);
    // The fetched eForms that can be deleted (deletable) or opened, in fetch order.
    QList<EReport *> selectableEReports(bool deletable);
    QList<EReport *> referencingEReportsForFileHash(const QString &hash);
    QList<EReport *> trashedEReports();

    void deleteSelectedRows();
    // Asks whether to delete the selected rows ("this eForm" or "these %d eForms"); on
    // "Delete" deletes them and leaves editing.
    void confirmDeleteSelectedRows();
    void deleteEReports(const QList<EReport *> &reports);
    // Removes the working folder, deletes and saves; a failed save is shown and rolled back.
    bool deleteEReport(EReport *report);

    // Search.
    void filterContentForSearchText(const QString &text);
    void startFullTextSearchForTerm(const QString &term);
    void cancelFullTextSearch();
    OVFullTextSearch *fullTextSearch() const { return m_fullTextSearch.get(); }

    // Opening and finishing forms.
    void openEReport(EReport *report);
    void generateWebFormViewControllerForEForm(EReport *report,
                                               const std::function<void(OVEFormsWebFormViewController *, const EReportState &)> &completion);
    virtual void showWebFormViewController(OVEFormsWebFormViewController *controller);
    // Closes the open page (or the finished one when none is open).
    virtual void dismissEForm(OVEFormsWebFormViewController *finished = nullptr);
    bool webFormViewControllerIsAlreadyShown() const { return !m_eFormsWebViewController.isNull(); }
    void eFormsWebForm(OVEFormsWebFormViewController *controller, unsigned action) override;
    // False when packing the archive or saving the context failed; the record's state then
    // stays as it was.
    bool saveEReport(EReport *report, const EReportState &stateObject, const QString &newState, QString *errorText = nullptr);
    EReport *createCopyForEReport(EReport *report);
    static void changeHistoryEntryForObject(EReport *report);
    void updateIndexEntryForEReport(EReport *report);
    void scrollToLatestEditedCell();
    // Stores an edited remark when it differs from the form's and refreshes its index entry;
    // false when nothing changed.
    bool applyEditedRemark(EReport *report, const QString &text);
    // Opens the remark editor over the form's remark; a changed remark is stored.
    void editRemarkForEForm(EReport *report) override;
    void didCloseContextMenu(OVContextMenu *contextMenu) override;
    OVPContextMenuEFormsHandler *contextMenuHandler() const { return m_contextMenuHandler.get(); }
    class OVContextMenuController *contextMenu() const { return m_contextMenu.get(); }

    // How the indexer of the eForms module is started after a form's entry was dropped; set by
    // the module, which sits above this screen.
    static void setReindexHandler(std::function<void()> handler);
    // Why the synchronisation cannot run now (0: it can; 1: already running; 2: no connection);
    // set by the synchronisation, which sits above this screen.
    static void setCanSynchronizeStateProvider(std::function<OVCanSyncState()> provider);
    // The synchronisation run as a module (its state and readiness) and how it is started for
    // modules named by class; set by the synchronisation, which sits above this screen.
    static void setSynchronizationProvider(std::function<OVSynchronizeModule *()> provider);
    static void setSynchronizeModulesStarter(std::function<void(const QStringList &)> starter);

    // Pull-to-refresh: pulling the list down past its top synchronises the eForms module, after
    // a login when signed out. The spinner above the list shows while the run lasts.
    virtual void configureRefreshControl();
    OVActivityIndicator *refreshControl() const;
    bool isRefreshing() const;
    void beginSynchronize();
    void executeSynchronisation();
    void endSynchronize();
    void setupSynchronizeGUIState();
    void updateTableSynchStateRestartingRefreshControl(bool restart);
    void beginRefreshing();
    void endRefreshing();
    // How far a pull must go before it starts the synchronisation, in points.
    static constexpr int pullToRefreshDistance = OVRefreshControl::pullDistance;

    // Data source and delegate of the table.
    int numberOfSectionsInTableView(OVTableView *tableView) override;
    int numberOfRowsInSection(OVTableView *tableView, int section) override;
    OVTableCell *cellForRowAtIndexPath(OVTableView *tableView, const OVIndexPath &indexPath) override;
    bool canEditRowAtIndexPath(OVTableView *tableView, const OVIndexPath &indexPath) override;
    void commitEditingStyle(OVTableView *tableView, int editingStyle, const OVIndexPath &indexPath) override;
    QString titleForHeaderInSection(OVTableView *tableView, int section) override;
    QWidget *viewForHeaderInSection(OVTableView *tableView, int section) override;
    int heightForHeaderInSection(OVTableView *tableView, int section) override;
    int heightForRowAtIndexPath(OVTableView *tableView, const OVIndexPath &indexPath) override;
    OVIndexPath willSelectRowAtIndexPath(OVTableView *tableView, const OVIndexPath &indexPath) override;
    void didSelectRowAtIndexPath(OVTableView *tableView, const OVIndexPath &indexPath) override;
    void executeLongPressForCell(OVTableViewCell *cell) override;

    // Store changes.
    void controllerDidChangeObject(OVFetchedResultsController *controller, OVManagedObject *object,
                                   const OVIndexPath &indexPath, ChangeType type, const OVIndexPath &newIndexPath) override;
    void controllerDidChangeContent(OVFetchedResultsController *controller) override;

    void updateColorScheme();

Q_SIGNALS:
    // The page screen is to be shown (no navigation controller holds this screen).
    void webFormViewControllerRequested(OVEFormsWebFormViewController *controller);

protected:
    // Once, when the screen is first shown: the refresh control and the synchronisation's
    // observation. Subclasses add their set-up after the base's.
    virtual void viewDidLoad();
    // Every time the screen is shown.
    virtual void viewWillAppear();
    void showEvent(QShowEvent *event) override;
    virtual void configureCell(OVTableViewCell *cell, const OVIndexPath &indexPath);
    // The open page is no longer this screen's (it is being closed).
    void forgetWebFormViewController() { m_eFormsWebViewController = nullptr; }
    OVFetchRequest baseRequest() const;
    QVBoxLayout *mainLayout() const { return m_layout; }

private:
    OVPredicate searchPredicate() const;
    bool searchApplies() const;
    void finishWithSave(EReport *report, const QString &displayName);
    void finishWithSend(EReport *report, const QString &displayName);
    void finishWithMakeCopy(EReport *report);
    void closePage(OVEFormsWebFormViewController *page);
    void showSaveError(const QString &displayName);

    void observeSynchronization();

    QVBoxLayout *m_layout = nullptr;
    bool m_viewLoaded = false;
    // The height a row's lines need, measured on the first row asked for.
    int m_rowHeight = 0;
    OVRefreshControl *m_refresh = nullptr;
    QPointer<QObject> m_observedSynchronization;
    QMetaObject::Connection m_syncStateConnection;
    OVTableView *m_tableView = nullptr;
    QLineEdit *m_searchBar = nullptr;
    std::unique_ptr<OVFetchedResultsController> m_fetchedResultsController;
    QPointer<OVManagedObjectContext> m_context;
    QPointer<OVEFormsManager> m_eFormsManager;
    QMetaObject::Connection m_activeEFormConnection;
    QPointer<OVEReportsSortController> m_sortController;
    QPointer<OVEFormsWebFormViewController> m_eFormsWebViewController;
    std::unique_ptr<OVFullTextSearch> m_fullTextSearch;
    OVIndexPath m_changedIndexPath;
    OVManagedObjectID m_openEFormID;
    QList<QMetaObject::Connection> m_sortConnections;
    std::unique_ptr<OVPContextMenuEFormsHandler> m_contextMenuHandler;
    std::unique_ptr<OVContextMenuController> m_contextMenu;
};

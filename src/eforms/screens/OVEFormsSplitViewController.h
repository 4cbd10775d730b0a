#pragma once

#include "eforms/screens/OVEFormsDetailViewController.h"
#include "eforms/screens/OVEFormsMasterViewController.h"
#include "module/OVModuleFavoritesHandlerProtocol.h"
#include "module/OVModuleURLHandler.h"
#include "ui/OVCustomSplitViewController.h"
#include "ui/OVShownLists.h"

#include <QPointer>
#include <functional>

class EReport;
class OVCustomSplitViewNavigationController;
class OVEFormsManager;
class OVEReportsSortController;
class OVICUDateFormat;
class OVUTCTimeView;

// The root screen of the eForms tab: the templates on the left (shown in the grouped view only)
// and the eForms list on the right, under one bar with the UTC clock and the edit, cancel and
// delete items. It owns the module's eForms manager and sort controller and hands both to the
// panes; it follows the preference "eFormsCurrentView" (all, grouped, drafts, outbox), shows in
// its title whether another crew device is connected, and is the module's favourites handler and
// app-link handler ("eforms/view/<n>", "eforms/editor/<name>.erp", "eforms/editor?serverid=").
// Main thread; connection notifications from other threads are handled on the main queue.
class OVEFormsSplitViewController : public OVCustomSplitViewController,
                                    public OVModuleFavoritesHandlerProtocol,
                                    public OVModuleURLHandler
{
    Q_OBJECT
public:
    explicit OVEFormsSplitViewController(QWidget *parent = nullptr);
    ~OVEFormsSplitViewController() override;

    OVEFormsMasterViewController *masterViewController() const { return m_masterViewController; }
    OVEFormsDetailViewController *detailViewController() const { return m_detailViewController; }
    OVEFormsManager *eFormsManager() const { return m_eFormsManager; }
    OVEReportsSortController *eReportsSortController() const { return m_eReportsSortController; }
    OVUTCTimeView *utcTimeView() const { return m_utcTimeView; }
    QAction *utcTimeButton() const { return m_utcTimeButton; }
    QAction *editButton() const { return m_editButton; }
    QAction *cancelButton() const { return m_cancelButton; }
    QAction *deleteButton() const { return m_deleteButton; }
    bool isViewLoaded() const { return m_viewLoaded; }

    // The view name of a numeric view mode of a link: 1 grouped, 2 drafts, 3 outbox, else all.
    static QString viewNameForViewMode(int mode);
    // Shows the view (a null name counts as all eForms).
    void switchView(const QString &mode);
    // Shows the numbered view and stores it.
    void switchViewToViewMode(int mode);

    void configureToolbarItems();
    void updateToolbarButtons();
    void updateSelection() { updateToolbarButtons(); }
    void editAction();
    void cancelAction();
    // Asks whether to delete the selected rows; "Delete" deletes them and leaves editing.
    void deleteAction();
    void showCannotOpenEFormAlert();
    void updateTitleView();

    // Favourites.
    bool canHandleFavorite(Favorite *favorite) override;
    bool canHandleFavoriteType(const QString &type) override;
    QString titleForFavoriteType(const QString &type) override;
    bool canOpenFavorite(Favorite *favorite) override;
    void openFavorite(Favorite *favorite) override;
    std::optional<OVFavoritesCellDescriptor> cellDescriptorForFavorite(Favorite *favorite) override;
    static OVICUDateFormat &dateFormatter();

    // App links.
    bool canOpenResource(const QString &resource) override;
    void openResource(const QString &resource, const QVariantMap &queryDictionary, OVError *error) override;
    bool canOpenFileURL(const QUrl &) override { return false; }
    void openFileURL(const QUrl &, const QVariantMap &, OVError *) override {}

    QList<QAction *> defaultLeftBarButtons() override { return {}; }
    void updateColorScheme() override;
    void updateTraitCollection() override;
    void updateOrientation() override;
    void showContentsViewAnimation() override;

protected:
    void viewDidLoad() override;
    void showEvent(QShowEvent *event) override;

private:
    void configureSplitViewController();
    // Opens the form in the detail pane, or says that another one is open; in the grouped view
    // the form becomes the active eForm. Waits for the panes when the screen was never shown.
    void openEReportFromOutside(EReport *report);
    void whenViewLoaded(std::function<void()> work);
    bool isGroupedView() const;
    void applyContentsWidth(qint64 width, bool animated);

    QPointer<OVEFormsMasterViewController> m_masterViewController;
    QPointer<OVEFormsDetailViewController> m_detailViewController;
    OVCustomSplitViewNavigationController *m_masterNavigation = nullptr;
    OVCustomSplitViewNavigationController *m_detailNavigation = nullptr;
    OVEFormsManager *m_eFormsManager = nullptr;
    OVEReportsSortController *m_eReportsSortController = nullptr;
    OVUTCTimeView *m_utcTimeView = nullptr;
    QAction *m_utcTimeButton = nullptr;
    QAction *m_editButton = nullptr;
    QAction *m_cancelButton = nullptr;
    QAction *m_deleteButton = nullptr;
    bool m_viewLoaded = false;
    bool m_hasAppeared = false;
    // The view the lists were last fetched for.
    OVShownLists m_shownLists;
    QList<std::function<void()>> m_workAfterLoad;
    QList<int> m_observerTokens;
};

#pragma once

#include "module/OVModuleFavoritesHandlerProtocol.h"
#include "module/OVModuleURLHandler.h"
#include "platform/store/OVManagedObjectID.h"
#include "ui/OVCustomSplitViewController.h"
#include "ui/OVShownLists.h"

#include <QPointer>

class OVCustomSplitViewNavigationController;
class OVUTCTimeView;
class WebLinkFolderViewController;
class WebLinkViewController;

// The Web-Interface tab: the folder pane beside the web-link list. "All Weblinks" hides the pane
// and shows every link in sections; "Grouped Weblinks" shows the pane and limits the list to the
// current folder. The mode is kept in "weblinksCurrentView" ("All Weblinks" when none is stored)
// and followed as it changes. The title is the mode, with the connected mark while a crew device
// is linked. The home-tab link opens each time the tab appears at its root. It is the module's
// favourites handler and URL handler. Main thread.
class WebLinkSplitViewController : public OVCustomSplitViewController,
                                   public OVModuleURLHandler,
                                   public OVModuleFavoritesHandlerProtocol
{
    Q_OBJECT
public:
    static QString allViewMode() { return QStringLiteral("All Weblinks"); }
    static QString groupedViewMode() { return QStringLiteral("Grouped Weblinks"); }

    explicit WebLinkSplitViewController(QWidget *parent = nullptr);
    ~WebLinkSplitViewController() override;

    WebLinkViewController *detailViewController() const { return m_detailViewController; }
    WebLinkFolderViewController *masterViewController() const { return m_masterViewController; }
    bool hasPushedWebInterfaceViewController() const { return m_hasPushedWebInterfaceViewController; }

    void setupViewControllers();
    void configureNavigationButtons();
    void updateTitleView();
    void changeViewMode(const QString &mode);
    void applyViewMode(bool grouped);
    void openHomeTabLinkIfNeeded();
    void updateColorScheme() override;
    // A change between a narrow, tall window and a wide one: the popover goes, the bars follow.
    void updateTraitCollection() override;

    // OVModuleURLHandler.
    QObject *moduleRootController() const override { return OVModuleURLHandler::moduleRootController(); }
    void setModuleRootController(QObject *controller) override
    {
        OVModuleURLHandler::setModuleRootController(controller);
        OVModuleFavoritesHandlerProtocol::setModuleRootController(controller);
    }
    bool canOpenResource(const QString &resource) override;
    void openResource(const QString &resource, const QVariantMap &queryDictionary, OVError *error) override;
    bool canOpenFileURL(const QUrl &) override { return false; }
    void openFileURL(const QUrl &, const QVariantMap &, OVError *) override {}
    // OVModuleFavoritesHandlerProtocol.
    bool canHandleFavorite(Favorite *favorite) override;
    bool canHandleFavoriteType(const QString &type) override;
    QString titleForFavoriteType(const QString &type) override;
    bool canOpenFavorite(Favorite *favorite) override;
    void openFavorite(Favorite *favorite) override;
    std::optional<OVFavoritesCellDescriptor> cellDescriptorForFavorite(Favorite *favorite) override;

protected:
    void viewDidLoad() override;
    void showEvent(QShowEvent *event) override;

private:
    WebLinkViewController *m_detailViewController = nullptr;
    WebLinkFolderViewController *m_masterViewController = nullptr;
    OVCustomSplitViewNavigationController *m_detailNavigation = nullptr;
    OVCustomSplitViewNavigationController *m_masterNavigation = nullptr;
    OVUTCTimeView *m_utcTimeView = nullptr;
    QAction *m_utcTimeButton = nullptr;
    QPointer<QWidget> m_connectedTitleView;
    bool m_hasPushedWebInterfaceViewController = false;
    bool m_loaded = false;
    // The view mode the lists were last fetched for.
    OVShownLists m_shownLists;
    // A favourite opened before the view loaded waits here and opens on load.
    OVManagedObjectID m_pendingFavoriteLink;
};

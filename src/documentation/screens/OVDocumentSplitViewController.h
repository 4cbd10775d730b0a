#pragma once

#include "documentation/OVDocumentManager.h"
#include "documentation/OVDocumentViewControllerConfigurator.h"
#include "documentation/OVDocumentViewMode.h"
#include "documentation/screens/OVDocumentGridViewController.h"
#include "documentation/screens/OVDocumentPaneScreen.h"
#include "documentation/screens/OVDocumentViewControllerDelegate.h"
#include "module/OVModuleRootControllerProtocol.h"
#include "platform/foundation/OVSeams.h"
#include "ui/OVCustomSplitViewController.h"
#include "viewers/screens/OVDocumentViewer.h"

#include <QPointer>
#include <functional>
#include <memory>

class Folder;
class OVCustomSplitViewNavigationController;
class OVUTCTimeView;

// The root screen of each document module tab (documentation, read confirmation, notices, crew
// memo): the folder browser in the contents pane, the document grid in the details pane, under one
// bar with the UTC clock and the recent-downloads toggle. Everything that differs by module follows
// from the restoration identifier it is made with ("DocumentationModule", "ConfirmationModule",
// "NoticesModule", "MemoModule"). The module's view mode lives in its preference key; the screen
// follows every change of that key, whoever stores it: the contents pane shows only in folder
// view (mode 0) and never in the confirmation module. It shares one document manager with both
// panes and is their document delegate: it opens versions through its one document viewer, pushes
// a document's versions screen and asks for read confirmations. As the module's root it opens the
// documents, folders, searches and modes that favourites and links hand it. Main thread only;
// connection notifications from other threads are handled on the main queue.
class OVDocumentSplitViewController : public OVCustomSplitViewController,
                                      public OVDocumentViewControllerDelegate,
                                      public OVDocumentViewerDelegate,
                                      public OVModuleRootControllerProtocol
{
    Q_OBJECT
public:
    explicit OVDocumentSplitViewController(const QString &restorationIdentifier = QStringLiteral("DocumentationModule"),
                                           QWidget *parent = nullptr);
    ~OVDocumentSplitViewController() override;

    // What the device-to-device transfer knows (a higher floor installs it): whether a peer is
    // connected by radio, TCP or the peer store, and whether the TCP peer's protocol handler has
    // accepted the connection. Without hooks nothing is connected.
    struct ConnectionHooks
    {
        std::function<bool()> isConnected;
        std::function<bool()> tcpConnectionAccepted;
    };
    static void setConnectionHooks(ConnectionHooks hooks);
    static bool hasConnectionHooks();

    QString restorationIdentifier() const { return m_identifier; }
    OVDocumentModuleKind moduleKind() const { return m_kind; }
    OVDocumentGridViewController *documentGridViewController() const { return m_grid; }
    OVDocumentPaneScreen *folderViewController() const { return m_folderScreen; }
    OVDocumentManager *documentManager() const { return m_documentManager; }
    OVDocumentViewer *documentViewer() const { return m_documentViewer; }
    QAction *recentItemsButton() const { return m_recentItemsButton; }
    OVUTCTimeView *utcTimeView() const { return m_utcTimeView; }
    qint64 prevViewMode() const { return m_prevViewMode; }

    // The module's remembered mode; the confirmation module's 0 is stored as 5 first.
    qint64 moduleViewModeForModule();
    // The preference key of the module's mode ("documentationLastViewMode", ...).
    QString viewModeKey() const;
    void recentItemsAction();
    void configureToolbarItems();
    void updateRecentItemButtonColor();
    void updateTitleView();
    void closeUnnecessaryViewController();

    QList<QAction *> defaultLeftBarButtons() override { return {}; }
    void updateColorScheme() override;
    void updateTraitCollection() override;

    // OVDocumentViewControllerDelegate
    void didSelectDocumentVersion(DocumentVersion *version, OVNavigationController *navigationController, QWidget *view,
                                  const QString &searchText) override;
    void didSelectDetailDocument(Document *document, const QIcon &icon) override;
    QString appTypeForDocument(Document *document) override;
    void showConfirmationAlertForDocument(Document *document) override;
    void executeConfirmDocument(Document *document) override;
    void switchViewToViewMode(qint64 mode, std::function<void()> completionHandler) override;

    // OVModuleRootControllerProtocol: a document opens in its viewer (a PDF at the object's page);
    // a folder object shows its folder, mode and search. A folder that arrives before the grid
    // has loaded waits for it.
    void openWithModuleObject(const OVModuleObject &moduleObject) override;

    // OVDocumentViewerDelegate
    void documentViewerDidCloseFullScreen(OVDocumentViewer *viewer, bool animated) override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void preferenceChanged(const QString &key);

    static ConnectionHooks &connectionHooks();

    QString m_identifier;
    OVDocumentModuleKind m_kind = OVDocumentModuleKind::documentation;
    std::shared_ptr<OVDocumentViewControllerConfigurator> m_configurator;
    OVDocumentManager *m_documentManager = nullptr;
    OVDocumentViewer *m_documentViewer = nullptr;
    // The folder a link asked for before the grid had loaded (the store's, not owned).
    Folder *m_pendingFolder = nullptr;
    QPointer<OVDocumentGridViewController> m_grid;
    OVDocumentPaneScreen *m_folderScreen = nullptr;
    QPointer<OVCustomSplitViewNavigationController> m_folderNavigation;
    QPointer<OVCustomSplitViewNavigationController> m_gridNavigation;
    QPointer<QWidget> m_detailScreen;
    QAction *m_recentItemsButton = nullptr;
    QAction *m_utcTimeButton = nullptr;
    OVUTCTimeView *m_utcTimeView = nullptr;
    qint64 m_prevViewMode = 0;
    qint64 m_observedMode = 0;
    bool m_panesShown = false;
    QList<int> m_observerTokens;
};

#pragma once

#include "documentation/OVDocumentViewControllerConfigurator.h"

#include <QWidget>
#include <functional>
#include <memory>

class Document;
class OVContextMenuDocumentHandler;
class OVDocumentsSortController;
class OVCustomSplitViewControllerProtocol;
class OVDocumentManager;
class OVDocumentViewControllerConfigurator;
class OVDocumentViewControllerDelegate;

// A screen a document module's split screen holds in one of its panes or pushes over itself: the
// folder browser (contents pane), the document grid (details pane), a document's versions screen.
// The split screen hands every such screen the module's document manager (active folder and
// document, shared by the panes), the module's configurator and itself as the delegate that opens
// documents; a screen keeps what it needs and ignores the rest. None of the pointers is owned,
// and each may be set again or cleared (null) before the split screen goes. Main thread only.
class OVDocumentPaneScreen
{
public:
    virtual ~OVDocumentPaneScreen() = default;
    // The widget the pane shows (usually the screen itself).
    virtual QWidget *paneWidget() = 0;
    virtual void setDocumentManager(OVDocumentManager *documentManager) = 0;
    virtual void setConfigurator(const std::shared_ptr<OVDocumentViewControllerConfigurator> &configurator) = 0;
    virtual void setDocumentViewControllerDelegate(OVDocumentViewControllerDelegate *delegate) { Q_UNUSED(delegate); }
    virtual void setSplitViewControllerDelegate(OVCustomSplitViewControllerProtocol *delegate) { Q_UNUSED(delegate); }
};

// The makers of the screens the split screen hosts but that its own folder does not build: the
// folder browser and the versions screen. The module that builds a screen registers its maker once
// at start-up (an empty maker removes it); without one the contents pane stays empty and a
// versions request is logged and ignored. A maker returns a new screen the split screen owns from
// then on.
class OVDocumentPaneScreens
{
public:
    using FolderScreenMaker = std::function<OVDocumentPaneScreen *()>;
    // The versions screen of one document, titled with its display name; the icon is the one the
    // grid shows for it.
    using VersionsScreenMaker = std::function<OVDocumentPaneScreen *(Document *document, const QIcon &icon)>;

    static void setFolderScreenMaker(FolderScreenMaker maker);
    static FolderScreenMaker folderScreenMaker();
    static void setVersionsScreenMaker(VersionsScreenMaker maker);
    static VersionsScreenMaker versionsScreenMaker();

    // What a module of another folder supplies to the grid of its kind: the handler of a
    // document's menu (a new one for every long press) and the sort controller of the sort sheet.
    // Without a maker the grid uses the documentation module's.
    using ContextMenuHandlerMaker = std::function<std::unique_ptr<OVContextMenuDocumentHandler>()>;
    using SortControllerMaker = std::function<OVDocumentsSortController *(QObject *parent)>;
    static void setContextMenuHandlerMaker(OVDocumentModuleKind kind, ContextMenuHandlerMaker maker);
    static ContextMenuHandlerMaker contextMenuHandlerMaker(OVDocumentModuleKind kind);
    static void setSortControllerMaker(OVDocumentModuleKind kind, SortControllerMaker maker);
    static SortControllerMaker sortControllerMaker(OVDocumentModuleKind kind);
};

/*
 * Holds the makers that other modules register for the panes of a document split screen, and hands
 * them out on request. Each slot is a static inside a function: one maker for the folder browser,
 * one for the versions screen, and two tables keyed by module kind. Setters assert the main thread
 * and move the maker in, while getters return a copy, so a caller must test that copy for
 * emptiness before calling it. The closing seam lines pair a setter with a test for a filled slot
 * and a call that empties it.
 */
#include "documentation/screens/OVDocumentPaneScreen.h"

#include "platform/foundation/OVMainThread.h"
#include "platform/foundation/OVSeams.h"

#include <QHash>

namespace {
// A static local is built on the first call, so a registration that runs during another file's
// static initialisation still finds a constructed slot.
OVDocumentPaneScreens::FolderScreenMaker &folderMakerSlot()
{
    static OVDocumentPaneScreens::FolderScreenMaker maker;
    return maker;
}
OVDocumentPaneScreens::VersionsScreenMaker &versionsMakerSlot()
{
    static OVDocumentPaneScreens::VersionsScreenMaker maker;
    return maker;
}
QHash<int, OVDocumentPaneScreens::ContextMenuHandlerMaker> &handlerMakerSlots()
{
    static QHash<int, OVDocumentPaneScreens::ContextMenuHandlerMaker> makers;
    return makers;
}
QHash<int, OVDocumentPaneScreens::SortControllerMaker> &sortMakerSlots()
{
    static QHash<int, OVDocumentPaneScreens::SortControllerMaker> makers;
    return makers;
}
} // namespace

void OVDocumentPaneScreens::setFolderScreenMaker(FolderScreenMaker maker)
{
    OV_ASSERT_MAIN_THREAD();
    folderMakerSlot() = std::move(maker);
}

OVDocumentPaneScreens::FolderScreenMaker OVDocumentPaneScreens::folderScreenMaker() { return folderMakerSlot(); }

void OVDocumentPaneScreens::setVersionsScreenMaker(VersionsScreenMaker maker)
{
    OV_ASSERT_MAIN_THREAD();
    versionsMakerSlot() = std::move(maker);
}

OVDocumentPaneScreens::VersionsScreenMaker OVDocumentPaneScreens::versionsScreenMaker() { return versionsMakerSlot(); }

void OVDocumentPaneScreens::setContextMenuHandlerMaker(OVDocumentModuleKind kind, ContextMenuHandlerMaker maker)
{
    OV_ASSERT_MAIN_THREAD();
    // An empty maker removes the entry instead of being stored, which lets the seams below read
    // contains() as "a callable maker is registered".
    if (maker)
        handlerMakerSlots().insert(int(kind), std::move(maker));
    else
        handlerMakerSlots().remove(int(kind));
}

OVDocumentPaneScreens::ContextMenuHandlerMaker OVDocumentPaneScreens::contextMenuHandlerMaker(OVDocumentModuleKind kind)
{
    // For a kind without an entry, value() gives a default-built, empty function and leaves the
    // table unchanged, where operator[] on the table would insert one.
    return handlerMakerSlots().value(int(kind));
}

void OVDocumentPaneScreens::setSortControllerMaker(OVDocumentModuleKind kind, SortControllerMaker maker)
{
    OV_ASSERT_MAIN_THREAD();
    // Same rule as for the menu handlers: an entry in the table stands for a callable maker.
    if (maker)
        sortMakerSlots().insert(int(kind), std::move(maker));
    else
        sortMakerSlots().remove(int(kind));
}

OVDocumentPaneScreens::SortControllerMaker OVDocumentPaneScreens::sortControllerMaker(OVDocumentModuleKind kind)
{
    return sortMakerSlots().value(int(kind));
}

// The screens and parts the app's root makes; the other tabs' grids keep the documentation's own
// menu and sort columns, so only these kinds have a maker.
OV_SEAM(OVDocumentPaneScreens::setFolderScreenMaker, folderMakerSlot(), OVDocumentPaneScreens::setFolderScreenMaker({}));
OV_SEAM(OVDocumentPaneScreens::setVersionsScreenMaker, versionsMakerSlot(), OVDocumentPaneScreens::setVersionsScreenMaker({}));
OV_SEAM(OVDocumentPaneScreens::setContextMenuHandlerMaker(notices), handlerMakerSlots().contains(int(OVDocumentModuleKind::notices)),
        OVDocumentPaneScreens::setContextMenuHandlerMaker(OVDocumentModuleKind::notices, {}));
OV_SEAM(OVDocumentPaneScreens::setContextMenuHandlerMaker(memo), handlerMakerSlots().contains(int(OVDocumentModuleKind::memo)),
        OVDocumentPaneScreens::setContextMenuHandlerMaker(OVDocumentModuleKind::memo, {}));
OV_SEAM(OVDocumentPaneScreens::setSortControllerMaker(confirmation), sortMakerSlots().contains(int(OVDocumentModuleKind::confirmation)),
        OVDocumentPaneScreens::setSortControllerMaker(OVDocumentModuleKind::confirmation, {}));

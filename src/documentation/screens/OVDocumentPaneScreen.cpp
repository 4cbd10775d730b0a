#include "documentation/screens/OVDocumentPaneScreen.h"

#include "platform/foundation/OVMainThread.h"

#include <QHash>

namespace {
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
    if (maker)
        handlerMakerSlots().insert(int(kind), std::move(maker));
    else
        handlerMakerSlots().remove(int(kind));
}

OVDocumentPaneScreens::ContextMenuHandlerMaker OVDocumentPaneScreens::contextMenuHandlerMaker(OVDocumentModuleKind kind)
{
    return handlerMakerSlots().value(int(kind));
}

void OVDocumentPaneScreens::setSortControllerMaker(OVDocumentModuleKind kind, SortControllerMaker maker)
{
    OV_ASSERT_MAIN_THREAD();
    if (maker)
        sortMakerSlots().insert(int(kind), std::move(maker));
    else
        sortMakerSlots().remove(int(kind));
}

OVDocumentPaneScreens::SortControllerMaker OVDocumentPaneScreens::sortControllerMaker(OVDocumentModuleKind kind)
{
    return sortMakerSlots().value(int(kind));
}

#include "documentation/screens/OVDocumentPaneScreen.h"

#include "platform/foundation/OVMainThread.h"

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

#include "briefings/screens/OVBriefingPageTransferMenu.h"

namespace {

struct OVBriefingPageTransferMenu_Installed
{
    OVBriefingPageTransferMenu::Items items;
    OVBriefingPageTransferMenu::Perform perform;
};

OVBriefingPageTransferMenu_Installed &briefingPageTransferMenuInstalled()
{
    static OVBriefingPageTransferMenu_Installed installed;
    return installed;
}

} // namespace

void OVBriefingPageTransferMenu::install(Items items, Perform perform)
{
    briefingPageTransferMenuInstalled() = {std::move(items), std::move(perform)};
}

OVMenuItemList OVBriefingPageTransferMenu::items()
{
    const auto &installed = briefingPageTransferMenuInstalled();
    return installed.items ? installed.items() : OVMenuItemList();
}

bool OVBriefingPageTransferMenu::perform(const QString &itemId, QWidget *from)
{
    const auto &installed = briefingPageTransferMenuInstalled();
    return installed.perform && installed.perform(itemId, from);
}

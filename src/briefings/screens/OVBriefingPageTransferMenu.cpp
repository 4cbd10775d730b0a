/*
 * Keeps one pair of callbacks for the whole process and forwards the briefing page's menu requests
 * to it. Installing replaces both callbacks together; listing the entries and running a chosen one
 * each check their own callback before calling it.
 */
#include "briefings/screens/OVBriefingPageTransferMenu.h"
#include "platform/foundation/OVSeams.h"

namespace {

struct OVBriefingPageTransferMenu_Installed
{
    OVBriefingPageTransferMenu::Items items;
    OVBriefingPageTransferMenu::Perform perform;
};

OVBriefingPageTransferMenu_Installed &briefingPageTransferMenuInstalled()
{
    // Constructed on first use, so an install that runs during another source file's static
    // initialisation still finds a valid object.
    static OVBriefingPageTransferMenu_Installed installed;
    return installed;
}

} // namespace

void OVBriefingPageTransferMenu::install(Items items, Perform perform)
{
    briefingPageTransferMenuInstalled() = {std::move(items), std::move(perform)};
}

// The store's hand-over entries, from the app's root.
OV_SEAM(OVBriefingPageTransferMenu::install, briefingPageTransferMenuInstalled().items && briefingPageTransferMenuInstalled().perform,
        OVBriefingPageTransferMenu::install({}, {}));

OVMenuItemList OVBriefingPageTransferMenu::items()
{
    const auto &installed = briefingPageTransferMenuInstalled();
    return OVSeams::filled(installed.items, "OVBriefingPageTransferMenu::install") ? installed.items() : OVMenuItemList();
}

bool OVBriefingPageTransferMenu::perform(const QString &itemId, QWidget *from)
{
    const auto &installed = briefingPageTransferMenuInstalled();
    // When the check fails, && skips the call and the answer is false, as for an entry that is not
    // one of these.
    return OVSeams::filled(installed.perform, "OVBriefingPageTransferMenu::install") && installed.perform(itemId, from);
}

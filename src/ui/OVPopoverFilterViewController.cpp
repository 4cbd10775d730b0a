/*
 * Fills the menu with a row per configured view mode, taking the documentation or the confirmation
 * setting by filter type. initMenuItems empties the list through the base class and then appends,
 * so running it again does not double the rows. setFilterType only stores its value, so it has to
 * come before initMenuItems.
 */
#include "ui/OVPopoverFilterViewController.h"

#include "preferences/OVPreferences.h"
#include "ui/OVViewsMenuItem.h"

#include <QCoreApplication>

OVPopoverFilterViewController::OVPopoverFilterViewController(QWidget *parent)
    : OVPopoverMenuViewController(parent)
{
}

void OVPopoverFilterViewController::initMenuItems()
{
    OVPopoverMenuViewController::initMenuItems();
    if (m_filterType == DocumentationFilter)
        configureDocumentationFilter();
    else if (m_filterType == ConfirmationsFilter)
        configureConfirmationsFilter();
}

void OVPopoverFilterViewController::appendViewModes(const QVariantList &viewModes)
{
    OVMenuItemList items = menuItems();
    for (const QVariant &mode : viewModes) {
        bool isNumber = false;
        // Settings of 2, "x", -1 and 5 give rows for 2 and 5. The sign is tested before the cast,
        // which would turn -1 into a huge mode.
        const qlonglong value = mode.toLongLong(&isNumber);
        // A configured entry that is not a mode number has no row to stand for.
        if (isNumber && value >= 0)
            items.append(menuItemForViewMode(quint64(value)));
    }
    setMenuItems(items);
}

void OVPopoverFilterViewController::configureDocumentationFilter()
{
    // Appends to the rows already there; the clearing is done in initMenuItems, not here.
    appendViewModes(OVPreferences::sharedInstance()->documentationViewFilter());
}

void OVPopoverFilterViewController::configureConfirmationsFilter()
{
    appendViewModes(OVPreferences::sharedInstance()->confirmationViewFilter());
}

std::shared_ptr<OVViewsMenuItem> OVPopoverFilterViewController::menuItemForViewMode(quint64 viewMode)
{
    auto item = std::make_shared<OVViewsMenuItem>();
    item->setViewMode(viewMode);
    item->setTitle(OVViewsMenuItem::titleForViewMode(viewMode));
    return item;
}

qint64 OVPopoverFilterViewController::menuItemIndexForViewMode(quint64 viewMode) const
{
    const OVMenuItemList items = menuItems();
    for (qsizetype i = 0; i < items.size(); ++i) {
        // The cast gives null for an empty entry or another kind of item. Those are skipped but
        // still counted, so the result is a true row number.
        const auto *item = dynamic_cast<const OVViewsMenuItem *>(items.at(i).get());
        if (item && item->viewMode() == viewMode)
            return i;
    }
    return -1;
}

QString OVPopoverFilterViewController::titleText() const { return QCoreApplication::translate("Localizable", "Filter View"); }

/*
 * Shows the folder tree as a target chooser and reports the choice to a delegate; it copies, moves
 * and closes nothing itself. Loading the view builds the two bar buttons and takes the title from
 * the manager's active folder, and each change of that folder renews the title. A pushed level is
 * another picker with the same manager, delegate and action type, so its buttons answer like those
 * of the level below.
 */
#include "transfer/area/screens/OVFolderPickerViewController.h"

#include "core/OVLocalized.h"
#include "ui/OVNavigationController.h"
#include "ui/OVNavigationItem.h"
#include "ui/OVThemeManager.h"
#include "ui/OVUIUtilities.h"
#include "ui/OVUITheme.h"

#include <QAction>

OVFolderPickerViewController::OVFolderPickerViewController(QWidget *parent) : OVTransferFolderViewController(parent)
{
    setObjectName(QStringLiteral("OVFolderPickerViewController"));
    setProperty("ovSheetHasCloseControl", false);
}

void OVFolderPickerViewController::viewDidLoad()
{
    OVTransferFolderViewController::viewDidLoad();
    setupButtons();
    if (folderManager() && folderManager()->activeFolder())
        setTitle(folderManager()->activeFolder()->displayName());
}

void OVFolderPickerViewController::setupButtons()
{
    // Both actions are made together on the first call, so one null check covers the pair; a later
    // call only renews the text, the bar and the colours.
    if (!m_cancelButton) {
        m_cancelButton = new QAction(OVUIUtilities::iconImageWithName(QStringLiteral("closeIcon")), OVLocalizedString("Cancel"), this);
        m_cancelButton->setObjectName(QStringLiteral("cancelButton"));
        connect(m_cancelButton, &QAction::triggered, this, &OVFolderPickerViewController::cancelAction);
        m_moveButton = new QAction(this);
        m_moveButton->setObjectName(QStringLiteral("moveButton"));
        connect(m_moveButton, &QAction::triggered, this, &OVFolderPickerViewController::moveAction);
    }
    // The type is read here, so one set after the view has loaded shows only when setupButtons
    // runs again. Any value other than Move reads "Copy".
    m_moveButton->setText(m_fileActionType == Move ? OVLocalizedString("Move") : OVLocalizedString("Copy"));
    // Cancel leads, the action trails: the folder's name keeps the middle of the bar to itself,
    // and the picker's Cancel is the sheet's only way out (no second Done beside it).
    OVNavigationItem *item = OVNavigationItem::navigationItemOf(this);
    item->setLeftBarButtonItems({m_cancelButton});
    item->setRightBarButtonItems({m_moveButton});
    if (OVNavigationController *navigation = OVNavigationController::navigationControllerOf(this))
        navigation->setDoneButtonVisible(false);
    if (OVUITheme *theme = OVThemeManager::sharedThemeManager()->currentTheme()) {
        theme->customizeBarButtonItem(m_cancelButton);
        theme->customizeBarButtonItem(m_moveButton);
    }
}

void OVFolderPickerViewController::moveAction()
{
    if (m_delegate && folderManager())
        m_delegate->folderPicker(this, folderManager()->activeFolder());
}

void OVFolderPickerViewController::cancelAction()
{
    if (m_delegate)
        m_delegate->didCancelFolderPicker(this);
}

OVTransferFolderViewController *OVFolderPickerViewController::nextFolderViewController()
{
    auto *next = new OVFolderPickerViewController;
    next->setFolderManager(folderManager());
    // The delegate is a plain pointer passed from level to level: it must outlive every picker of
    // the stack.
    next->setDelegate(m_delegate);
    next->setFileActionType(m_fileActionType);
    return next;
}

void OVFolderPickerViewController::activeFolderDidChange()
{
    if (folderManager() && folderManager()->activeFolder())
        setTitle(folderManager()->activeFolder()->displayName());
    // In nested mode a new active folder changes the title alone; otherwise the rows are reloaded
    // too.
    if (!isNestedMode())
        reloadTable();
}

/*
 * Pops up a menu built from a handler's entries and tells that handler what the user picked. The
 * factories tie controller and handler together and record the subject of the menu, either a table
 * cell or an item with its content view. Showing builds a fresh QMenu and places it at the middle
 * of the anchor; a picked entry goes to the handler first, and its willCloseMenu follows. Closing
 * from code needs the presenter recorded by the last showing. Whether a synchronisation runs is
 * answered by one function shared by all instances.
 */
#include "ui/OVContextMenuController.h"

#include "platform/foundation/OVSeams.h"
#include "ui/OVContextMenuDelegate.h"
#include "ui/OVTableViewCell.h"
#include "core/OVLocalized.h"

#include <QCoreApplication>
#include <QLabel>
#include <QMenu>
#include <QWidgetAction>

namespace {
std::function<bool()> &synchingProvider()
{
    // Created at the first call, so it can be set from another static's initialisation; while it
    // is empty there is no provider.
    static std::function<bool()> provider;
    return provider;
}
}

OVContextMenuController::OVContextMenuController() = default;

OVContextMenuController::~OVContextMenuController()
{
    // The menu has no parent, so it is released here, and with deleteLater because this destructor
    // can run inside the menu's own triggered signal.
    if (m_alertController)
        m_alertController->deleteLater();
}

std::unique_ptr<OVContextMenuController> OVContextMenuController::contextMenuWithMenuHandler(OVContextMenuDelegate *handler,
                                                                                             OVTableViewCell *cell)
{
    auto menu = std::make_unique<OVContextMenuController>();
    menu->setDelegate(handler);
    if (handler)
        handler->setContextMenu(menu.get());
    menu->setCell(cell);
    return menu;
}

std::unique_ptr<OVContextMenuController> OVContextMenuController::contextMenuWithMenuHandler(OVContextMenuDelegate *handler,
                                                                                             OVManagedObject *item, QWidget *contentView)
{
    auto menu = std::make_unique<OVContextMenuController>();
    menu->setDelegate(handler);
    if (handler)
        handler->setContextMenu(menu.get());
    menu->setCellEntityObject(item);
    menu->setCollectionViewCellContentView(contentView);
    return menu;
}

// The guarded pointer turns null when the cell is destroyed, and the cast passes that null on.
OVTableViewCell *OVContextMenuController::cell() const { return qobject_cast<OVTableViewCell *>(m_cell.data()); }

void OVContextMenuController::setCell(OVTableViewCell *cell) { m_cell = cell; }

void OVContextMenuController::setSynchingProvider(std::function<bool()> provider) { synchingProvider() = std::move(provider); }

bool OVContextMenuController::hasSynchingProvider() { return bool(synchingProvider()); }

// Without a provider the answer is false; calling an empty std::function would throw.
bool OVContextMenuController::isSynching() const { return synchingProvider() && synchingProvider()(); }

void OVContextMenuController::showContextMenuWithPresenter(QWidget *presenter)
{
    QWidget *anchor = cell() ? cell()->contentView() : m_collectionViewCellContentView.data();
    showContextMenuWithPresenter(presenter, anchor);
}

void OVContextMenuController::configureSheet()
{
    const auto cancel = OVContextMenuItem::contextMenuItemWithItemId(QStringLiteral("Cancel"), OVLocalizedString("Cancel"));
    if (m_alertController)
        m_alertController->deleteLater();
    auto *sheet = new QMenu;
    sheet->setObjectName(QStringLiteral("contextMenu"));
    sheet->setTitle(OVLocalizedString("Context Menu"));
    // Kept after closing: the next showing or the destructor releases it.
    sheet->setAttribute(Qt::WA_DeleteOnClose, false);
    // A menu shows no title of its own: the sheet's title heads its entries.
    auto *heading = new QLabel(sheet->title(), sheet);
    heading->setObjectName(QStringLiteral("contextMenuTitle"));
    heading->setTextFormat(Qt::PlainText);
    heading->setAlignment(Qt::AlignCenter);
    heading->setContentsMargins(16, 10, 16, 10);
    heading->setForegroundRole(QPalette::PlaceholderText);
    QFont headingFont = heading->font();
    headingFont.setBold(true);
    heading->setFont(headingFont);
    auto *headingAction = new QWidgetAction(sheet);
    headingAction->setObjectName(QStringLiteral("contextMenuTitle"));
    headingAction->setDefaultWidget(heading);
    headingAction->setEnabled(false);
    sheet->addAction(headingAction);
    sheet->addSeparator();
    m_alertController = sheet;
    if (m_delegate)
        m_contextMenuItems = m_delegate->contextMenuItems();
    // A copy takes the Cancel entry, so contextMenuItems() keeps returning the handler's own
    // entries alone.
    OVContextMenuItemList entries = m_contextMenuItems;
    entries.append(cancel);
    QPointer<OVContextMenuController> self(this);
    for (const auto &entry : entries) {
        QAction *action = sheet->addAction(entry->title());
        action->setObjectName(entry->itemId());
        const bool isCancel = entry->itemId() == QLatin1String("Cancel");
        action->setProperty("ovActionStyle", isCancel ? QStringLiteral("cancel") : QStringLiteral("default"));
        if (isCancel)
            sheet->insertSeparator(action);
        // The entry is captured by shared pointer and lives as long as the connection. The handler
        // may delete this controller while it acts, hence the second look at self.
        connect(action, &QAction::triggered, this, [self, entry]() {
            if (!self || !self->m_delegate)
                return;
            self->m_delegate->didSelectContextMenuItem(entry);
            if (self && self->m_delegate)
                self->m_delegate->willCloseMenu();
        });
    }
}

void OVContextMenuController::showContextMenuWithPresenter(QWidget *presenter, QWidget *anchorView)
{
    configureSheet();
    m_presenterController = presenter;
    // With neither anchor nor presenter the menu opens at the global origin.
    QPoint position;
    if (anchorView) {
        const QRect bounds = anchorView->rect();
        // The 10 × 10 source rectangle at half of (x + width), half of (y + height).
        const QRect source((bounds.x() + bounds.width()) / 2, (bounds.y() + bounds.height()) / 2, 10, 10);
        // An anchor of 200 × 60 gives a rectangle at (100, 30) whose centre, in whole points, is
        // (104, 34).
        position = anchorView->mapToGlobal(source.center());
    } else if (presenter) {
        position = presenter->mapToGlobal(presenter->rect().center());
    }
    m_alertController->popup(position);
}

void OVContextMenuController::closeContextMenu()
{
    // Nothing happens before the first showing or once the presenter is destroyed; the handler is
    // not told then either.
    if (!m_alertController || !m_presenterController)
        return;
    if (m_delegate)
        m_delegate->willCloseMenu();
    m_alertController->hide();
    if (m_delegate)
        m_delegate->didCloseMenu();
}

void OVContextMenuController::handleAction(const QString &actionId)
{
    if (actionId == QLatin1String("Close"))
        closeContextMenu();
}

OV_SEAM(OVContextMenuController::setSynchingProvider, OVContextMenuController::hasSynchingProvider(),
        OVContextMenuController::setSynchingProvider(nullptr));

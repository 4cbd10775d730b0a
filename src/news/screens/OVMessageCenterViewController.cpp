/*
 * Shows stored messages as a table whose rows come straight from a fetched results controller,
 * with a navigation item that changes with edit mode. The table asks this object for sections,
 * rows, cells and headers, and all of these read the controller, which is made on first use.
 * Opening, marking and deleting go the other way: they act on the message objects and save through
 * the shared persistency. controllerDidChangeContent then reloads the table and sets up the bar
 * again. The edit flag decides which buttons stand in the bar and whether a tapped row opens or
 * stays selected.
 */
#include "news/screens/OVMessageCenterViewController.h"

#include "core/OVDateFormatter.h"
#include "core/OVLocalized.h"
#include "core/OVUtilities.h"
#include "model/Message.h"
#include "model/OVPersistency.h"
#include "news/OVMessageDataModel.h"
#include "news/OVNewsSyncHooks.h"
#include "news/screens/OVMessageViewerViewController.h"
#include "platform/foundation/OVMainThread.h"
#include "platform/foundation/OVNotificationCenter.h"
#include "platform/icu/OVICUDateFormat.h"
#include "platform/logging/OVLog.h"
#include "platform/store/OVFetchedResultsController.h"
#include "ui/OVKitIcons.h"
#include "ui/OVNavigationController.h"
#include "ui/OVNavigationItem.h"
#include "ui/OVTableView.h"
#include "ui/OVTableViewHeaderFooterView.h"
#include "ui/OVTemplateImage.h"
#include "ui/OVThemeManager.h"
#include "ui/OVUITheme.h"
#include "ui/OVUIUtilities.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidgetAction>

namespace {

// Gives an invalid QColor when there is no current theme, so callers need no null check of their
// own.
QColor messageTableColor(const char *name)
{
    const OVUITheme *theme = OVThemeManager::sharedThemeManager()->currentTheme();
    return theme ? theme->colorForName(QString::fromLatin1(name)) : QColor();
}

// A bar item of the screen's navigation item: its button, kept by the item's action.
QToolButton *messageTableButton(QWidget *screen, const QString &name, QAction **item)
{
    auto *button = new QToolButton;
    button->setObjectName(name);
    button->setAutoRaise(true);
    button->setMinimumSize(44, 44);
    *item = OVNavigationItem::barButtonItemWithCustomView(button, screen);
    return button;
}

}

// Builds a column of the message text above a line with type and time, and puts it in the base
// cell's content layout in place of the hidden standard label.
OVMessageCell::OVMessageCell(QWidget *parent) : OVTableCell(QStringLiteral("OVMessageCell"), parent)
{
    textLabel()->hide();
    auto *column = new QVBoxLayout;
    m_messageTextLabel = new QLabel(contentView());
    m_messageTextLabel->setObjectName(QStringLiteral("messageTextLabel"));
    // QLabel's default format guesses, and would render text that looks like HTML as rich text.
    // Plain text shows the message literally.
    m_messageTextLabel->setTextFormat(Qt::PlainText);
    column->addWidget(m_messageTextLabel);
    auto *line = new QHBoxLayout;
    m_typeLabel = new QLabel(contentView());
    m_typeLabel->setObjectName(QStringLiteral("typeLabel"));
    m_timeLabel = new QLabel(contentView());
    m_timeLabel->setObjectName(QStringLiteral("timeLabel"));
    line->addWidget(m_typeLabel);
    line->addWidget(m_timeLabel);
    line->addStretch();
    column->addLayout(line);
    contentLayout()->insertLayout(1, column, 1);
    setMinimumHeight(44);
    setBackgroundColor(Qt::transparent);
    // Comes last because it styles all three labels, which must exist by then. A fresh cell
    // therefore starts in the read look, 16 px and not bold.
    setIsNew(false);
}

void OVMessageCell::setIsNew(bool isNew)
{
    m_isNew = isNew;
    // The theme first: it gives the labels its font, which the new-or-read weight then adjusts.
    updateColorScheme();
    QFont font = m_messageTextLabel->font();
    font.setPixelSize(isNew ? 17 : 16);
    font.setBold(isNew);
    m_messageTextLabel->setFont(font);
}

// Can replace the font that setIsNew chose, since the theme sets the labels' font. After a call on
// its own, setIsNew(isNew()) brings back the size and weight.
void OVMessageCell::updateColorScheme()
{
    OVUITheme *theme = OVThemeManager::sharedThemeManager()->currentTheme();
    if (!theme)
        return;
    for (QLabel *label : {m_messageTextLabel, m_timeLabel, m_typeLabel})
        theme->customizeLabel(label);
}

// Creates the table, the bar items and the colours in that order, then listens for theme changes.
OVMessageCenterViewController::OVMessageCenterViewController(OVNavigationController *navigationController, QWidget *parent)
    : QWidget(parent), m_navigationController(navigationController)
{
    OV_ASSERT_MAIN_THREAD();
    setWindowTitle(OVLocalizedString("Notifications"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_table = new OVTableView(this);
    m_table->setObjectName(QStringLiteral("messageCenterTable"));
    m_table->setDataSource(this);
    m_table->setDelegate(this);
    column->addWidget(m_table, 1);
    // Called for its side effect: the first call creates the controller with this object as its
    // delegate. The data source methods use the same accessor.
    fetchedResultsController();
    m_table->reloadData();
    setupNavigationItems();
    applyTheme();
    // A cell takes its theme colours while it is being made, through setIsNew, so a theme change
    // has to reload the rows besides recolouring the bar and the list.
    OVNotificationCenter::defaultCenter()->addObserver(this, OVThemeManager::colorSchemaChangedNotification(), [this](const OVNotification &) {
        applyTheme();
        m_table->reloadData(true);
    });
}

// The table is a child widget, destroyed by the QWidget destructor after this class's own part is
// gone. Clearing the pointers first keeps the table and the controller from calling back into a
// half-destroyed object.
OVMessageCenterViewController::~OVMessageCenterViewController()
{
    if (m_fetchedResultsController)
        m_fetchedResultsController->setDelegate(nullptr);
    m_table->setDataSource(nullptr);
    m_table->setDelegate(nullptr);
}

// Makes the controller once and keeps ownership; callers get a borrowed pointer that lives as long
// as this screen.
OVFetchedResultsController *OVMessageCenterViewController::fetchedResultsController()
{
    if (!m_fetchedResultsController)
        m_fetchedResultsController = OVMessageDataModel::makeMessagesController(this);
    return m_fetchedResultsController.get();
}

Message *OVMessageCenterViewController::messageAtIndexPath(const OVIndexPath &indexPath)
{
    // The cast yields null for an object that is not a Message, so callers test the result before
    // using it.
    return dynamic_cast<Message *>(fetchedResultsController()->objectAtIndexPath(indexPath));
}

bool OVMessageCenterViewController::isCurrentStatusMessage(const Message *message)
{
    if (!message)
        return false;
    // The hook may be unset, or may return no list. Both count as "not current", which leaves the
    // row deletable and lets it be marked read.
    const auto &hooks = OVNewsSyncHooks::shared();
    const std::optional<QList<OVStatusMessage>> current = hooks.lastStatusMessages ? hooks.lastStatusMessages() : std::nullopt;
    if (!current)
        return false;
    for (const OVStatusMessage &statusMessage : *current) {
        // An absent id equals an absent id.
        if (statusMessage.messageID().isNull() ? message->ovUIID().isNull() : statusMessage.messageID() == message->ovUIID())
            return true;
    }
    return false;
}

OVNavigationController *OVMessageCenterViewController::navigationController() const
{
    // The QPointer turns null once the given controller is destroyed; from then on the lookup goes
    // by whichever controller holds this screen.
    return m_navigationController ? m_navigationController.data() : OVNavigationController::navigationControllerOf(this);
}

// Runs again after each change of mode or content. Each button is created only once and kept, so
// switching modes merely swaps which items the left side shows.
void OVMessageCenterViewController::setupNavigationItems()
{
    OVNavigationItem *item = OVNavigationItem::navigationItemOf(this);
    if (!m_editing) {
        if (!m_editButton) {
            m_editButton = messageTableButton(this, QStringLiteral("editButton"), &m_editItem);
            m_editButton->setText(OVLocalizedString("Edit"));
            connect(m_editButton, &QToolButton::clicked, this, &OVMessageCenterViewController::editAction);
        }
        // Evaluated on each pass outside edit mode: with no messages Edit is disabled, and it
        // comes back when the controller reports new content.
        m_editButton->setEnabled(!fetchedResultsController()->fetchedObjects().isEmpty());
        item->setLeftBarButtonItems({m_editItem});
    } else {
        if (!m_cancelEditButton) {
            m_cancelEditButton = messageTableButton(this, QStringLiteral("cancelEditButton"), &m_cancelEditItem);
            m_cancelEditButton->setText(OVLocalizedString("Cancel"));
            connect(m_cancelEditButton, &QToolButton::clicked, this, &OVMessageCenterViewController::cancelEditAction);
        }
        if (!m_deleteButton) {
            m_deleteButton = messageTableButton(this, QStringLiteral("deleteButton"), &m_deleteItem);
            m_deleteButton->setToolTip(OVLocalizedString("Delete"));
            connect(m_deleteButton, &QToolButton::clicked, this, &OVMessageCenterViewController::deleteAction);
        }
        item->setLeftBarButtonItems({m_cancelEditItem, m_deleteItem});
    }
    if (!m_closeButton) {
        m_closeButton = messageTableButton(this, QStringLiteral("closeButton"), &m_closeItem);
        m_closeButton->setToolTip(tr("Close"));
        connect(m_closeButton, &QToolButton::clicked, this, &OVMessageCenterViewController::closeAction);
    }
    item->setRightBarButtonItems({m_closeItem});
    // Delete and Close are created without an icon and receive it here, so this has to follow
    // their creation.
    tintBarIcons();
}

void OVMessageCenterViewController::tintBarIcons()
{
    const QColor tint = messageTableColor("navigationBarTextColor");
    // Null until edit mode is entered for the first time.
    if (m_deleteButton) {
        QIcon deleteIcon = OVUIUtilities::iconImageWithName(QStringLiteral("deleteIcon"));
        // The app's own icon set is asked first; the kit's icon of the same name stands in when
        // that one is null.
        if (deleteIcon.isNull())
            deleteIcon = OVKitIcons::iconImageWithName(QStringLiteral("deleteIcon"));
        m_deleteButton->setIcon(OVTemplateImage::tinted(deleteIcon, tint));
    }
    if (m_closeButton)
        m_closeButton->setIcon(OVTemplateImage::tinted(OVUIUtilities::closeIcon(), tint));
}

void OVMessageCenterViewController::applyTheme()
{
    OVUITheme *theme = OVThemeManager::sharedThemeManager()->currentTheme();
    if (!theme)
        return;
    // There may be no navigation controller yet, for example during construction when none was
    // given; the bar is then left as it is.
    if (OVNavigationController *navigation = navigationController())
        theme->customizeNavigationBar(navigation->navigationBar());
    tintBarIcons();
    QPalette list = m_table->palette();
    list.setColor(QPalette::Base, messageTableColor("tableDocumentBackgroundColor"));
    list.setColor(QPalette::Window, messageTableColor("tableDocumentBackgroundColor"));
    list.setColor(QPalette::Text, messageTableColor("textColor"));
    m_table->setPalette(list);
    m_table->viewport()->setAutoFillBackground(true);
}

void OVMessageCenterViewController::editAction()
{
    // Set before setupNavigationItems, which reads the flag to choose the buttons.
    m_editing = true;
    m_table->setEditing(true, true);
    setupNavigationItems();
}

// Also the last step of deleteAction, so it serves both ways out of edit mode. Rows still selected
// are deselected, so that no selection carries over into the next edit.
void OVMessageCenterViewController::cancelEditAction()
{
    m_editing = false;
    m_table->setEditing(false, true);
    for (const OVIndexPath &indexPath : m_table->indexPathsForSelectedRows())
        m_table->deselectRowAtIndexPath(indexPath, false);
    setupNavigationItems();
}

void OVMessageCenterViewController::deleteAction()
{
    OVManagedObjectContext *context = fetchedResultsController()->managedObjectContext();
    // All index paths are turned into messages before the first deletion. They describe positions
    // in the current fetch result, and a deletion may shift them; the message pointers do not
    // depend on position.
    QList<Message *> selected;
    for (const OVIndexPath &indexPath : m_table->indexPathsForSelectedRows()) {
        if (Message *message = messageAtIndexPath(indexPath))
            selected.append(message);
    }
    for (Message *message : selected)
        context->deleteObject(message);
    // One save covers the whole selection.
    OVPersistency::sharedPersistency()->saveContext();
    cancelEditAction();
}

void OVMessageCenterViewController::closeAction()
{
    Q_EMIT dismissed();
    OVNavigationController *navigation = navigationController();
    // Dismisses the navigation controller when there is one, which takes a message viewer pushed
    // on top along with the list. Otherwise only this screen goes.
    OVUIUtilities::dismiss(navigation ? static_cast<QWidget *>(navigation) : this);
}

// Does nothing for a null message or one with empty text.
void OVMessageCenterViewController::openMessage(Message *message)
{
    if (!message || message->text().isEmpty())
        return;
    auto *viewer = new OVMessageViewerViewController();
    // A push text goes through the viewer's helper, which turns plain text into HTML, while a
    // status text is stored as Base64 and is decoded. For another type no HTML is set and the
    // viewer has nothing to load.
    if (message->type().isValid() && message->type().toInt() == OVMessageDataModel::pushMessageType)
        viewer->setHtmlString(OVMessageViewerRepresentableVC::htmlStringForMessage(message, QString()));
    else if (message->type().isValid() && message->type().toInt() == OVMessageDataModel::statusMessageType)
        viewer->setHtmlString(OVUtilities::decodeBase64String(message->text()));
    OVNavigationController *navigation = navigationController();
    if (!navigation) {
        // The viewer was created without a parent, so nothing else would free it when it cannot be
        // pushed.
        viewer->deleteLater();
        return;
    }
    // An app link opened from the message closes the message centre too, not just the viewer.
    connect(viewer, &OVMessageViewerViewController::appLinkOpened, this, &OVMessageCenterViewController::closeAction);
    navigation->pushViewController(viewer, true);
}

// Saves only when the flag really changes. A message that is already read, or one the current
// server status still carries, is left untouched.
void OVMessageCenterViewController::markMessageAsRead(Message *message)
{
    if (!message || !message->isNew().toBool() || isCurrentStatusMessage(message))
        return;
    message->setIsNew(false);
    OVPersistency::sharedPersistency()->saveContext();
}

int OVMessageCenterViewController::numberOfSectionsInTableView(OVTableView *) { return int(fetchedResultsController()->sections().size()); }

int OVMessageCenterViewController::numberOfRowsInSection(OVTableView *, int section)
{
    const auto &sections = fetchedResultsController()->sections();
    // A section out of range has no rows.
    return section >= 0 && section < sections.size() ? sections.at(section).numberOfObjects() : 0;
}

OVTableCell *OVMessageCenterViewController::cellForRowAtIndexPath(OVTableView *, const OVIndexPath &indexPath)
{
    auto *cell = new OVMessageCell;
    const Message *message = messageAtIndexPath(indexPath);
    if (!message)
        return cell;
    cell->timeLabel()->setText(message->timestamp().isValid() ? OVDateFormatter::utcDateTimeFormatter().format(message->timestamp()) : QString());
    // toInt gives 0 for an invalid variant, so a missing type becomes -1 to keep it distinct from
    // a real type 0.
    const int type = message->type().isValid() ? message->type().toInt() : -1;
    if (type == OVMessageDataModel::pushMessageType) {
        cell->typeLabel()->setText(OVLocalizedString("type: push"));
        cell->messageTextLabel()->setText(message->text());
    } else if (type == OVMessageDataModel::statusMessageType) {
        cell->typeLabel()->setText(OVLocalizedString("type: status"));
        cell->messageTextLabel()->setText(message->title());
    }
    cell->setIsNew(message->isNew().toBool());
    return cell;
}

QString OVMessageCenterViewController::titleForHeaderInSection(OVTableView *, int section)
{
    const auto &sections = fetchedResultsController()->sections();
    if (section < 0 || section >= sections.size())
        return QString();
    bool number = false;
    // The section's name is the message type written as a number. The success flag matters because
    // a failed conversion also returns 0: a name such as "abc" gets no title instead of being
    // taken for type 0.
    const int type = sections.at(section).name().toInt(&number);
    if (!number)
        return QString();
    if (type == OVMessageDataModel::pushMessageType)
        return OVMessageDataModel::pushMessagesTitle();
    if (type == OVMessageDataModel::statusMessageType)
        return OVMessageDataModel::statusMessagesTitle();
    return QString();
}

// Takes its text from titleForHeaderInSection, and a section without a title gets no header view.
QWidget *OVMessageCenterViewController::viewForHeaderInSection(OVTableView *tableView, int section)
{
    const QString title = titleForHeaderInSection(tableView, section);
    if (title.isEmpty())
        return nullptr;
    auto *header = new OVTableViewHeaderFooterView(QStringLiteral("OVMessageHeaderFooterView"));
    header->textLabel()->setText(title);
    return header;
}

bool OVMessageCenterViewController::canEditRowAtIndexPath(OVTableView *, const OVIndexPath &indexPath)
{
    return !isCurrentStatusMessage(messageAtIndexPath(indexPath));
}

// Acts on style 1 alone. The row is not removed from the table here; the reload is left to
// controllerDidChangeContent.
void OVMessageCenterViewController::commitEditingStyle(OVTableView *, int editingStyle, const OVIndexPath &indexPath)
{
    if (editingStyle != 1)
        return;
    if (Message *message = messageAtIndexPath(indexPath)) {
        fetchedResultsController()->managedObjectContext()->deleteObject(message);
        OVPersistency::sharedPersistency()->saveContext();
    }
}

void OVMessageCenterViewController::didSelectRowAtIndexPath(OVTableView *, const OVIndexPath &indexPath)
{
    // While editing, a tap only selects, and the selection stays in the table for deleteAction to
    // collect.
    if (m_editing)
        return;
    m_table->deselectRowAtIndexPath(indexPath, false);
    // Looked up once and used for both calls, as marking saves the context and the index path need
    // not be resolved again. Both calls accept null.
    Message *message = messageAtIndexPath(indexPath);
    openMessage(message);
    markMessageAsRead(message);
}

// Reloads the whole table instead of applying single changes. The bar is set up again because Edit
// depends on the number of messages: when the last one goes, the button is disabled.
void OVMessageCenterViewController::controllerDidChangeContent(OVFetchedResultsController *)
{
    m_table->reloadData();
    setupNavigationItems();
}

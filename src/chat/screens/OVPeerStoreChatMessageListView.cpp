/*
 * Holds a chat's messages as list rows, paints and measures them as bubbles, and turns presses
 * into message operations. The delegate's paint creates a row's view model, which fetches the
 * thumbnail; when that arrives, the model forgets the row's height and signals, and the view
 * schedules a layout that measures the row anew. View models and heights are both keyed by message
 * id, not by row, so they survive rows moving. Menu choices also travel by id and end in the
 * operation callback, deletion by way of a confirmation.
 */
#include "OVPeerStoreChatMessageListView.h"

#include "OVPeerStoreChatHandleErrorsByShowingAlert.h"
#include "chat/OVPeerStoreChatDataManager.h"
#include "chat/OVPeerStoreChatLocalStoreService.h"
#include "chat/OVPeerStoreChatMessageBubbleViewModel.h"
#include "platform/foundation/OVNotificationCenter.h"
#include "ui/OVAlertController.h"
#include "ui/OVThemeManager.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>

OVPeerStoreChatMessageListModel::OVPeerStoreChatMessageListModel(const QString &messagesId, OVPeerStoreChatDataManager *dataManager,
                                                                 QObject *parent)
    : QAbstractListModel(parent)
    , m_messagesId(messagesId)
    , m_dataManager(dataManager)
    , m_leftBubbleTextColor(OVPeerStoreChatMessageBubbleView::leftBubbleTextColorForCurrentTheme())
{
    // A theme switch alters colours but no sizes, so a repaint is enough and the measured heights
    // stay. An empty list is left out because it has no first or last index to name.
    OVNotificationCenter::defaultCenter()->addObserver(this, OVThemeManager::colorSchemaChangedNotification(), [this](const OVNotification &) {
        m_leftBubbleTextColor = OVPeerStoreChatMessageBubbleView::leftBubbleTextColorForCurrentTheme();
        if (!m_messages.isEmpty())
            Q_EMIT dataChanged(index(0), index(int(m_messages.size()) - 1));
    });
}

OVPeerStoreChatMessageListModel::~OVPeerStoreChatMessageListModel()
{
    // The handler registered in the constructor captures this and has to go before the model does.
    OVNotificationCenter::defaultCenter()->removeObserver(this);
}

int OVPeerStoreChatMessageListModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: rows have no children, so a valid parent has none to count.
    return parent.isValid() ? 0 : int(m_messages.size());
}

QVariant OVPeerStoreChatMessageListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_messages.size())
        return {};
    const OVPeerStoreChatMessage &message = m_messages.at(index.row()).message;
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        // The message being edited reads as the text typed so far, so accessibility tools get what
        // the bubble shows.
        return message.id == m_editedId ? m_editedText : message.text;
    case Qt::UserRole:
        return message.id;
    default:
        return {};
    }
}

// Takes the cheapest update that fits. With a, b held, the list a, b, c compares two ids, finds
// them equal and inserts row 2; the list b, c differs at the first id and resets. A shorter list
// resets too, even when its ids match from the start.
void OVPeerStoreChatMessageListModel::setMessages(const QList<OVPeerStoreChatMessageWithUser> &messages)
{
    // Without a data manager or local store the values read last stay in use.
    if (OVPeerStoreChatLocalStoreService *local = m_dataManager ? m_dataManager->localStore() : nullptr) {
        m_localUserId = local->userId();
        m_acceptLargeImages = local->acceptLargeImages();
    }
    const qsizetype common = qMin(messages.size(), m_messages.size());
    bool samePrefix = true;
    for (qsizetype i = 0; i < common && samePrefix; ++i)
        samePrefix = messages.at(i).message.id == m_messages.at(i).message.id;
    // Rows of messages no longer listed give up their view models (and their temporary files).
    QSet<QString> listed;
    for (const auto &pair : messages)
        listed.insert(pair.message.id);
    // Erasing destroys the view model, which also ends its connections to this model; erase()
    // returns the next entry, so the loop doesn't step on a dead iterator.
    for (auto it = m_viewModels.begin(); it != m_viewModels.end();)
        it = listed.contains(it->first) ? std::next(it) : m_viewModels.erase(it);

    if (samePrefix && messages.size() >= m_messages.size()) {
        // Gathered before m_messages is replaced, while old and new can still be compared. The
        // image and the large-image token are checked besides ==, so a message that gains either
        // one counts as changed.
        QList<int> changed;
        for (qsizetype i = 0; i < common; ++i)
            if (!(messages.at(i) == m_messages.at(i)) || messages.at(i).message.hasImage() != m_messages.at(i).message.hasImage()
                || bool(messages.at(i).message.largeImageToken) != bool(m_messages.at(i).message.largeImageToken))
                changed.append(int(i));
        if (messages.size() > m_messages.size()) {
            // The range is inclusive and counts from the old size: going from 3 messages to 5
            // inserts rows 3 to 4. The assignment has to stand between the begin and end calls, as
            // views read rowCount() around them.
            beginInsertRows(QModelIndex(), int(m_messages.size()), int(messages.size()) - 1);
            m_messages = messages;
            endInsertRows();
        } else {
            m_messages = messages;
        }
        for (int row : std::as_const(changed)) {
            // The height goes before the signals, so a listener that measures at once doesn't get
            // the old one.
            m_heights.remove(m_messages.at(row).message.id);
            Q_EMIT dataChanged(index(row), index(row));
            Q_EMIT layoutOfRowChanged(row);
        }
        return;
    }
    beginResetModel();
    m_messages = messages;
    endResetModel();
    // Heights of messages still listed stay valid; those of the others go.
    for (auto it = m_heights.begin(); it != m_heights.end();)
        it = listed.contains(it.key()) ? std::next(it) : m_heights.erase(it);
}

// Gives -1 for an id that isn't listed, which callers holding an id across time must check for.
int OVPeerStoreChatMessageListModel::rowOf(const QString &messageId) const
{
    // Mostly asked for the newest rows.
    for (qsizetype i = m_messages.size() - 1; i >= 0; --i)
        if (m_messages.at(i).message.id == messageId)
            return int(i);
    return -1;
}

// Built afresh on each call from the model's current state; the row must be in range. The view
// model pointer is null until the row has been painted or otherwise asked for its view model.
OVPeerStoreChatMessageBubbleView OVPeerStoreChatMessageListModel::bubble(int row) const
{
    OVPeerStoreChatMessageBubbleView bubble;
    bubble.messageUser = m_messages.at(row);
    bubble.isEditing = m_isEditing;
    bubble.viewModel = existingBubbleViewModel(bubble.messageUser.message.id);
    bubble.leftBubbleTextColor = m_leftBubbleTextColor;
    bubble.localUserId = m_localUserId;
    bubble.acceptLargeImages = m_acceptLargeImages;
    // The check for an empty id keeps the editing text out of ordinary lists, where no edited
    // message is set.
    if (!m_editedId.isEmpty() && bubble.messageUser.message.id == m_editedId)
        bubble.editText = m_editedText;
    return bubble;
}

// One entry per message, holding the last width asked for: a height measured at 320 is replaced
// when 480 is asked for. Rounding up, 41.2 to 42, keeps the bubble's last fraction inside the row.
int OVPeerStoreChatMessageListModel::rowHeight(int row, int width) const
{
    const QString &id = m_messages.at(row).message.id;
    const auto found = m_heights.constFind(id);
    if (found != m_heights.constEnd() && found->first == width)
        return found->second;
    const int height = qCeil(bubble(row).height(width));
    m_heights.insert(id, {width, height});
    return height;
}

OVPeerStoreChatMessageBubbleViewModel *OVPeerStoreChatMessageListModel::existingBubbleViewModel(const QString &messageId) const
{
    const auto found = m_viewModels.find(messageId);
    return found == m_viewModels.end() ? nullptr : found->second.get();
}

OVPeerStoreChatMessageBubbleViewModel *OVPeerStoreChatMessageListModel::bubbleViewModel(int row)
{
    const OVPeerStoreChatMessage &message = m_messages.at(row).message;
    if (auto *existing = existingBubbleViewModel(message.id))
        return existing;
    auto model = std::make_unique<OVPeerStoreChatMessageBubbleViewModel>(message, m_messagesId, m_dataManager.data());
    OVPeerStoreChatMessageBubbleViewModel *viewModel = model.get();
    const QString id = message.id;
    // The handlers keep the id, since the row may have moved by the time an image arrives. A
    // thumbnail can change the bubble's size and goes through rowChanged(); progress is a repaint
    // alone.
    connect(viewModel, &OVPeerStoreChatMessageBubbleViewModel::thumbnailImageChanged, this, [this, id] { rowChanged(id); });
    connect(viewModel, &OVPeerStoreChatMessageBubbleViewModel::progressChanged, this, [this, id] {
        const int at = rowOf(id);
        if (at >= 0)
            Q_EMIT dataChanged(index(at), index(at));
    });
    // Stored and connected before the fetch starts, so even an immediate signal is heard and finds
    // the view model in the map.
    m_viewModels.emplace(id, std::move(model));
    // The thumbnail is fetched once per bubble, when it first shows.
    if (message.thumbnailImageToken)
        viewModel->fetchImage(OVPeerStoreChatAttachmentKind::ThumbnailImage);
    return viewModel;
}

void OVPeerStoreChatMessageListModel::rowChanged(const QString &messageId)
{
    // Forgotten even when the id has no row at present, so no outdated height is left for it.
    m_heights.remove(messageId);
    const int row = rowOf(messageId);
    if (row < 0)
        return;
    Q_EMIT dataChanged(index(row), index(row));
    Q_EMIT layoutOfRowChanged(row);
}

void OVPeerStoreChatMessageListModel::setEditing(bool editing)
{
    m_isEditing = editing;
}

void OVPeerStoreChatMessageListModel::setEditedMessage(const QString &messageId, const QString &text)
{
    // Both fields are set before rowChanged(), because the refreshed row reads them through
    // bubble(). The height is dropped with each change of text, as the bubble may gain or lose a
    // line.
    m_editedId = messageId;
    m_editedText = text;
    rowChanged(messageId);
}

OVPeerStoreChatMessageBubbleDelegate::OVPeerStoreChatMessageBubbleDelegate(QListView *view)
    : QStyledItemDelegate(view)
    , m_view(view)
{
}

void OVPeerStoreChatMessageBubbleDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    auto *model = qobject_cast<OVPeerStoreChatMessageListModel *>(m_view->model());
    if (!model)
        return;
    // Showing is what makes a row's view model (and starts its thumbnail).
    model->bubbleViewModel(index.row());
    // Comes after the view model is made, since bubble() merely looks up an existing one. The base
    // class paint isn't called, so no selection or hover is drawn.
    model->bubble(index.row()).paint(*painter, QRectF(option.rect));
}

QSize OVPeerStoreChatMessageBubbleDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &index) const
{
    auto *model = qobject_cast<OVPeerStoreChatMessageListModel *>(m_view->model());
    if (!model)
        return {};
    // The viewport's width, which leaves out the scroll bar, is the width the rows really get.
    const int width = m_view->viewport()->width();
    return QSize(width, model->rowHeight(index.row(), width));
}

OVPeerStoreChatMessageListView::OVPeerStoreChatMessageListView(OVPeerStoreChatMessageListModel *model, QWidget *parent)
    : QListView(parent)
    , m_model(model)
{
    setObjectName(QStringLiteral("chatMessageList"));
    setModel(model);
    setItemDelegate(new OVPeerStoreChatMessageBubbleDelegate(this));
    setSelectionMode(QAbstractItemView::NoSelection);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setResizeMode(QListView::Adjust);
    // Long chats are laid out 200 rows at a time, with events handled in between.
    setLayoutMode(QListView::Batched);
    setBatchSize(200);
    setUniformItemSizes(false);
    setFrameShape(QFrame::NoFrame);
    // Pressing on the list leaves the keyboard focus where it is, for instance in the input bar.
    setFocusPolicy(Qt::NoFocus);
    setMouseTracking(false);
    // With no background of its own, the list lets the widget behind it show through, such as the
    // editor's themed page.
    viewport()->setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    m_longPress.setSingleShot(true);
    m_longPress.setInterval(500);
    // The row is looked up when the time is up, not at the press, so the menu belongs to whatever
    // message then lies under the point.
    connect(&m_longPress, &QTimer::timeout, this, [this] {
        const QModelIndex index = indexAt(m_pressPosition);
        if (index.isValid())
            openContextMenu(index.row(), m_pressPosition);
    });
    // A new height moves the rows below, which a repaint can't do. The layout is scheduled, so
    // several changes in one turn of the event loop share it.
    connect(model, &OVPeerStoreChatMessageListModel::layoutOfRowChanged, this, [this] { scheduleDelayedItemsLayout(); });
}

QList<OVPeerStoreChatMessageBubbleView::MenuItem> OVPeerStoreChatMessageListView::menuItemsAt(int row) const
{
    // bubble() needs a valid row, so one out of range is answered here with no items.
    if (row < 0 || row >= m_model->rowCount())
        return {};
    return m_model->bubble(row).menuItems();
}

QString OVPeerStoreChatMessageListView::menuItemTitle(OVPeerStoreChatMessageBubbleView::MenuItem item)
{
    switch (item) {
    case OVPeerStoreChatMessageBubbleView::MenuItem::ViewImage:
        return localizedText(QStringLiteral("View Image"));
    case OVPeerStoreChatMessageBubbleView::MenuItem::Edit:
        return localizedText(QStringLiteral("Edit"));
    case OVPeerStoreChatMessageBubbleView::MenuItem::Delete:
        return localizedText(QStringLiteral("Delete"));
    }
    return QString();
}

// A row without items returns null and leaves a menu already open alone. popup() doesn't block, so
// the menu is still open on return and deletes itself on closing.
QMenu *OVPeerStoreChatMessageListView::openContextMenu(int row, const QPoint &position)
{
    const QList<OVPeerStoreChatMessageBubbleView::MenuItem> items = menuItemsAt(row);
    if (items.isEmpty())
        return nullptr;
    if (m_menu)
        m_menu->close();
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("chatMessageMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // The id is kept because the list can change under an open menu: if two older messages appear
    // above row 4, the choice acts on row 6; if the message has gone, it does nothing.
    const QString id = m_model->messages().at(row).message.id;
    for (auto item : items) {
        QAction *action = menu->addAction(menuItemTitle(item));
        connect(action, &QAction::triggered, this, [this, id, item] {
            const int at = m_model->rowOf(id);
            if (at >= 0)
                chooseMenuItem(at, item);
        });
    }
    m_menu = menu;
    menu->popup(viewport()->mapToGlobal(position));
    return menu;
}

void OVPeerStoreChatMessageListView::chooseMenuItem(int row, OVPeerStoreChatMessageBubbleView::MenuItem item)
{
    if (row < 0 || row >= m_model->rowCount())
        return;
    // A copy, so the message stays valid if the callback changes the list.
    const OVPeerStoreChatMessage message = m_model->messages().at(row).message;
    switch (item) {
    case OVPeerStoreChatMessageBubbleView::MenuItem::ViewImage:
        if (m_operationCallback)
            m_operationCallback(OVPeerStoreChatMessageOperation::PresentAttachment, message);
        else
            reportError(OVPeerStoreChatAttachmentError::unknown(localizedText(QStringLiteral("There was a problem displaying the attachment"))));
        break;
    case OVPeerStoreChatMessageBubbleView::MenuItem::Edit:
        if (m_operationCallback)
            m_operationCallback(OVPeerStoreChatMessageOperation::Edit, message);
        else
            reportError(OVPeerStoreChatAppError::unknown(localizedText(QStringLiteral("Something went wrong with Edit operation"))));
        break;
    case OVPeerStoreChatMessageBubbleView::MenuItem::Delete:
        // The callback is checked before asking, so nobody confirms a deletion that nothing would
        // carry out.
        if (m_operationCallback)
            askToDelete(row);
        else
            reportError(OVPeerStoreChatAppError::unknown(localizedText(QStringLiteral("Something went wrong with Delete operation"))));
        break;
    }
}

void OVPeerStoreChatMessageListView::askToDelete(int row)
{
    OVPeerStoreChatMessageBubbleViewModel *viewModel = m_model->bubbleViewModel(row);
    viewModel->setPresentDeleteAlert(true);
    if (m_deleteConfirmation)
        m_deleteConfirmation->close();
    auto *alert = new OVAlertController(localizedText(QStringLiteral("Delete This Message")), QString());
    alert->setObjectName(QStringLiteral("chatDeleteConfirmation"));
    QAbstractButton *remove = alert->addButton(localizedText(QStringLiteral("Delete")), QMessageBox::DestructiveRole);
    alert->addButton(localizedText(QStringLiteral("Cancel")), QMessageBox::RejectRole);
    // The confirmation keeps its own copy of the message, so Delete applies to the one asked about
    // even if rows move meanwhile.
    const OVPeerStoreChatMessage message = m_model->messages().at(row).message;
    QPointer<OVPeerStoreChatMessageBubbleViewModel> bound(viewModel);
    // A message with a thumbnail token is deleted as an image, any other as text. The callback is
    // checked again because it may have been replaced since the question opened.
    connect(remove, &QAbstractButton::clicked, this, [this, message] {
        if (m_operationCallback)
            m_operationCallback(message.thumbnailImageToken ? OVPeerStoreChatMessageOperation::DeleteImage
                                                            : OVPeerStoreChatMessageOperation::DeleteText,
                                message);
    });
    // The confirmation is open exactly while the view model's flag is up.
    connect(alert, &QObject::destroyed, viewModel, [bound] {
        if (bound)
            bound->setPresentDeleteAlert(false);
    });
    connect(alert, &QMessageBox::finished, viewModel, [bound] {
        if (bound)
            bound->setPresentDeleteAlert(false);
    });
    m_deleteConfirmation = alert;
    alert->show();
}

void OVPeerStoreChatMessageListView::reportError(const OVPeerStoreChatError &error)
{
    // The handler is looked up at the moment of the error, starting from this widget; with none
    // found, the error goes no further.
    if (OVPeerStoreChatErrorHandler *handler = OVPeerStoreChatHandleErrorsByShowingAlert::handlerFor(this))
        handler->report(error);
}

void OVPeerStoreChatMessageListView::scrollToEnd()
{
    const int rows = m_model->rowCount();
    if (rows == 0)
        return;
    // Row changes just schedule their layout, so a pending one is carried out before the last
    // row's position is used.
    executeDelayedItemsLayout();
    scrollTo(m_model->index(rows - 1), QAbstractItemView::EnsureVisible);
}

// The result is in viewport coordinates and widened to whole pixels: edges at 10.5 and 40.7 become
// 10 and 41. The row must exist.
QRect OVPeerStoreChatMessageListView::bubbleRectOfRow(int row) const
{
    const QRect rowRect = visualRect(m_model->index(row));
    return m_model->bubble(row).bubbleRect(QRectF(rowRect)).toAlignedRect();
}

void OVPeerStoreChatMessageListView::mousePressEvent(QMouseEvent *event)
{
    // Only the left button starts the timer; the secondary button comes through
    // contextMenuEvent(). The position kept here serves both the menu and the drag distance.
    if (event->button() == Qt::LeftButton) {
        m_pressPosition = event->position().toPoint();
        m_longPress.start();
    }
    QListView::mousePressEvent(event);
}

void OVPeerStoreChatMessageListView::mouseMoveEvent(QMouseEvent *event)
{
    // A drag scrolls the list: no menu then.
    if ((event->buttons() & Qt::LeftButton) && (event->position().toPoint() - m_pressPosition).manhattanLength() > 10) {
        // The distance is the sum of both axes: 6 across and 5 down make 11 and count as a drag, 6
        // and 4 make 10 and don't. Each further move past the limit emits dragged() again.
        m_longPress.stop();
        Q_EMIT dragged();
    }
    QListView::mouseMoveEvent(event);
}

void OVPeerStoreChatMessageListView::mouseReleaseEvent(QMouseEvent *event)
{
    // A release within the half second stops the timer, so a short tap opens no menu.
    m_longPress.stop();
    QListView::mouseReleaseEvent(event);
}

void OVPeerStoreChatMessageListView::contextMenuEvent(QContextMenuEvent *event)
{
    const QModelIndex index = indexAt(event->pos());
    if (index.isValid())
        openContextMenu(index.row(), event->pos());
    // Accepted even beside the rows, so the event isn't passed on to a parent widget.
    event->accept();
}

void OVPeerStoreChatMessageListView::resizeEvent(QResizeEvent *event)
{
    QListView::resizeEvent(event);
    // At a new width the stored heights no longer match, and this layout makes rowHeight() measure
    // again.
    scheduleDelayedItemsLayout();
}

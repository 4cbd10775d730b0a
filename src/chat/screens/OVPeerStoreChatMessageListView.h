#pragma once

#include "OVPeerStoreChatMessageBubbleView.h"
#include "chat/OVPeerStoreChatDataManager.h"
#include "chat/OVPeerStoreChatViewModel.h"
#include "ui/OVAlertController.h"

#include <QAbstractListModel>
#include <QHash>
#include <QListView>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTimer>
#include <functional>
#include <memory>

class OVPeerStoreChatMessageBubbleViewModel;

// The rows of a chat: one message with its sender each, oldest first. A row's bubble view model
// is made the first time the row shows and kept by message id while the message is listed, so
// only rows that were seen fetch their thumbnails, and a new list keeps each row's state.
// Main thread only.
class OVPeerStoreChatMessageListModel : public QAbstractListModel
{
    Q_OBJECT
public:
    OVPeerStoreChatMessageListModel(const QString &messagesId, OVPeerStoreChatDataManager *dataManager, QObject *parent = nullptr);
    ~OVPeerStoreChatMessageListModel() override;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;

    // A new list: rows of the same ids in the same order are updated in place, messages added
    // at the end are inserted; anything else resets the list.
    void setMessages(const QList<OVPeerStoreChatMessageWithUser> &messages);
    const QList<OVPeerStoreChatMessageWithUser> &messages() const { return m_messages; }
    int rowOf(const QString &messageId) const;

    // The bubble of a row as it is to be drawn now (no view model is made for it).
    OVPeerStoreChatMessageBubbleView bubble(int row) const;
    // The row's height at the width, measured once per width and message state.
    int rowHeight(int row, int width) const;
    // The row's bubble view model, made when first asked and then fetching its thumbnail once.
    OVPeerStoreChatMessageBubbleViewModel *bubbleViewModel(int row);
    OVPeerStoreChatMessageBubbleViewModel *existingBubbleViewModel(const QString &messageId) const;
    int bubbleViewModelCount() const { return int(m_viewModels.size()); }

    // Rows drawn in editing mode offer no menu.
    void setEditing(bool editing);
    bool isEditing() const { return m_isEditing; }
    // The message editor's live bubble: the edited message drawn with the text being typed.
    void setEditedMessage(const QString &messageId, const QString &text);
    // Others' text colour; follows the theme switches while the list lives.
    const QColor &leftBubbleTextColor() const { return m_leftBubbleTextColor; }
    OVPeerStoreChatDataManager *dataManager() const { return m_dataManager; }
    const QString &messagesId() const { return m_messagesId; }

Q_SIGNALS:
    void layoutOfRowChanged(int row);

private:
    void rowChanged(const QString &messageId);

    QString m_messagesId;
    QPointer<OVPeerStoreChatDataManager> m_dataManager;
    QList<OVPeerStoreChatMessageWithUser> m_messages;
    std::unordered_map<QString, std::unique_ptr<OVPeerStoreChatMessageBubbleViewModel>> m_viewModels;
    bool m_isEditing = false;
    // The local chat user and its large-image switch, read when a new list comes.
    std::optional<QString> m_localUserId;
    bool m_acceptLargeImages = false;
    QString m_editedId;
    QString m_editedText;
    QColor m_leftBubbleTextColor;
    mutable QHash<QString, QPair<int, int>> m_heights; // message id: width, height
};

// Paints each row as its bubble and measures it at the list's width.
class OVPeerStoreChatMessageBubbleDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit OVPeerStoreChatMessageBubbleDelegate(QListView *view);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    QListView *m_view;
};

// The list of a chat room or of the message editor: bubbles oldest first, a context menu on a
// press held half a second or on the secondary button, with "View Image", "Edit" and "Delete" as
// the row allows, and the "Delete This Message" confirmation. The chosen operation goes to the
// operation callback; without one the menu's actions report an error through the chat error
// handler above the list. Main thread only.
class OVPeerStoreChatMessageListView : public QListView
{
    Q_OBJECT
public:
    using OperationCallback = std::function<void(OVPeerStoreChatMessageOperation, const OVPeerStoreChatMessage &)>;

    explicit OVPeerStoreChatMessageListView(OVPeerStoreChatMessageListModel *model, QWidget *parent = nullptr);

    OVPeerStoreChatMessageListModel *messageModel() const { return m_model; }
    void setOperationCallback(OperationCallback callback) { m_operationCallback = std::move(callback); }

    // The items the row's context menu offers now.
    QList<OVPeerStoreChatMessageBubbleView::MenuItem> menuItemsAt(int row) const;
    // Opens the row's context menu at the point (viewport coordinates); returns the menu, which
    // closes by itself.
    class QMenu *openContextMenu(int row, const QPoint &position);
    // Carries out a menu item of a row as the menu would.
    void chooseMenuItem(int row, OVPeerStoreChatMessageBubbleView::MenuItem item);
    // The delete confirmation on screen, if any.
    OVAlertController *deleteConfirmation() const { return m_deleteConfirmation; }
    // Scrolls so that the newest row shows.
    void scrollToEnd();
    QRect bubbleRectOfRow(int row) const;

    static QString menuItemTitle(OVPeerStoreChatMessageBubbleView::MenuItem item);

Q_SIGNALS:
    // The list is being dragged: the keyboard gives way.
    void dragged();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void askToDelete(int row);
    void reportError(const OVPeerStoreChatError &error);

    OVPeerStoreChatMessageListModel *m_model;
    OperationCallback m_operationCallback;
    QTimer m_longPress;
    QPoint m_pressPosition;
    QPointer<OVAlertController> m_deleteConfirmation;
    QPointer<QMenu> m_menu;
};

#pragma once

#include "ui/NavigationConfigurator.h"
#include <QColor>
#include <QPointer>
#include <QWidget>

class OVNavigationController;
class OVPeerStoreChatDataManager;
class OVPeerStoreChatInputView;
class OVPeerStoreChatMessageEditViewModel;
class OVPeerStoreChatMessageListModel;
class OVPeerStoreChatMessageListView;
class QToolButton;

// The full-screen editor of one's own text message: the conversation up to the edited message,
// the edited message as a live bubble that follows the typing, and the input bar on the text.
// Cancel tells the cancel callback, then closes; Save and the bar's send button save. The other
// bubbles show the messages as they were when the editor opened and offer no menu.
// Main thread only.
class OVPeerStoreChatMessageEditView : public QWidget
{
    Q_OBJECT
public:
    // Takes the view model over.
    OVPeerStoreChatMessageEditView(OVPeerStoreChatMessageEditViewModel *viewModel, const QString &roomName,
                                   OVPeerStoreChatDataManager *dataManager, QWidget *parent = nullptr);
    ~OVPeerStoreChatMessageEditView() override;

    OVPeerStoreChatMessageEditViewModel *viewModel() const { return m_viewModel; }
    OVPeerStoreChatMessageListView *listView() const { return m_list; }
    OVPeerStoreChatInputView *inputView() const { return m_input; }
    QToolButton *cancelButton() const { return m_cancel; }
    QToolButton *saveButton() const { return m_save; }
    OVNavigationController *navigation() const { return m_navigation; }
    QString roomName() const { return m_roomName; }
    QColor tableViewBackgroundColor() const { return m_tableViewBackgroundColor; }

    // The collection the surrounding bubbles are made for: none such exists, so they keep the
    // messages as they were.
    static QString placeholderMessagesId() { return QStringLiteral("placeholder_in_MessageEditView"); }
    void updateColors();

Q_SIGNALS:
    // Cancel was tapped: the callback has run, the editor is to close.
    void dismissed();

private:
    void scrollToLastMessage();

    OVPeerStoreChatMessageEditViewModel *m_viewModel;
    QString m_roomName;
    OVPeerStoreChatMessageListModel *m_model;
    OVPeerStoreChatMessageListView *m_list;
    OVPeerStoreChatInputView *m_input;
    OVNavigationController *m_navigation;
    QWidget *m_page;
    QToolButton *m_cancel;
    QToolButton *m_save;
    QPointer<NavigationConfigurationViewController> m_configuration;
    QColor m_tableViewBackgroundColor;
    QColor m_tableViewFolderBackgroundColor;
    QColor m_navigationTintColor;
    QColor m_navigationBarColor;
};

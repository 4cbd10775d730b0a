#pragma once

#include "OVPeerStoreChatAttachmentPreview.h"
#include "OVPeerStoreChatMessageEditView.h"
#include "chat/OVPeerStoreChatRecords.h"
#include "ui/NavigationConfigurator.h"

#include <QByteArray>
#include <QColor>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class OVNavigationController;
#include "chat/OVPeerStoreChatDataManager.h"
class OVPeerStoreChatErrorHandler;
class OVPeerStoreChatInputView;
class OVPeerStoreChatMessageListModel;
class OVPeerStoreChatMessageListView;
class OVPeerStoreChatViewModel;
class QAction;
class QToolButton;

// A photo the crew picked in the photo library: its bytes, or none when it could not be read.
struct OVPeerStoreChatPickedPhoto
{
    std::optional<QByteArray> data;
};

// One chat room: its messages as bubbles oldest first, scrolled to the newest; the photo button
// and the input bar; the full-screen editor of one's own message and the preview of a message's
// large image. The room's view model is made when the screen first shows. Errors of the screen
// itself (photo loading, sending an image) go to the error handler installed on it by its maker;
// the rows and the editor report to a second handler inside. Main thread only.
class OVPeerStoreChatView : public QWidget
{
    Q_OBJECT
public:
    // Asks the crew for a photo; the answer is none when nothing was picked.
    using PhotoPicker = std::function<void(QWidget *parent, std::function<void(std::optional<OVPeerStoreChatPickedPhoto>)>)>;

    explicit OVPeerStoreChatView(const OVPeerStoreChatRoom &room, OVPeerStoreChatDataManager *dataManager = nullptr,
                                 QWidget *parent = nullptr);
    ~OVPeerStoreChatView() override;

    // Null until the screen first shows.
    OVPeerStoreChatViewModel *viewModel() const { return m_viewModel; }
    OVPeerStoreChatMessageListView *listView() const { return m_list; }
    OVPeerStoreChatMessageListModel *listModel() const { return m_model; }
    OVPeerStoreChatInputView *inputView() const { return m_input; }
    QToolButton *photoButton() const { return m_photoButton; }
    QToolButton *closeButton() const { return m_closeButton; }
    // The share button; shown only for a private room.
    QToolButton *shareButton() const { return m_shareButton; }
    OVNavigationController *navigation() const { return m_navigation; }
    OVPeerStoreChatMessageEditView *editView() const { return m_editView; }
    OVPeerStoreChatAttachmentPreview *attachmentPreview() const { return m_preview; }
    QString title() const;
    // How many times the list was scrolled to its newest row.
    int scrollsToEnd() const { return m_scrollsToEnd; }

    // The photo library the photo button asks (by default a file dialog on the pictures folder).
    static void setPhotoPicker(PhotoPicker picker);
    static PhotoPicker defaultPhotoPicker();

    // The close button: the screen leaves the window.
    void dismiss();

Q_SIGNALS:
    void dismissed();

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void makeViewModel();
    void updateTitle();
    void updateColors();
    void updateShareButton();
    void messagesChanged();
    void keyboardChanged();
    void scrollToEnd();
    void pickPhoto();
    void photoPicked(const std::optional<OVPeerStoreChatPickedPhoto> &photo);
    void editingChanged();
    void attachmentChanged();
    void placeCovers();
    OVPeerStoreChatErrorHandler *errorHandler();

    OVPeerStoreChatRoom m_initialRoom;
    QPointer<OVPeerStoreChatDataManager> m_dataManager;
    OVPeerStoreChatViewModel *m_viewModel = nullptr;
    QWidget *m_container;
    QWidget *m_page;
    OVNavigationController *m_navigation;
    OVPeerStoreChatMessageListModel *m_model = nullptr;
    OVPeerStoreChatMessageListView *m_list = nullptr;
    OVPeerStoreChatInputView *m_input;
    QToolButton *m_photoButton;
    QToolButton *m_closeButton;
    QToolButton *m_shareButton;
    QAction *m_shareItem = nullptr;
    QPointer<OVPeerStoreChatMessageEditView> m_editView;
    QPointer<OVPeerStoreChatAttachmentPreview> m_preview;
    QPointer<NavigationConfigurationViewController> m_configuration;
    QColor m_tableViewBackgroundColor;
    QColor m_navigationTintColor;
    QColor m_navigationBarColor;
    int m_messageCount = 0;
    int m_scrollsToEnd = 0;
};

/*
 * Assembles the chat screen and connects its widgets to a view model that is created when the
 * screen is first shown. Text, taps and message operations go into the view model; its signals
 * come back here and update the list, title, share button and covers. The editor is laid over the
 * navigation container and the attachment preview over the whole view, both following flags in the
 * view model. Failures go to the error handler found for this view. Slots wired in the constructor
 * can run before the view model exists, so they test for it first.
 */
#include "OVPeerStoreChatView.h"

#include "OVPeerStoreChatAttachmentPreview.h"
#include "OVPeerStoreChatColors.h"
#include "OVPeerStoreChatHandleErrorsByShowingAlert.h"
#include "OVPeerStoreChatInputView.h"
#include "OVPeerStoreChatMessageEditView.h"
#include "OVPeerStoreChatMessageListView.h"
#include "OVPeerStoreChatSymbols.h"
#include "chat/OVPeerStoreChatDataManager.h"
#include "chat/OVPeerStoreChatLocalStoreService.h"
#include "chat/OVPeerStoreChatMessageBubbleViewModel.h"
#include "chat/OVPeerStoreChatMessageEditViewModel.h"
#include "chat/OVPeerStoreChatViewModel.h"
#include "platform/foundation/OVNotificationCenter.h"
#include "ui/NavigationConfigurator.h"
#include "ui/OVNavigationController.h"
#include "ui/OVNavigationItem.h"
#include "core/OVLocalized.h"
#include "ui/OVPhotoLibrary.h"
#include "ui/OVThemeManager.h"

#include <QEvent>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QImage>
#include <QPointer>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidgetAction>

namespace {

// One picker serves all chat views in the process. It is returned by reference so that
// setPhotoPicker() can replace it in place.
OVPeerStoreChatView::PhotoPicker &chatPhotoPicker()
{
    static OVPeerStoreChatView::PhotoPicker picker = OVPeerStoreChatView::defaultPhotoPicker();
    return picker;
}


}

// Builds the widgets and wires them, but leaves opening the room to the first showEvent(). A null
// data manager means the shared one. Widgets created here without a parent get one when they are
// put into a layout or the navigation controller.
OVPeerStoreChatView::OVPeerStoreChatView(const OVPeerStoreChatRoom &room, OVPeerStoreChatDataManager *dataManager, QWidget *parent)
    : QWidget(parent)
    , m_initialRoom(room)
    , m_dataManager(dataManager ? dataManager : OVPeerStoreChatDataManager::shared())
    , m_container(new QWidget(this))
    , m_page(new QWidget)
    , m_input(new OVPeerStoreChatInputView)
    , m_photoButton(new QToolButton)
    , m_closeButton(new QToolButton)
    , m_shareButton(new QToolButton)
{
    // The object names here and on the page are also the selectors of the style sheets set in
    // updateColors(), so they have to change together.
    setObjectName(QStringLiteral("chatView"));
    setAttribute(Qt::WA_StyledBackground, true);
    m_container->setObjectName(QStringLiteral("chatContainer"));
    m_page->setObjectName(QStringLiteral("chatPage"));
    m_page->setAttribute(Qt::WA_StyledBackground, true);
    m_model = new OVPeerStoreChatMessageListModel(room.messagesId, m_dataManager, this);
    m_list = new OVPeerStoreChatMessageListView(m_model);

    // The bottom row: the photo button (56 x 44, 12 points before and 4 after its symbol) and the bar.
    m_photoButton->setObjectName(QStringLiteral("chatPhotoButton"));
    m_photoButton->setAccessibleName(QStringLiteral("Photo"));
    m_photoButton->setAutoRaise(true);
    m_photoButton->setFixedSize(56, 44);
    m_photoButton->setIconSize(QSize(28, 28));
    m_photoButton->setIcon(OVPeerStoreChatSymbols::icon(QStringLiteral("camera.fill"), OVPeerStoreChatColors::accent()));
    m_photoButton->setStyleSheet(QStringLiteral("QToolButton { border: none; padding-left: 12px; padding-right: 4px; }"));
    m_photoButton->setCursor(Qt::PointingHandCursor);
    connect(m_photoButton, &QToolButton::clicked, this, &OVPeerStoreChatView::pickPhoto);
    auto *bottom = new QHBoxLayout;
    bottom->setContentsMargins(0, 0, 0, 0);
    bottom->setSpacing(0);
    bottom->addWidget(m_photoButton, 0, Qt::AlignVCenter);
    bottom->addWidget(m_input, 1);
    auto *column = new QVBoxLayout(m_page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_list, 1);
    column->addLayout(bottom);

    // The bar: the close button at the leading side, the share button for a private room.
    m_closeButton->setObjectName(QStringLiteral("chatCloseButton"));
    m_closeButton->setAccessibleName(QStringLiteral("Close"));
    m_closeButton->setAutoRaise(true);
    m_closeButton->setFixedSize(44, 44);
    m_closeButton->setIconSize(QSize(24, 24));
    m_closeButton->setCursor(Qt::PointingHandCursor);
    connect(m_closeButton, &QToolButton::clicked, this, &OVPeerStoreChatView::dismiss);
    m_shareButton->setObjectName(QStringLiteral("chatShareButton"));
    m_shareButton->setAutoRaise(true);
    m_shareButton->setFixedSize(44, 44);
    m_shareButton->setIconSize(QSize(24, 24));
    connect(m_shareButton, &QToolButton::clicked, this, [this] {
        if (m_viewModel)
            m_viewModel->setPresentShareRoomScreen(true);
    });
    OVNavigationItem *item = OVNavigationItem::navigationItemOf(m_page);
    item->setLeftBarButtonItems({OVNavigationItem::barButtonItemWithCustomView(m_closeButton, m_page)});
    // Kept as a member and not added to the bar yet, since updateShareButton() puts it in and
    // takes it out according to the room.
    m_shareItem = OVNavigationItem::barButtonItemWithCustomView(m_shareButton, m_page);
    m_navigation = new OVNavigationController(m_page, m_container);
    auto *containerLayout = new QVBoxLayout(m_container);
    containerLayout->setContentsMargins(0, 0, 0, 0);
    containerLayout->addWidget(m_navigation);
    // The rows and the editor report to a handler of their own, inside the screen.
    OVPeerStoreChatHandleErrorsByShowingAlert::install(m_container);

    m_list->setOperationCallback([this](OVPeerStoreChatMessageOperation operation, const OVPeerStoreChatMessage &message) {
        if (m_viewModel)
            m_viewModel->handleMessageOperation(operation, message);
    });
    connect(m_input, &OVPeerStoreChatInputView::textEdited, this, [this](const QString &text) {
        if (m_viewModel)
            m_viewModel->setInputText(text);
    });
    // Dragging the list takes the focus from the input. The text view's focusChanged signal then
    // carries this on to the view model.
    connect(m_list, &OVPeerStoreChatMessageListView::dragged, m_input->textView(), [this] { m_input->textView()->clearFocus(); });
    m_input->setOnSendButtonTappedCallback([this] {
        if (m_viewModel)
            m_viewModel->sendMessage();
    });

    // Has to exist before the first updateColors() call below, which skips the navigation colours
    // while this is null.
    m_configuration = NavigationConfigurator{}.makeUIViewController(m_page);
    // The callback captures this view as a raw pointer, so the destructor must remove the
    // observer.
    OVNotificationCenter::defaultCenter()->addObserver(this, OVThemeManager::colorSchemaChangedNotification(),
                                                       [this](const OVNotification &) { updateColors(); });
    updateColors();
    updateTitle();
    updateShareButton();
}

OVPeerStoreChatView::~OVPeerStoreChatView()
{
    // Without this a later theme change would call updateColors() on a destroyed view.
    OVNotificationCenter::defaultCenter()->removeObserver(this);
}

void OVPeerStoreChatView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    placeCovers();
    // A view that is hidden and shown again keeps its view model, and with it the room and the
    // typed text.
    if (!m_viewModel)
        makeViewModel();
    // Scrolling waits for the next turn of the event loop, when the layout started by the show has
    // had a chance to settle. The QPointer covers a view deleted before then.
    QTimer::singleShot(0, this, [self = QPointer<OVPeerStoreChatView>(this)] {
        if (self)
            self->scrollToEnd();
    });
}

void OVPeerStoreChatView::makeViewModel()
{
    // Creates the view model, connects its signals and then copies its present state into the
    // widgets. Runs once per view, since showEvent() calls it only while there is no view model.
    m_viewModel = new OVPeerStoreChatViewModel(m_initialRoom, m_dataManager, this);
    // The error is copied and reported on the next turn, so that no alert is raised in the middle
    // of the show event. The handler is looked up at that later moment too.
    if (m_viewModel->openError()) {
        const OVPeerStoreChatError error(*m_viewModel->openError());
        QTimer::singleShot(0, this, [self = QPointer<OVPeerStoreChatView>(this), error] {
            if (self && self->errorHandler())
                self->errorHandler()->report(error);
        });
    }
    connect(m_viewModel, &OVPeerStoreChatViewModel::messagesWithUsersChanged, this, &OVPeerStoreChatView::messagesChanged);
    connect(m_viewModel, &OVPeerStoreChatViewModel::roomNameChanged, this, [this] {
        updateTitle();
        updateShareButton();
    });
    connect(m_viewModel, &OVPeerStoreChatViewModel::inputTextChanged, this, [this] {
        // Stops the two-way binding from echoing. Typed text reaches the view model through
        // textEdited and comes back equal, so the field and its cursor are left alone. Text
        // changed by the view model differs and is written.
        if (m_input->textView()->boundText() != m_viewModel->inputText())
            m_input->setText(m_viewModel->inputText());
    });
    connect(m_viewModel, &OVPeerStoreChatViewModel::keyboardStatusChanged, this, &OVPeerStoreChatView::keyboardChanged);
    connect(m_viewModel, &OVPeerStoreChatViewModel::editingChanged, this, &OVPeerStoreChatView::editingChanged);
    connect(m_viewModel, &OVPeerStoreChatViewModel::presentAttachmentViewChanged, this, &OVPeerStoreChatView::attachmentChanged);
    connect(m_viewModel, &OVPeerStoreChatViewModel::sendFailed, this, [this](const OVPeerStoreChatError &error) {
        if (OVPeerStoreChatErrorHandler *handler = errorHandler())
            handler->report(error);
    });
    connect(m_input->textView(), &OVPeerStoreChatExpandingTextView::focusChanged, m_viewModel,
            &OVPeerStoreChatViewModel::inputFocusChanged);
    // Signals report changes from now on, so whatever the view model already holds is fetched once
    // by hand.
    m_input->setText(m_viewModel->inputText());
    messagesChanged();
    updateTitle();
    updateShareButton();
}

OVPeerStoreChatErrorHandler *OVPeerStoreChatView::errorHandler()
{
    // Looked up on each call rather than stored. The result can be null, so code that reports an
    // error tests it first.
    return OVPeerStoreChatHandleErrorsByShowingAlert::handlerFor(this);
}

// The fixed public title needs both a local store in basic chat mode and the room id "public".
// Otherwise the view model's room name is used, which is empty until the view is first shown.
QString OVPeerStoreChatView::title() const
{
    OVPeerStoreChatLocalStoreService *local = m_dataManager ? m_dataManager->localStore() : nullptr;
    const OVPeerStoreChatRoom &room = m_viewModel ? m_viewModel->room() : m_initialRoom;
    if (local && local->basicChat() && room.id == QLatin1String("public"))
        return localizedText(QStringLiteral("Chat - Public room"));
    return m_viewModel ? m_viewModel->roomName() : QString();
}

void OVPeerStoreChatView::updateTitle()
{
    OVNavigationItem::navigationItemOf(m_page)->setTitle(title());
}

void OVPeerStoreChatView::updateShareButton()
{
    const bool isPrivate = m_viewModel ? m_viewModel->room().isPrivate : m_initialRoom.isPrivate;
    OVNavigationItem *item = OVNavigationItem::navigationItemOf(m_page);
    const QList<QAction *> wanted = isPrivate ? QList<QAction *>{m_shareItem} : QList<QAction *>{};
    // The bar is touched only when the items differ, so repeated room name changes do not rebuild
    // it.
    if (item->rightBarButtonItems() != wanted)
        item->setRightBarButtonItems(wanted);
    m_shareButton->setVisible(isPrivate);
}

// Reads the theme colours again and applies them. Runs at construction and on each theme
// notification. The order matters: the tint read first is used by both the navigation bar and the
// share icon.
void OVPeerStoreChatView::updateColors()
{
    using OVPeerStoreChatColors::Fallback;
    m_tableViewBackgroundColor = OVPeerStoreChatColors::current(QStringLiteral("tableDocumentBackgroundColor"), Fallback::Background);
    m_navigationTintColor = OVPeerStoreChatColors::current(QStringLiteral("navigationBarTextColor"), Fallback::Text);
    m_navigationBarColor = OVPeerStoreChatColors::current(QStringLiteral("navigationbarColor"), Fallback::Background);
    // A style sheet, since the app's own style sheet paints over a palette's window colour.
    m_page->setStyleSheet(QStringLiteral("#%1 { background: %2; }").arg(m_page->objectName(), m_tableViewBackgroundColor.name()));
    setStyleSheet(QStringLiteral("#chatView { background: %1; }").arg(m_tableViewBackgroundColor.name()));
    if (m_configuration)
        NavigationConfigurator{m_navigationTintColor, m_navigationBarColor}.updateUIViewController(m_configuration);
    const QColor closeColor = OVPeerStoreChatColors::current(QStringLiteral("textColor"), Fallback::Text);
    // A symbol icon holds its colour for life, so a new theme needs new icons and not just a
    // repaint.
    m_closeButton->setIcon(OVPeerStoreChatSymbols::icon(QStringLiteral("xmark.circle"), closeColor));
    m_shareButton->setIcon(OVPeerStoreChatSymbols::icon(QStringLiteral("qrcode"), m_navigationTintColor));
    m_input->update();
}

void OVPeerStoreChatView::messagesChanged()
{
    if (!m_viewModel)
        return;
    // The list receives every change, edits included; the count below decides only about
    // scrolling.
    m_model->setMessages(m_viewModel->messagesWithUsers());
    const int count = int(m_viewModel->messagesWithUsers().size());
    // Going from 12 messages to 13 or to 11 scrolls to the end. An edit keeps 12, and so does one
    // arrival together with one removal, and the reader's place is kept.
    if (count == m_messageCount)
        return;
    // A new message (or one gone) scrolls once the list has taken it; an edit does not.
    m_messageCount = count;
    QTimer::singleShot(0, this, [self = QPointer<OVPeerStoreChatView>(this)] {
        if (self)
            self->scrollToEnd();
    });
}

void OVPeerStoreChatView::keyboardChanged()
{
    using Event = OVPeerStoreChatKeyboardChangeEvent;
    const Event status = m_viewModel->keyboardStatus();
    // The two "Will" events come before the keyboard has moved, so scrolling waits for a later
    // status. While the editor is open the list stays where it is, as the keyboard belongs to the
    // editor then.
    if (status == Event::WillShow || status == Event::WillHide || m_viewModel->presentEditingView())
        return;
    scrollToEnd();
}

void OVPeerStoreChatView::scrollToEnd()
{
    if (m_model->rowCount() == 0)
        return;
    // Counts the requests made with at least one row present; an empty list returns above and is
    // not counted.
    ++m_scrollsToEnd;
    m_list->scrollToEnd();
}

OVPeerStoreChatView::PhotoPicker OVPeerStoreChatView::defaultPhotoPicker()
{
    // The contract for any picker: done gets nullopt when the user cancels, a photo without data
    // when the file could not be read or is over the limit, and a photo with its bytes otherwise.
    return [](QWidget *parent, std::function<void(std::optional<OVPeerStoreChatPickedPhoto>)> done) {
        auto *dialog = new QFileDialog(parent, OVLocalizedString("Photos"),
                                       OVPhotoLibrary::pickerStartFolder(),
                                       QStringLiteral("Images (*.jpg *.jpeg *.png *.heic *.webp *.bmp *.gif)"));
        dialog->setFileMode(QFileDialog::ExistingFile);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        QObject::connect(dialog, &QFileDialog::fileSelected, dialog, [done](const QString &path) {
            QFile file(path);
            OVPeerStoreChatPickedPhoto photo;
            // A photo is a few megabytes; anything past 64 MB is not one we read into memory.
            if (file.open(QIODevice::ReadOnly) && file.size() <= 64LL * 1024 * 1024)
                photo.data = file.readAll();
            done(photo);
        });
        QObject::connect(dialog, &QFileDialog::rejected, dialog, [done] { done(std::nullopt); });
        // open() returns at once, so the answer arrives later through done. The dialog deletes
        // itself on closing.
        dialog->open();
    };
}

void OVPeerStoreChatView::setPhotoPicker(PhotoPicker picker)
{
    // An empty function brings the default picker back. The change applies to every chat view from
    // its next pick.
    chatPhotoPicker() = picker ? std::move(picker) : defaultPhotoPicker();
}

void OVPeerStoreChatView::pickPhoto()
{
    // The picker may answer long after this call, when the chat has been closed and deleted, so
    // the callback holds a QPointer.
    QPointer<OVPeerStoreChatView> self(this);
    chatPhotoPicker()(this, [self](std::optional<OVPeerStoreChatPickedPhoto> photo) {
        if (self)
            self->photoPicked(photo);
    });
}

// Handles three outcomes: a cancelled pick is ignored, a photo without data is reported as an
// error, and bytes that decode to an image are sent.
void OVPeerStoreChatView::photoPicked(const std::optional<OVPeerStoreChatPickedPhoto> &photo)
{
    if (!photo || !m_viewModel)
        return;
    if (!photo->data) {
        // The same error stands for each reason the data is absent, a file over 64 MB included.
        if (OVPeerStoreChatErrorHandler *handler = errorHandler())
            handler->report(OVPeerStoreChatAttachmentError::make(OVPeerStoreChatAttachmentError::Kind::ICloudLibraryImageFail));
        return;
    }
    QImage image;
    if (!image.loadFromData(*photo->data) || image.isNull())
        return; // not an image: nothing to send, nothing to say
    // The image must be set first, because sendImageMessage() takes no image and works from the
    // selected one.
    m_viewModel->setSelectedImage(image);
    QPointer<OVPeerStoreChatView> self(this);
    // Called back with an error or with nothing. The view may be gone by then, hence the guarded
    // pointer.
    m_viewModel->sendImageMessage([self](std::optional<OVPeerStoreChatError> error) {
        if (error && self && self->errorHandler())
            self->errorHandler()->report(*error);
    });
}

// Brings the list and the editor cover in line with the view model. It compares states instead of
// assuming a change, so repeated signals do no harm.
void OVPeerStoreChatView::editingChanged()
{
    if (m_model->isEditing() != m_viewModel->isEditing()) {
        m_model->setEditing(m_viewModel->isEditing());
        // The editing flag affects how rows are painted, so the visible area is repainted
        // explicitly.
        m_list->viewport()->update();
    }
    // Continues only when flag and cover disagree: flag up without an editor opens one, flag down
    // with an editor removes it. An editor already open is kept with whatever has been typed in
    // it.
    if (m_viewModel->presentEditingView() == bool(m_editView))
        return;
    if (!m_viewModel->presentEditingView()) {
        // The change can start in the editor's own save or cancel callback, so the editor is
        // deleted later rather than while its code may still be running.
        if (m_editView)
            m_editView->deleteLater();
        m_editView = nullptr;
        return;
    }
    const auto editing = m_viewModel->messageBeingEdited();
    if (!editing) {
        // No such message (gone from the room meanwhile): an empty cover would hold the screen
        // with no way out, so editing ends here instead.
        m_viewModel->cancelEditing();
        return;
    }
    // The callbacks capture the view model itself, so saving and cancelling do not pass through
    // this view.
    OVPeerStoreChatViewModel *viewModel = m_viewModel;
    auto *editViewModel = new OVPeerStoreChatMessageEditViewModel(
        *editing,
        [viewModel](const OVPeerStoreChatMessage &message) { viewModel->saveEditedMessage(message); },
        [viewModel] { viewModel->cancelEditing(); });
    // Being a child of the container, the editor covers the navigation bar as well and finds the
    // error handler installed there.
    m_editView = new OVPeerStoreChatMessageEditView(editViewModel, m_viewModel->roomName(), m_dataManager, m_container);
    // The pointer is cleared at once although deletion is deferred, so that the next edit sees no
    // editor and opens a new one.
    connect(m_editView, &OVPeerStoreChatMessageEditView::dismissed, this, [this] {
        if (m_editView)
            m_editView->deleteLater();
        m_editView = nullptr;
    });
    // The size is set before show(), since no layout manages the cover. raise() then puts it above
    // the navigation controller.
    placeCovers();
    m_editView->show();
    m_editView->raise();
    m_editView->inputView()->textView()->setFocus();
}

// Opens or removes the attachment preview according to the view model's flag. A preview that is
// already open stays as it is, even if the signal comes again.
void OVPeerStoreChatView::attachmentChanged()
{
    if (!m_viewModel->presentAttachmentView()) {
        if (m_preview)
            m_preview->deleteLater();
        m_preview = nullptr;
        return;
    }
    const std::optional<OVPeerStoreChatMessage> message = m_viewModel->attachmentMessage();
    if (!message || m_preview) {
        // Raised without a message: nothing to show; the flag goes down again.
        if (!message)
            m_viewModel->setPresentAttachmentView(false);
        return;
    }
    auto *bubbleViewModel = new OVPeerStoreChatMessageBubbleViewModel(*message, m_viewModel->room().messagesId, m_dataManager);
    // A child of this view and not of the container, so it lies over the container and any open
    // editor. It gets the outer error handler.
    m_preview = new OVPeerStoreChatAttachmentPreview(bubbleViewModel, errorHandler(), this);
    // Closing the preview only resets the view model. Lowering the flag signals
    // attachmentChanged(), which deletes the widget, so there is one path for removal.
    connect(m_preview, &OVPeerStoreChatAttachmentPreview::dismissed, this, [this] {
        if (!m_viewModel)
            return;
        m_viewModel->setAttachmentMessage(std::nullopt);
        m_viewModel->setPresentAttachmentView(false);
    });
    placeCovers();
    m_preview->show();
    m_preview->raise();
}

// Sizes the stacked children by hand, as this view has no layout of its own. Called on show, on
// resize and before a cover appears. The editor is measured in the container's coordinates, the
// preview in this view's.
void OVPeerStoreChatView::placeCovers()
{
    m_container->setGeometry(rect());
    if (m_editView)
        m_editView->setGeometry(m_container->rect());
    if (m_preview)
        m_preview->setGeometry(rect());
}

void OVPeerStoreChatView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeCovers();
}

void OVPeerStoreChatView::dismiss()
{
    hide();
    Q_EMIT dismissed();
    // A view with a parent deletes itself once control is back in the event loop, after listeners
    // have heard dismissed. One without a parent is only hidden and remains with whoever created
    // it.
    if (parentWidget())
        deleteLater();
}

/*
 * Builds the editor from the chat's own list and input bar and keeps both in step with one view
 * model. Typed text goes from the bar to the view model, whose change signal carries it to the
 * edited bubble and, where it differs, back to the bar. The list gets its messages once, in the
 * constructor; after that this class changes just the edited row's text. Theme switches end in
 * updateColors(), which needs the page and the navigation controller to exist.
 */
#include "OVPeerStoreChatMessageEditView.h"

#include "OVPeerStoreChatColors.h"
#include "OVPeerStoreChatInputView.h"
#include "OVPeerStoreChatMessageListView.h"
#include "chat/OVPeerStoreChatMessageEditViewModel.h"
#include "platform/foundation/OVNotificationCenter.h"
#include "ui/NavigationConfigurator.h"
#include "ui/OVNavigationController.h"
#include "ui/OVNavigationItem.h"
#include "ui/OVThemeManager.h"

#include <QLabel>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidgetAction>

namespace {

// The button has no parent yet; the caller wraps it in a bar button item. The colour enters the
// style sheet by its hex name: Qt::red becomes #ff0000.
QToolButton *chatEditorBarButton(const QString &objectName, const QString &title, const QColor &color)
{
    auto *button = new QToolButton;
    button->setObjectName(objectName);
    button->setText(title);
    button->setAutoRaise(true);
    button->setMinimumSize(64, 44);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QToolButton { color: %1; border: none; font-size: 17px; }").arg(color.name()));
    return button;
}

}

OVPeerStoreChatMessageEditView::OVPeerStoreChatMessageEditView(OVPeerStoreChatMessageEditViewModel *viewModel, const QString &roomName,
                                                               OVPeerStoreChatDataManager *dataManager, QWidget *parent)
    : QWidget(parent)
    , m_viewModel(viewModel)
    , m_roomName(roomName)
    , m_model(new OVPeerStoreChatMessageListModel(placeholderMessagesId(), dataManager, this))
    , m_list(new OVPeerStoreChatMessageListView(m_model))
    , m_input(new OVPeerStoreChatInputView)
    , m_page(new QWidget)
{
    setObjectName(QStringLiteral("chatMessageEditView"));
    // As a child of this widget the view model is deleted with it.
    viewModel->setParent(this);
    // Set ahead of the messages, since setEditing() sends no signal that would refresh rows
    // already drawn.
    m_model->setEditing(true);
    m_model->setMessages(viewModel->messagesWithUsers());
    const QString editedId = viewModel->editUsrMsg().message.id;
    m_model->setEditedMessage(editedId, viewModel->editText());

    m_page->setObjectName(QStringLiteral("chatMessageEditPage"));
    m_page->setAttribute(Qt::WA_StyledBackground, true);
    auto *column = new QVBoxLayout(m_page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_list, 1);
    column->addWidget(m_input);

    m_cancel = chatEditorBarButton(QStringLiteral("chatEditCancelButton"), localizedText(QStringLiteral("Cancel")), Qt::red);
    m_save = chatEditorBarButton(QStringLiteral("chatEditSaveButton"), localizedText(QStringLiteral("Save")), OVPeerStoreChatColors::accent());
    OVNavigationItem *item = OVNavigationItem::navigationItemOf(m_page);
    item->setLeftBarButtonItems({OVNavigationItem::barButtonItemWithCustomView(m_cancel, m_page)});
    item->setRightBarButtonItems({OVNavigationItem::barButtonItemWithCustomView(m_save, m_page)});
    // The title: the room's name over "Editing" in the smaller subheadline.
    item->setTitle(QStringLiteral("<div align=\"center\"><b>%1</b><br/><span style=\"font-size:13px\">%2</span></div>")
                       .arg(roomName.toHtmlEscaped(), localizedText(QStringLiteral("Editing")).toHtmlEscaped()));
    m_navigation = new OVNavigationController(m_page, this);
    // The title is HTML with its texts escaped, so a room called R&D reads as written; the label
    // is told the format instead of guessing it.
    m_navigation->titleLabel()->setTextFormat(Qt::RichText);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_navigation);

    // The signal comes last, so the handler touches nothing of the editor once a listener has
    // begun to close it.
    connect(m_cancel, &QToolButton::clicked, this, [this] {
        m_viewModel->cancel();
        Q_EMIT dismissed();
    });
    connect(m_save, &QToolButton::clicked, this, [this] { m_viewModel->save(); });
    m_input->setOnSendButtonTappedCallback([this] { m_viewModel->save(); });
    connect(m_list, &OVPeerStoreChatMessageListView::dragged, m_input->textView(), [this] { m_input->textView()->clearFocus(); });
    // Filled before textEdited is connected, so the opening text can't come back to the view model
    // as an edit.
    m_input->setText(viewModel->editText());
    connect(m_input, &OVPeerStoreChatInputView::textEdited, viewModel, &OVPeerStoreChatMessageEditViewModel::setEditText);
    connect(m_input->textView(), &OVPeerStoreChatExpandingTextView::focusChanged, viewModel,
            &OVPeerStoreChatMessageEditViewModel::inputFocusChanged);
    // Runs for typing and for changes made in the view model alike. The comparison ends the round
    // trip: text that came from the bar already equals boundText() and isn't written into it
    // again.
    connect(viewModel, &OVPeerStoreChatMessageEditViewModel::editTextChanged, this, [this, editedId] {
        m_model->setEditedMessage(editedId, m_viewModel->editText());
        if (m_input->textView()->boundText() != m_viewModel->editText())
            m_input->setText(m_viewModel->editText());
        scrollToLastMessage();
    });
    // Scrolls once the keyboard has finished moving; the other states are passed over.
    connect(viewModel, &OVPeerStoreChatMessageEditViewModel::keyboardStatusChanged, this, [this] {
        const auto status = m_viewModel->keyboardStatus();
        if (status == OVPeerStoreChatKeyboardChangeEvent::DidShow || status == OVPeerStoreChatKeyboardChangeEvent::DidHide)
            scrollToLastMessage();
    });

    m_configuration = NavigationConfigurator{}.makeUIViewController(m_page);
    OVNotificationCenter::defaultCenter()->addObserver(this, OVThemeManager::colorSchemaChangedNotification(),
                                                       [this](const OVNotification &) { updateColors(); });
    updateColors();
    // Waits for the event loop, as the widgets have no final size during construction. With this
    // as context, the call is dropped if the editor goes first.
    QTimer::singleShot(0, this, [this] { scrollToLastMessage(); });
}

OVPeerStoreChatMessageEditView::~OVPeerStoreChatMessageEditView()
{
    // The observer's handler holds a bare this, so it must not outlive the editor.
    OVNotificationCenter::defaultCenter()->removeObserver(this);
}

void OVPeerStoreChatMessageEditView::updateColors()
{
    using OVPeerStoreChatColors::Fallback;
    m_tableViewBackgroundColor = OVPeerStoreChatColors::current(QStringLiteral("tableDocumentBackgroundColor"), Fallback::Background);
    m_tableViewFolderBackgroundColor = OVPeerStoreChatColors::current(QStringLiteral("tableFolderBackgroundColor"), Fallback::Background);
    m_navigationTintColor = OVPeerStoreChatColors::current(QStringLiteral("navigationBarTextColor"), Fallback::Text);
    m_navigationBarColor = OVPeerStoreChatColors::current(QStringLiteral("navigationbarColor"), Fallback::Background);
    // A style sheet, since the app's own style sheet paints over a palette's window colour.
    m_page->setStyleSheet(QStringLiteral("#%1 { background: %2; }").arg(m_page->objectName(), m_tableViewBackgroundColor.name()));
    if (m_configuration)
        NavigationConfigurator{m_navigationTintColor, m_navigationBarColor}.updateUIViewController(m_configuration);
    m_navigation->titleLabel()->setStyleSheet(QStringLiteral("color: %1;").arg(m_navigationTintColor.name()));
}

void OVPeerStoreChatMessageEditView::scrollToLastMessage()
{
    m_list->scrollToEnd();
}

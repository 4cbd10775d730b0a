#include "news/screens/OVMessageCenterView.h"

#include "core/OVDateFormatter.h"
#include "core/OVLocalized.h"
#include "model/Message.h"
#include "news/OVMessageDataModel.h"
#include "news/screens/OVMessageViewerViewController.h"
#include "platform/foundation/OVMainThread.h"
#include "platform/foundation/OVNotificationCenter.h"
#include "platform/icu/OVICUDateFormat.h"
#include "ui/NavigationConfigurator.h"
#include "ui/OVAppearance.h"
#include "ui/OVKitIcons.h"
#include "ui/OVNavigationController.h"
#include "ui/OVNavigationItem.h"
#include "ui/OVTableView.h"
#include "ui/OVTemplateImage.h"
#include "ui/OVThemeManager.h"
#include "ui/OVUITheme.h"
#include "ui/OVUIUtilities.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidgetAction>

namespace {

QColor messageCentreColor(const char *name)
{
    const OVUITheme *theme = OVThemeManager::sharedThemeManager()->currentTheme();
    return theme ? theme->colorForName(QString::fromLatin1(name)) : QColor();
}

QIcon messageCentreIcon(const QString &name)
{
    const QIcon icon = OVUIUtilities::iconImageWithName(name);
    return icon.isNull() ? OVKitIcons::iconImageWithName(name) : icon;
}

void messageCentreSetOpacity(QWidget *widget, double opacity)
{
    auto *effect = qobject_cast<QGraphicsOpacityEffect *>(widget->graphicsEffect());
    if (!effect) {
        effect = new QGraphicsOpacityEffect(widget);
        widget->setGraphicsEffect(effect);
    }
    effect->setOpacity(opacity);
}

QToolButton *messageCentreBarButton(const QString &name)
{
    auto *button = new QToolButton;
    button->setObjectName(name);
    button->setAutoRaise(true);
    button->setMinimumSize(44, 44);
    return button;
}

void messageCentreSetTextColor(QWidget *widget, const QColor &color)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::Text, color);
    palette.setColor(QPalette::ButtonText, color);
    widget->setPalette(palette);
}

}

// The row.

OVMessageCellView::OVMessageCellView(Message *message, QWidget *parent) : OVTableCell(QStringLiteral("OVMessageCellView"), parent)
{
    textLabel()->hide();
    auto *column = new QVBoxLayout;
    column->setSpacing(16);
    column->setContentsMargins(0, 8, 0, 8);
    m_headline = new QLabel(contentView());
    m_headline->setObjectName(QStringLiteral("headlineLabel"));
    m_headline->setTextFormat(Qt::PlainText);
    // One line: every row has the same height.
    m_headline->setWordWrap(false);
    column->addWidget(m_headline);
    auto *line = new QHBoxLayout;
    line->setSpacing(16);
    m_kind = new QLabel(contentView());
    m_kind->setObjectName(QStringLiteral("kindLabel"));
    m_time = new QLabel(contentView());
    m_time->setObjectName(QStringLiteral("timeLabel"));
    for (QLabel *label : {m_kind, m_time}) {
        label->setTextFormat(Qt::PlainText);
        QFont font = label->font();
        font.setPixelSize(15);
        label->setFont(font);
        line->addWidget(label);
    }
    line->addStretch();
    column->addLayout(line);
    contentLayout()->insertLayout(1, column, 1);
    setMinimumHeight(44);
    setBackgroundColor(Qt::transparent);
    OVNotificationCenter::defaultCenter()->addObserver(this, OVThemeManager::colorSchemaChangedNotification(),
                                                       [this](const OVNotification &) { updateTextColor(); });
    setMessage(message);
}

QString OVMessageCellView::headlineText(const Message *message)
{
    if (!message || !message->type().isValid())
        return QString();
    switch (message->type().toInt()) {
    case OVMessageDataModel::pushMessageType:
        return message->text();
    case OVMessageDataModel::statusMessageType:
        return message->title();
    default:
        return QString();
    }
}

QString OVMessageCellView::kindText(const Message *message)
{
    if (!message || !message->type().isValid())
        return QString();
    switch (message->type().toInt()) {
    case OVMessageDataModel::pushMessageType:
        return OVLocalizedString("type: push");
    case OVMessageDataModel::statusMessageType:
        return OVLocalizedString("type: status");
    default:
        return QString();
    }
}

QString OVMessageCellView::timeText(const Message *message)
{
    if (!message || !message->timestamp().isValid())
        return QString();
    return OVDateFormatter::utcDateTimeFormatter().format(message->timestamp());
}

void OVMessageCellView::setMessage(Message *message)
{
    m_message = message;
    m_headline->setText(headlineText(message));
    m_kind->setText(kindText(message));
    m_time->setText(timeText(message));
    QFont font = m_headline->font();
    font.setPixelSize(20);
    font.setBold(message && message->isNew().toBool());
    m_headline->setFont(font);
    updateTextColor();
}

void OVMessageCellView::updateTextColor()
{
    const QColor color = messageCentreColor("textColor");
    for (QLabel *label : {m_headline, m_kind, m_time})
        messageCentreSetTextColor(label, color);
}

// The centre.

void OVMessageCenterView::applyTableAppearanceDefaults()
{
    OVAppearance &appearance = OVAppearance::shared();
    appearance.tableViewBackgroundColor = Qt::transparent;
    appearance.tableViewSeparatorColor = messageCentreColor("tableFolderSeperatorColor");
    appearance.tableViewCellSelectedBackgroundColor = messageCentreColor("tableDocumentSelectedItemColor");
}

OVMessageCenterView::OVMessageCenterView(QWidget *parent)
    : QWidget(parent), m_messageStore(std::make_unique<OVMessageDataModel>())
{
    OV_ASSERT_MAIN_THREAD();
    applyTableAppearanceDefaults();
    m_page = new QWidget;
    m_page->setWindowTitle(OVLocalizedString("Notifications"));
    auto *column = new QVBoxLayout(m_page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // The bar's items: Edit/Done on the leading side, delete and close on the trailing side. They
    // are the centre's own buttons, faded as the mode asks, shown in the navigation bar.
    m_editButton = messageCentreBarButton(QStringLiteral("editButton"));
    connect(m_editButton, &QToolButton::clicked, this, [this] { setEditMode(!m_editing); });
    m_deleteButton = messageCentreBarButton(QStringLiteral("deleteButton"));
    connect(m_deleteButton, &QToolButton::clicked, this, [this] {
        if (m_editing)
            deleteSelection();
    });
    m_closeButton = messageCentreBarButton(QStringLiteral("closeButton"));
    m_closeButton->setToolTip(tr("Close"));
    connect(m_closeButton, &QToolButton::clicked, this, [this] {
        if (dismiss)
            dismiss();
    });
    OVNavigationItem *item = OVNavigationItem::navigationItemOf(m_page);
    item->setTitle(m_page->windowTitle());
    item->setLeftBarButtonItems({OVNavigationItem::barButtonItemWithCustomView(m_editButton, m_page)});
    item->setRightBarButtonItems({OVNavigationItem::barButtonItemWithCustomView(m_deleteButton, m_page),
                                  OVNavigationItem::barButtonItemWithCustomView(m_closeButton, m_page)});

    m_content = new QStackedWidget(m_page);
    m_table = new OVTableView(m_content);
    m_table->setObjectName(QStringLiteral("messageCentreList"));
    m_table->setDataSource(this);
    m_table->setDelegate(this);
    ListBackgroundModifier::apply(m_table);
    m_content->addWidget(m_table);
    buildEmptyState();
    column->addWidget(m_content, 1);

    m_navigation = new OVNavigationController(m_page, this);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_navigation);
    m_configuration = NavigationConfigurator{messageCentreColor("navigationBarTextColor"), messageCentreColor("navigationbarColor")}
                          .makeUIViewController(m_page);

    connect(m_messageStore.get(), &OVMessageDataModel::didChange, this, &OVMessageCenterView::reload);
    OVNotificationCenter::defaultCenter()->addObserver(this, OVThemeManager::colorSchemaChangedNotification(),
                                                       [this](const OVNotification &) { refreshThemeColors(); });
    refreshThemeColors();
    reload();
}

OVMessageCenterView::~OVMessageCenterView()
{
    m_table->setDataSource(nullptr);
    m_table->setDelegate(nullptr);
}

QWidget *OVMessageCenterView::barView() const
{
    return m_navigation->navigationBar();
}

void OVMessageCenterView::buildEmptyState()
{
    m_emptyState = new QWidget(m_content);
    m_emptyState->setObjectName(QStringLiteral("emptyState"));
    auto *stack = new QVBoxLayout(m_emptyState);
    stack->setAlignment(Qt::AlignHCenter);
    stack->addSpacing(120);
    m_emptyIcon = new QLabel(m_emptyState);
    m_emptyIcon->setObjectName(QStringLiteral("cloudsEmpty"));
    m_emptyIcon->setFixedSize(150, 80);
    m_emptyIcon->setAlignment(Qt::AlignCenter);
    stack->addWidget(m_emptyIcon, 0, Qt::AlignHCenter);
    stack->addSpacing(20);
    m_emptyLabel = new QLabel(OVLocalizedString("Nothing urgent for you right now."), m_emptyState);
    m_emptyLabel->setObjectName(QStringLiteral("emptyStateLabel"));
    m_emptyLabel->setAlignment(Qt::AlignCenter);
    QFont font = m_emptyLabel->font();
    font.setPixelSize(15);
    m_emptyLabel->setFont(font);
    messageCentreSetOpacity(m_emptyLabel, 0.8);
    stack->addWidget(m_emptyLabel, 0, Qt::AlignHCenter);
    stack->addStretch(1);
    m_content->addWidget(m_emptyState);
}

Message *OVMessageCenterView::messageAtIndexPath(const OVIndexPath &indexPath) const
{
    if (indexPath.section < 0 || indexPath.section >= m_sections.size())
        return nullptr;
    const QList<Message *> &rows = m_sections.at(indexPath.section).second;
    return indexPath.row >= 0 && indexPath.row < rows.size() ? rows.at(indexPath.row) : nullptr;
}

void OVMessageCenterView::reload()
{
    m_sections.clear();
    for (const auto &[title, messages] : m_messageStore->groupedMessages()) {
        QList<Message *> visible;
        for (Message *message : messages) {
            if (!message->isHidden().toBool())
                visible.append(message);
        }
        m_sections.append({title, visible});
    }
    // A selected message that went away is no longer selected.
    QList<Message *> kept;
    for (Message *message : std::as_const(m_selection)) {
        for (const auto &section : std::as_const(m_sections)) {
            if (section.second.contains(message)) {
                kept.append(message);
                break;
            }
        }
    }
    m_selection = kept;
    m_content->setCurrentWidget(m_sections.isEmpty() ? m_emptyState : static_cast<QWidget *>(m_table));
    m_table->reloadData();
    for (int s = 0; s < m_sections.size(); ++s) {
        for (int r = 0; r < m_sections.at(s).second.size(); ++r) {
            if (m_selection.contains(m_sections.at(s).second.at(r)))
                m_table->selectRowAtIndexPath(OVIndexPath(s, r));
        }
    }
    updateBarItems();
}

void OVMessageCenterView::updateBarItems()
{
    const bool hasSections = !m_sections.isEmpty();
    m_editButton->setText(m_editing ? OVLocalizedString("Done") : OVLocalizedString("Edit"));
    m_editButton->setEnabled(hasSections);
    messageCentreSetOpacity(m_editButton, hasSections ? 1.0 : 0.5);
    const bool canDelete = m_editing && !m_selection.isEmpty();
    m_deleteButton->setEnabled(canDelete);
    // Both opacities apply: invisible outside edit mode, half while nothing is selected.
    messageCentreSetOpacity(m_deleteButton, (m_editing ? 1.0 : 0.0) * (canDelete ? 1.0 : 0.5));
}

void OVMessageCenterView::setEditMode(bool editing)
{
    m_editing = editing;
    m_selection.clear();
    m_table->setEditing(editing, true);
    for (const OVIndexPath &indexPath : m_table->indexPathsForSelectedRows())
        m_table->deselectRowAtIndexPath(indexPath, false);
    updateBarItems();
}

void OVMessageCenterView::deleteSelection()
{
    const QList<Message *> selected = m_selection;
    m_selection.clear();
    m_editing = false;
    m_table->setEditing(false, true);
    // The model's removal: hidden and saved, or deleted and saved, in one save.
    m_messageStore->deleteMessages(selected);
    reload();
}

void OVMessageCenterView::deleteSwipedRow(int section, int row)
{
    if (Message *message = messageAtIndexPath(OVIndexPath(section, row)))
        m_messageStore->deleteMessage(message);
    reload();
}

void OVMessageCenterView::refreshThemeColors()
{
    m_tableViewBackgroundColor = messageCentreColor("tableDocumentBackgroundColor");
    m_navigationBarColor = messageCentreColor("navigationbarColor");
    m_navigationTintColor = messageCentreColor("navigationBarTextColor");
    m_textTintColor = messageCentreColor("textColor");
    applyColors();
}

void OVMessageCenterView::applyColors()
{
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, m_tableViewBackgroundColor);
    palette.setColor(QPalette::Base, m_tableViewBackgroundColor);
    m_page->setPalette(palette);
    m_page->setAutoFillBackground(true);
    m_content->setPalette(palette);
    m_content->setAutoFillBackground(true);
    for (QWidget *item : std::initializer_list<QWidget *>{m_editButton, m_deleteButton, m_closeButton})
        messageCentreSetTextColor(item, m_navigationTintColor);
    m_deleteButton->setIcon(OVTemplateImage::tinted(messageCentreIcon(QStringLiteral("deleteIcon")), m_navigationTintColor));
    m_closeButton->setIcon(OVTemplateImage::tinted(messageCentreIcon(QStringLiteral("closeIcon")), m_navigationTintColor));
    // The cloud in its own colours: the kit's template is drawn in the theme's separator grey.
    const QIcon cloud = messageCentreIcon(QStringLiteral("cloudsEmpty"));
    m_emptyIcon->setPixmap(OVTemplateImage::tinted(cloud.pixmap(QSize(80, 80)), QColor(0x9a, 0xb4, 0xcc)));
    messageCentreSetTextColor(m_emptyLabel, m_textTintColor);
    NavigationConfigurator{m_navigationTintColor, m_navigationBarColor}.updateUIViewController(m_configuration);
    m_navigation->setBarColors(m_navigationTintColor, m_navigationBarColor);
    for (int s = 0; s < m_sections.size(); ++s) {
        if (QWidget *header = m_table->headerViewForSection(s))
            SectionHeaderStyle{m_navigationTintColor, m_tableViewBackgroundColor}.apply(header);
    }
    for (OVTableCell *cell : m_table->visibleCells()) {
        if (auto *row = qobject_cast<OVMessageCellView *>(cell))
            row->updateTextColor();
    }
}

void OVMessageCenterView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_appeared)
        return;
    m_appeared = true;
    // On appearing with messages the list goes into edit mode and out again at the next turn,
    // leaving the selection as it was.
    if (m_sections.isEmpty())
        return;
    m_editing = true;
    m_table->setEditing(true, false);
    updateBarItems();
    QTimer::singleShot(0, this, [this] {
        m_editing = false;
        m_table->setEditing(false, false);
        updateBarItems();
    });
}

int OVMessageCenterView::numberOfSectionsInTableView(OVTableView *) { return int(m_sections.size()); }

int OVMessageCenterView::numberOfRowsInSection(OVTableView *, int section)
{
    return section >= 0 && section < m_sections.size() ? int(m_sections.at(section).second.size()) : 0;
}

OVTableCell *OVMessageCenterView::cellForRowAtIndexPath(OVTableView *, const OVIndexPath &indexPath)
{
    return new OVMessageCellView(messageAtIndexPath(indexPath));
}

QString OVMessageCenterView::titleForHeaderInSection(OVTableView *, int section)
{
    return section >= 0 && section < m_sections.size() ? m_sections.at(section).first : QString();
}

void OVMessageCenterView::willDisplayHeaderView(OVTableView *, QWidget *view, int)
{
    SectionHeaderStyle{m_navigationTintColor, m_tableViewBackgroundColor}.apply(view);
}

// One height for every row lets the table make cells only for the rows near the screen: a
// centre of thousands of messages opens with a screenful.
int OVMessageCenterView::heightForRowAtIndexPath(OVTableView *, const OVIndexPath &) { return OVMessageCellView::rowHeight; }

void OVMessageCenterView::didSelectRowAtIndexPath(OVTableView *, const OVIndexPath &indexPath)
{
    Message *message = messageAtIndexPath(indexPath);
    if (!message)
        return;
    if (m_editing) {
        // Edit mode selects: a second tap lets the row go again.
        if (m_selection.contains(message)) {
            m_selection.removeAll(message);
            m_table->deselectRowAtIndexPath(indexPath, false);
        } else {
            m_selection.append(message);
        }
        updateBarItems();
        return;
    }
    m_table->deselectRowAtIndexPath(indexPath, false);
    OVMessageViewerRepresentableVC destination{message, m_messageStore.get(), OVLocalizedString("Not all Attachments could not be loaded.")};
    OVMessageViewerViewController *viewer = destination.makeUIViewController();
    connect(viewer, &OVMessageViewerViewController::appLinkOpened, this, [this] {
        if (dismiss)
            dismiss();
    });
    m_navigation->pushViewController(viewer, true);
}

OVTableViewRowActionList OVMessageCenterView::editActionsForRowAtIndexPath(OVTableView *, const OVIndexPath &)
{
    auto remove = OVTableViewRowAction::rowActionWithStyle(
        OVTableViewRowAction::StyleDestructive, OVLocalizedString("Delete"),
        [this](OVTableViewRowAction *, const OVIndexPath &indexPath) { deleteSwipedRow(indexPath.section, indexPath.row); });
    remove->setIdentifier(QStringLiteral("deleteRowAction"));
    return {remove};
}

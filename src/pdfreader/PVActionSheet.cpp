/*
 * Draws two self-deleting cards, a popup list of choices and an alert, and runs the caller's
 * blocks when their buttons are clicked. In the sheet a click closes first, which runs the destroy
 * block, and the chosen block comes last; in the alert the block runs while the alert is still
 * open and the close follows. Presenting applies the theme, measures the card and then places it,
 * so contents are added before that. Both cards are themed again when the colour schema changes.
 */
#include "pdfreader/PVActionSheet.h"

#include "pdf/PVGlobals.h"
#include "platform/foundation/OVNotificationCenter.h"
#include "ui/OVThemeManager.h"
#include "ui/OVUITheme.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace {

// Nothing frames a popup without a window manager: sheets and alerts draw their own card in the
// theme of the moment.
void actionSheetApplyThemeCard(QWidget *widget, const QString &className)
{
    OVUITheme *theme = OVThemeManager::sharedThemeManager()->currentTheme();
    if (!theme)
        return;
    const QColor card = theme->colorForName(QStringLiteral("popoverMenuColor"));
    const QColor border = theme->colorForName(QStringLiteral("borderColor"));
    const QColor text = theme->colorForName(QStringLiteral("textColor"));
    // An invalid QColor still gives the name #000000, so one missing colour would paint black
    // parts; the widget keeps its former style sheet instead.
    if (!card.isValid() || !border.isValid() || !text.isValid())
        return;
    // Buttons on the card's own colour with a rim: the text colour reads on them in either theme.
    widget->setStyleSheet(QStringLiteral("%1 { background-color: %2; border: 1px solid %3; border-radius: 6px; }"
                                         " %1 QLabel { color: %4; border: none; }"
                                         " %1 QPushButton { color: %4; background-color: %2; border: 1px solid %3;"
                                         " border-radius: 6px; padding: 6px 12px; }"
                                         " %1 QPushButton:pressed { background-color: %3; }")
                              .arg(className, card.name(), border.name(), text.name()));
}

}

PVActionSheet::PVActionSheet(const QString &title, QWidget *parent) : QFrame(parent, Qt::Popup)
{
    // Closing deletes through the event loop, so a click handler may still use the sheet after
    // close(); the sheet must be made with new.
    setAttribute(Qt::WA_DeleteOnClose);
    setFrameShape(QFrame::StyledPanel);
    setObjectName(QStringLiteral("PVActionSheet"));
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(8, 8, 8, 8);
    m_layout->setSpacing(4);
    setTitle(title);
}

PVActionSheet::~PVActionSheet()
{
    // Covers a sheet deleted while showing or never shown: once this destructor has ended, a hide
    // by the base class no longer reaches hideEvent below.
    runDestroyBlock();
}

void PVActionSheet::wrapDestroyBlock(std::function<void()> block)
{
    // Blocks chain in the order wrapped: with A set, wrapping B and then C runs A, B, C. Wrapping
    // has no effect once the destroy block has run.
    std::function<void()> former = std::move(m_destroyBlock);
    m_destroyBlock = [former = std::move(former), block = std::move(block)] {
        if (former)
            former();
        if (block)
            block();
    };
}

void PVActionSheet::runDestroyBlock()
{
    // hideEvent, the button clicks and the destructor all come here, and the flag lets the first
    // one through. It is set before the block runs, so a close() made by the block does not run it
    // again.
    if (m_destroyed)
        return;
    m_destroyed = true;
    // Taken out first: the block may close the sheet again.
    const std::function<void()> block = std::move(m_destroyBlock);
    m_destroyBlock = nullptr;
    if (block)
        block();
}

void PVActionSheet::hideEvent(QHideEvent *event)
{
    QFrame::hideEvent(event);
    runDestroyBlock();
}

void PVActionSheet::setTitle(const QString &title)
{
    m_title = title;
    // The label is found by name, not kept in a field, so an emptied title leaves no dangling
    // pointer and a later one makes a new label at the top.
    auto *label = findChild<QLabel *>(QStringLiteral("PVActionSheetTitle"));
    if (title.isEmpty()) {
        delete label;
        return;
    }
    if (!label) {
        label = new QLabel(this);
        label->setObjectName(QStringLiteral("PVActionSheetTitle"));
        // Link targets come from the file: never markup.
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignCenter);
        m_layout->insertWidget(0, label);
    }
    label->setText(title);
}

QString PVActionSheet::title() const
{
    return m_title;
}

void PVActionSheet::addButtonWithTitle(const QString &title, int style, std::function<void()> block)
{
    if (style == 1) {
        setCancelButtonWithTitle(title, std::move(block));
        return;
    }
    auto *button = new QPushButton(title, this);
    button->setFlat(true);
    if (style == 2)
        button->setObjectName(QStringLiteral("PVActionSheetDestructive"));
    // A cancel button sits at the end, so new buttons go one place before it: title, one choice
    // and cancel make a count of 3, and the new button gets index 2.
    int index = m_layout->count();
    if (!m_cancelTitle.isEmpty())
        --index;
    m_layout->insertWidget(index, button);
    ++m_blockCount;
    // close() normally runs the destroy block through hideEvent; the direct call covers a close
    // that sent no hide event, and either way it comes before the choice.
    connect(button, &QPushButton::clicked, this, [this, block] {
        close();
        runDestroyBlock();
        if (block)
            block();
    });
}

void PVActionSheet::setCancelButtonWithTitle(const QString &title, std::function<void()> block)
{
    m_cancelTitle = title;
    m_cancelBlock = std::move(block);
    auto *button = new QPushButton(title, this);
    button->setObjectName(QStringLiteral("PVActionSheetCancel"));
    button->setFlat(true);
    QFont bold = button->font();
    bold.setBold(true);
    button->setFont(bold);
    m_layout->addWidget(button);
    ++m_blockCount;
    connect(button, &QPushButton::clicked, this, [this] {
        // Read at click time and copied before closing, so nothing the destroy block does to the
        // sheet changes which block runs.
        const auto block = m_cancelBlock;
        close();
        runDestroyBlock();
        if (block)
            block();
    });
}

QStringList PVActionSheet::buttonTitles() const
{
    QStringList titles;
    for (int i = 0; i < m_layout->count(); ++i)
        if (auto *button = qobject_cast<QPushButton *>(m_layout->itemAt(i)->widget()))
            titles.append(button->text());
    return titles;
}

void PVActionSheet::presentActionSheetInViewController(QWidget *, QWidget *view, const QRectF &rect)
{
    QRectF local = rect;
    if (rect.isNull() && view) {
        // No rect given: from the view's corner, half the screen each way.
        const QScreen *screen = view->screen() ? view->screen() : QGuiApplication::primaryScreen();
        local = QRectF(QPointF(0, 0), QSizeF(screen ? screen->geometry().size() / 2 : view->size()));
    }
    m_anchor = view ? QRect(view->mapToGlobal(local.topLeft().toPoint()), local.size().toSize()) : QRect();
    const auto applyTheme = [this] {
        // The card replaces the whole style sheet, so the red rule has to be appended after it
        // each time.
        actionSheetApplyThemeCard(this, QStringLiteral("PVActionSheet"));
        // The destructive choice stays red in either theme.
        setStyleSheet(styleSheet() + QStringLiteral(" QPushButton#PVActionSheetDestructive { color: #d32f2f; }"));
    };
    applyTheme();
    // A theme change while it shows re-colours it.
    OVNotificationCenter::defaultCenter()->addObserver(this, OVThemeManager::colorSchemaChangedNotification(), [applyTheme](const OVNotification &) { applyTheme(); });
    // Placement reads width() and height(), so the size must be settled first, with the theme's
    // padding and borders already in it.
    adjustSize();
    // Centred below the anchor with a small gap. An anchor with top 900 and height 30 has bottom
    // 929, so a sheet 300 high would run from 933 to 1233; if the area's bottom is 1079 it goes
    // above instead, at 900 - 300 - 4 = 596.
    QPoint at(m_anchor.center().x() - width() / 2, m_anchor.bottom() + 4);
    if (const QScreen *screen = view && view->screen() ? view->screen() : QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        if (at.y() + height() > area.bottom())
            at.setY(m_anchor.top() - height() - 4);
        // The inner max keeps the upper bound from falling below the lower one, which std::clamp
        // requires; a sheet larger than the area sticks to its left or top edge.
        at.setX(std::clamp(at.x(), area.left(), std::max(area.left(), area.right() - width())));
        at.setY(std::clamp(at.y(), area.top(), std::max(area.top(), area.bottom() - height())));
    }
    move(at);
    show();
}

void PVActionSheet::presentActionSheetInViewController(QWidget *controller, QWidget *barButton)
{
    // Without a bar button the controller itself is the anchor, so one of the two must be
    // non-null.
    presentActionSheetInViewController(controller, barButton ? barButton : controller,
                                       QRectF((barButton ? barButton : controller)->rect()));
}

void PVActionSheet::dismissAnimated(bool)
{
    close();
}

// ---- Alert ----

PVAlertView::PVAlertView(const QString &title, const QString &message, QWidget *parent)
    : QFrame(parent, Qt::Dialog), m_title(title), m_message(message)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(title);
    setFrameShape(QFrame::StyledPanel);
    m_layout = new QVBoxLayout(this);
    auto *titleLabel = new QLabel(title, this);
    titleLabel->setTextFormat(Qt::PlainText);
    QFont bold = titleLabel->font();
    bold.setBold(true);
    titleLabel->setFont(bold);
    m_layout->addWidget(titleLabel);
    if (!message.isEmpty()) {
        auto *messageLabel = new QLabel(message, this);
        messageLabel->setTextFormat(Qt::PlainText);
        messageLabel->setWordWrap(true);
        messageLabel->setObjectName(QStringLiteral("PVAlertViewMessage"));
        m_layout->addWidget(messageLabel);
    }
    m_buttons = new QWidget(this);
    new QHBoxLayout(m_buttons);
    m_layout->addWidget(m_buttons);
}

QPushButton *PVAlertView::makeButton(const QString &title, std::function<void(PVAlertView *)> block)
{
    auto *button = new QPushButton(title, m_buttons);
    button->setAutoDefault(false);
    // A finger's target, in turbulence too; the buttons share the row.
    button->setMinimumSize(44, 44);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    static_cast<QHBoxLayout *>(m_buttons->layout())->addWidget(button, 1);
    // The reverse of the sheet: the block runs first, so it can still read the text fields, and it
    // must not delete the alert because close() is called on it afterwards.
    connect(button, &QPushButton::clicked, this, [this, block] {
        if (block)
            block(this);
        close();
    });
    return button;
}

void PVAlertView::setCancelButtonWithTitle(const QString &title, std::function<void(PVAlertView *)> block)
{
    m_cancel = makeButton(title, std::move(block));
    relayoutButtons();
}

void PVAlertView::addButtonWithTitle(const QString &title, std::function<void(PVAlertView *)> block)
{
    Q_ASSERT(!title.isEmpty());
    makeButton(title, std::move(block));
    relayoutButtons();
}

void PVAlertView::relayoutButtons()
{
    auto *layout = static_cast<QHBoxLayout *>(m_buttons->layout());
    if (m_cancel) {
        // removeWidget takes the button out of the row without deleting it, and adding it again
        // puts it last: Cancel, Open becomes Open, Cancel.
        layout->removeWidget(m_cancel);
        layout->addWidget(m_cancel, 1);
    }
}

QLineEdit *PVAlertView::addTextFieldWithConfigurationHandler(const std::function<void(QLineEdit *)> &handler)
{
    auto *field = new QLineEdit(this);
    // Inserting at the button row's index puts each field above the buttons and below the earlier
    // fields.
    m_layout->insertWidget(m_layout->indexOf(m_buttons), field);
    m_textFields.append(field);
    if (handler)
        handler(field);
    return field;
}

int PVAlertView::buttonCount() const
{
    return m_buttons->findChildren<QPushButton *>(QString(), Qt::FindDirectChildrenOnly).size();
}

void PVAlertView::showWithTintColor(const QColor &tintColor, QWidget *controller)
{
    if (buttonCount() == 0)
        setCancelButtonWithTitle(PVLocalize(QStringLiteral("OK")), nullptr);
    m_tintColor = tintColor;
    showOnViewController(controller);
}

void PVAlertView::dismissWithClickedButtonIndex(int index, bool animated)
{
    Q_UNUSED(index);
    Q_UNUSED(animated);
    close();
}

void PVAlertView::showOnViewController(QWidget *controller)
{
    actionSheetApplyThemeCard(this, QStringLiteral("PVAlertView"));
    OVNotificationCenter::defaultCenter()->addObserver(this, OVThemeManager::colorSchemaChangedNotification(), [this](const OVNotification &) {
        actionSheetApplyThemeCard(this, QStringLiteral("PVAlertView"));
    });
    adjustSize();
    // Without a controller no position is set here. With one, a 200 by 100 alert over a centre of
    // (400, 300) goes to (300, 250).
    if (controller) {
        const QPoint center = controller->mapToGlobal(controller->rect().center());
        move(center - QPoint(width() / 2, height() / 2));
    }
    show();
    if (!m_textFields.isEmpty())
        m_textFields.first()->setFocus();
}

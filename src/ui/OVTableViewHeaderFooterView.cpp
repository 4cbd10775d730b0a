/*
 * Builds a section header out of two stacked child widgets, a background and a content view, with
 * a title at the left, a detail text at the right and a count badge beside the title. The badge
 * stands outside the content's layout, so layoutBadge places it by hand after each resize and each
 * new count. Theme colours are applied on construction and again at every colour-scheme
 * notification, while the badge keeps the colour it got at construction.
 */
#include "ui/OVTableViewHeaderFooterView.h"

#include "platform/foundation/OVNotificationCenter.h"
#include "ui/OVThemeManager.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

OVTableViewHeaderFooterView::OVTableViewHeaderFooterView(const QString &reuseIdentifier, QWidget *parent)
    : QWidget(parent)
    , m_reuseIdentifier(reuseIdentifier)
{
    // Created before the content view, so it lies beneath it in the stacking order.
    m_backgroundView = new QWidget(this);
    m_backgroundView->setObjectName(QStringLiteral("backgroundView"));
    m_contentView = new QWidget(this);
    m_contentView->setObjectName(QStringLiteral("contentView"));
    auto *layout = new QHBoxLayout(m_contentView);
    layout->setContentsMargins(16, 0, 16, 0);
    m_textLabel = new QLabel(m_contentView);
    m_textLabel->setObjectName(QStringLiteral("textLabel"));
    QFont font = m_textLabel->font();
    font.setBold(true);
    font.setPixelSize(14);
    m_textLabel->setFont(font);
    // With a blur radius of 0 the shadow is a sharp grey copy of the text, half a pixel right and
    // down.
    auto *shadow = new QGraphicsDropShadowEffect(m_textLabel);
    shadow->setColor(Qt::gray);
    shadow->setOffset(0.5, 0.5);
    shadow->setBlurRadius(0);
    m_textLabel->setGraphicsEffect(shadow);
    m_detailTextLabel = new QLabel(m_contentView);
    m_detailTextLabel->setObjectName(QStringLiteral("detailTextLabel"));
    layout->addWidget(m_textLabel);
    // The stretch takes the spare width, which pushes the detail text to the right edge.
    layout->addStretch(1);
    layout->addWidget(m_detailTextLabel);

    m_countLabel = new QLabel(m_contentView);
    m_countLabel->setObjectName(QStringLiteral("countLabel"));
    QFont badgeFont = m_countLabel->font();
    badgeFont.setBold(true);
    badgeFont.setPixelSize(11);
    m_countLabel->setFont(badgeFont);
    m_countLabel->setAlignment(Qt::AlignCenter);
    // The night theme's colour whichever theme is in force, so the badge looks the same in both.
    QColor badge(0, 122, 255);
    // Without a night theme, or with an invalid colour from it, the badge stays blue.
    if (OVUITheme *night = OVThemeManager::sharedThemeManager()->nightTheme()) {
        const QColor color = night->colorForName(QStringLiteral("synchronizeButtonColor"));
        if (color.isValid())
            badge = color;
    }
    // The radius of 10 is half the 20 pixel side set in layoutBadge, which makes the square a
    // circle; change the two together. HexArgb keeps the colour's alpha in the style sheet.
    m_countLabel->setStyleSheet(QStringLiteral("QLabel { background-color: %1; color: white; border-radius: 10px; }")
                                    .arg(badge.name(QColor::HexArgb)));
    m_countLabel->setProperty("ovBadgeColor", badge);
    m_countLabel->hide();

    // The callback captures this, so the token is kept for the destructor to remove the
    // registration.
    m_observerToken = OVNotificationCenter::defaultCenter()->addObserver(
        this, OVThemeManager::colorSchemaChangedNotification(), [this](const OVNotification &) { updateColorScheme(); });
    updateColorScheme();
}

OVTableViewHeaderFooterView::~OVTableViewHeaderFooterView()
{
    if (m_observerToken)
        OVNotificationCenter::defaultCenter()->removeObserver(m_observerToken);
}

// The header is created without a parent, so the caller owns it until it is given one.
OVTableViewHeaderFooterView *OVTableViewHeaderFooterView::sectionHeader(const QString &reuseIdentifier, const QString &title,
                                                                      qint64 numberOfElements)
{
    auto *header = new OVTableViewHeaderFooterView(reuseIdentifier);
    // The title goes in before the count, because setNumberOfElements places the badge by the
    // title's width.
    header->textLabel()->setText(title);
    header->setNumberOfElements(numberOfElements);
    header->updateColorScheme();
    return header;
}

void OVTableViewHeaderFooterView::setNumberOfElements(qint64 numberOfElements)
{
    m_numberOfElements = numberOfElements;
    m_countLabel->setText(QString::number(numberOfElements));
    m_countLabel->show();
    layoutBadge();
}

void OVTableViewHeaderFooterView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Neither child is in a layout of this widget, so both are stretched over it here. The badge
    // comes last because its place depends on the content's new size.
    m_backgroundView->setGeometry(rect());
    m_contentView->setGeometry(rect());
    layoutBadge();
}

void OVTableViewHeaderFooterView::layoutBadge()
{
    // Applies any pending layout first, as the title's position and width may be out of date after
    // a text or size change.
    if (m_contentView->layout())
        m_contentView->layout()->activate();
    const int textWidth = m_textLabel->fontMetrics().horizontalAdvance(m_textLabel->text());
    // The right end of the visible text: the text's own width, cut to the label's width when the
    // label is narrower. With the label at x 16 and a text of 80 in a label of 60, right is 76 and
    // the badge starts at 86.
    const int right = m_textLabel->x() + qMin(textWidth, m_textLabel->width() > 0 ? m_textLabel->width() : textWidth);
    // At a content height of 44 the top is 7 + 5 = 12, which leaves 12 pixels above and below the
    // badge.
    m_countLabel->setGeometry(right + 10, (m_contentView->height() - 30) / 2 + 5, 20, 20);
    m_countLabel->raise();
}

void OVTableViewHeaderFooterView::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
}

void OVTableViewHeaderFooterView::updateColorScheme()
{
    OVUITheme *theme = OVThemeManager::sharedThemeManager()->currentTheme();
    if (!theme)
        return;
    // The count label is left out on purpose of its fixed colour; with no current theme the old
    // colours stay.
    theme->customizeLabel(m_textLabel);
    theme->customizeLabel(m_detailTextLabel);
    theme->customizeTableHeaderView(m_contentView);
    theme->customizeView(m_backgroundView);
}

void OVTableViewHeaderFooterView::themeSectionHeaderView(QWidget *headerView)
{
    OVUITheme *theme = OVThemeManager::sharedThemeManager()->currentTheme();
    if (!theme || !headerView)
        return;
    auto *header = qobject_cast<OVTableViewHeaderFooterView *>(headerView);
    // One of these headers gives its title label, and a plain QLabel serves as its own text. Any
    // other widget has no text to colour and gets only the background below.
    if (QLabel *label = header ? header->textLabel() : qobject_cast<QLabel *>(headerView)) {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, theme->colorForName(QStringLiteral("textColor")));
        label->setPalette(palette);
    }
    QWidget *content = header ? header->contentView() : headerView;
    // Read again after the text colour was set: for a plain QLabel this is the same widget, and an
    // older copy of the palette would undo that colour.
    QPalette palette = content->palette();
    palette.setColor(QPalette::Window, theme->colorForName(QStringLiteral("navigationbarColor")));
    content->setPalette(palette);
    // A plain child widget does not paint its Window colour unless this is on.
    content->setAutoFillBackground(true);
}

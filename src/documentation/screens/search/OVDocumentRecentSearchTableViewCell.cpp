/*
 * Draws one recent-search row and turns a left press followed by a release inside it into the
 * clicked signal. Pressed and selected are separate flags that paint the same darker ground: the
 * mouse handlers set the first, the owning list the second. Colours are read from the current
 * theme, the label and icon when updateColorScheme runs, the ground at every paint.
 */
#include "documentation/screens/search/OVDocumentRecentSearchTableViewCell.h"

#include "platform/foundation/OVNotificationCenter.h"
#include "ui/OVKitIcons.h"
#include "ui/OVTemplateImage.h"
#include "ui/OVThemeManager.h"
#include "ui/OVUITheme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

OVDocumentRecentSearchTableViewCell::OVDocumentRecentSearchTableViewCell(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("OVDocumentRecentSearchTableViewCell"));
    m_iconImageView = new QLabel(this);
    m_iconImageView->setObjectName(QStringLiteral("iconImageView"));
    m_iconImageView->setFixedSize(14, 14);
    m_titleLabel = new QLabel(this);
    m_titleLabel->setObjectName(QStringLiteral("titleLabel"));
    QFont subheadline = m_titleLabel->font();
    subheadline.setPixelSize(15);
    m_titleLabel->setFont(subheadline);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 0, 0, 0);
    layout->setSpacing(16);
    layout->addWidget(m_iconImageView, 0, Qt::AlignVCenter);
    layout->addWidget(m_titleLabel, 1, Qt::AlignVCenter);
    // The callback captures this, so the destructor has to remove the observer.
    m_observerToken = OVNotificationCenter::defaultCenter()->addObserver(
        this, OVThemeManager::colorSchemaChangedNotification(), [this](const OVNotification &) { updateColorScheme(); });
    // Gives the icon its first pixmap; until this call the label has none.
    updateColorScheme();
}

OVDocumentRecentSearchTableViewCell::~OVDocumentRecentSearchTableViewCell()
{
    OVNotificationCenter::defaultCenter()->removeObserver(m_observerToken);
}

QColor OVDocumentRecentSearchTableViewCell::listColor()
{
    OVThemeManager *themes = OVThemeManager::sharedThemeManager();
    // The day theme is recognised by comparing pointers, so a custom theme gets the dark colour
    // even if it looks light.
    const bool day = themes->currentTheme() == themes->dayTheme();
    const QColor color = QColor::fromString(day ? QStringLiteral("#D4D9DC") : QStringLiteral("#303542"));
    if (color.isValid())
        return color;
    OVUITheme *theme = themes->currentTheme();
    return theme ? theme->colorForName(QStringLiteral("navigationbarColor")) : QColor::fromString(QStringLiteral("#D4D9DC"));
}

void OVDocumentRecentSearchTableViewCell::updateColorScheme()
{
    OVUITheme *theme = OVThemeManager::sharedThemeManager()->currentTheme();
    const QColor text = theme ? theme->colorForName(QStringLiteral("textColor")) : QColor(Qt::black);
    QPalette palette = m_titleLabel->palette();
    palette.setColor(QPalette::WindowText, text);
    m_titleLabel->setPalette(palette);
    // The tint is part of the pixmap, so a new text colour needs a newly made icon, whereas the
    // title only needs its palette changed.
    m_iconImageView->setPixmap(OVTemplateImage::tinted(OVKitIcons::iconImageWithName(QStringLiteral("clock")), text).pixmap(14, 14));
    update();
}

void OVDocumentRecentSearchTableViewCell::setSelected(bool selected)
{
    m_selected = selected;
    update();
}

void OVDocumentRecentSearchTableViewCell::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QColor ground = listColor();
    // A factor of 115 divides the colour's brightness by 1.15, so the day colour's value of 220
    // drops to about 191.
    if (m_selected || m_pressed)
        ground = ground.darker(115);
    painter.fillRect(rect(), ground);
}

void OVDocumentRecentSearchTableViewCell::mousePressEvent(QMouseEvent *event)
{
    // The base handler is not called, because it would ignore the event and pass the press on to
    // the parent; this way the row also receives the release.
    if (event->button() == Qt::LeftButton) {
        m_pressed = true;
        update();
    }
}

void OVDocumentRecentSearchTableViewCell::mouseReleaseEvent(QMouseEvent *event)
{
    // Dragging off the row before letting go cancels the tap. The position is in the row's own
    // coordinates: in a row 43 high, y = 42 still counts and y = 43 does not.
    const bool tapped = m_pressed && rect().contains(event->position().toPoint());
    m_pressed = false;
    update();
    // Emitted last, with the pressed state already cleared, because the list's handler can lead to
    // this row being deleted; no member may be touched after it.
    if (tapped)
        Q_EMIT clicked();
}

#include "shell/OVTabBar.h"

#include "platform/application/OVFontConfigurationLoader.h"
#include "shell/OVFloatingTabBar.h"
#include "shell/OVTabBarItem.h"
#include "ui/OVTemplateImage.h"
#include "ui/OVThemeFonts.h"
#include "ui/OVThemeManager.h"

#include <QEvent>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <QPointer>

namespace {
constexpr int tabIconSize = 26;
}

OVTabBar::OVTabBar(QWidget *parent) : QTabBar(parent), m_measuresTitles(OVFontConfigurationLoader::databaseIsFilled())
{
    setDrawBase(false);
    setExpanding(true);
    setElideMode(Qt::ElideRight);
    // Scrolling is worked out from the tabs' text (Qt elides the current tab's title for it):
    // it comes with the measuring of the titles.
    setUsesScrollButtons(m_measuresTitles);
    setDocumentMode(true);
    setAutoFillBackground(false);
    applyTheme();
}

OVTabBarItem *OVTabBar::itemAt(int index) const
{
    return tabData(index).value<QPointer<OVTabBarItem>>().data();
}

void OVTabBar::setItemAt(int index, OVTabBarItem *item)
{
    setTabData(index, QVariant::fromValue(QPointer<OVTabBarItem>(item)));
}

QString OVTabBar::badgeTextAt(int index) const
{
    OVTabBarItem *item = itemAt(index);
    return item ? item->badgeValue() : QString();
}

void OVTabBar::applyTheme()
{
    OVUITheme *theme = OVThemeManager::sharedThemeManager()->currentTheme();
    if (!theme)
        return;
    m_barColor = theme->colorForName(QStringLiteral("tabBarColor"));
    m_itemColor = theme->colorForName(QStringLiteral("tabBarItemColor"));
    m_selectedColor = theme->colorForName(QStringLiteral("tabBarSelectedItemColor"));
    m_borderColor = theme->colorForName(QStringLiteral("borderColor"));
    update();
}

void OVTabBar::measureTitles()
{
    if (m_measuresTitles)
        return;
    m_measuresTitles = true;
    m_titleWidths.clear();
    // Lays the tabs out again, at their measured sizes, before they are next shown or asked for.
    setUsesScrollButtons(true);
    setIconSize(iconSize());
}

void OVTabBar::showEvent(QShowEvent *event)
{
    measureTitles();
    QTabBar::showEvent(event);
}

QSize OVTabBar::tabSizeHint(int index) const
{
    if (!m_measuresTitles)
        return QSize(96, tabIconSize + 40);
    const int width = qMax(96, titleWidth(tabText(index)) + 24);
    return QSize(width, tabIconSize + fontMetrics().height() + 20);
}

int OVTabBar::titleWidth(const QString &title) const
{
    const auto known = m_titleWidths.constFind(title);
    if (known != m_titleWidths.constEnd())
        return *known;
    const int width = fontMetrics().horizontalAdvance(title);
    m_titleWidths.insert(title, width);
    return width;
}

void OVTabBar::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange
        || event->type() == QEvent::ApplicationFontChange)
        m_titleWidths.clear();
    QTabBar::changeEvent(event);
}

bool OVTabBar::paintsInThemeColours() const
{
    return m_barColor.isValid() && m_itemColor.isValid() && m_selectedColor.isValid();
}

bool OVTabBar::event(QEvent *event)
{
    // A window that goes inactive (a sheet opened over it) or active again repaints what looks
    // different then: the bar in the theme's colours does not, and its whole repaint (every tab's
    // icon and title) would only draw the same bar again. What is in it hears of the change still.
    if ((event->type() == QEvent::WindowActivate || event->type() == QEvent::WindowDeactivate) && paintsInThemeColours()) {
        for (QObject *child : children()) {
            auto *widget = qobject_cast<QWidget *>(child);
            if (widget && widget->isVisible() && !widget->isWindow())
                QCoreApplication::sendEvent(widget, event);
        }
        return true;
    }
    return QTabBar::event(event);
}

// The bar draws no focus: taking or losing it repaints nothing.
void OVTabBar::focusInEvent(QFocusEvent *event)
{
    event->accept();
}

void OVTabBar::focusOutEvent(QFocusEvent *event)
{
    event->accept();
}

QSize OVTabBar::minimumTabSizeHint(int index) const
{
    return QSize(72, tabSizeHint(index).height());
}

QFont OVTabBar::titleFont() const
{
    // A narrow window gives the tabs less room than their titles need: every title is set in the
    // one size at which the most crowded of them fits (down to half), so that the bar reads
    // evenly, before anything of a title is cut.
    QFont title = font();
    const qreal size = title.pointSizeF() > 0 ? title.pointSizeF() : title.pixelSize();
    qreal scale = 1.0;
    for (int i = 0; i < count(); ++i) {
        const int room = tabRect(i).width() - 8;
        const int needed = QFontMetrics(font()).horizontalAdvance(tabText(i));
        if (room > 0 && needed > room)
            scale = std::min(scale, qreal(room) / needed);
    }
    if (scale >= 1.0)
        return title;
    for (scale = std::max(0.5, std::floor(scale * 20) / 20); scale >= 0.5; scale -= 0.05) {
        if (title.pointSizeF() > 0)
            title.setPointSizeF(size * scale);
        else
            title.setPixelSize(int(size * scale));
        bool fits = true;
        for (int i = 0; i < count() && fits; ++i)
            fits = QFontMetrics(title).horizontalAdvance(tabText(i)) <= tabRect(i).width() - 8;
        if (fits)
            break;
    }
    return title;
}

QString OVTabBar::titlesLayoutKey() const
{
    QString key;
    key.reserve(512);
    const auto add = [&key](const QString &part) {
        key += part;
        key += QChar(0x1f);
    };
    add(QString::number(devicePixelRatioF()));
    add(font().key());
    for (const QColor &color : {m_itemColor, m_selectedColor})
        add(color.isValid() ? QString::number(color.rgba64(), 16) : QStringLiteral("-"));
    for (int i = 0; i < count(); ++i) {
        const QRect tab = tabRect(i);
        add(tabText(i));
        add(QStringLiteral("%1,%2,%3,%4").arg(tab.x()).arg(tab.y()).arg(tab.width()).arg(tab.height()));
        add(QString::number(tabIcon(i).cacheKey()));
    }
    return key;
}

const OVTabBar::TitlesLayout &OVTabBar::titlesLayout() const
{
    // Most paints of the bar (a tab switched, a sheet opened over the window) find its titles,
    // sizes and icons as they were: the title font, the cut titles and the tinted icons are
    // worked out again only when one of them changed, not at every paint.
    const QString key = titlesLayoutKey();
    if (m_titlesLayout.key == key)
        return m_titlesLayout;
    m_titlesLayout = TitlesLayout();
    m_titlesLayout.key = key;
    m_titlesLayout.font = titleFont();
    const QFontMetrics metrics(font());
    const QFontMetrics titleMetrics(m_titlesLayout.font);
    for (int i = 0; i < count(); ++i) {
        TitlesLayout::Tab tab;
        tab.title = titleMetrics.elidedText(tabText(i), Qt::ElideRight, tabRect(i).width() - 8);
        const QIcon icon = tabIcon(i);
        if (!icon.isNull()) {
            const QPixmap pixmap = icon.pixmap(QSize(tabIconSize, tabIconSize), devicePixelRatioF());
            tab.icon = m_itemColor.isValid() ? OVTemplateImage::tinted(pixmap, m_itemColor) : pixmap;
            tab.selectedIcon = m_selectedColor.isValid() ? OVTemplateImage::tinted(pixmap, m_selectedColor) : pixmap;
        }
        m_titlesLayout.tabs << tab;
    }
    return m_titlesLayout;
}

void OVTabBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), m_barColor.isValid() ? m_barColor : palette().color(QPalette::Window));
    if (m_borderColor.isValid()) {
        painter.setPen(m_borderColor);
        painter.drawLine(rect().topLeft(), rect().topRight());
    }
    const QFontMetrics metrics(font());
    const TitlesLayout &layout = titlesLayout();
    for (int i = 0; i < count() && i < layout.tabs.size(); ++i) {
        const QRect tab = tabRect(i);
        const bool selected = i == currentIndex();
        const QColor color = selected ? m_selectedColor : m_itemColor;
        const QRect iconRect(tab.center().x() - tabIconSize / 2, tab.top() + 7, tabIconSize, tabIconSize);
        const QPixmap &icon = selected ? layout.tabs.at(i).selectedIcon : layout.tabs.at(i).icon;
        if (!icon.isNull())
            painter.drawPixmap(iconRect, icon);
        painter.setPen(color.isValid() ? color : palette().color(QPalette::WindowText));
        const QRect textRect(tab.left() + 4, iconRect.bottom() + 3, tab.width() - 8, metrics.height());
        painter.setFont(layout.font);
        painter.drawText(textRect, Qt::AlignHCenter | Qt::AlignTop, layout.tabs.at(i).title);
        painter.setFont(font());

        const QString badge = badgeTextAt(i);
        if (badge.isEmpty())
            continue;
        QFont badgeFont = font();
        badgeFont.setBold(true);
        badgeFont = OVThemeFonts::scaledFont(badgeFont, 0.85);
        const QFontMetrics badgeMetrics(badgeFont);
        const int height = badgeMetrics.height() + 2;
        const int width = qMax(height, badgeMetrics.horizontalAdvance(badge) + 10);
        const QRect bubble(iconRect.right() - 6, iconRect.top() - 5, width, height);
        painter.setPen(Qt::NoPen);
        const OVTabBarItem *item = itemAt(i);
        painter.setBrush(item && item->badgeColor().isValid() ? item->badgeColor() : OVFloatingTabBar::badgeColor());
        painter.drawRoundedRect(bubble, height / 2.0, height / 2.0);
        painter.setPen(Qt::white);
        painter.setFont(badgeFont);
        painter.drawText(bubble, Qt::AlignCenter, badge);
        painter.setFont(font());
    }
}

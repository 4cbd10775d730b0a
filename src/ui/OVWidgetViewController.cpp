/*
 * Keeps a widget in the current theme's colours: a theme notification, or a show with an outdated
 * look, leads to updateColorScheme, which records the look and sets the background.
 */
#include "ui/OVWidgetViewController.h"

#include "platform/foundation/OVNotificationCenter.h"
#include "ui/OVThemeManager.h"
#include "ui/OVUITheme.h"

OVWidgetViewController::OVWidgetViewController(QWidget *parent) : QWidget(parent)
{
    OVNotificationCenter::defaultCenter()->addMainQueueObserver(this, OVThemeManager::colorSchemaChangedNotification(),
                                                                [this](const OVNotification &) { updateColorScheme(); });
}

OVWidgetViewController::~OVWidgetViewController()
{
    // The observer's callback captures this, so it must not outlive the widget.
    OVNotificationCenter::defaultCenter()->removeObserver(this);
}

void OVWidgetViewController::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_appliedLook.isCurrentFor(this))
        updateColorScheme();
}

void OVWidgetViewController::updateColorScheme()
{
    // Overrides must call this base version, or the look stays unrecorded and showEvent colours
    // again at the next show.
    m_appliedLook.markApplied(this);
    if (OVUITheme *theme = OVThemeManager::sharedThemeManager()->currentTheme())
        theme->customizeView(this);
    applyBackgroundColor(this, themeColor("newsTickerBackgroundColor"));
}

void OVWidgetViewController::applyBackgroundColor(QWidget *view, const QColor &color)
{
    // Without a theme themeColor gives an invalid colour, and the view keeps its palette.
    if (!view || !color.isValid())
        return;
    QPalette palette = view->palette();
    palette.setColor(QPalette::Window, color);
    // Item views and text fields fill with Base, plain widgets with Window.
    palette.setColor(QPalette::Base, color);
    view->setPalette(palette);
    view->setAutoFillBackground(true);
}

QColor OVWidgetViewController::themeColor(const char *name)
{
    const OVUITheme *theme = OVThemeManager::sharedThemeManager()->currentTheme();
    return theme ? theme->colorForName(QString::fromLatin1(name)) : QColor();
}

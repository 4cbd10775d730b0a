/*
 * Copies four named colours of the current theme into fields, at construction and again at each
 * colour-scheme notification.
 */
#include "ui/OVThemeColorsSwiftUI.h"

#include "platform/foundation/OVNotificationCenter.h"
#include "ui/OVThemeManager.h"

OVThemeColorsSwiftUI::OVThemeColorsSwiftUI(QObject *parent)
    : QObject(parent)
{
    readColors();
    OVNotificationCenter::defaultCenter()->addObserver(this, OVThemeManager::colorSchemaChangedNotification(),
                                                       [this](const OVNotification &) { readColors(); });
}

void OVThemeColorsSwiftUI::readColors()
{
    OVUITheme *theme = OVThemeManager::sharedThemeManager()->currentTheme();
    // Without a current theme each colour becomes an invalid QColor instead of keeping its last
    // value.
    auto color = [theme](const char *key) { return theme ? theme->colorForName(QString::fromLatin1(key)) : QColor(); };
    // Each field is stored before its signal, so a listener reads the new value; colours further
    // down are still the old ones at that moment.
    m_tableViewBackgroundColor = color("tableDocumentBackgroundColor");
    Q_EMIT tableViewBackgroundColorChanged();
    m_navigationBarColor = color("navigationbarColor");
    Q_EMIT navigationBarColorChanged();
    m_navigationTintColor = color("navigationBarTextColor");
    Q_EMIT navigationTintColorChanged();
    m_textTintColor = color("textColor");
    Q_EMIT textTintColorChanged();
}

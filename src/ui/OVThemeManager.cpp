/*
 * Builds the day and night themes from the property list, keeps one in force and tells the app
 * when it changes. Both user-facing switches first move the current pointer and then go through
 * applyAndAnnounce, which raises the shared change count, applies the app-wide look and posts the
 * notification. Building the themes or setting one directly raises the count as well, but posts
 * nothing. Window icon handling sits beside this and shares only the preferences with it.
 */
#include "ui/OVThemeManager.h"

#include "core/OVBundle.h"
#include "platform/foundation/OVSafePath.h"
#include "platform/foundation/OVMainThread.h"
#include "platform/foundation/OVNotificationCenter.h"
#include "platform/foundation/OVPropertyList.h"
#include "platform/foundation/OVSharedInstance.h"
#include "platform/logging/OVLog.h"
#include "preferences/OVPreferences.h"

#include <QGuiApplication>
#include <QImageReader>
#include <atomic>

namespace {
const QString dayMode = QStringLiteral("day");
const QString nightMode = QStringLiteral("night");

// Starts at 1 and only grows, so a screen that begins with a stored 0 finds its colours out of
// date.
std::atomic<quint64> lookChanges {1};

// The preference "themes" names the tables of the resource; unset names mean the tables
// called "day" and "night".
QString themeTableName(const QString &mode)
{
    const QVariantMap names = OVPreferences::sharedInstance()->themes();
    const QString name = names.value(mode).toString();
    return name.isEmpty() ? mode : name;
}
}

OVThemeManager *OVThemeManager::sharedThemeManager()
{
    // The lambda is written inside a member function, which is what lets it call the private
    // constructor.
    return OVSharedInstance<OVThemeManager>::get([] { return new OVThemeManager; });
}

quint64 OVThemeManager::lookGeneration()
{
    // Relaxed order is enough for comparing counts; the value says nothing about whether other
    // data written by another thread can be seen yet.
    return lookChanges.load(std::memory_order_relaxed);
}

void OVThemeManager::setCurrentTheme(OVUITheme *theme)
{
    m_currentTheme = theme;
    ++lookChanges;
}

void OVThemeManager::resetSharedThemeManager()
{
    OVSharedInstance<OVThemeManager>::reset();
}

QString OVThemeManager::themeTablePath()
{
    const QString path = OVBundle::pathForResource(QStringLiteral("OVThemes.plist"));
    return path.isEmpty() ? OVBundle::pathForResource(QStringLiteral("themes/OVThemes.plist")) : path;
}

OVThemeManager::OVThemeManager()
{
    configureThemes();
}

void OVThemeManager::configureThemes()
{
    // The old themes go before the table is read, so every early return below leaves no theme at
    // all rather than outdated ones. Callers must not hold on to theme pointers across this call.
    delete m_dayTheme;
    delete m_nightTheme;
    m_dayTheme = m_nightTheme = nullptr;
    m_currentTheme = nullptr;
    ++lookChanges;

    const QString path = themeTablePath();
    if (path.isEmpty()) {
        OVLog::error(QStringLiteral("Theme table OVThemes.plist is missing"));
        return;
    }
    OVError error;
    const auto root = OVPropertyList::readFile(path, &error);
    if (!root) {
        OVLog::error(QStringLiteral("Theme table could not be read: %1").arg(error.description()));
        return;
    }
    const QVariantMap resource = root->toMap();
    if (resource.isEmpty())
        return;
    const QVariantMap tables = resource.value(QStringLiteral("themes")).toMap();
    const QVariantMap dayTable = tables.value(themeTableName(dayMode)).toMap();
    const QVariantMap nightTable = tables.value(themeTableName(nightMode)).toMap();
    if (!dayTable.isEmpty()) {
        m_dayTheme = new OVUITheme(dayTable, this);
        // The name is the mode, not the name of the table chosen by the preference, so style
        // sheets see "day" whichever table supplied the colours.
        m_dayTheme->setName(dayMode);
    }
    if (!nightTable.isEmpty()) {
        m_nightTheme = new OVUITheme(nightTable, this);
        m_nightTheme->setName(nightMode);
    }
    // Without a night table this is null, even when a day theme was built; switchToDefaultTheme
    // can still select the day theme afterwards.
    m_currentTheme = m_nightTheme;
    ++lookChanges;
}

void OVThemeManager::nextTheme()
{
    OV_ASSERT_MAIN_THREAD();
    OVPreferences *preferences = OVPreferences::sharedInstance();
    // With neither theme built both pointers are null and isDayMode answers true, so the second
    // test is needed to send that case to the day branch.
    if (isDayMode() && m_currentTheme) {
        m_currentTheme = m_nightTheme;
        preferences->setLastThemeMode(nightMode);
    } else {
        m_currentTheme = m_dayTheme;
        preferences->setLastThemeMode(dayMode);
    }
    applyAndAnnounce();
}

void OVThemeManager::switchToDefaultTheme()
{
    OV_ASSERT_MAIN_THREAD();
    OVPreferences *preferences = OVPreferences::sharedInstance();
    QString mode = preferences->lastThemeMode();
    if (mode.isEmpty())
        mode = preferences->defaultTheme();
    // Any mode other than "day", an empty one included, selects the night theme. The preference is
    // only read here, so falling back to the default is not recorded as the user's choice.
    m_currentTheme = mode == dayMode ? m_dayTheme : m_nightTheme;
    applyAndAnnounce();
}

void OVThemeManager::applyAndAnnounce()
{
    // Counted before the notification, so an observer that asks for lookGeneration while it
    // re-applies its colours stores the new count. The notification goes out even when no theme is
    // in force, with a null object.
    ++lookChanges;
    if (m_currentTheme)
        m_currentTheme->customizeAppAppearance();
    OVNotificationCenter::defaultCenter()->postNotification(OVThemeManager::colorSchemaChangedNotification(), m_currentTheme.data());
}

bool OVThemeManager::isDayMode() const { return m_currentTheme.data() == m_dayTheme; }

QString OVThemeManager::cssThemesString() const
{
    QString css;
    for (OVUITheme *theme : {m_dayTheme, m_nightTheme}) {
        // An absent theme contributes an empty part, so pages keep the other theme's rules.
        css += QStringLiteral("%1\n\n").arg(theme ? theme->cssThemeString() : QString());
    }
    return css;
}

QColor OVThemeManager::colorForSyncState(int state) const
{
    if (!m_currentTheme)
        return {};
    if (state == 6)
        return m_currentTheme->colorForName(QStringLiteral("errorColor"));
    if (state == 4)
        return m_currentTheme->colorForName(QStringLiteral("warningColor"));
    return m_currentTheme->colorForName(QStringLiteral("textColor"));
}

void OVThemeManager::configureAppIcon()
{
    const QString wanted = OVPreferences::sharedInstance()->alternateAppIconName();
    // Both names start out empty, so an app without an alternate icon returns here and never
    // touches the window icon.
    if (wanted == m_alternateIconName)
        return;
    auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
    if (!app)
        return;
    // The app's own icon is saved once, before the first replacement; saving it later would record
    // an alternate icon as the original.
    if (!m_primaryIconSaved) {
        m_primaryIcon = QGuiApplication::windowIcon();
        m_primaryIconSaved = true;
    }
    if (wanted.isEmpty()) {
        QGuiApplication::setWindowIcon(m_primaryIcon);
        m_alternateIconName.clear();
        return;
    }
    // The name comes from configuration: it may only pick a shipped icon, never a path.
    OVError error;
    const QString folder = OVBundle::pathForResource(QStringLiteral("AppIcons"));
    QString path;
    if (folder.isEmpty())
        error = OVError(OVError::appDomain(), 3, QStringLiteral("The app has no alternate icons."));
    else
        path = OVSafePath::childPath(folder, wanted + QStringLiteral(".png"), &error);
    QIcon icon;
    if (!path.isEmpty()) {
        QImageReader reader(path);
        const QImage image = reader.read();
        if (image.isNull())
            error = OVError(OVError::appDomain(), 4, QStringLiteral("The icon %1 could not be loaded.").arg(wanted),
                            reader.errorString());
        else
            icon = QIcon(QPixmap::fromImage(image));
    }
    if (icon.isNull()) {
        OVLog::info(QStringLiteral("error switching app icon: %1 (Code: %2)").arg(error.title()).arg(error.code()));
        // The former icon and its recorded name stay as they were, so the next call with the same
        // preference tries again.
        return;
    }
    QGuiApplication::setWindowIcon(icon);
    m_alternateIconName = wanted;
}

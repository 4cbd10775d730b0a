#pragma once

#include "ui/OVUITheme.h"

#include <QColor>
#include <QIcon>
#include <QObject>
#include <QPointer>

// The process-wide switch between the day and the night theme. Both are built from the shipped
// table "OVThemes.plist" on first use; the night theme is in force until a switch. Every switch
// applies the app-wide look and posts "colorSchemaChanged" with the theme now in force as its
// object. The user's last choice is kept in the preference "lastThemeMode".
class OVThemeManager : public QObject
{
    Q_OBJECT
public:
    // The theme switched: every screen re-applies its colours.
    static QString colorSchemaChangedNotification() { return QStringLiteral("colorSchemaChanged"); }
    static OVThemeManager *sharedThemeManager();
    // Drops the shared manager and its themes, so the next call reads resource and preferences
    // afresh (tests with a new app home).
    static void resetSharedThemeManager();
    // The shipped table of the themes' colours; empty where it is missing.
    static QString themeTablePath();

    OVUITheme *currentTheme() const { return m_currentTheme.data(); }
    void setCurrentTheme(OVUITheme *theme);
    // Counts the changes of the look in force (a switch, a theme set, the themes read anew), over
    // every manager of the process: a screen that applied its colours at one count and is shown
    // at the same count shows them already.
    static quint64 lookGeneration();
    OVUITheme *dayTheme() const { return m_dayTheme; }
    void setDayTheme(OVUITheme *theme) { m_dayTheme = theme; }
    OVUITheme *nightTheme() const { return m_nightTheme; }
    void setNightTheme(OVUITheme *theme) { m_nightTheme = theme; }

    void configureThemes();
    void nextTheme();
    void switchToDefaultTheme();
    bool isDayMode() const;
    // The day theme's style sheet, a blank line, the night theme's, a blank line.
    QString cssThemesString() const;
    // Failed (6) in the error colour, cancelled (4) in the warning colour, the rest in the text
    // colour; an invalid colour while no theme is in force.
    QColor colorForSyncState(int state) const;
    // Sets the window icon named by the preference "alternateAppIconName" (shipped as
    // AppIcons/<name>.png); no name restores the app's own icon.
    void configureAppIcon();
    QString alternateIconName() const { return m_alternateIconName; }

private:
    OVThemeManager();
    void applyAndAnnounce();

    OVUITheme *m_dayTheme = nullptr;
    OVUITheme *m_nightTheme = nullptr;
    QPointer<OVUITheme> m_currentTheme;
    QString m_alternateIconName;
    bool m_primaryIconSaved = false;
    QIcon m_primaryIcon;
};

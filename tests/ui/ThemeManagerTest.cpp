/*
 * Checks how the theme manager chooses the theme in force, announces it and remembers it.
 * Preferences go in through defaults(), a switch is made with switchToDefaultTheme() or
 * nextTheme(), and the outcome is read from the current theme, the colorSchemaChanged notification
 * and the app-wide look. nextTheme() stores lastThemeMode and switchToDefaultTheme() reads it,
 * which is how a choice lasts over a restart. The remaining tests cover the joined style sheet,
 * the sync state colours, a theme whose table is absent and the app icon.
 */
#include "UiTestHome.h"

#include "platform/foundation/OVNotificationCenter.h"
#include "platform/logging/OVLog.h"
#include "core/OVBundle.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>

namespace {

class ThemeManagerTest : public UiTestHome
{
};

TEST_F(ThemeManagerTest, BuildsBothThemesWithNightInForce)
{
    OVThemeManager *m = manager();
    // These two stop the test on failure, because the lines below dereference both themes.
    ASSERT_NE(m->dayTheme(), nullptr);
    ASSERT_NE(m->nightTheme(), nullptr);
    EXPECT_EQ(m->dayTheme()->name(), QStringLiteral("day"));
    EXPECT_EQ(m->nightTheme()->name(), QStringLiteral("night"));
    EXPECT_EQ(m->currentTheme(), m->nightTheme());
    EXPECT_FALSE(m->isDayMode());
    EXPECT_NE(m->dayTheme()->colorForName(QStringLiteral("backgroundColor")),
              m->nightTheme()->colorForName(QStringLiteral("backgroundColor")));
}

TEST_F(ThemeManagerTest, SwitchToDefaultTheme)
{
    // A stored lastThemeMode outranks defaultTheme, which counts only when no mode is stored; with
    // neither, night is used. In the last row "dusk" is stored but names no theme: the result is
    // night, and the "day" default is not consulted.
    const struct
    {
        const char *lastThemeMode;
        const char *defaultTheme;
        bool expectDay;
    } cases[] = {
        {nullptr, "day", true},
        {nullptr, nullptr, false},
        {nullptr, "night", false},
        {"night", "day", false},
        {"day", "night", true},
        {"dusk", "day", false},
    };
    for (const auto &c : cases) {
        // The preferences outlive a pass, so both keys are cleared first. Otherwise a
        // lastThemeMode left by one row would decide the next.
        defaults()->removeObjectForKey(QStringLiteral("lastThemeMode"));
        defaults()->removeObjectForKey(QStringLiteral("defaultTheme"));
        if (c.lastThemeMode)
            defaults()->setString(QString::fromLatin1(c.lastThemeMode), QStringLiteral("lastThemeMode"));
        if (c.defaultTheme)
            defaults()->setString(QString::fromLatin1(c.defaultTheme), QStringLiteral("defaultTheme"));
        // Counter and owner are made anew in each pass, and the observer captures the counter by
        // reference, so it must not be called after the pass ends.
        int posted = 0;
        QObject owner;
        OVNotificationCenter::defaultCenter()->addObserver(&owner, QStringLiteral("colorSchemaChanged"),
                                                           [&](const OVNotification &n) {
                                                               ++posted;
                                                               EXPECT_EQ(n.object, manager()->currentTheme());
                                                           });
        manager()->switchToDefaultTheme();
        EXPECT_EQ(manager()->isDayMode(), c.expectDay) << (c.lastThemeMode ? c.lastThemeMode : "-") << " "
                                                       << (c.defaultTheme ? c.defaultTheme : "-");
        // One post is due even when the theme stays the same: the third and fourth rows go from
        // night to night.
        EXPECT_EQ(posted, 1);
    }
}

TEST_F(ThemeManagerTest, NextThemePostsOnceAndRemembersTheChoice)
{
    QList<QObject *> objects;
    QObject owner;
    OVNotificationCenter::defaultCenter()->addObserver(&owner, QStringLiteral("colorSchemaChanged"),
                                                       [&](const OVNotification &n) {
                                                           // The new theme is already in force.
                                                           EXPECT_EQ(n.object, manager()->currentTheme());
                                                           objects.append(n.object);
                                                       });
    manager()->nextTheme();
    // Stops here on a wrong count, since at(0) on an empty list is an error in itself.
    ASSERT_EQ(objects.size(), 1);
    EXPECT_EQ(objects.at(0), manager()->dayTheme());
    EXPECT_TRUE(manager()->isDayMode());
    EXPECT_EQ(defaults()->stringForKey(QStringLiteral("lastThemeMode")), QStringLiteral("day"));

    manager()->nextTheme();
    ASSERT_EQ(objects.size(), 2);
    EXPECT_EQ(manager()->currentTheme(), manager()->nightTheme());
    EXPECT_EQ(defaults()->stringForKey(QStringLiteral("lastThemeMode")), QStringLiteral("night"));

    // The choice survives a restart.
    TestAppHome::runResetHooks();
    // The stored mode is night at this point, so this step stores day. Night is what a new manager
    // starts with, so day mode at the end can come only from the stored choice.
    manager()->nextTheme();
    TestAppHome::runResetHooks();
    manager()->switchToDefaultTheme();
    EXPECT_TRUE(manager()->isDayMode());
}

TEST_F(ThemeManagerTest, SwitchAppliesTheAppWideLook)
{
    // Goes from night to day, so the shared appearance values must now match the day table.
    manager()->nextTheme();
    EXPECT_EQ(OVAppearance::shared().searchBarBackgroundColor,
              manager()->dayTheme()->colorForName(QStringLiteral("searchBarBackgroundColor")));
    EXPECT_EQ(OVAppearance::shared().roundedViewBorderColor,
              manager()->dayTheme()->colorForName(QStringLiteral("borderColor")));
}

TEST_F(ThemeManagerTest, CssThemesStringHasDayThenNight)
{
    const QString css = manager()->cssThemesString();
    const QString day = manager()->dayTheme()->cssThemeString();
    const QString night = manager()->nightTheme()->cssThemeString();
    // Each theme's rules are followed by a blank line, the last one included, so the string ends
    // in two line breaks.
    EXPECT_EQ(css, day + QStringLiteral("\n\n") + night + QStringLiteral("\n\n"));
    EXPECT_TRUE(day.contains(QStringLiteral("body.day")));
    EXPECT_TRUE(night.contains(QStringLiteral("body.night")));
}

TEST_F(ThemeManagerTest, ColourOfSyncStates)
{
    // No switch has been made, so this is the night theme. State 6 takes the error colour and 4
    // the warning colour; 5 and 0 both take the ordinary text colour.
    OVUITheme *theme = manager()->currentTheme();
    EXPECT_EQ(manager()->colorForSyncState(6), theme->colorForName(QStringLiteral("errorColor")));
    EXPECT_EQ(manager()->colorForSyncState(4), theme->colorForName(QStringLiteral("warningColor")));
    EXPECT_EQ(manager()->colorForSyncState(5), theme->colorForName(QStringLiteral("textColor")));
    EXPECT_EQ(manager()->colorForSyncState(0), theme->colorForName(QStringLiteral("textColor")));
}

TEST_F(ThemeManagerTest, PreferenceNamingAnAbsentTableLeavesThatThemeOut)
{
    // The preference maps each mode to the name of a table. Day names a table that exists, whereas
    // "midnight" does not.
    defaults()->setObject(QVariantMap{{QStringLiteral("day"), QStringLiteral("day")},
                                      {QStringLiteral("night"), QStringLiteral("midnight")}},
                          QStringLiteral("themes"));
    // The shared manager is dropped so that the next manager() call builds one under the new
    // preference.
    OVThemeManager::resetSharedThemeManager();
    EXPECT_NE(manager()->dayTheme(), nullptr);
    EXPECT_EQ(manager()->nightTheme(), nullptr);
    // Night is the starting theme and there is no fall back to day, so nothing is in force.
    // Callers of currentTheme() have to allow for null, as colorForSyncState does by returning an
    // invalid colour.
    EXPECT_EQ(manager()->currentTheme(), nullptr);
    EXPECT_FALSE(manager()->colorForSyncState(6).isValid());
    // The present theme's rules still reach the pages.
    EXPECT_TRUE(manager()->cssThemesString().contains(QStringLiteral("body.day")));
    // With no mode stored the switch picks night again, which is absent, so the current theme
    // stays null although day is available.
    manager()->switchToDefaultTheme();
    EXPECT_EQ(manager()->currentTheme(), nullptr);
}

TEST_F(ThemeManagerTest, AlternateAppIcon)
{
    // A resources folder of our own, holding the shipped themes and one alternate icon.
    QTemporaryDir resources;
    ASSERT_TRUE(QDir().mkpath(resources.filePath(QStringLiteral("AppIcons"))));
    QImage icon(16, 16, QImage::Format_ARGB32);
    icon.fill(Qt::red);
    ASSERT_TRUE(icon.save(resources.filePath(QStringLiteral("AppIcons/Red.png"))));
    // The source path is looked up while the resources still come from the shipped place; the
    // variable set below then points the lookup at the temporary folder.
    ASSERT_TRUE(QFile::copy(OVBundle::pathForResource(QStringLiteral("themes/OVThemes.plist")),
                            resources.filePath(QStringLiteral("OVThemes.plist"))));
    qputenv("ORVANTA_RESOURCES_DIR", resources.path().toUtf8());
    QStringList lines;
    // The observer writes to lines by reference, so it has to be removed before that list goes out
    // of scope.
    const int token = OVLog::addObserver([&](OVLog::Level, const QDateTime &, const QString &m) { lines.append(m); });

    // Kept from before the first configuration, to be compared when the preference is removed.
    const QIcon primary = QGuiApplication::windowIcon();
    manager()->configureAppIcon();
    EXPECT_TRUE(manager()->alternateIconName().isEmpty());

    defaults()->setString(QStringLiteral("Red"), QStringLiteral("alternateAppIconName"));
    manager()->configureAppIcon();
    EXPECT_EQ(manager()->alternateIconName(), QStringLiteral("Red"));
    EXPECT_EQ(QGuiApplication::windowIcon().pixmap(16).toImage().pixelColor(8, 8), QColor(Qt::red));

    // Configuration may only pick a shipped icon, never reach elsewhere.
    for (const char *bad : {"../Red", "Missing"}) {
        // Emptied on each pass, so that a count of one means this bad name logged exactly one
        // line.
        lines.clear();
        defaults()->setString(QString::fromLatin1(bad), QStringLiteral("alternateAppIconName"));
        manager()->configureAppIcon();
        // A refused name changes nothing: the icon chosen earlier stays in force, and the failure
        // shows only in the log.
        EXPECT_EQ(manager()->alternateIconName(), QStringLiteral("Red")) << bad;
        ASSERT_EQ(lines.size(), 1) << bad;
        EXPECT_TRUE(lines.first().startsWith(QStringLiteral("error switching app icon: "))) << lines.first().toStdString();
        EXPECT_TRUE(lines.first().contains(QStringLiteral("(Code: "))) << lines.first().toStdString();
    }

    defaults()->removeObjectForKey(QStringLiteral("alternateAppIconName"));
    manager()->configureAppIcon();
    EXPECT_TRUE(manager()->alternateIconName().isEmpty());
    // Equal cache keys mean the very same icon contents as at the start, not merely an icon that
    // looks alike.
    EXPECT_EQ(QGuiApplication::windowIcon().cacheKey(), primary.cacheKey());

    // The observer and the environment variable both belong to the whole process, so they are
    // undone for the tests that follow.
    OVLog::removeObserver(token);
    qunsetenv("ORVANTA_RESOURCES_DIR");
}

} // namespace

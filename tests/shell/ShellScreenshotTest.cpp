#include "ShellTestHome.h"

#include "appcore/OVModuleManager.h"
#include "appcore/OVOrvantaAppCore.h"
#include "appcore/OrvantaAppDelegate.h"
#include "module/OVModule.h"
#include "platform/application/OVApplication.h"
#include "shell/OVTabManager.h"
#include "shell/OVTabView.h"
#include "shell/SceneDelegate.h"
#include "sync/OVSynchronizationManager.h"

#include <QDir>
#include <QMainWindow>
#include <memory>

// Grabs the shell in both themes and both shells. The pictures go to the folder named by
// ORVANTA_SCREENSHOT_DIR when it is set, for a person to look at.
class ShellScreenshotTest : public ShellTestHome
{
protected:
    // The sidebar shell opens its sidebar first unless the floating tab bar is asked for.
    QImage grabShell(bool sidebar, bool day, const QString &name, bool floatingTabBar = false, bool editing = false)
    {
        DeclarativeTabViewWrapper::setSidebarShellAvailable(sidebar);
        SceneDelegate scene;
        scene.sceneWillConnectToSession();
        EXPECT_TRUE(waitFor([&scene] { return scene.isStartUpDone(); }));
        // Start-up brings back the theme chosen last; switch the way a person would.
        if (day != OVThemeManager::sharedThemeManager()->isDayMode())
            OVThemeManager::sharedThemeManager()->nextTheme();
        if (OVModule *briefing = OVModuleManager::sharedModuleManager()->moduleByName("moduleBriefing")) {
            briefing->setBadgeValue(QStringLiteral("3"));
            if (scene.briefingTabBarItem())
                scene.briefingTabBarItem()->setBadgeValue(QStringLiteral("3"));
        }
        if (auto *view = qobject_cast<OVTabView *>(scene.window()->centralWidget()); view && !floatingTabBar) {
            view->setSidebarVisible(true);
            if (editing) {
                OVPreferences::sharedInstance()->setAllowHidingTabs(true);
                view->setEditingSidebar(true);
            }
        }
        settle();
        const QImage image = scene.window()->grab().toImage();
        const QString folder = qEnvironmentVariable("ORVANTA_SCREENSHOT_DIR");
        if (!folder.isEmpty())
            image.save(QDir(folder).filePath(name + QStringLiteral(".png")));
        return image;
    }
};

TEST_F(ShellScreenshotTest, DayAndNightShellsDifferInColour)
{
    const QImage classicNight = grabShell(false, false, "classic-night");
    restartApp();
    const QImage classicDay = grabShell(false, true, "classic-day");
    restartApp();
    const QImage sidebarNight = grabShell(true, false, "sidebar-night");
    restartApp();
    const QImage sidebarDay = grabShell(true, true, "sidebar-day");
    restartApp();
    const QImage tabBarNight = grabShell(true, false, "tabbar-night", true);
    restartApp();
    const QImage tabBarDay = grabShell(true, true, "tabbar-day", true);
    restartApp();
    grabShell(true, false, "sidebar-editing-night", false, true);
    for (const QImage *image : {&classicNight, &classicDay, &sidebarNight, &sidebarDay, &tabBarNight, &tabBarDay})
        ASSERT_FALSE(image->isNull());
    // The bottom bar is dark at night and light by day.
    const QColor night = classicNight.pixelColor(5, classicNight.height() - 5);
    const QColor day = classicDay.pixelColor(5, classicDay.height() - 5);
    EXPECT_LT(night.lightness(), 80);
    EXPECT_GT(day.lightness(), 180);
    EXPECT_LT(sidebarNight.pixelColor(5, sidebarNight.height() / 2).lightness(), 80);
    EXPECT_GT(sidebarDay.pixelColor(5, sidebarDay.height() / 2).lightness(), 180);
    EXPECT_LT(tabBarNight.pixelColor(5, 5).lightness(), 80);
    EXPECT_GT(tabBarDay.pixelColor(5, 5).lightness(), 180);
}

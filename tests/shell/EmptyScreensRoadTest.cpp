// Screens a newcomer finds empty say what belongs there, on the app as app/main.cpp builds it.
#include "applications/screens/ApplicationViewController.h"
#include "support/AssembledApp.h"
#include "support/TestLayout.h"

#include <QLabel>
#include <QMainWindow>
#include <gtest/gtest.h>

namespace {

using EmptyScreensRoad = AssembledAppFixture;

// Signed in, nothing synchronised yet: the applications tab keeps its title and says what it lists.
TEST_F(EmptyScreensRoad, TheApplicationsTabWithoutApplicationsSaysWhatBelongsThere)
{
    ASSERT_NE(startApp(), nullptr);
    ASSERT_TRUE(signInByClicks()) << visibleAlerts().join('\n').toStdString();
    waitFor([this] { return tabTitles().contains(QStringLiteral("ZED OdaZozoz")); }, 20000);
    ASSERT_TRUE(openTab(QStringLiteral("ZED OdaZozoz"))) << tabTitles().join(',').toStdString();
    ApplicationViewController *screen = nullptr;
    ASSERT_TRUE(waitFor([&] { return (screen = findVisible<ApplicationViewController>()); }));
    EXPECT_EQ(screen->titleLabel()->text(), QStringLiteral("ZED OdaZozoz"));
    EXPECT_TRUE(waitFor([&] { return screen->emptyLabel()->isVisible() && !screen->emptyLabel()->text().isEmpty(); }))
        << "a bare page";
    EXPECT_EQ(TestLayout::unreadableTexts(screen).join('\n').toStdString(), "");
    for (const bool day : {true, false}) {
        useTheme(day);
        grab(QStringLiteral("applications-empty-%1").arg(day ? "day" : "night"));
    }
}

}

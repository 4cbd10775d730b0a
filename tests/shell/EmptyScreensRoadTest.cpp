// Screens a newcomer finds empty say what belongs there, on the app as app/main.cpp builds it.
#include "applications/screens/ApplicationViewController.h"
#include "documentation/screens/OVDocumentGridViewController.h"
#include "pdfreader/Controller/PVViewController.h"
#include "support/AssembledApp.h"
#include "support/TestLayout.h"
#include "support/WindowInput.h"

#include <QToolButton>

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

// The documents icon at the right of the library's bar opens the reader without a document: the
// page says what belongs there and how a document gets into it.
TEST_F(EmptyScreensRoad, TheReaderWithoutADocumentSaysWhatBelongsThere)
{
    ASSERT_NE(startApp(), nullptr);
    ASSERT_TRUE(openTab(QStringLiteral("Documentation")));
    OVDocumentGridViewController *grid = nullptr;
    ASSERT_TRUE(waitFor([&] { return (grid = findVisible<OVDocumentGridViewController>()) && grid->pdfReaderButton()->isVisible(); }));
    ASSERT_TRUE(WindowInput::click(grid->pdfReaderButton()));
    PVViewController *reader = nullptr;
    ASSERT_TRUE(waitFor([&] { return (reader = findVisible<PVViewController>()); }));
    QLabel *empty = nullptr;
    EXPECT_TRUE(waitFor([&] {
        empty = findVisible<QLabel>([&](QLabel *label) { return reader->isAncestorOf(label) && !label->text().trimmed().isEmpty(); });
        return empty != nullptr;
    })) << "a bare page";
    EXPECT_EQ(TestLayout::unreadableTexts(reader).join('\n').toStdString(), "");
    for (const bool day : {true, false}) {
        useTheme(day);
        waitFor([] { return false; }, 100);
        grab(QStringLiteral("reader-empty-%1").arg(day ? "day" : "night"));
    }
}

}

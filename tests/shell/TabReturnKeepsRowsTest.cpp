// A tab chosen again shows the rows it showed: its lists follow the store while it is away, so
// coming back remakes none of them unless something changed meanwhile. The look switched while
// away (day to night) comes back in the new look; a link stored while away comes back listed.
// The tab bar, which keeps its titles' font, cut titles and tinted icons between paints, shows a
// badge as soon as it is set and the chosen tab as soon as it is chosen. A switch paints the
// whole chosen tab into the window.
#include "support/AssembledApp.h"

#include "model/LinkListItem.h"
#include "shell/OVTabBar.h"
#include "shell/OVTabBarItem.h"
#include "model/OVPersistency.h"
#include "platform/store/OVManagedObjectContext.h"
#include "support/TestWait.h"
#include "ui/FolderViewCell.h"
#include "ui/OVTableView.h"
#include "ui/OVThemeManager.h"
#include "ui/OVUITheme.h"

#include <QAbstractItemModel>
#include <QCoreApplication>
#include <QMainWindow>
#include <QScreen>
#include <gtest/gtest.h>
#include <map>

namespace {

class TabReturnKeepsRows : public AssembledAppFixture
{
protected:
    void SetUp() override
    {
        AssembledAppFixture::SetUp();
        publishDemoContent();
        ASSERT_TRUE(startApp());
        ASSERT_TRUE(signInByClicks());
        ASSERT_TRUE(synchroniseByClicks());
    }

    // The tab in front and everything its appearance queued done.
    bool chooseTab(const QString &title)
    {
        if (!openTab(title))
            return false;
        for (int pass = 0; pass < 3; ++pass) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
        return true;
    }

    // Counts from now on how often each table of the window is emptied and filled afresh.
    void countRemakes()
    {
        m_remakes.clear();
        for (OVTableView *table : window()->findChildren<OVTableView *>()) {
            m_remakes[table] = 0;
            QObject::connect(table->model(), &QAbstractItemModel::modelReset, table, [this, table] { ++m_remakes[table]; });
        }
    }

    // The remakes of the tables now visible.
    int visibleTablesRemade() const
    {
        int remade = 0;
        for (const auto &[table, count] : m_remakes) {
            if (table->isVisible())
                remade += count;
        }
        return remade;
    }

    int visibleTables() const
    {
        int visible = 0;
        for (OVTableView *table : window()->findChildren<OVTableView *>())
            visible += table->isVisible() ? 1 : 0;
        return visible;
    }

    std::map<OVTableView *, int> m_remakes;
};

TEST_F(TabReturnKeepsRows, ATabChosenAgainRemakesNoRowsUnlessTheLookOrTheStoreChanged)
{
    for (const bool day : {false, true}) {
        useTheme(day);
        for (const char *title : {"Documentation", "Notices", "eForms", "Web-Interface"}) {
            SCOPED_TRACE(QStringLiteral("%1 %2").arg(QString::fromLatin1(title), day ? QStringLiteral("day") : QStringLiteral("night")).toStdString());
            ASSERT_TRUE(chooseTab(QString::fromLatin1(title)));
            ASSERT_GT(visibleTables(), 0);
            ASSERT_TRUE(chooseTab(QStringLiteral("Briefing")));
            countRemakes();
            ASSERT_TRUE(chooseTab(QString::fromLatin1(title)));
            EXPECT_EQ(visibleTablesRemade(), 0);
            grab(QStringLiteral("tab-return-%1-%2").arg(QString::fromLatin1(title), day ? QStringLiteral("day") : QStringLiteral("night")));
        }
    }
}

TEST_F(TabReturnKeepsRows, TheLookSwitchedWhileAwayIsTheLookOfTheFoldersOnReturn)
{
    for (const bool day : {true, false}) {
        SCOPED_TRACE(day ? "day" : "night");
        useTheme(!day);
        ASSERT_TRUE(chooseTab(QStringLiteral("Documentation")));
        ASSERT_TRUE(chooseTab(QStringLiteral("Briefing")));
        useTheme(day);
        ASSERT_TRUE(chooseTab(QStringLiteral("Documentation")));
        OVUITheme *theme = OVThemeManager::sharedThemeManager()->currentTheme();
        ASSERT_NE(theme, nullptr);
        const QColor wanted = theme->colorForName(QStringLiteral("tableFolderBackgroundColor"));
        int cells = 0;
        for (FolderViewCell *cell : window()->findChildren<FolderViewCell *>()) {
            if (!cell->isVisible())
                continue;
            ++cells;
            EXPECT_EQ(cell->backgroundColor(), wanted);
        }
        EXPECT_GT(cells, 0);
    }
}

TEST_F(TabReturnKeepsRows, ALinkStoredWhileAwayIsListedOnReturn)
{
    ASSERT_TRUE(chooseTab(QStringLiteral("Web-Interface")));
    ASSERT_TRUE(chooseTab(QStringLiteral("Briefing")));
    OVManagedObjectContext *context = OVPersistency::sharedPersistency()->managedObjectContext();
    ASSERT_NE(context, nullptr);
    const QList<OVManagedObject *> links = context->executeFetchRequest(LinkListItem::fetchRequest());
    ASSERT_FALSE(links.isEmpty());
    auto *link = dynamic_cast<LinkListItem *>(links.first());
    ASSERT_NE(link, nullptr);
    link->setLinkComment(QStringLiteral("changed while the tab was away"));
    ASSERT_TRUE(context->save());
    countRemakes();
    ASSERT_TRUE(chooseTab(QStringLiteral("Web-Interface")));
    EXPECT_GT(visibleTablesRemade(), 0);
}

TEST_F(TabReturnKeepsRows, TheTabBarShowsABadgeAndTheChosenTabAsSoonAsTheyChange)
{
    OVTabBar *bar = window()->findChild<OVTabBar *>();
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(chooseTab(QStringLiteral("Home")));
    int briefing = -1;
    for (int i = 0; i < bar->count(); ++i)
        briefing = bar->tabText(i).trimmed() == QLatin1String("Briefing") ? i : briefing;
    ASSERT_GE(briefing, 0);
    OVTabBarItem *item = bar->itemAt(briefing);
    ASSERT_NE(item, nullptr);
    const QString badge = item->badgeValue();
    const QImage before = bar->grab().toImage();
    item->setBadgeValue(QStringLiteral("7"));
    ASSERT_TRUE(waitFor([&] { return bar->grab().toImage() != before; }));
    item->setBadgeValue(badge);
    ASSERT_TRUE(waitFor([&] { return bar->grab().toImage() == before; }));
    ASSERT_TRUE(chooseTab(QStringLiteral("Briefing")));
    const QImage chosen = bar->grab().toImage();
    EXPECT_NE(chosen, before);
    ASSERT_TRUE(chooseTab(QStringLiteral("Home")));
    EXPECT_EQ(bar->grab().toImage(), before);
    useTheme(!OVThemeManager::sharedThemeManager()->isDayMode());
    EXPECT_NE(bar->grab().toImage(), before);
}

// What a tab switch leaves in the window's pixels is the whole chosen tab: the window's painted
// pixels, once the switch's paints are done, are those of a fresh rendering of the window, on a
// first visit of each tab and on a return to it.
TEST_F(TabReturnKeepsRows, ATabSwitchPaintsTheWholeChosenTab)
{
    QScreen *screen = window()->screen();
    ASSERT_NE(screen, nullptr);
    const QStringList titles = tabTitles();
    ASSERT_GE(titles.size(), 5);
    for (int visit = 0; visit < 2; ++visit) {
        for (const QString &title : titles) {
            SCOPED_TRACE(title.toStdString() + (visit ? " again" : " first"));
            ASSERT_TRUE(chooseTab(title));
            waitFor([] { return false; }, 50);
            QCoreApplication::sendPostedEvents();
            const QImage painted = screen->grabWindow(window()->winId()).toImage().convertToFormat(QImage::Format_RGB32);
            const QImage rendered = window()->grab().toImage().convertToFormat(QImage::Format_RGB32);
            ASSERT_EQ(painted.size(), rendered.size());
            int differing = 0;
            for (int y = 0; y < painted.height(); ++y) {
                for (int x = 0; x < painted.width(); ++x)
                    differing += painted.pixel(x, y) != rendered.pixel(x, y) ? 1 : 0;
            }
            EXPECT_EQ(differing, 0) << "pixels the switch left unpainted or stale";
        }
    }
}

} // namespace

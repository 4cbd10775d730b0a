// A tab chosen again shows the rows it showed: its lists follow the store while it is away, so
// coming back remakes none of them unless something changed meanwhile. The look switched while
// away (day to night) comes back in the new look; a link stored while away comes back listed.
#include "support/AssembledApp.h"

#include "model/LinkListItem.h"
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

} // namespace

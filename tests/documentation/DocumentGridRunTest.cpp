// The document grid over a real documentation run on the fake operator server: it follows the
// run's states (waiting, synchronising, finished), hides the search while the run goes on and
// shows what the run brought once it has ended.
#include "DocumentationSyncFixture.h"

#include "documentation/OVDocumentViewControllerConfigurator.h"
#include "documentation/screens/OVDocumentGridViewCell.h"
#include "documentation/screens/OVDocumentGridViewController.h"
#include "module/OVSyncState.h"

#include <QLabel>
#include <QLineEdit>

namespace {

class GridRunAllDocuments : public OVDocumentViewControllerConfigurator
{
public:
    qint64 lastViewMode() const override { return 1; }
};

class DocumentGridRunTest : public DocumentationSyncFixture
{
protected:
    void TearDown() override
    {
        OVDocumentGridViewController::setSynchronizationProvider({});
        DocumentationSyncFixture::TearDown();
    }
};

TEST_F(DocumentGridRunTest, TheGridFollowsARunOnTheOperatorServerAndShowsWhatItBrought)
{
    OVPreferences::sharedInstance()->setDocumentationViewColumn(QStringLiteral("Grid"));
    OVSynchronizeDocuments module;
    OVDocumentGridViewController::setSynchronizationProvider([&]() -> OVSynchronizeModule * { return &module; });
    OVDocumentGridViewController grid;
    grid.setConfigurator(std::make_shared<GridRunAllDocuments>());
    grid.resize(1024, 768);
    grid.show();
    grid.reloadNow();
    ASSERT_TRUE(grid.documents().isEmpty());

    // What the grid shows at each state, read right after the grid has reacted to it.
    QList<int> states;
    QList<bool> searchHidden;
    QObject::connect(
        &module, &OVSynchronizeModule::syncStateChanged, &grid,
        [&](int, int state) {
            states << state;
            searchHidden << grid.searchBar()->isHidden();
        },
        Qt::QueuedConnection);
    module.setSyncState(OVSyncStateWaiting);
    EXPECT_FALSE(runModule(module).has_value());
    ASSERT_TRUE(TestWait::until([&] { return states.contains(int(OVSyncStateFinished)); }, 10000));
    ASSERT_GE(states.size(), 3);
    EXPECT_EQ(states.first(), int(OVSyncStateWaiting));
    EXPECT_TRUE(states.contains(int(OVSyncStateSynchronizing)));
    EXPECT_EQ(states.last(), int(OVSyncStateFinished));
    EXPECT_TRUE(searchHidden.at(states.indexOf(int(OVSyncStateSynchronizing)))) << "no search while the run goes on";

    // After the run: the search is back, the pull's spinner gone and the documents in tiles.
    EXPECT_TRUE(TestWait::until([&] { return !grid.searchBar()->isHidden() && !grid.refreshControl()->isVisibleTo(&grid); }));
    EXPECT_TRUE(TestWait::until([&] { return grid.documents().size() == 3; }, 10000));
    EXPECT_TRUE(TestWait::until([&] { return grid.visibleCells().size() == 3; }));
    for (OVDocumentGridViewCell *tile : grid.visibleCells())
        EXPECT_FALSE(tile->titleLabel()->text().isEmpty());
    EXPECT_EQ(module.docSyncMode(), 0);
}

} // namespace

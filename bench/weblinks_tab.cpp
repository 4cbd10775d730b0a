// The Web-Interface tab over 5,000 links in 40 categories in the app's own store file: from making
// the tab until the list shows its sections and rows (first paint), against the sqlite3 shell's same
// query (the links in category order, then by name) on the same file. Ratio: BM_WebLinkTabFirstPaint
// over BM_WebLinkTabSqlite3ShellQuery (the shell's time includes starting it and opening the file).
#include "support/BenchAppHome.h"

#include "model/LinkListItem.h"
#include "model/OVPersistency.h"
#include "platform/store/OVManagedObjectContext.h"
#include "preferences/OVPreferences.h"
#include "shell/MainTabDefinition.h"
#include "shell/MainWindowViewControllerFactory.h"
#include "ui/OVNavigationController.h"
#include "ui/OVTableView.h"
#include "weblinks/screens/WebLinkSplitViewController.h"
#include "weblinks/screens/WebLinkViewController.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// Times the web-link tab from its making to its first paint, against an sqlite3 shell query over
// the same rows. A shared fixture fills the app's store through the object context, saves it and
// keeps the file's path for the shell. The tab's side processes events until the list has its
// sections, paints it and counts rows. Both sides report a "rows" counter, so their results can be
// compared for equal work.
constexpr int webLinkBenchLinks = 5000;
constexpr int webLinkBenchCategories = 40;

struct WebLinkBenchStore
{
    QTemporaryDir home;
    QString storePath;

    WebLinkBenchStore()
    {
        // The home is redirected before preferences and store are touched, so both are used under
        // the temporary folder.
        benchUseAppHome(home);
        OVPreferences::sharedInstance()->setWeblinksCurrentView(QStringLiteral("All Weblinks"));
        OVManagedObjectContext *context = OVPersistency::sharedPersistency()->managedObjectContext();
        for (int i = 0; i < webLinkBenchLinks; ++i) {
            LinkListItem *link = LinkListItem::insertNewObjectInContext(context);
            // Padded to five digits, so link 7 becomes link-00007 and text order equals number
            // order. The display name below is not padded: as text, "Link 10" comes before "Link
            // 2".
            link->setLinkEntryID(QStringLiteral("link-%1").arg(i, 5, 10, QLatin1Char('0')));
            link->setDisplayName(QStringLiteral("Link %1").arg(i));
            link->setLinkEntry(QStringLiteral("https://ops.example.test/links/%1").arg(i));
            // The state field carries the category. Links 7, 47 and 87 all get "07 Category", and
            // each of the 40 categories ends up with 125 links.
            link->setState(QStringLiteral("%1 Category").arg(i % webLinkBenchCategories, 2, 10, QLatin1Char('0')));
            // Multiples of 3 open in the browser: 1667 of the 5000 links.
            link->setOpenIn(i % 3 ? QStringLiteral("OrvantaApp") : QStringLiteral("Browser"));
        }
        OVError error;
        // The shell reads the file and not the context, so the links must be saved before either
        // benchmark starts.
        if (!context->save(&error))
            qFatal("the links could not be saved: %s", qPrintable(error.description()));
        storePath = OVPersistency::sharedPersistency()->storeFilePath();
    }
};

WebLinkBenchStore &webLinkBenchStore()
{
    static auto *store = new WebLinkBenchStore;
    return *store;
}

const MainTabDefinition &webLinkBenchTab()
{
    // The returned reference points into the list that allTabs() gives, so that list has to
    // outlive this call.
    for (const MainTabDefinition &definition : MainTabDefinition::allTabs())
        if (definition.kind == MainTabKind::webLinks)
            return definition;
    qFatal("no Web-Interface tab");
}

void BM_WebLinkTabFirstPaint(benchmark::State &state)
{
    // Called for its effect alone: the store is filled here, outside the timed loop, before a tab
    // is made.
    webLinkBenchStore();
    qint64 rows = 0;
    for (auto _ : state) {
        std::unique_ptr<OVNavigationController> tab(MainWindowViewControllerFactory::makeTab(webLinkBenchTab()));
        tab->resize(1024, 700);
        tab->show();
        auto *split = qobject_cast<WebLinkSplitViewController *>(tab->rootViewController());
        // Looked up once per pass. If the root is of another type, list stays null and the wait
        // below runs to its 60-second limit, then skips.
        WebLinkViewController *list = split ? split->detailViewController() : nullptr;
        QDeadlineTimer deadline(60000);
        // The rows arrive through the event loop, so events are processed until there is at least
        // one section per category.
        while (!list || list->tableView()->numberOfSections() < webLinkBenchCategories) {
            if (deadline.hasExpired()) {
                state.SkipWithError("the rows did not come");
                return;
            }
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        tab->grab();
        // Cleared in each pass, so the counter shows the last pass and not a sum: 40 sections of
        // 125 rows give 5000.
        rows = 0;
        for (int s = 0; s < list->tableView()->numberOfSections(); ++s)
            rows += list->tableView()->numberOfRowsInSection(s);
        state.PauseTiming();
        // The tab is destroyed while the clock is stopped, and the deletions it may have deferred
        // are delivered right after, so the next pass starts without them.
        tab.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
    state.counters["rows"] = double(rows);
}
BENCHMARK(BM_WebLinkTabFirstPaint)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3)->Repetitions(3);

void BM_WebLinkTabSqlite3ShellQuery(benchmark::State &state)
{
    const QString path = webLinkBenchStore().storePath;
    // The table is shared by several entity kinds, told apart by Z_ENT, so the query has to filter
    // on it.
    const QString sql = QStringLiteral("SELECT Z_PK, state, displayName, linkEntry, openIn FROM BaseItem WHERE Z_ENT = 'LinkListItem' "
                                       "ORDER BY state, displayName;");
    qint64 lines = 0;
    for (auto _ : state) {
        if (!benchSqlite3ReadOnly(state, path, sql, &lines))
            return;
    }
    state.counters["rows"] = double(lines);
}
BENCHMARK(BM_WebLinkTabSqlite3ShellQuery)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3)->Repetitions(3);

} // namespace

int main(int argc, char **argv)
{
    return benchRunWithWidgets(argc, argv);
}

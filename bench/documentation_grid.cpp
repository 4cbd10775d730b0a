// The documentation tab's document screen over 5,000 documents, against a bare QListView over a
// QSortFilterProxyModel (case-insensitive sort and filter on a QStringListModel) holding the same
// 5,000 titles, each side made, shown and painted as the crew would see it. Each figure is one
// line that runs the app's side and its anchor in turn (A, B, A, B ...: an untimed round of each
// first, then 9 rounds) and reports the medians of both (app_ms, anchor_ms) and the median of the
// rounds' ratios (ratio, with ratio_min and ratio_max) and the load average before and after:
//
// - BM_DocumentTabOpen, warm: the screen made, its documents fetched and its list laid out and
//   painted for the first time (the list, the tab's default view), in a process whose main
//   context holds the documents (it wrote them); against the bare view made and painted. Each
//   side let go of untimed.
// - BM_DocumentTabOpenCold, a first open on a cold context: each round is a process of its own
//   (this program started again) over the store file the parent wrote beforehand, its log
//   written into the file first. Timed in the child from the start of the open (the store's first
//   opening, as the first use after a start does it) to the same first paint; store_ms is the
//   opening's share, spawn_ms the child's time from its start by the parent to the paint (its
//   process and Qt's start included). Against the screen's documents' fetch (its columns and
//   conditions as the store runs them, sorted by title) run by a new sqlite3 shell process over
//   the same file, output thrown away, from its start to its end. The file stays in the page
//   cache: cold is a new process and a new context, not a cold disk.
// - BM_DocumentListScroll: the list, already open, scrolled through to its end a screen at a time,
//   each screen painted; the bare view's rows have the height of the app's rows and the same
//   content height, but the app's list sits under the screen's bar (a viewport of 714 against
//   804 pixels), so it goes through more screens (pages against plain_pages).
// - BM_DocumentTitleSearch: a word set in the screen's search (titles scope; 500 titles hold it),
//   until the list shows the matches painted; the search cleared between rounds, untimed. Against
//   the proxy's fixed-string filter set to the word and the view painted.
// - BM_DocumentGridFirstPaintAndScroll: the screen in its grid of tiles, first painted and
//   scrolled to the end, against the view in icon mode; each let go of untimed.
//
// RelWithDebInfo (build-rel-bench), `taskset -c 9,10`, load average 11.5 falling to 7.7 over the
// run (15 cores): open warm 17.7 ms against 11.9 ms (1.55), cold 67.6 ms (store 3.7 ms) against
// the shell's 27.4 ms (2.18), 86.7 ms from the spawn; scroll 2.43 s over 448 screens against
// 1.38 s over 398 (1.77); title search 9.4 ms against 4.3 ms (2.15); grid 1.32 s over 225 screens
// against 0.77 s over 195 (1.71). Where the cold open goes (perf, one child on the two cores):
// about 30% of it is the documents' fetch making the 5,000 documents' objects in the new context
// (the SQLite steps about an eighth of the open), about 15% the fonts' first load (the search
// bar's first text layout), the rest the screen's making and first paint.
#include "support/BenchAppHome.h"
#include "support/BenchInterleaved.h"

#include "documentation/OVDocumentViewControllerConfigurator.h"
#include "documentation/screens/OVDocumentGridViewController.h"
#include "documentation/screens/search/OVDocumentGridSearch.h"
#include "model/Document.h"
#include "model/DocumentVersion.h"
#include "model/Favorite.h"
#include "model/Folder.h"
#include "model/OVPersistency.h"
#include "platform/foundation/OVUserDefaults.h"
#include "platform/store/OVManagedObjectContext.h"
#include "preferences/OVPreferences.h"
#include "ui/OVCollectionView.h"

#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QListView>
#include <QScrollBar>
#include <QSortFilterProxyModel>
#include <QStringListModel>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

constexpr int gridBenchDocuments = 5000;
constexpr int gridBenchRounds = 9;
const char *const gridBenchColdFlag = "--cold-open-round";
const QByteArray gridBenchColdTag = QByteArrayLiteral("cold-open");
// The documents' fetch of the screen's first open as the store runs it (its columns and
// conditions, now as a literal), sorted by title as the screen lists them.
QString gridBenchColdSql()
{
    return QStringLiteral(
               "SELECT t0.Z_PK, t0.Z_ENT, t0.Z_OPT, t0.displayName, t0.lastChange, t0.ovUIID, t0.connectionID, "
               "t0.downloadConfirmed, t0.downloadedAt, t0.fileID, t0.folderID, t0.appType, t0.fileName, t0.fileSize, "
               "t0.confirmationRequired, t0.needsConfirm, t0.needsUpdate, t0.showInMenu, t0.validityDate, t0.expirationDate, "
               "t0.confirmBy, t0.displayInNews, t0.displayInReports, t0.docBrowser, t0.downloadedBytes_, t0.isDownloading, "
               "t0.downloadOrder, t0.customDownloadOrder, t0.indexDocument, t0.transformType, t0.transformStylesheet, "
               "t0.tocDocument, t0.tocStylesheet, t0.showToc, t0.isFavourite, t0.isExportable, t0.isSearchable, t0.cdnUri, "
               "t0.viewMode, t0.markedByUserAsOld, t0.priority, t0.isWiFiOnlySync, t0.openAt, t0.favorite, t0.lastVersion, "
               "t0.parentFolder FROM BaseItem t0 WHERE t0.Z_ENT = 'Document' "
               "AND (t0.expirationDate >= %1 OR t0.expirationDate IS NULL) AND (t0.validityDate <= %1 OR t0.validityDate IS NULL) "
               "AND (t0.showInMenu IS NULL OR t0.showInMenu IS 1) ORDER BY t0.displayName COLLATE NOCASE;")
        .arg(QDateTime::currentMSecsSinceEpoch());
}
const QSize gridBenchWindow(1180, 820);
const QString gridBenchWord = QStringLiteral("hydraulic");

class GridBenchConfigurator : public OVDocumentViewControllerConfigurator
{
public:
    qint64 lastViewMode() const override { return 1; }
};

// The screen's settings: sorted by title, the title scope only (no full-text search behind a
// typed word).
void gridBenchUsePreferences()
{
    OVPreferences::sharedInstance()->setDocumentationSortColumn(QStringLiteral("displayName"));
    OVPreferences::sharedInstance()->setDocumentationSortOrder(1);
    OVUserDefaults::standardUserDefaults()->setBool(false, QStringLiteral("documentLastSearchResultsEnabled"));
}

struct GridBenchLibrary
{
    QTemporaryDir home;
    QStringList names;

    GridBenchLibrary()
    {
        benchUseAppHome(home);
        gridBenchUsePreferences();
        OVManagedObjectContext *context = OVPersistency::sharedPersistency()->managedObjectContext();
        Folder *library = Folder::insertNewObjectInContext(context);
        library->setFolderID(QStringLiteral("lib"));
        for (int i = 0; i < gridBenchDocuments; ++i) {
            Document *document = Document::insertNewObjectInContext(context);
            // One in ten holds the word, in varying case and place.
            const QString name = i % 10 == 0 ? QStringLiteral("%1 Hydraulic system %2").arg(i % 3 ? QStringLiteral("A320") : QStringLiteral("ATR")).arg(i)
                                             : QStringLiteral("Manual %1 chapter %2").arg(i, 5, 10, QLatin1Char('0')).arg(i % 37);
            document->setFileID(QString::number(i));
            document->setOvUIID(QStringLiteral("doc-%1").arg(i));
            document->setFileName(name + QStringLiteral(".pdf"));
            document->setDisplayName(name);
            document->setParentFolder(library);
            document->setMarkedByUserAsOld(i % 3 == 0 ? 2 : 1);
            DocumentVersion *version = DocumentVersion::insertNewObjectInContext(context);
            version->setVersion(QStringLiteral("1"));
            version->setRevisionNumber(QString::number(i % 40));
            version->setIsDownloaded(i % 5 != 0);
            version->setDocument(document);
            document->addVersionsObject(version);
            document->setLastVersion(version);
            document->insertFavorite()->setIsFavorite(i % 7 == 0 ? 1 : 0);
            names << name;
        }
        OVError error;
        if (!context->save(&error))
            qFatal("the library could not be saved: %s", qPrintable(error.description()));
    }
};

GridBenchLibrary &gridBenchLibrary()
{
    static auto *library = new GridBenchLibrary;
    return *library;
}

void gridBenchUseView(const char *column)
{
    gridBenchLibrary();
    OVPreferences::sharedInstance()->setDocumentationViewColumn(QString::fromLatin1(column));
}

// The screen as the tab makes it, shown and painted once.
std::unique_ptr<OVDocumentGridViewController> gridBenchOpenScreen()
{
    auto grid = std::make_unique<OVDocumentGridViewController>();
    grid->setConfigurator(std::make_shared<GridBenchConfigurator>());
    grid->resize(gridBenchWindow);
    grid->show();
    grid->reloadNow();
    QCoreApplication::processEvents();
    grid->grab();
    return grid;
}

// The bare side: the titles in a string model, sorted and filtered by a proxy, in a list view.
struct PlainTab
{
    QStringListModel model;
    QSortFilterProxyModel proxy;
    QListView view;

    // Rows of the given height (the app's own list rows), or the view's own.
    explicit PlainTab(bool icons, int rowHeight = 0)
        : model(gridBenchLibrary().names)
    {
        proxy.setSourceModel(&model);
        proxy.setSortCaseSensitivity(Qt::CaseInsensitive);
        proxy.setFilterCaseSensitivity(Qt::CaseInsensitive);
        proxy.sort(0);
        if (icons) {
            view.setViewMode(QListView::IconMode);
            view.setGridSize(QSize(192, 192));
            view.setResizeMode(QListView::Adjust);
        } else if (rowHeight > 0) {
            view.setGridSize(QSize(gridBenchWindow.width(), rowHeight));
        }
        // Scrolled by pixels, as the app's list is, so that a page is a screenful on both sides.
        view.setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
        view.setUniformItemSizes(true);
        view.setModel(&proxy);
        view.resize(gridBenchWindow);
        view.show();
        QCoreApplication::processEvents();
        view.grab();
    }
};

// The height of the app's list rows, measured once on an open screen.
int gridBenchListRowHeight()
{
    static const int height = [] {
        gridBenchUseView("List");
        std::unique_ptr<OVDocumentGridViewController> grid = gridBenchOpenScreen();
        return grid->collectionView()->frameForItem(0).height();
    }();
    return height;
}

// Scrolls the area to its end a page at a time, painting each page.
int gridBenchScrollThrough(QAbstractScrollArea *area, QWidget *painted)
{
    QScrollBar *bar = area->verticalScrollBar();
    bar->setValue(0);
    QCoreApplication::processEvents();
    int pages = 0;
    for (int value = 0; value <= bar->maximum(); value += std::max(1, area->viewport()->height())) {
        bar->setValue(value);
        QCoreApplication::processEvents();
        painted->grab();
        ++pages;
    }
    return pages;
}

void BM_DocumentTabOpen(benchmark::State &state)
{
    gridBenchUseView("List");
    qint64 rows = 0;
    qint64 plainRows = 0;
    benchInterleaved(
        state, gridBenchRounds,
        [&] {
            std::unique_ptr<OVDocumentGridViewController> grid;
            const double ms = benchMilliseconds([&] { grid = gridBenchOpenScreen(); });
            rows = grid->documents().size();
            grid.reset();
            QCoreApplication::processEvents();
            return ms;
        },
        [&] {
            std::unique_ptr<PlainTab> tab;
            const double ms = benchMilliseconds([&] { tab = std::make_unique<PlainTab>(false); });
            plainRows = tab->proxy.rowCount();
            tab.reset();
            QCoreApplication::processEvents();
            return ms;
        });
    if (rows != gridBenchDocuments || plainRows != gridBenchDocuments)
        state.SkipWithError("a side did not list every document");
    state.counters["rows"] = double(rows);
}
BENCHMARK(BM_DocumentTabOpen)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

void BM_DocumentTabOpenCold(benchmark::State &state)
{
    gridBenchUseView("List");
    const QString storePath = OVPersistency::sharedPersistency()->storeFilePath();
    const QString sql = gridBenchColdSql();
    qint64 shellRows = 0;
    if (!benchSqlite3ReadOnly(state, storePath, sql, &shellRows))
        return;
    if (!benchSqlite3Checkpoint(storePath)) {
        state.SkipWithError("the store's log could not be written into its file");
        return;
    }
    std::vector<double> storeMs, spawnMs;
    qint64 rows = 0;
    benchInterleaved(
        state, gridBenchRounds,
        [&] {
            const QList<double> figures = benchChildRound(gridBenchColdFlag, gridBenchColdTag);
            if (figures.size() != 4)
                return -1.0;
            storeMs.push_back(figures.at(1));
            spawnMs.push_back(figures.at(2));
            rows = qint64(figures.at(3));
            return figures.at(0);
        },
        [&] { return benchSqlite3ShellMs(storePath, sql); });
    if (rows != gridBenchDocuments || shellRows != gridBenchDocuments)
        state.SkipWithError("a side did not list every document");
    state.counters["store_ms"] = benchMedian(storeMs);
    state.counters["spawn_ms"] = benchMedian(spawnMs);
    state.counters["rows"] = double(rows);
}
BENCHMARK(BM_DocumentTabOpenCold)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

void BM_DocumentListScroll(benchmark::State &state)
{
    gridBenchUseView("List");
    std::unique_ptr<OVDocumentGridViewController> grid = gridBenchOpenScreen();
    PlainTab tab(false, gridBenchListRowHeight());
    int pages = 0;
    int plainPages = 0;
    benchInterleaved(
        state, gridBenchRounds,
        [&] { return benchMilliseconds([&] { pages = gridBenchScrollThrough(grid->collectionView(), grid.get()); }); },
        [&] { return benchMilliseconds([&] { plainPages = gridBenchScrollThrough(&tab.view, &tab.view); }); });
    state.counters["pages"] = pages;
    state.counters["plain_pages"] = plainPages;
}
BENCHMARK(BM_DocumentListScroll)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

void BM_DocumentTitleSearch(benchmark::State &state)
{
    gridBenchUseView("List");
    std::unique_ptr<OVDocumentGridViewController> grid = gridBenchOpenScreen();
    OVDocumentGridSearch *search = grid->gridSearch();
    PlainTab tab(false);
    qint64 rows = 0;
    qint64 plainRows = 0;
    benchInterleaved(
        state, gridBenchRounds,
        [&] {
            const double ms = benchMilliseconds([&] {
                search->activateSearchWithSearchText(gridBenchWord);
                QCoreApplication::processEvents();
                grid->grab();
            });
            rows = grid->documents().size();
            search->activateSearchWithSearchText(QString());
            QCoreApplication::processEvents();
            grid->grab();
            return ms;
        },
        [&] {
            const double ms = benchMilliseconds([&] {
                tab.proxy.setFilterFixedString(gridBenchWord);
                QCoreApplication::processEvents();
                tab.view.grab();
            });
            plainRows = tab.proxy.rowCount();
            tab.proxy.setFilterFixedString(QString());
            QCoreApplication::processEvents();
            tab.view.grab();
            return ms;
        });
    if (rows != gridBenchDocuments / 10 || plainRows != gridBenchDocuments / 10)
        state.SkipWithError("a side did not list the matching titles");
    state.counters["rows"] = double(rows);
}
BENCHMARK(BM_DocumentTitleSearch)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

void BM_DocumentGridFirstPaintAndScroll(benchmark::State &state)
{
    gridBenchUseView("Grid");
    int pages = 0;
    int plainPages = 0;
    qint64 tilesMade = 0;
    benchInterleaved(
        state, gridBenchRounds,
        [&] {
            std::unique_ptr<OVDocumentGridViewController> grid;
            const double ms = benchMilliseconds([&] {
                grid = gridBenchOpenScreen();
                pages = gridBenchScrollThrough(grid->collectionView(), grid.get());
            });
            tilesMade = grid->tilesMade();
            grid.reset();
            QCoreApplication::processEvents();
            return ms;
        },
        [&] {
            std::unique_ptr<PlainTab> tab;
            const double ms = benchMilliseconds([&] {
                tab = std::make_unique<PlainTab>(true);
                plainPages = gridBenchScrollThrough(&tab->view, &tab->view);
            });
            tab.reset();
            QCoreApplication::processEvents();
            return ms;
        });
    state.counters["pages"] = pages;
    state.counters["plain_pages"] = plainPages;
    state.counters["tiles_made"] = double(tilesMade);
}
BENCHMARK(BM_DocumentGridFirstPaintAndScroll)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

// A cold round's process: the app home the parent's environment names, with the library it
// wrote; the screen's settings as the parent set them (untimed), then the store opened and the
// screen painted; the figures on stdout.
int gridBenchColdChild(qint64 startedNs)
{
    gridBenchUsePreferences();
    OVPreferences::sharedInstance()->setDocumentationViewColumn(QStringLiteral("List"));
    QElapsedTimer clock;
    clock.start();
    OVPersistency::sharedPersistency()->managedObjectContext();
    const double storeMs = double(clock.nsecsElapsed()) / 1e6;
    const std::unique_ptr<OVDocumentGridViewController> grid = gridBenchOpenScreen();
    const double openMs = double(clock.nsecsElapsed()) / 1e6;
    const double spawnMs = double(benchMonotonicNs() - startedNs) / 1e6;
    benchPrintChildFigures(gridBenchColdTag, {openMs, storeMs, spawnMs, double(grid->documents().size())});
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc >= 3 && std::strcmp(argv[1], gridBenchColdFlag) == 0) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        QApplication app(argc, argv);
        const int result = gridBenchColdChild(QByteArray(argv[2]).toLongLong());
        std::fflush(nullptr);
        // The screen and the store go with the process, as they would at the app's end.
        std::_Exit(result);
    }
    return benchRunWithWidgets(argc, argv);
}

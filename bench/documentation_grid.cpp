// The documentation tab's document screen over 5,000 documents, against a bare QListView over a
// QSortFilterProxyModel (case-insensitive sort and filter on a QStringListModel) holding the same
// 5,000 titles, in the same run, each side made, shown and painted as the crew would see it:
//
// - Open: the screen made, its documents fetched and its list laid out and painted for the
//   first time (the list, the tab's default view). Ratio: BM_DocumentTabOpen over BM_PlainTabOpen.
// - Scroll: the list, already open, scrolled through to its end a screen at a time, each screen
//   painted; the bare view's rows have the height of the app's rows, so that both go through the
//   same number of screens. Ratio: BM_DocumentListScroll over BM_PlainListScroll.
// - Title search: a word set in the screen's search (titles scope; 500 titles hold it), until
//   the list shows the matches painted; the search cleared between rounds, untimed. Against the
//   proxy's fixed-string filter set to the word and the view painted. Ratio:
//   BM_DocumentTitleSearch over BM_PlainTitleSearch.
// - Grid: the screen in its grid of tiles, first painted and scrolled to the end, against the
//   view in icon mode. Ratio: BM_DocumentGridFirstPaintAndScroll over
//   BM_PlainGridFirstPaintAndScroll.
#include "support/BenchAppHome.h"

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
#include <QListView>
#include <QScrollBar>
#include <QSortFilterProxyModel>
#include <QStringListModel>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

constexpr int gridBenchDocuments = 5000;
const QSize gridBenchWindow(1180, 820);
const QString gridBenchWord = QStringLiteral("hydraulic");

class GridBenchConfigurator : public OVDocumentViewControllerConfigurator
{
public:
    qint64 lastViewMode() const override { return 1; }
};

struct GridBenchLibrary
{
    QTemporaryDir home;
    QStringList names;

    GridBenchLibrary()
    {
        benchUseAppHome(home);
        OVPreferences::sharedInstance()->setDocumentationSortColumn(QStringLiteral("displayName"));
        OVPreferences::sharedInstance()->setDocumentationSortOrder(1);
        // The title scope only: no full-text search behind the typed word.
        OVUserDefaults::standardUserDefaults()->setBool(false, QStringLiteral("documentLastSearchResultsEnabled"));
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
    for (auto _ : state) {
        std::unique_ptr<OVDocumentGridViewController> grid = gridBenchOpenScreen();
        rows = grid->documents().size();
        state.PauseTiming();
        grid.reset();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["rows"] = double(rows);
}
BENCHMARK(BM_DocumentTabOpen)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3)->Repetitions(3);

void BM_PlainTabOpen(benchmark::State &state)
{
    gridBenchLibrary();
    qint64 rows = 0;
    for (auto _ : state) {
        auto tab = std::make_unique<PlainTab>(false);
        rows = tab->proxy.rowCount();
        state.PauseTiming();
        tab.reset();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["rows"] = double(rows);
}
BENCHMARK(BM_PlainTabOpen)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3)->Repetitions(3);

void BM_DocumentListScroll(benchmark::State &state)
{
    gridBenchUseView("List");
    std::unique_ptr<OVDocumentGridViewController> grid = gridBenchOpenScreen();
    int pages = 0;
    for (auto _ : state)
        pages = gridBenchScrollThrough(grid->collectionView(), grid.get());
    state.counters["pages"] = pages;
}
BENCHMARK(BM_DocumentListScroll)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2)->Repetitions(3);

void BM_PlainListScroll(benchmark::State &state)
{
    PlainTab tab(false, gridBenchListRowHeight());
    int pages = 0;
    for (auto _ : state)
        pages = gridBenchScrollThrough(&tab.view, &tab.view);
    state.counters["pages"] = pages;
}
BENCHMARK(BM_PlainListScroll)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2)->Repetitions(3);

void BM_DocumentTitleSearch(benchmark::State &state)
{
    gridBenchUseView("List");
    std::unique_ptr<OVDocumentGridViewController> grid = gridBenchOpenScreen();
    OVDocumentGridSearch *search = grid->gridSearch();
    qint64 rows = 0;
    for (auto _ : state) {
        search->activateSearchWithSearchText(gridBenchWord);
        QCoreApplication::processEvents();
        grid->grab();
        rows = grid->documents().size();
        state.PauseTiming();
        search->activateSearchWithSearchText(QString());
        QCoreApplication::processEvents();
        grid->grab();
        state.ResumeTiming();
    }
    if (rows != gridBenchDocuments / 10)
        state.SkipWithError("the search did not list the matching titles");
    state.counters["rows"] = double(rows);
}
BENCHMARK(BM_DocumentTitleSearch)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3)->Repetitions(3);

void BM_PlainTitleSearch(benchmark::State &state)
{
    PlainTab tab(false);
    qint64 rows = 0;
    for (auto _ : state) {
        tab.proxy.setFilterFixedString(gridBenchWord);
        QCoreApplication::processEvents();
        tab.view.grab();
        rows = tab.proxy.rowCount();
        state.PauseTiming();
        tab.proxy.setFilterFixedString(QString());
        QCoreApplication::processEvents();
        tab.view.grab();
        state.ResumeTiming();
    }
    state.counters["rows"] = double(rows);
}
BENCHMARK(BM_PlainTitleSearch)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3)->Repetitions(3);

void BM_DocumentGridFirstPaintAndScroll(benchmark::State &state)
{
    gridBenchUseView("Grid");
    int pages = 0;
    for (auto _ : state) {
        std::unique_ptr<OVDocumentGridViewController> grid = gridBenchOpenScreen();
        pages = gridBenchScrollThrough(grid->collectionView(), grid.get());
        state.counters["tiles_made"] = grid->tilesMade();
    }
    state.counters["pages"] = pages;
}
BENCHMARK(BM_DocumentGridFirstPaintAndScroll)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2)->Repetitions(3);

void BM_PlainGridFirstPaintAndScroll(benchmark::State &state)
{
    gridBenchLibrary();
    int pages = 0;
    for (auto _ : state) {
        PlainTab tab(true);
        pages = gridBenchScrollThrough(&tab.view, &tab.view);
    }
    state.counters["pages"] = pages;
}
BENCHMARK(BM_PlainGridFirstPaintAndScroll)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2)->Repetitions(3);

} // namespace

int main(int argc, char **argv)
{
    return benchRunWithWidgets(argc, argv);
}

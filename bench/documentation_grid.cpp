// The documentation grid over 10,000 documents: the grid screen made, fetched and painted for the
// first time, then scrolled through to its end a screen at a time, each step painted; against a
// plain QListView in icon mode over the same 10,000 names, made, painted and scrolled the same way,
// in the same run. Ratio: BM_DocumentGridFirstPaintAndScroll over BM_PlainListViewFirstPaintAndScroll.
#include "support/BenchAppHome.h"

#include "core/OVAppCoreServices.h"
#include "documentation/OVDocumentViewControllerConfigurator.h"
#include "documentation/screens/OVDocumentGridViewController.h"
#include "model/Document.h"
#include "model/DocumentVersion.h"
#include "model/Favorite.h"
#include "model/OVPersistency.h"
#include "platform/store/OVManagedObjectContext.h"
#include "preferences/OVPreferences.h"
#include "ui/OVCollectionView.h"

#include <QApplication>
#include <QListView>
#include <QScrollArea>
#include <QScrollBar>
#include <QStringListModel>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

constexpr int gridBenchDocuments = 10000;
const QSize gridBenchWindow(1180, 820);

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
        OVPreferences::sharedInstance()->setDocumentationViewColumn(QStringLiteral("Grid"));
        OVManagedObjectContext *context = OVPersistency::sharedPersistency()->managedObjectContext();
        for (int i = 0; i < gridBenchDocuments; ++i) {
            Document *document = Document::insertNewObjectInContext(context);
            const QString name = QStringLiteral("Manual %1").arg(i, 5, 10, QLatin1Char('0'));
            document->setFileID(QString::number(i));
            document->setFileName(name + QStringLiteral(".pdf"));
            document->setDisplayName(name);
            document->setMarkedByUserAsOld(i % 3 == 0 ? 2 : 1);
            DocumentVersion *version = DocumentVersion::insertNewObjectInContext(context);
            version->setVersion(QStringLiteral("1"));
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

// Scrolls the area to its end a page at a time, painting each page.
int gridBenchScrollThrough(QAbstractScrollArea *area, QWidget *painted)
{
    QScrollBar *bar = area->verticalScrollBar();
    int pages = 0;
    for (int value = 0; value <= bar->maximum(); value += std::max(1, area->viewport()->height())) {
        bar->setValue(value);
        QCoreApplication::processEvents();
        painted->grab();
        ++pages;
    }
    return pages;
}

void BM_DocumentGridFirstPaintAndScroll(benchmark::State &state)
{
    gridBenchLibrary();
    int pages = 0;
    for (auto _ : state) {
        OVDocumentGridViewController grid;
        grid.setConfigurator(std::make_shared<GridBenchConfigurator>());
        grid.resize(gridBenchWindow);
        grid.show();
        grid.reloadNow();
        QCoreApplication::processEvents();
        grid.grab();
        pages = gridBenchScrollThrough(grid.collectionView(), &grid);
        state.counters["tiles_made"] = grid.tilesMade();
    }
    state.counters["pages"] = pages;
}
BENCHMARK(BM_DocumentGridFirstPaintAndScroll)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2)->Repetitions(3);

void BM_PlainListViewFirstPaintAndScroll(benchmark::State &state)
{
    const QStringList names = gridBenchLibrary().names;
    int pages = 0;
    for (auto _ : state) {
        QStringListModel model(names);
        QListView view;
        view.setViewMode(QListView::IconMode);
        view.setGridSize(QSize(192, 192));
        view.setUniformItemSizes(true);
        view.setResizeMode(QListView::Adjust);
        view.setModel(&model);
        view.resize(gridBenchWindow);
        view.show();
        QCoreApplication::processEvents();
        view.grab();
        pages = gridBenchScrollThrough(&view, &view);
    }
    state.counters["pages"] = pages;
}
BENCHMARK(BM_PlainListViewFirstPaintAndScroll)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2)->Repetitions(3);

} // namespace

int main(int argc, char **argv)
{
    return benchRunWithWidgets(argc, argv);
}

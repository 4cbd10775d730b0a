// The History tab of the favourites popover over 10,000 opened documents, from making the popover
// until its first paint (the rows of the visible part configured by the documentation module's
// handler), against the same query run by the sqlite3 shell on the app's store file, its output
// thrown away. Ratio: BM_FavoritesHistoryFirstPaint over BM_FavoritesHistorySqlite3Shell (the
// shell's time includes starting it and opening the file, as the popover's includes its fetch).
#include "support/BenchAppHome.h"

#include "core/OVAppCoreServices.h"
#include "documentation/OVDocumentFavoriteHandler.h"
#include "documentation/screens/favorites/OVFavoritesViewController.h"
#include "model/Document.h"
#include "model/DocumentVersion.h"
#include "model/Favorite.h"
#include "model/OVPersistency.h"
#include "module/OVModule.h"
#include "platform/foundation/OVUserDefaults.h"
#include "platform/store/OVManagedObjectContext.h"
#include "ui/OVTableView.h"

#include <QApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

// Fills the app's store once with generated documents, each with one version and one favourite,
// and then times two readers of it. The first benchmark to run builds the library, and the other
// reuses it. The popover side goes through the app's services, which the library points at its own
// module and handler, while the shell side opens the saved store file by its path. Both report
// their row count as a counter, so the two can be compared.
constexpr int historyBenchDocuments = 10000;
// The newest opening time; the others lie whole minutes before it. The multiplier 7919 shares no
// factor with 10,000, so each offset from 0 to 9,999 comes up exactly once: documents 0, 1, 2 and
// 3 get 0, 7919, 5838 and 3757 minutes. Changing the document count to a multiple of 7919 would
// bring duplicates.
const QDateTime historyBenchNow(QDate(2026, 3, 1), QTime(12, 0, 0), Qt::UTC);

struct HistoryBenchLibrary
{
    QTemporaryDir home;
    QString storePath;
    OVModule documentation;
    std::shared_ptr<OVDocumentFavoriteHandler> handler = std::make_shared<OVDocumentFavoriteHandler>();

    HistoryBenchLibrary()
    {
        benchUseAppHome(home);
        documentation.setName(QStringLiteral("moduleDocumentation"));
        documentation.setIsEnabled(true);
        documentation.setModuleFavoritesHandler(handler);
        OVAppCoreServices &services = OVAppCoreServices::current();
        // These three lookups keep pointers into this object, so it has to outlive every use of
        // the services.
        services.moduleByName = [this](const QString &name) -> OVModule * { return name == documentation.name() ? &documentation : nullptr; };
        services.moduleForFavorite = [this](Favorite *favorite) -> OVModule * {
            return handler->canHandleFavorite(favorite) ? &documentation : nullptr;
        };
        services.moduleForFavoriteType = [this](const QString &type) -> OVModule * {
            return handler->canHandleFavoriteType(type) ? &documentation : nullptr;
        };
        OVManagedObjectContext *context = OVPersistency::sharedPersistency()->managedObjectContext();
        for (int i = 0; i < historyBenchDocuments; ++i) {
            Document *document = Document::insertNewObjectInContext(context);
            const QString id = QStringLiteral("doc-%1").arg(i, 5, 10, QLatin1Char('0'));
            document->setFileID(id);
            document->setOvUIID(id);
            document->setFileName(QStringLiteral("Manual %1.pdf").arg(i));
            document->setDisplayName(QStringLiteral("Manual %1").arg(i));
            DocumentVersion *version = DocumentVersion::insertNewObjectInContext(context);
            version->setOvUIID(id + QStringLiteral("-v"));
            version->setVersion(QStringLiteral("1"));
            // Every fifth version is not downloaded, 2,000 in all. The 1,000 favourites set below,
            // one in ten, all fall among these.
            version->setIsDownloaded(i % 5 != 0);
            version->setDocument(document);
            document->addVersionsObject(version);
            // The shell's query finds the version through this link, not through the set of
            // versions.
            document->setLastVersion(version);
            Favorite *favorite = document->insertFavorite();
            favorite->setType(QStringLiteral("Document"));
            favorite->setIsFavorite(i % 10 == 0);
            // Every document opened once, a minute apart, in an order unlike insertion.
            favorite->setLastOpened(historyBenchNow.addSecs(-60 * ((i * 7919) % historyBenchDocuments)));
        }
        OVError error;
        // Both benchmarks depend on these rows, so a failed save ends the process.
        if (!context->save(&error))
            qFatal("the library could not be saved: %s", qPrintable(error.description()));
        storePath = OVPersistency::sharedPersistency()->storeFilePath();
        // Stored before any popover is made, so that it opens on the History tab.
        OVUserDefaults::standardUserDefaults()->setObject(1, QStringLiteral("FavoritesViewControllerTabIndex"));
    }
};

HistoryBenchLibrary &historyBenchLibrary()
{
    // Made on the first call and never deleted, which keeps the module, the handler and the home
    // folder in place for the services' lambdas until the process ends.
    static auto *library = new HistoryBenchLibrary;
    return *library;
}

void BM_FavoritesHistoryFirstPaint(benchmark::State &state)
{
    // Fills the store ahead of the loop, so that the filling is not timed.
    historyBenchLibrary();
    qint64 rows = 0;
    for (auto _ : state) {
        std::unique_ptr<OVFavoritesViewController> popover(OVFavoritesViewController::createFavoritesViewController());
        popover->show();
        QCoreApplication::processEvents();
        // Renders the widget at once into a pixmap, so the paint does not depend on the window
        // system asking for it. The popover is destroyed at the end of each round, inside the
        // measured time.
        popover->grab();
        rows = popover->tableView()->numberOfRowsInSection(0);
    }
    state.counters["rows"] = double(rows);
}
BENCHMARK(BM_FavoritesHistoryFirstPaint)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3)->Repetitions(3);

void BM_FavoritesHistorySqlite3Shell(benchmark::State &state)
{
    // The left joins keep a favourite even where its document or version is absent, so the count
    // depends on lastOpened alone: here all 10,000 rows, newest first.
    const QString sql = QStringLiteral(
        "SELECT f.Z_PK, f.type, f.lastOpened, d.displayName, v.isDownloaded FROM Favorite f "
        "LEFT JOIN BaseItem d ON d.Z_PK = f.refEntity LEFT JOIN DocumentVersion v ON v.Z_PK = d.lastVersion "
        "WHERE f.lastOpened IS NOT NULL ORDER BY f.lastOpened DESC;");
    const QString path = historyBenchLibrary().storePath;
    qint64 rows = 0;
    for (auto _ : state) {
        // A failed run leaves before the rows counter is set.
        if (!benchSqlite3ReadOnly(state, path, sql, &rows))
            return;
    }
    state.counters["rows"] = double(rows);
}
BENCHMARK(BM_FavoritesHistorySqlite3Shell)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3)->Repetitions(3);

} // namespace

// The library and the popovers are made inside the benchmark bodies, not by static initialisers,
// so none of them exists before main hands over here.
int main(int argc, char **argv)
{
    return benchRunWithWidgets(argc, argv);
}

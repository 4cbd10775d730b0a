// A word typed into the documentation search over 10,000 documents in the app's own store file,
// title scope, until the list shows the matching titles (1,000 of them): the grid's search set to
// the word, its fetch run and every match put in a list widget that is painted, against the same
// LIKE query over title, version text and revision run by the sqlite3 shell on the same file, its
// output thrown away. Ratio: BM_TitleSearchUntilListed over BM_TitleSearchSqlite3ShellLike (the
// shell's time includes starting it and opening the file).
#include "support/BenchAppHome.h"

#include "documentation/OVDocumentGridFilterManager.h"
#include "documentation/OVDocumentViewControllerConfigurator.h"
#include "documentation/screens/search/OVDocumentGridSearch.h"
#include "model/Document.h"
#include "model/DocumentVersion.h"
#include "model/Folder.h"
#include "model/OVPersistency.h"
#include "platform/foundation/OVClock.h"
#include "platform/foundation/OVUserDefaults.h"
#include "platform/store/OVManagedObjectContext.h"
#include "preferences/OVPreferences.h"

#include <QApplication>
#include <QListWidget>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

constexpr int titleSearchBenchDocuments = 10000;
const QDateTime titleSearchBenchNow(QDate(2026, 3, 1), QTime(12, 0, 0), Qt::UTC);

class TitleSearchBenchConfigurator : public OVDocumentViewControllerConfigurator
{
public:
    qint64 lastViewMode() const override { return 1; }
};

struct TitleSearchBenchLibrary
{
    QTemporaryDir home;
    QString storePath;

    TitleSearchBenchLibrary()
    {
        benchUseAppHome(home);
        OVClock::setTimeSource([] { return titleSearchBenchNow; });
        OVPreferences::sharedInstance();
        OVUserDefaults *defaults = OVUserDefaults::standardUserDefaults();
        defaults->setBool(false, QStringLiteral("documentLastSearchResultsEnabled"));
        OVManagedObjectContext *context = OVPersistency::sharedPersistency()->managedObjectContext();
        Folder *library = Folder::insertNewObjectInContext(context);
        library->setFolderID(QStringLiteral("lib"));
        for (int i = 0; i < titleSearchBenchDocuments; ++i) {
            Document *document = Document::insertNewObjectInContext(context);
            const QString id = QStringLiteral("doc-%1").arg(i, 5, 10, QLatin1Char('0'));
            document->setFileID(id);
            document->setOvUIID(id);
            // One in ten holds the word, in varying case and place.
            const QString title = i % 10 == 0 ? QStringLiteral("%1 Hydraulic system %2").arg(i % 3 ? QStringLiteral("A320") : QStringLiteral("ATR"), QString::number(i))
                                              : QStringLiteral("Manual %1 chapter %2").arg(i).arg(i % 37);
            document->setDisplayName(title);
            document->setFileName(title + QStringLiteral(".pdf"));
            document->setParentFolder(library);
            DocumentVersion *version = DocumentVersion::insertNewObjectInContext(context);
            version->setOvUIID(id + QStringLiteral("-v"));
            version->setVersion(QStringLiteral("1"));
            version->setRevisionNumber(QString::number(i % 40));
            version->setIsDownloaded(true);
            version->setDocument(document);
            document->addVersionsObject(version);
            document->setLastVersion(version);
        }
        OVError error;
        if (!context->save(&error))
            qFatal("the library could not be saved: %s", qPrintable(error.description()));
        storePath = OVPersistency::sharedPersistency()->storeFilePath();
    }
};

TitleSearchBenchLibrary &titleSearchBenchLibrary()
{
    static auto *library = new TitleSearchBenchLibrary;
    return *library;
}

void BM_TitleSearchUntilListed(benchmark::State &state)
{
    titleSearchBenchLibrary();
    QWidget window;
    window.resize(700, 600);
    auto filter = std::make_unique<OVDocumentGridFilterManager>(std::make_shared<TitleSearchBenchConfigurator>());
    OVDocumentGridSearch search(&window, filter.get());
    search.configureSearchController();
    QListWidget list(&window);
    list.resize(700, 560);
    QObject::connect(&search, &OVDocumentGridSearch::fetchedResultsControllerReset, &list, [&] {
        list.clear();
        for (Document *document : filter->fetchedDocuments())
            list.addItem(document->displayName());
    });
    window.show();
    QCoreApplication::processEvents();
    qint64 rows = 0;
    for (auto _ : state) {
        search.activateSearchWithSearchText(QStringLiteral("hydraulic"));
        QCoreApplication::processEvents();
        list.grab();
        rows = list.count();
        state.PauseTiming();
        search.activateSearchWithSearchText(QString());
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["rows"] = double(rows);
}
BENCHMARK(BM_TitleSearchUntilListed)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3)->Repetitions(3);

void BM_TitleSearchSqlite3ShellLike(benchmark::State &state)
{
    const QString path = titleSearchBenchLibrary().storePath;
    const QString sql = QStringLiteral(
        "SELECT d.Z_PK, d.displayName FROM BaseItem d LEFT JOIN DocumentVersion v ON v.Z_PK = d.lastVersion "
        "WHERE d.Z_ENT = 'Document' AND (d.showInMenu IS NULL OR d.showInMenu = 1) "
        "AND (d.displayName LIKE '%hydraulic%' ESCAPE '\\' OR v.versionInfoText LIKE '%hydraulic%' ESCAPE '\\' "
        "OR v.revisionNumber LIKE '%hydraulic%' ESCAPE '\\') ORDER BY d.displayName COLLATE NOCASE;");
    qint64 rows = 0;
    for (auto _ : state) {
        if (!benchSqlite3ReadOnly(state, path, sql, &rows))
            return;
    }
    state.counters["rows"] = double(rows);
}
BENCHMARK(BM_TitleSearchSqlite3ShellLike)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3)->Repetitions(3);

} // namespace

int main(int argc, char **argv)
{
    return benchRunWithWidgets(argc, argv);
}

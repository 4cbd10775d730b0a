// A word typed into the documentation search over 10,000 documents in the app's own store file,
// until the list shows the matches.
//
// Titles: the grid's search set to the word in the title scope, its fetch run and every match
// (1,000 titles) put in a list widget that is painted, against the same LIKE query over title,
// version text and revision run by the sqlite3 shell on the same file, its output thrown away.
// Ratio: BM_TitleSearchUntilListed over BM_TitleSearchSqlite3ShellLike.
//
// All: the same word in the "All" scope over the app's own full-text index of the 10,000
// versions, 1,000 of which hold it (none of those in the title): the search runs on its queue,
// marks the 1,000 versions in batches, and when it has finished the grid's fetch lists the marked
// documents in the painted list widget; between rounds the marks are taken off again. Against the
// sqlite3 shell running the same FTS MATCH expression on the index file, joined with the store
// file (attached) to list the documents' titles in the list's order. Ratio:
// BM_AllSearchUntilListed over BM_AllSearchSqlite3ShellMatch.
//
// The shell's times include starting it and opening the files.
#include "support/BenchAppHome.h"

#include "documentation/OVDocumentGridFilterManager.h"
#include "documentation/OVDocumentViewControllerConfigurator.h"
#include "documentation/screens/search/OVDocumentGridSearch.h"
#include "documentation/search/OVDocumentationFullTextSearch.h"
#include "documentation/search/OVFullTextQuery.h"
#include "documentation/search/OVIndexDatabase.h"
#include "documentation/search/OVIndexManager.h"
#include "core/OVPathUtilities.h"
#include "model/Document.h"
#include "model/DocumentVersion.h"
#include "model/Folder.h"
#include "model/OVPersistency.h"
#include "platform/foundation/OVClock.h"
#include "platform/foundation/OVUserDefaults.h"
#include "platform/store/OVManagedObjectContext.h"
#include "preferences/OVPreferences.h"
#include "ui/OVSegmentedControl.h"

#include <QApplication>
#include <QEventLoop>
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


// The full-text index of every version of the library: one in ten of those that the title search
// does not find holds the word in its text.
struct AllSearchBenchIndex
{
    QString indexPath;
    QString storePath;

    AllSearchBenchIndex()
    {
        storePath = titleSearchBenchLibrary().storePath;
        OVPathUtilities::createOrvantaFolders();
        std::shared_ptr<OVIndexDatabase> index = OVIndexManager::sharedIndexManager()->indexDatabase();
        if (!index || !index->isOpen())
            qFatal("the index could not be opened");
        indexPath = index->path();
        static const char *const filler[] = {"pressure", "valve", "check", "crew", "engine", "panel", "switch", "normal",
                                             "procedure", "limit", "caution", "flight", "landing", "gear", "fuel", "pump"};
        for (int i = 0; i < titleSearchBenchDocuments; ++i) {
            QStringList words;
            for (int w = 0; w < 60; ++w)
                words << QString::fromLatin1(filler[(i * 7 + w * 3) % 16]);
            if (i % 10 == 5)
                words[30] = QStringLiteral("Hydraulic");
            const QString id = QStringLiteral("doc-%1-v").arg(i, 5, 10, QLatin1Char('0'));
            OVError error;
            if (!index->writeEntry(id, QStringLiteral("Version"), QStringLiteral("Edition %1").arg(i % 40), words.join(QLatin1Char(' ')), &error))
                qFatal("the index could not be written: %s", qPrintable(error.description()));
        }
    }
};

AllSearchBenchIndex &allSearchBenchIndex()
{
    static auto *index = new AllSearchBenchIndex;
    return *index;
}

// Takes every search mark off again, as a library that was never searched has none.
void clearAllSearchBenchMarks()
{
    OVManagedObjectContext *context = OVPersistency::sharedPersistency()->managedObjectContext();
    for (OVManagedObject *object : context->fetchObjectsForEntityName(DocumentVersion::entityName(), QStringLiteral("searchResult != nil"), {}))
        static_cast<DocumentVersion *>(object)->setSearchResult(QString());
    OVError error;
    if (!context->save(&error))
        qFatal("the marks could not be cleared: %s", qPrintable(error.description()));
}

void BM_AllSearchUntilListed(benchmark::State &state)
{
    allSearchBenchIndex();
    OVUserDefaults *defaults = OVUserDefaults::standardUserDefaults();
    defaults->setBool(true, QStringLiteral("ftsEnabled"));
    defaults->setBool(true, QStringLiteral("fullTextSearchEnabled"));
    defaults->setBool(true, QStringLiteral("documentLastSearchResultsEnabled"));
    QWidget window;
    window.resize(700, 600);
    auto filter = std::make_unique<OVDocumentGridFilterManager>(std::make_shared<TitleSearchBenchConfigurator>());
    OVDocumentGridSearch search(&window, filter.get());
    search.configureSearchController();
    QListWidget list(&window);
    list.resize(700, 560);
    // What the grid does once the marks are in: it lists anew.
    auto listMatches = [&] {
        filter->resetFetchedResultsController();
        list.clear();
        for (Document *document : filter->fetchedDocuments())
            list.addItem(document->displayName());
    };
    int finishes = 0;
    QObject::connect(&search, &OVDocumentGridSearch::fullTextSearchFinished, &list, [&] { ++finishes; });
    auto waitForFinish = [&](int before) {
        while (finishes == before)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    };
    window.show();
    search.scopeSegmentedControl()->setSelectedSegmentIndex(1);
    search.scopeChanged();
    QCoreApplication::processEvents();
    clearAllSearchBenchMarks();
    qint64 rows = 0;
    for (auto _ : state) {
        const int before = finishes;
        search.activateSearchWithSearchText(QStringLiteral("hydraulic"));
        waitForFinish(before);
        listMatches();
        list.grab();
        rows = list.count();
        state.PauseTiming();
        const int cleared = finishes;
        search.activateSearchWithSearchText(QString());
        waitForFinish(cleared);
        clearAllSearchBenchMarks();
        state.ResumeTiming();
    }
    state.counters["rows"] = double(rows);
    defaults->setBool(false, QStringLiteral("documentLastSearchResultsEnabled"));
}
BENCHMARK(BM_AllSearchUntilListed)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3)->Repetitions(3);

void BM_AllSearchSqlite3ShellMatch(benchmark::State &state)
{
    const AllSearchBenchIndex &index = allSearchBenchIndex();
    // The expression the app binds, written into the shell's text (a fixed word of ours).
    QString expression = OVFullTextQuery::documentationExpression(QStringLiteral("hydraulic"));
    expression.replace(QLatin1Char('\''), QStringLiteral("''"));
    QString store = index.storePath;
    store.replace(QLatin1Char('\''), QStringLiteral("''"));
    const QString sql = QStringLiteral(
        "ATTACH '%1' AS store; "
        "SELECT d.Z_PK, d.displayName FROM orvantaIndex i JOIN store.DocumentVersion v ON v.ovUIID = i.indexId "
        "JOIN store.BaseItem d ON d.Z_PK = v.document "
        "WHERE orvantaIndex MATCH '%2' AND d.Z_ENT = 'Document' AND (d.showInMenu IS NULL OR d.showInMenu = 1) "
        "ORDER BY d.displayName COLLATE NOCASE;").arg(store, expression);
    qint64 rows = 0;
    for (auto _ : state) {
        if (!benchSqlite3ReadOnly(state, index.indexPath, sql, &rows))
            return;
    }
    state.counters["rows"] = double(rows);
}
BENCHMARK(BM_AllSearchSqlite3ShellMatch)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3)->Repetitions(3);

} // namespace

int main(int argc, char **argv)
{
    return benchRunWithWidgets(argc, argv);
}

// Which documents each view mode of the documentation lists, over a library of 10,000 documents
// in the app's own store file: the grid's fetch (OVDocumentGridFilterManager, its request built
// against a fixed clock, fetched over the main context, every document of the result touched)
// against the same query run by the sqlite3 shell on the same file, its output thrown away.
// Ratio per mode: BM_ViewModeStore/m over BM_ViewModeSqlite3Shell/m (the shell's time includes
// starting the shell and opening the file, as the store's includes building the request).
#include "support/BenchAppHome.h"

#include "core/OVAppCoreServices.h"
#include "documentation/OVDocumentGridFilterManager.h"
#include "documentation/OVDocumentViewControllerConfigurator.h"
#include "model/Document.h"
#include "model/DocumentVersion.h"
#include "model/Favorite.h"
#include "model/Folder.h"
#include "model/OVPersistency.h"
#include "module/OVModule.h"
#include "platform/foundation/OVClock.h"
#include "platform/store/OVManagedObjectContext.h"
#include "preferences/OVPreferences.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

// A multiple of 20, so each of the 20 states gets exactly 500 documents; the states come from the
// number modulo 20.
constexpr int viewModesBenchDocuments = 10000;
// One instant shared by the documents' dates, the app's clock and the SQL text. Were any of them
// to use the real time, the expired, future and recent documents would drift between modes and the
// two sides would no longer answer the same question.
const QDateTime viewModesBenchNow(QDate(2026, 3, 1), QTime(12, 0, 0), Qt::UTC);

// Tells the filter manager which view mode to fetch; the benchmark sets the mode from its argument
// before the manager is made.
class ViewModesBenchConfigurator : public OVDocumentViewControllerConfigurator
{
public:
    qint64 lastViewMode() const override { return mode; }
    qint64 mode = 0;
};

// The library: a root folder with 20 subfolders, a notices and a memo folder; every document in
// one of 20 states by its number (hidden, expired, future, unconfirmed, pending, confirmed,
// missing, favourite, not indexed, recent, new, notices, memo, the rest plain).
struct ViewModesBenchLibrary
{
    QTemporaryDir home;
    QString storePath;
    // Owns the modules whose plain pointers moduleByName hands out, so they have to live as long
    // as that hook can be called.
    std::vector<std::unique_ptr<OVModule>> modules;
    Folder *root = nullptr;

    ViewModesBenchLibrary()
    {
        // Comes first because the shared preferences and the shared persistency are asked for
        // further down and are meant to use this temporary home.
        benchUseAppHome(home);
        OVClock::setTimeSource([] { return viewModesBenchNow; });
        for (const char *name : {"moduleNotices", "moduleMemo", "moduleConfirmation"}) {
            auto module = std::make_unique<OVModule>();
            module->setName(QString::fromLatin1(name));
            module->setIsEnabled(true);
            modules.push_back(std::move(module));
        }
        // Captures this, so the library must outlive every lookup. A name other than the three
        // above gets null.
        OVAppCoreServices::current().moduleByName = [this](const QString &name) -> OVModule * {
            for (const auto &module : modules)
                if (module->name() == name)
                    return module.get();
            return nullptr;
        };
        // These values have to agree with viewModesBenchSql(): the memo folder's name is written
        // there as 'Memos', the interval of 4 as four hours in mode 11, and the sort column as
        // ORDER BY d.fileName.
        OVPreferences *preferences = OVPreferences::sharedInstance();
        preferences->setMemoFolderName(QStringLiteral("Memos"));
        preferences->setDocumentationRecentDownloadsInterval(4);
        preferences->setDocumentationSortOrder(1);
        preferences->setDocumentationSortColumn(QStringLiteral("fileName"));
        build();
        storePath = OVPersistency::sharedPersistency()->storeFilePath();
    }

    void build()
    {
        OVManagedObjectContext *context = OVPersistency::sharedPersistency()->managedObjectContext();
        auto folder = [context](const QString &id, Folder *parent) {
            Folder *made = Folder::insertNewObjectInContext(context);
            made->setFolderID(id);
            made->setParentFolder(parent);
            return made;
        };
        root = folder(QStringLiteral("root"), nullptr);
        QList<Folder *> subfolders;
        for (int i = 0; i < 20; ++i)
            subfolders << folder(QStringLiteral("sub-%1").arg(i), root);
        Folder *notices = folder(QStringLiteral("notices"), nullptr);
        notices->setIsNoticesSubfolder(true);
        Folder *memos = folder(QStringLiteral("memos"), nullptr);
        memos->setMemoFolder(QStringLiteral("Memos"));
        for (int i = 0; i < viewModesBenchDocuments; ++i) {
            const int state = i % 20;
            // The notices and memo states go to their own folders; of the rest, multiples of 7 lie
            // directly in the root. Number 14 goes to the root, 15 to sub-15 and 31 to notices. As
            // the subfolder's index is also the state, a subfolder holds documents of one state
            // only, and sub-11 and sub-12 stay empty.
            Folder *parent = state == 11 ? notices : state == 12 ? memos : (i % 7 == 0 ? root : subfolders.at(i % 20));
            Document *document = Document::insertNewObjectInContext(context);
            const QString id = QStringLiteral("doc-%1").arg(i, 5, 10, QLatin1Char('0'));
            document->setFileID(id);
            document->setOvUIID(id);
            // 7919 shares no factor with 10,000, so the names are all different but out of step
            // with the insertion order: numbers 1 and 2 become 7919 and 5838. The sort by file
            // name thus has real work to do.
            document->setFileName(QStringLiteral("Manual %1.pdf").arg((i * 7919) % viewModesBenchDocuments));
            document->setDisplayName(QStringLiteral("Manual %1").arg(i));
            document->setParentFolder(parent);
            document->setMarkedByUserAsOld(state == 10 ? 2 : 1);
            DocumentVersion *version = DocumentVersion::insertNewObjectInContext(context);
            version->setOvUIID(id + QStringLiteral("-v"));
            version->setVersion(QStringLiteral("1"));
            version->setIsDownloaded(state != 6);
            version->setIsIndexed(state != 8);
            // State 9 was synced ten minutes before the fixed now, well within the four hours of
            // mode 11; the others ten days before.
            version->setLastSyncDate(viewModesBenchNow.addDays(state == 9 ? 0 : -10).addSecs(state == 9 ? -600 : 0));
            version->setDocument(document);
            document->addVersionsObject(version);
            // The SQL reaches a version through this link alone. Without it the joined columns
            // would be NULL, and modes 8 and 10, which accept NULL, would list documents of every
            // state that is not hidden or in the notices and memo folders.
            document->setLastVersion(version);
            // Every document gets a favourite record, so having one proves nothing; mode 9 has to
            // test its isFavorite value.
            Favorite *favorite = document->insertFavorite();
            favorite->setIsFavorite(state == 7 ? 1 : 0);
            switch (state) {
            case 0: document->setShowInMenu(0); break;
            case 1: document->setExpirationDate(viewModesBenchNow.addDays(-1)); break;
            case 2: document->setValidityDate(viewModesBenchNow.addDays(1)); break;
            // States 3 to 5 divide the confirmation modes among them: 3 has no date and belongs to
            // mode 5, 4 has a local date but is still pending and belongs to mode 6, 5 has a date
            // and nothing pending and belongs to mode 7.
            case 3: document->setConfirmationRequired(1); break;
            case 4:
                document->setConfirmationRequired(1);
                version->setLocalConfirmationDate(viewModesBenchNow.addDays(-1));
                version->setConfirmationPending(true);
                break;
            case 5:
                document->setConfirmationRequired(1);
                version->setConfirmationDate(viewModesBenchNow.addDays(-2));
                break;
            default: break;
            }
        }
        OVError error;
        // The shell is another process and sees only what has been saved to the file.
        if (!context->save(&error))
            qFatal("the library could not be saved: %s", qPrintable(error.description()));
    }
};

ViewModesBenchLibrary &viewModesBenchLibrary()
{
    // Built on first use, before the caller's timed loop, and never deleted, so the root pointer
    // and the library captured by moduleByName stay valid until the process ends.
    static auto *library = new ViewModesBenchLibrary;
    return *library;
}

// The fetch of each mode in plain SQL over the store's tables (dates are milliseconds since 1970,
// as the store writes them).
QString viewModesBenchSql(int mode)
{
    const qint64 now = viewModesBenchNow.toMSecsSinceEpoch();
    // A missing date sets no limit. Both places marked %1 are filled by the one arg() call.
    const QString valid = QStringLiteral("(d.expirationDate >= %1 OR d.expirationDate IS NULL) AND (d.validityDate <= %1 OR d.validityDate IS NULL)").arg(now);
    // NOT binds more loosely than IS in SQLite, so this reads NOT ((...) IS 1): a document whose
    // folder has NULL in the column is kept, where a bare NOT would give NULL and drop it. The
    // text ends in AND, so each mode must supply a condition; only 0 to 11 do.
    const QString base = QStringLiteral(
        "SELECT d.Z_PK, d.fileName, d.displayName FROM BaseItem d LEFT JOIN DocumentVersion v ON v.Z_PK = d.lastVersion "
        "LEFT JOIN Folder p ON p.Z_PK = d.parentFolder LEFT JOIN Folder pp ON pp.Z_PK = p.parentFolder "
        "LEFT JOIN Favorite f ON f.Z_PK = d.favorite WHERE d.Z_ENT = 'Document' "
        "AND (d.showInMenu IS NULL OR d.showInMenu = 1) AND NOT (p.isNoticesSubfolder = 1) IS 1 "
        "AND NOT (p.memoFolder IS NOT NULL AND p.memoFolder = 'Memos') IS 1 AND ");
    const QString unconfirmed = QStringLiteral("d.confirmationRequired = 1 AND v.confirmationDate IS NULL AND v.localConfirmationDate IS NULL");
    QString condition;
    QString before;
    switch (mode) {
    case 0:
        // Either the document lies directly in the root, or it is the index document of a document
        // group one level below, which is why the parent's parent is joined.
        condition = valid + QStringLiteral(" AND ((p.documentGroup = 1 AND pp.folderID = 'root' AND d.fileName = p.indexDocument COLLATE NOCASE) OR p.folderID = 'root')");
        break;
    case 1: condition = valid; break;
    case 2:
        // The grid reads every document to tell the new ones, then fetches those.
        before = QStringLiteral("SELECT d.ovUIID, d.markedByUserAsOld FROM BaseItem d WHERE d.Z_ENT = 'Document';");
        condition = valid + QStringLiteral(" AND d.markedByUserAsOld = 2");
        break;
    case 3: condition = QStringLiteral("d.expirationDate <= %1").arg(now); break;
    case 4: condition = QStringLiteral("d.validityDate >= %1").arg(now); break;
    case 5: condition = unconfirmed + QStringLiteral(" AND ") + valid; break;
    case 6: condition = QStringLiteral("d.confirmationRequired = 1 AND v.confirmationPending = 1"); break;
    case 7:
        // The pending test is needed because a pending document already has a local confirmation
        // date and would otherwise be listed here as well as in mode 6.
        condition = QStringLiteral("d.confirmationRequired = 1 AND (v.confirmationDate IS NOT NULL OR v.localConfirmationDate IS NOT NULL) "
                                   "AND (v.confirmationPending IS NULL OR v.confirmationPending = 0)");
        break;
    case 8: condition = QStringLiteral("(v.isDownloaded = 0 OR v.isDownloaded IS NULL)"); break;
    case 9: condition = QStringLiteral("f.isFavorite = 1 AND ") + valid; break;
    case 10: condition = QStringLiteral("(v.isIndexed IS NULL OR v.isIndexed = 0)"); break;
    case 11: condition = QStringLiteral("v.lastSyncDate >= %1").arg(now - 4 * 3600 * 1000); break;
    default: break;
    }
    return before + base + condition + QStringLiteral(" ORDER BY d.fileName COLLATE NOCASE ASC;");
}

void BM_ViewModeStore(benchmark::State &state)
{
    ViewModesBenchLibrary &library = viewModesBenchLibrary();
    auto configurator = std::make_shared<ViewModesBenchConfigurator>();
    configurator->mode = state.range(0);
    qint64 rows = 0;
    for (auto _ : state) {
        // Made anew in each round, so that building the request is timed too and no result is
        // carried over from the round before.
        OVDocumentGridFilterManager filter(configurator);
        filter.setFolder(library.root);
        const QList<Document *> documents = filter.fetchedDocuments();
        qint64 length = 0;
        // Reading a property of each document makes the store deliver its values, as the shell has
        // to print them; DoNotOptimize keeps the sum from being removed.
        for (Document *document : documents)
            length += document->fileName().size();
        benchmark::DoNotOptimize(length);
        rows = documents.size();
    }
    state.counters["rows"] = double(rows);
}
// The range must match the shell's below, and a further mode needs its own case in
// viewModesBenchSql().
BENCHMARK(BM_ViewModeStore)->DenseRange(0, 11)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3)->Repetitions(3);

void BM_ViewModeSqlite3Shell(benchmark::State &state)
{
    ViewModesBenchLibrary &library = viewModesBenchLibrary();
    // Put together once outside the loop, so the shell's time does not include it.
    const QString sql = viewModesBenchSql(int(state.range(0)));
    qint64 rows = 0;
    for (auto _ : state) {
        // The benchmark library accepts leaving the loop early only after the state has been
        // marked as skipped, which is why the helper is given the state.
        if (!benchSqlite3ReadOnly(state, library.storePath, sql, &rows))
            return;
    }
    state.counters["rows"] = double(rows);
}
BENCHMARK(BM_ViewModeSqlite3Shell)->DenseRange(0, 11)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3)->Repetitions(3);

} // namespace

int main(int argc, char **argv)
{
    // Has to exist before the benchmarks run, since the library with its Qt objects is built
    // inside the first of them. Nothing is painted here, so no widget application is needed.
    QCoreApplication app(argc, argv);
    return benchRunSpecified(argc, argv);
}

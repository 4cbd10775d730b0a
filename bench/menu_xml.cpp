// Reading a menu XML of 5,000 documents (two versions each, in 100 folders) into an empty store
// context and saving it there, beside a plain streaming pass of xmllint over the same file (no
// tree, no store) and a plain SQLite insert of the same rows into the same tables of a store file
// (prepared statements, one transaction, the store's indexes in place).
//
// Ratio: BM_MenuXMLParse time over the sum of BM_XmllintStream and BM_PlainInsertSameRows (within 5).
#include "diagnostics/metadata/OVMenuXMLParser.h"
#include "model/OVDatastoreModel.h"
#include "platform/store/OVManagedObjectContext.h"
#include "platform/store/OVPersistentStoreCoordinator.h"
#include "platform/store/OVPredicate.h"

#include <sqlite3.h>

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUuid>
#include <benchmark/benchmark.h>

namespace {
// Both counts feed the generated XML, the plain insert and the row checks, so the workloads stay
// equal when one changes. The plain insert finds a document's folder by row key, so the folder
// count must stay above zero and both loops must use it.
constexpr int kMenuDocuments = 5000;
constexpr int kMenuFolders = 100;

// Builds the menu as one string, with folders ahead of the documents that name them. The output is
// the same on each call, which lets the plain insert recompute the values from the loop index
// instead of reading the XML.
QByteArray menuXMLBenchFile()
{
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Menu><Categories><Category ID=\"cat\" Name=\"Documents\"><Folders>\n"
                     "<Folder ID=\"root\" ParentFolderID=\"00000000-0000-0000-0000-000000000000\" Name=\"RootFolder\"/>\n";
    for (int f = 0; f < kMenuFolders; ++f)
        xml += "<Folder ID=\"f" + QByteArray::number(f) + "\" ParentFolderID=\"root\" Name=\"Folder " + QByteArray::number(f) + "\"/>\n";
    xml += "</Folders><Documents>\n";
    for (int d = 0; d < kMenuDocuments; ++d) {
        const QByteArray id = QByteArray::number(d);
        // Folder and priority come from the index: document 205 goes to folder f5 (205 % 100) with
        // priority 2 (205 % 7) and hashes aa205 and bb205. BM_PlainInsertSameRows repeats these
        // formulas and the fixed size and dates, so a change here has to be made there too.
        xml += "<Document ID=\"d" + id + "\" FolderID=\"f" + QByteArray::number(d % kMenuFolders) + "\" Name=\"doc" + id
             + ".pdf\" DisplayName=\"Document " + id + "\" Priority=\"" + QByteArray::number(d % 7)
             + "\" FileSize=\"123456\" Expiration=\"2030-01-01T00:00:00Z\">\n"
               "<Version Version=\"1\" RevisionNumber=\"1\" Created=\"2024-01-01T00:00:00Z\" FileHash=\"aa" + id + "\"/>\n"
               "<Version Version=\"2\" RevisionNumber=\"2\" Created=\"2024-06-01T00:00:00Z\" FileHash=\"bb" + id
             + "\" ConfirmationDate=\"2024-06-02T00:00:00Z\">Revision two</Version>\n</Document>\n";
    }
    xml += "</Documents></Category></Categories></Menu>\n";
    return xml;
}

// Holds the menu twice: in memory for the parser and on disk for xmllint, which needs a path. The
// store files of the benchmarks go into the same temporary directory, which is removed with the
// fixture.
struct MenuXMLBenchFixture
{
    QTemporaryDir dir;
    QString path;
    QByteArray data;
    MenuXMLBenchFixture()
    {
        // Test mode makes QStandardPaths return test locations, so it is switched on before any
        // benchmark opens a store.
        QStandardPaths::setTestModeEnabled(true);
        data = menuXMLBenchFile();
        path = dir.filePath(QStringLiteral("menu.xml"));
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(data);
    }
};

MenuXMLBenchFixture &menuXMLBenchFixture()
{
    // Built on the first call and kept until the program exits. Each benchmark calls this before
    // its loop, so generating and writing the menu is never timed.
    static MenuXMLBenchFixture fixture;
    return fixture;
}

void BM_MenuXMLParse(benchmark::State &state)
{
    MenuXMLBenchFixture &fixture = menuXMLBenchFixture();
    for (auto _ : state) {
        // Coordinator, store, context and parser are set up with the clock stopped; the timed work
        // starts at the parse call.
        state.PauseTiming();
        auto coordinator = std::make_shared<OVPersistentStoreCoordinator>(OVDatastoreModel::currentModel());
        coordinator->addSQLiteStore(fixture.dir.filePath(QStringLiteral("store-%1.sqlite").arg(state.iterations())),
                                    OVPersistentStoreCoordinator::JournalMode::WAL, true);
        auto context = std::make_unique<OVManagedObjectContext>();
        context->setPersistentStoreCoordinator(coordinator);
        OVMenuXMLParser parser;
        state.ResumeTiming();
        parser.parseDataSynchronouslyInContext(fixture.data, context.get());
        state.PauseTiming();
        // Two versions per document make 10,000. The count runs off the clock and keeps a parse
        // that dropped or doubled versions from passing as a result.
        if (context->countForFetchRequest(OVFetchRequest(QStringLiteral("DocumentVersion"))) != 2 * kMenuDocuments)
            state.SkipWithError("the store holds other versions");
        state.ResumeTiming();
    }
    state.counters["documents"] = kMenuDocuments;
}
BENCHMARK(BM_MenuXMLParse)->Unit(benchmark::kMillisecond)->Iterations(3);

void menuXMLBenchExec(sqlite3 *db, const char *sql) { sqlite3_exec(db, sql, nullptr, nullptr, nullptr); }

// The rows the parse leaves: one category, 100 folders, 5,000 documents with two versions each,
// with the values the menu gives them.
void BM_PlainInsertSameRows(benchmark::State &state)
{
    MenuXMLBenchFixture &fixture = menuXMLBenchFixture();
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QString path = fixture.dir.filePath(QStringLiteral("plain-%1.sqlite").arg(round++));
        {
            // The coordinator creates the file with the model's tables, which the INSERT
            // statements below rely on. The inner scope destroys it before the raw connection
            // opens the same path.
            OVPersistentStoreCoordinator coordinator(OVDatastoreModel::currentModel());
            coordinator.addSQLiteStore(path, OVPersistentStoreCoordinator::JournalMode::WAL, true);
        }
        sqlite3 *db = nullptr;
        sqlite3_open(path.toUtf8().constData(), &db);
        // The synchronous setting belongs to a connection and is not stored in the file, so it has
        // to be set on this handle.
        menuXMLBenchExec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;");
        state.ResumeTiming();
        // Without an open transaction SQLite would commit after each INSERT, and the time would
        // mostly measure 15,000 commits.
        menuXMLBenchExec(db, "BEGIN");
        sqlite3_stmt *category = nullptr, *folder = nullptr, *document = nullptr, *version = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO DocumentCategory (Z_PK, Z_ENT, Z_OPT, categoryID, categoryName) VALUES (1, 'DocumentCategory', 1, 'cat', 'Documents')", -1, &category, nullptr);
        sqlite3_step(category);
        sqlite3_finalize(category);
        sqlite3_prepare_v2(db, "INSERT INTO Folder (Z_PK, Z_ENT, Z_OPT, folderID, parentFolderID, folderName, parentCategoryID, needsDeletion, isNoticesSubfolder) "
                               "VALUES (?1, 'Folder', 1, ?2, 'root', ?3, 'cat', 0, 0)", -1, &folder, nullptr);
        for (int f = 0; f < kMenuFolders; ++f) {
            const QByteArray id = "f" + QByteArray::number(f), name = "Folder " + QByteArray::number(f);
            sqlite3_bind_int64(folder, 1, f + 1);
            // SQLITE_TRANSIENT makes SQLite copy the text, since the byte arrays die at the end of
            // each pass.
            sqlite3_bind_text(folder, 2, id.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(folder, 3, name.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_step(folder);
            // A stepped statement must be reset before it accepts new bindings.
            sqlite3_reset(folder);
        }
        sqlite3_finalize(folder);
        sqlite3_prepare_v2(db, "INSERT INTO BaseItem (Z_PK, Z_ENT, Z_OPT, ovUIID, fileID, fileName, displayName, priority, fileSize, expirationDate, "
                               "isExportable, isSearchable, isWiFiOnlySync, showInMenu, needsUpdate, parentFolder, lastVersion) "
                               "VALUES (?1, 'Document', 1, ?2, ?3, ?4, ?5, ?6, 123456, 1893456000000, 1, 1, 0, 1, 1, ?7, ?8)", -1, &document, nullptr);
        // Numbered parameters are reused: ?3 fills both version and revisionNumber, ?7 both
        // confirmation dates.
        sqlite3_prepare_v2(db, "INSERT INTO DocumentVersion (Z_PK, Z_ENT, Z_OPT, ovUIID, version, revisionNumber, fileHash, modified, modifiedDate, "
                               "confirmationDate, localConfirmationDate, confirmationPending, document) "
                               "VALUES (?1, 'DocumentVersion', 1, ?2, ?3, ?3, ?4, ?5, ?6, ?7, ?7, ?8, ?9)", -1, &version, nullptr);
        for (int d = 0; d < kMenuDocuments; ++d) {
            const QByteArray id = QByteArray::number(d);
            for (int v = 0; v < 2; ++v) {
                const QByteArray uuid = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toUtf8();
                const QByteArray number = QByteArray::number(v + 1), hash = (v ? "bb" : "aa") + id;
                const QByteArray created = v ? "2024-06-01T00:00:00Z" : "2024-01-01T00:00:00Z";
                // Keys are computed, so rows can refer to each other before they exist. Document
                // 205 has key 206 and versions 411 and 412; its lastVersion, 2 * d + 2, is 412.
                sqlite3_bind_int64(version, 1, 2 * d + v + 1);
                sqlite3_bind_text(version, 2, uuid.constData(), -1, SQLITE_TRANSIENT);
                sqlite3_bind_text(version, 3, number.constData(), -1, SQLITE_TRANSIENT);
                sqlite3_bind_text(version, 4, hash.constData(), -1, SQLITE_TRANSIENT);
                sqlite3_bind_text(version, 5, created.constData(), -1, SQLITE_TRANSIENT);
                // Dates are milliseconds since 1970 in UTC, matching the text in created:
                // 1717200000000 is 2024-06-01. They exceed 32 bits, hence the int64 binding.
                sqlite3_bind_int64(version, 6, v ? 1717200000000 : 1704067200000);
                if (v) {
                    sqlite3_bind_int64(version, 7, 1717286400000);
                    sqlite3_bind_int(version, 8, 0);
                } else {
                    // A reset keeps old bindings, so without these nulls version 1 would inherit
                    // the confirmation date of the previous document's version 2.
                    sqlite3_bind_null(version, 7);
                    sqlite3_bind_null(version, 8);
                }
                sqlite3_bind_int64(version, 9, d + 1);
                sqlite3_step(version);
                sqlite3_reset(version);
            }
            const QByteArray uuid = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toUtf8();
            const QByteArray fileID = "d" + id, name = "doc" + id + ".pdf", display = "Document " + id;
            sqlite3_bind_int64(document, 1, d + 1);
            sqlite3_bind_text(document, 2, uuid.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(document, 3, fileID.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(document, 4, name.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(document, 5, display.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_int(document, 6, d % 7);
            // Folder keys start at 1, so folder f5 is row 6.
            sqlite3_bind_int64(document, 7, d % kMenuFolders + 1);
            sqlite3_bind_int64(document, 8, 2 * d + 2);
            sqlite3_step(document);
            sqlite3_reset(document);
        }
        sqlite3_finalize(document);
        sqlite3_finalize(version);
        // The commit is inside the timed span, so writing the transaction out counts towards the
        // result.
        menuXMLBenchExec(db, "COMMIT");
        state.PauseTiming();
        sqlite3_stmt *count = nullptr;
        sqlite3_prepare_v2(db, "SELECT (SELECT COUNT(*) FROM DocumentVersion) + (SELECT COUNT(*) FROM BaseItem)", -1, &count, nullptr);
        // 10,000 versions plus 5,000 documents give 15,000. Insert results are not looked at one
        // by one, so this total is what reveals a failed one.
        if (sqlite3_step(count) != SQLITE_ROW || sqlite3_column_int(count, 0) != 3 * kMenuDocuments)
            state.SkipWithError("the plain insert wrote other rows");
        // The statement is finalized first because sqlite3_close refuses a connection that still
        // has open statements.
        sqlite3_finalize(count);
        sqlite3_close(db);
        state.ResumeTiming();
    }
}
// Three fixed passes, each with its own file, plain-0 to plain-2.
BENCHMARK(BM_PlainInsertSameRows)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_XmllintStream(benchmark::State &state)
{
    MenuXMLBenchFixture &fixture = menuXMLBenchFixture();
    for (auto _ : state) {
        QProcess xmllint;
        xmllint.start(QStringLiteral("xmllint"), {QStringLiteral("--stream"), QStringLiteral("--noout"), fixture.path});
        // The wait also returns false when xmllint cannot be started. Process start-up is part of
        // the measured time.
        if (!xmllint.waitForFinished(60000) || xmllint.exitCode() != 0)
            state.SkipWithError("xmllint --stream failed");
    }
}
BENCHMARK(BM_XmllintStream)->Unit(benchmark::kMillisecond)->Iterations(3);
} // namespace

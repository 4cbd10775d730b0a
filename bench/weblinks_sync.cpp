// A first-generation web-link run over 5,000 links: the "GetWebLinks" answer read, every link
// updated or inserted by its id, the links the answer no longer names deleted, and the store
// saved, against the sqlite3 shell importing the same 5,000 rows into the same store file in one
// transaction. The runs alternate between two lists that differ in a tenth of their links, so
// every run inserts 500, deletes 500 and updates the rest.
#include "model/CoreDataHelper.h"
#include "model/LinkListItem.h"
#include "model/OVPersistency.h"
#include "platform/store/OVManagedObjectContext.h"
#include "support/BenchAppHome.h"
#include "weblinks/WebLinkDownloader.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// Times a web-link synchronisation run against the sqlite3 shell importing rows into the same
// store file. A shared fixture redirects the app's home, then prepares two server answers and an
// SQL script in advance, so generating them is not measured. The app's side feeds the answers in
// turn to a new downloader over one lasting context, and checks the number of stored links after
// its loop. The shell's side only runs the script.
constexpr int weblinksBenchLinks = 5000;

// Builds a SOAP answer naming the ids from firstID to firstID + 4999. A link's fields depend on
// its number alone, so an id that stands in both answers carries the same values in each.
QByteArray weblinksBenchAnswer(int firstID)
{
    QByteArray items;
    for (int i = firstID; i < firstID + weblinksBenchLinks; ++i) {
        const QByteArray n = QByteArray::number(i);
        items += "<WebLink Title=\"Link " + n + "\"><LinkURL>https://portal.example.test/p/" + n + "</LinkURL><LinkCategory>"
            + QByteArray::number(i % 40) + " Category</LinkCategory><LinkEntryID>id-" + n + "</LinkEntryID><LinkComment>Comment "
            + n + "</LinkComment><OpenIn>Browser</OpenIn><HomeTab>False</HomeTab><AutoSignOn>False</AutoSignOn>"
                  "<AutoSynch>False</AutoSynch></WebLink>";
    }
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?><s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body>"
           "<GetWebLinksResponse xmlns=\"http://orvanta.example/OrvantaService/\"><GetWebLinksResult><Weblinks>"
        + items + "</Weblinks></GetWebLinksResult></GetWebLinksResponse></s:Body></s:Envelope>";
}

struct WeblinksBenchSetup
{
    QTemporaryDir home;
    QByteArray answers[2];
    QString importPath;

    WeblinksBenchSetup()
    {
        benchUseAppHome(home);
        answers[0] = weblinksBenchAnswer(0);
        // Starts at 500, so the answers cover 0 to 4999 and 500 to 5499. They share 4500 ids, and
        // a change from one to the other drops 500 and brings 500 new ones.
        answers[1] = weblinksBenchAnswer(weblinksBenchLinks / 10);
        // The same rows as one transaction of the shell.
        QByteArray sql = "BEGIN;\n";
        // Uses the numbers of the first answer: i = 41 gives 'id-41' in '1 Category'. The values
        // contain no quote characters, so they can be joined into the SQL unescaped.
        for (int i = 0; i < weblinksBenchLinks; ++i) {
            const QByteArray n = QByteArray::number(i);
            sql += "INSERT INTO BaseItem (Z_ENT, displayName, linkEntry, state, linkEntryID, linkComment, openIn, autoLogon, autoSynch) "
                   "VALUES ('LinkListItem', 'Link "
                + n + "', 'https://portal.example.test/p/" + n + "', '" + QByteArray::number(i % 40) + " Category', 'id-" + n
                + "', 'Comment " + n + "', 'Browser', 0, 0);\n";
        }
        // Without the surrounding BEGIN and COMMIT, sqlite would commit each INSERT as a
        // transaction of its own, and the import would mostly measure commits.
        sql += "COMMIT;\n";
        importPath = home.filePath(QStringLiteral("import.sql"));
        QFile file(importPath);
        if (file.open(QIODevice::WriteOnly))
            file.write(sql);
    }
};

WeblinksBenchSetup &weblinksBenchSetup()
{
    static WeblinksBenchSetup setup;
    return setup;
}

void BM_WeblinkFirstGenerationRun(benchmark::State &state)
{
    // Fetched before the shared persistency is first used here, so the temporary home is in place
    // when the store is asked for.
    WeblinksBenchSetup &s = weblinksBenchSetup();
    OVManagedObjectContext *context = OVPersistency::sharedPersistency()->managedObjectContext();
    int round = 0;
    for (auto _ : state) {
        WebLinkDownloader downloader;
        downloader.setManagedObjectContext(context);
        // round starts at 0 in each repetition. The iteration count of 4 is even, so a repetition
        // ends on the second answer and the next one begins with the first; an odd count would
        // feed the same answer twice in a row at that point.
        if (!downloader.handleData(s.answers[round++ % 2])) {
            state.SkipWithError("the list was refused");
            return;
        }
    }
    // Both answers name 5000 links, so the expected count holds whichever was applied last.
    if (CoreDataHelper::allWebLinksInContext(context).size() != weblinksBenchLinks)
        state.SkipWithError("the stored links differ from the list");
    state.SetItemsProcessed(state.iterations() * weblinksBenchLinks);
}
BENCHMARK(BM_WeblinkFirstGenerationRun)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(4)->Repetitions(3);

void BM_Sqlite3ShellImportInOneTransaction(benchmark::State &state)
{
    WeblinksBenchSetup &s = weblinksBenchSetup();
    const QString storePath = OVPersistency::sharedPersistency()->storeFilePath();
    for (auto _ : state) {
        QProcess shell;
        // The shell reads its commands from the script and exits at the end of input, which is
        // what lets waitForFinished() return.
        shell.setStandardInputFile(s.importPath);
        shell.setStandardOutputFile(QProcess::nullDevice());
        shell.start(QStringLiteral("sqlite3"), {storePath});
        if (!shell.waitForFinished(60000) || shell.exitCode() != 0) {
            state.SkipWithError(shell.readAllStandardError().constData());
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * weblinksBenchLinks);
}
BENCHMARK(BM_Sqlite3ShellImportInOneTransaction)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(4)->Repetitions(3);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    return benchRunSpecified(argc, argv);
}

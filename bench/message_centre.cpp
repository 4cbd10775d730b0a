// Opening the message centre over 10,000 messages: the model's fetch over the main context
// (sorted by type, newest first), the sections, the rows and the first screen of cells painted,
// against the same query run by the sqlite3 shell over the same store file, its output thrown
// away.
#include "model/Message.h"
#include "model/OVPersistency.h"
#include "news/screens/OVMessageCenterView.h"
#include "platform/store/OVManagedObjectContext.h"
#include "support/BenchAppHome.h"
#include "ui/OVTableView.h"

#include <QApplication>
#include <QDateTime>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

const char *messageCentreBenchSql =
    "SELECT Z_PK, ovUIID, title, text, type, timestamp, isNew, isHidden FROM Message ORDER BY type ASC, timestamp DESC;";

struct MessageCentreBenchSetup
{
    QTemporaryDir home;
    QString storePath;

    MessageCentreBenchSetup()
    {
        benchUseAppHome(home);
        OVManagedObjectContext *context = OVPersistency::sharedPersistency()->managedObjectContext();
        const QDateTime start = QDateTime::currentDateTimeUtc().addDays(-400);
        for (int i = 0; i < 10000; ++i) {
            Message *message = Message::insertMessageIntoContext(context);
            // A tenth push texts, the rest status messages, a few hidden.
            message->setType(i % 10 == 0 ? 0 : 1);
            message->setTitle(QStringLiteral("Status %1").arg(i));
            message->setText(QStringLiteral("U3RhdHVzIG1lc3NhZ2UgYm9keQ=="));
            message->setTimestamp(start.addSecs(qint64(i) * 3000));
            message->setIsNew(i % 3 == 0);
            message->setIsHidden(i % 50 == 0);
        }
        context->save();
        storePath = OVPersistency::sharedPersistency()->storeFilePath();
    }
};

MessageCentreBenchSetup &messageCentreBenchSetup()
{
    static MessageCentreBenchSetup setup;
    return setup;
}

void BM_OpenMessageCentre(benchmark::State &state)
{
    messageCentreBenchSetup();
    qint64 rows = 0;
    qint64 cells = 0;
    for (auto _ : state) {
        auto centre = std::make_unique<OVMessageCenterView>();
        centre->resize(1024, 768);
        centre->show();
        benchmark::DoNotOptimize(centre->grab());
        rows = centre->tableView()->count();
        cells = centre->tableView()->madeCellCount();
        state.PauseTiming();
        centre.reset();
        QApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["rows"] = double(rows);
    state.counters["cells"] = double(cells);
}
BENCHMARK(BM_OpenMessageCentre)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(3);

void BM_Sqlite3ShellSameMessages(benchmark::State &state)
{
    const QString storePath = messageCentreBenchSetup().storePath;
    for (auto _ : state) {
        QProcess shell;
        shell.setStandardOutputFile(QProcess::nullDevice());
        shell.start(QStringLiteral("sqlite3"), {QStringLiteral("-readonly"), storePath, QString::fromLatin1(messageCentreBenchSql)});
        if (!shell.waitForFinished(60000) || shell.exitCode() != 0) {
            state.SkipWithError("the sqlite3 shell failed");
            return;
        }
    }
}
BENCHMARK(BM_Sqlite3ShellSameMessages)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3)->Repetitions(3);

}

int main(int argc, char **argv)
{
    return benchRunWithWidgets(argc, argv);
}

// Opening the eForms list over 10,000 eForms: the fetch over the main context (sorted by state,
// name ignoring case, newest first on equal names), the state sections with their counted
// headers, the rows and the first screen of cells painted, against the same query run by the
// sqlite3 shell over the same store file, its output thrown away.
#include "eforms/screens/OVEReportsSortController.h"
#include "eforms/screens/eReportingViewController.h"
#include "model/EReport.h"
#include "model/OVPersistency.h"
#include "platform/store/OVManagedObjectContext.h"
#include "preferences/OVPreferences.h"
#include "support/BenchAppHome.h"
#include "ui/OVTableView.h"

#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// EFORMS_LIST_BENCH_FORMS sets another count, for a look at how the time grows.
int eFormsListBenchForms()
{
    const int count = qEnvironmentVariableIntValue("EFORMS_LIST_BENCH_FORMS");
    return count > 0 ? count : 10000;
}

// The query the list runs, as the store lays the records out.
const char *eFormsListBenchSql =
    "SELECT Z_PK, state, displayName, serverPath, submittedDate, userRemark, fileHash, guid FROM BaseItem "
    "WHERE Z_ENT = 'EReport' ORDER BY state ASC, displayName COLLATE NOCASE ASC, submittedDate DESC;";

struct EFormsListBenchSetup
{
    QTemporaryDir home;
    QString storePath;

    EFormsListBenchSetup()
    {
        benchUseAppHome(home);
        OVManagedObjectContext *context = OVPersistency::sharedPersistency()->managedObjectContext();
        const QStringList states{EReport::stateDefinition(), EReport::stateSaved(), EReport::stateSubmitted(),
                                 EReport::stateSent(), EReport::stateReceived(), EReport::stateTrashed()};
        const QDateTime start = QDateTime::currentDateTimeUtc().addDays(-400);
        for (int i = 0, n = eFormsListBenchForms(); i < n; ++i) {
            EReport *report = EReport::insertNewObjectInContext(context);
            // Mostly sent forms, as a year of flying leaves them; a tenth templates.
            report->setState(i % 10 == 0 ? states.at(0) : states.at(1 + (i % 7 == 0 ? i % 5 : 2)));
            report->setDisplayName(QStringLiteral("%1 Report %2").arg(i % 3 ? QStringLiteral("cabin") : QStringLiteral("Cabin")).arg(i % 977));
            report->setServerPath(QStringLiteral("forms/Report_%1.erp").arg(i));
            report->setGuid(QStringLiteral("guid-%1").arg(i % 200));
            report->setSubmittedDate(start.addSecs(qint64(i) * 3000));
            report->setFileHash(QStringLiteral("%1").arg(i, 32, 16, QLatin1Char('0')));
        }
        QElapsedTimer saving;
        saving.start();
        context->save();
        if (qEnvironmentVariableIsSet("EFORMS_LIST_BENCH_FORMS"))
            qInfo("set-up saved in %lld ms", saving.elapsed());
        storePath = OVPersistency::sharedPersistency()->storeFilePath();
        OVPreferences::sharedInstance()->setEFormsCurrentView(eReportingViewController::cViewAll);
    }
};

EFormsListBenchSetup &eFormsListBenchSetup()
{
    static EFormsListBenchSetup setup;
    return setup;
}

void BM_OpenEFormsList(benchmark::State &state)
{
    eFormsListBenchSetup();
    OVEReportsSortController sortController;
    qint64 rows = 0;
    qint64 cells = 0;
    for (auto _ : state) {
        auto list = std::make_unique<eReportingViewController>();
        list->setEReportsSortController(&sortController);
        list->resize(1024, 768);
        list->show();
        list->updateView();
        // The first screen, painted.
        benchmark::DoNotOptimize(list->grab());
        rows = list->tableView()->count();
        cells = list->tableView()->madeCellCount();
        state.PauseTiming();
        list.reset();
        QApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["rows"] = double(rows);
    state.counters["cells"] = double(cells);
}
// One opening per run: the fetch and the row layout grow with the count, the cells made stay a
// screenful.
BENCHMARK(BM_OpenEFormsList)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(1);

void BM_Sqlite3ShellSameQuery(benchmark::State &state)
{
    const QString storePath = eFormsListBenchSetup().storePath;
    for (auto _ : state) {
        QProcess shell;
        shell.setStandardOutputFile(QProcess::nullDevice());
        shell.start(QStringLiteral("sqlite3"), {QStringLiteral("-readonly"), storePath, QString::fromLatin1(eFormsListBenchSql)});
        if (!shell.waitForFinished(60000) || shell.exitCode() != 0) {
            state.SkipWithError("the sqlite3 shell failed");
            return;
        }
    }
}
BENCHMARK(BM_Sqlite3ShellSameQuery)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3)->Repetitions(3);

} // namespace

int main(int argc, char **argv)
{
    return benchRunWithWidgets(argc, argv);
}

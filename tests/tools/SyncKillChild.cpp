// The child of the synchronisation kill test: starts the app's store and the fake operator
// server in the app home its parent gives through the environment (XDG_DATA_HOME and friends),
// checks what an earlier, killed run left behind, prints "READY <rows of A> <rows of B>" and runs
// one synchronisation of two test modules that each write their rows in one save. Prints
// "DONE <outcome>" and exits 0 when the run finished; 3 when the store held part of a module's
// rows, 4 when a usage-log file was not whole, 2 when the run did not finish.
#include "authentication/OVAuthenticationController.h"
#include "core/OVPathUtilities.h"
#include "model/CoreDataHelper.h"
#include "model/Message.h"
#include "model/OVPersistency.h"
#include "platform/network/OVNetworkPathMonitor.h"
#include "platform/store/OVManagedObjectContext.h"
#include "platform/xml/OVXMLDocument.h"
#include "preferences/OVPreferences.h"
#include "support/SyncTestModule.h"
#include "support/TestSession.h"
#include "support/TestWait.h"
#include "support/operator/OperatorServer.h"
#include "sync/OVSynchronizationManager.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QThread>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr int rowsPerModule = 200;
constexpr int stepsPerModule = 5;

qint64 rowsOf(const QString &module)
{
    OVManagedObjectContext *context = OVPersistency::sharedPersistency()->managedObjectContext();
    return CoreDataHelper::countForEntity(Message::entityName(),
                                          OVPredicate::predicateWithFormat(QStringLiteral("title BEGINSWITH %@"),
                                                                           {module + QLatin1Char('-')}),
                                          context);
}

bool usageLogsAreWhole()
{
    const QDir folder(OVPathUtilities::orvantaLogsFolderPath());
    for (const QString &name : folder.entryList({QStringLiteral("iPad#*.log")}, QDir::Files)) {
        QFile file(folder.filePath(name));
        if (!file.open(QIODevice::ReadOnly) || OVXMLDocument(file.readAll()).isNull()) {
            std::fprintf(stdout, "BROKEN log %s\n", qPrintable(name));
            return false;
        }
    }
    return true;
}

// Each step adds its share of rows to one child context; only the last step saves, so a module's
// rows reach the store together or not at all.
void writeRows(SyncTestModule *module, int step, std::unique_ptr<OVManagedObjectContext> &context)
{
    if (step == 0)
        context = OVPersistency::sharedPersistency()->createChildManagedObjectContext();
    const qint64 base = QDateTime::currentMSecsSinceEpoch() * 1000;
    context->performBlockAndWait([&] {
        for (int i = 0; i < rowsPerModule / stepsPerModule; ++i) {
            Message *item = Message::insertNewObjectInContext(context.get());
            item->setTitle(QStringLiteral("%1-%2-%3-%4").arg(module->name()).arg(base).arg(step).arg(i));
        }
        if (step == stepsPerModule - 1)
            OVPersistency::sharedPersistency()->saveChildContext(context.get());
    });
    QThread::msleep(5);
}

}

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // What the root fills for the app, for a process that makes no root.
    TestSession::provideTheAppsSession();
    QApplication::setApplicationName(QStringLiteral("orvanta"));
    QApplication::setOrganizationName(QStringLiteral("orvanta"));

    OVPathUtilities::createOrvantaFolders();
    const qint64 rowsA = rowsOf(QStringLiteral("ModuleA"));
    const qint64 rowsB = rowsOf(QStringLiteral("ModuleB"));
    if (rowsA % rowsPerModule != 0 || rowsB % rowsPerModule != 0) {
        std::fprintf(stdout, "BROKEN rows %lld %lld\n", rowsA, rowsB);
        return 3;
    }
    if (!usageLogsAreWhole())
        return 4;

    OperatorServer server;
    OVNetworkPathMonitor::shared()->setFollowsSystem(false); // the test sets the path
    OVNetworkPathMonitor::shared()->updatePath({true, false});
    OVPreferences *preferences = OVPreferences::sharedInstance();
    preferences->setIsOAuthEnabled(false);
    preferences->setTenant(QStringLiteral("acme"));
    preferences->setBool(true, QStringLiteral("tenantEnabled"));
    preferences->setDefaultServerUrl(OperatorServer::serverURL().toString());
    OVAuthenticationController::sharedAuthenticationController()->setUser(QStringLiteral("jdoe"));
    OVAuthenticationController::sharedAuthenticationController()->setPassword(QStringLiteral("s3cret"));

    SyncTestModule moduleA(QStringLiteral("ModuleA"));
    SyncTestModule moduleB(QStringLiteral("ModuleB"));
    std::unique_ptr<OVManagedObjectContext> contextA;
    std::unique_ptr<OVManagedObjectContext> contextB;
    moduleA.steps = stepsPerModule;
    moduleB.steps = stepsPerModule;
    moduleA.work = [&contextA](SyncTestModule *module, int step) { writeRows(module, step, contextA); };
    moduleB.work = [&contextB](SyncTestModule *module, int step) { writeRows(module, step, contextB); };
    OVSynchronizationManager *sync = OVSynchronizationManager::shared();
    sync->registerSynchronizeModule(&moduleA);
    sync->registerSynchronizeModule(&moduleB);

    std::fprintf(stdout, "READY %lld %lld\n", rowsA, rowsB);
    std::fflush(stdout);
    sync->synchronize();
    TestWait::until([sync] { return sync->syncState() >= OVSyncStateCancelled; }, 60000);
    // The last module's save is queued on this thread: let it run before the end.
    TestWait::processEventsFor(50);
    const int outcome = sync->syncState();
    std::fprintf(stdout, "DONE %d %lld %lld %s\n", outcome, rowsOf(QStringLiteral("ModuleA")), rowsOf(QStringLiteral("ModuleB")),
                 sync->error() ? qPrintable(sync->error()->description()) : "");
    std::fflush(stdout);
    // Everything that counts is on disk; ending without the teardown keeps the test quick (and
    // is no gentler than the kills the test makes).
    std::_Exit(outcome == OVSyncStateFinished ? 0 : 2);
}

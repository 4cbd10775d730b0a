/*
 * Gives the synchronisation tests a controlled surrounding by placing test objects in the app's
 * shared services: the clock, the alert presenter, the network path and the module registry. SetUp
 * installs them, and TearDown takes the clock source and the presenter out again, because both
 * refer to members of the fixture. In between, a test starts work on the shared controller and
 * uses the wait helpers to let it go on until a state or step is reached. App time stands still
 * until advanceClock or a change of now moves it.
 */
#pragma once

#include "authentication/OVAuthenticationController.h"
#include "core/OVAlertPresenter.h"
#include "core/OVPathUtilities.h"
#include "network/OVLogger.h"
#include "platform/foundation/OVClock.h"
#include "platform/network/OVNetworkPathMonitor.h"
#include "preferences/OVPreferences.h"
#include "support/SyncTestModule.h"
#include "support/TestAppHome.h"
#include "support/TestWait.h"
#include "support/operator/OperatorFault.h"
#include "support/operator/OperatorFirstGenService.h"
#include "support/operator/OperatorServer.h"
#include "support/operator/OperatorUploadService.h"
#include "sync/OVSynchronizationManager.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <memory>

// A failed comparison shows the step's number, as the log does.
inline void PrintTo(OVSyncStep step, std::ostream *out) { *out << "step " << int(step); }

// Records the alerts a run shows instead of showing them.
class SyncAlertRecorder : public OVAlertPresenter
{
public:
    // Kept in the order shown, so a test can check the sequence as well as the texts.
    struct Alert
    {
        QString title;
        QString message;
    };
    QList<Alert> alerts;
    void showAlertWithTitle(const QString &title, const QString &message) override { alerts.append({title, message}); }
    void confirmWithTitle(const QString &, const QString &, const QString &, const QString &,
                          std::function<void(bool)> completion) override
    {
        // Declines at once, so a run that asks for confirmation gets its answer without a user.
        completion(false);
    }
    void showMessageAlertOnTop() override {}
};

// A fresh app home, the fake operator server (first generation, user "jdoe" in tenant "acme"
// signed in), the network path up, a clock the test moves by hand, and two test modules "ModuleA"
// and "ModuleB" registered with the one controller.
class SyncFixture : public TestAppHomeFixture
{
protected:
    void SetUp() override
    {
        TestAppHomeFixture::SetUp();
        // A fatal failure in SetUp makes GoogleTest skip the test body.
        ASSERT_TRUE(server.isListening());
        // The lambda reads the member on each call, so a test that assigns now changes the app's
        // time directly.
        OVClock::setTimeSource([this] { return now; });
        OVAlertPresenter::setCurrent(&alerts);
        OVNetworkPathMonitor::shared()->setFollowsSystem(false); // the tests set the path
        OVNetworkPathMonitor::shared()->updatePath({true, false});
        OVPreferences *preferences = OVPreferences::sharedInstance();
        preferences->setIsOAuthEnabled(false);
        preferences->setTenant(QStringLiteral("acme"));
        preferences->setBool(true, QStringLiteral("tenantEnabled"));
        preferences->setDefaultServerUrl(OperatorServer::serverURL().toString());
        preferences->setString(QStringLiteral("device-0001"), QStringLiteral("deviceID"));
        session()->setUser(QStringLiteral("jdoe"));
        session()->setPassword(QStringLiteral("s3cret"));
        moduleA = std::make_unique<SyncTestModule>(QStringLiteral("ModuleA"));
        moduleB = std::make_unique<SyncTestModule>(QStringLiteral("ModuleB"));
        // The registry gets plain pointers; the fixture keeps ownership through the unique_ptr
        // members.
        sync()->registerSynchronizeModule(moduleA.get());
        sync()->registerSynchronizeModule(moduleB.get());
    }
    void TearDown() override
    {
        for (SyncTestModule *module : {moduleA.get(), moduleB.get()}) {
            // Cleared before release(), so that the release finds no delegate to report to.
            module->setDelegate(nullptr);
            module->release();
        }
        moduleA.reset();
        moduleB.reset();
        // Lets queued events run out while the test clock and the alert recorder are still
        // installed.
        TestWait::processEventsFor(30);
        OVAlertPresenter::setCurrent(nullptr);
        // The installed source captures this fixture and must not be called after its end.
        OVClock::setTimeSource({});
        TestAppHomeFixture::TearDown();
    }

    static OVSynchronizationManager *sync() { return OVSynchronizationManager::shared(); }
    static OVAuthenticationController *session() { return OVAuthenticationController::sharedAuthenticationController(); }
    static OVPreferences *preferences() { return OVPreferences::sharedInstance(); }

    void advanceClock(qint64 milliseconds)
    {
        // The order matters: now moves first, so that whatever timeDidChange() wakes reads the new
        // time, and the events then run so that work which became due can start.
        now = now.addMSecs(milliseconds);
        OVClock::timeDidChange();
        TestWait::processEventsFor(20);
    }
    // Relies on the order of the enum: Cancelled and each state after it count as ended.
    static bool ended() { return sync()->syncState() >= OVSyncStateCancelled; }
    static bool waitForEnd(int timeoutMs = 15000) { return TestWait::until(ended, timeoutMs); }
    static bool waitForStep(OVSyncStep step, int timeoutMs = 15000)
    {
        // Compares with >= because a run may pass the step between two looks. It therefore also
        // succeeds at once when the run is already further on.
        return TestWait::until([step] { return sync()->syncStep() >= step; }, timeoutMs);
    }
    static QStringList logFiles()
    {
        return QDir(OVPathUtilities::orvantaLogsFolderPath()).entryList(QDir::Files, QDir::Name);
    }
    static void writeLogFile(const QString &name, const QByteArray &content)
    {
        // mkpath creates missing parent folders and also succeeds when the folder exists, so a
        // test can call this repeatedly.
        QDir().mkpath(OVPathUtilities::orvantaLogsFolderPath());
        QFile file(QDir(OVPathUtilities::orvantaLogsFolderPath()).filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }

    // A fixed start in UTC keeps time stamps the same on every machine and in every time zone.
    QDateTime now = QDateTime(QDate(2026, 3, 1), QTime(12, 0, 0), Qt::UTC);
    OperatorServer server;
    SyncAlertRecorder alerts;
    std::unique_ptr<SyncTestModule> moduleA;
    std::unique_ptr<SyncTestModule> moduleB;
};

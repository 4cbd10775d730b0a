// The briefing definition's package through the app's end and its next start: synchronised by
// clicks against the operator server, then quit with Ctrl+Q or killed, and started again on the
// same home as a new process of the app (TCP mode on, so the start sweeps what interrupted
// receipts left in the briefings folder): the package stays at the place the definition names.
#include "support/AssembledApp.h"

#include "core/OVPathUtilities.h"
#include "model/BriefingDefinition.h"
#include "model/CoreDataHelper.h"
#include "model/OVPersistency.h"
#include "platform/application/OVSingleInstance.h"
#include "preferences/OVPreferences.h"
#include "shell/SceneDelegate.h"
#include "support/FixtureBuilders.h"
#include "support/TestPaths.h"
#include "support/WindowInput.h"
#include "transfer/devices/OVDeviceTransferSettings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMainWindow>
#include <QProcess>
#include <QTcpServer>
#include <QUrl>
#include <gtest/gtest.h>

#include <csignal>

namespace {

class DefinitionPackageRestartRoad : public AssembledAppFixture
{
protected:
    // Signed in, synchronised, in TCP mode on loopback; the paths of the definitions' packages.
    QStringList synchroniseInTcpMode()
    {
        OVPreferences *preferences = OVPreferences::sharedInstance();
        // Ports no one else on the machine uses now.
        QTcpServer tcp;
        QTcpServer udp;
        EXPECT_TRUE(tcp.listen(QHostAddress::LocalHost, 0) && udp.listen(QHostAddress::LocalHost, 0));
        preferences->setString(QStringLiteral("127.0.0.1"), OVDeviceTransferSettings::localAddressKey());
        preferences->setString(QString::number(udp.serverPort()), OVDeviceTransferSettings::udpPortKey());
        preferences->setString(QString::number(tcp.serverPort()), OVDeviceTransferSettings::tcpPortKey());
        publishDemoContent();
        if (!startApp(Generation::Second, QSize(1280, 800),
                      {{QStringLiteral("TcpModeEnabled"), QStringLiteral("true")}, {QStringLiteral("MultiPeerModeEnabled"), QStringLiteral("false")}}))
            return {};
        EXPECT_TRUE(signInByClicks()) << visibleAlerts().join('\n').toStdString();
        EXPECT_TRUE(synchroniseByClicks()) << lastRunOutcome().toStdString();
        return definitionPackages();
    }
    static QStringList definitionPackages()
    {
        QStringList paths;
        OVManagedObjectContext *context = OVPersistency::sharedPersistency()->managedObjectContext();
        for (BriefingDefinition *definition : CoreDataHelper::allBriefingDefinitionsInManagedObjectContext(context))
            if (const QString url = definition->localURL_(); !url.isEmpty())
                paths << (url.startsWith(QLatin1String("file:")) ? QUrl(url).toLocalFile() : url);
        return paths;
    }
    // A zip no row names, left by an interrupted receipt of an earlier run: the start's sweep
    // removes it, so its going says the sweep has run.
    static QString leaveInterruptedReceipt()
    {
        const QString path = QDir(OVPathUtilities::orvantaBriefingsFolderPath()).filePath(QStringLiteral("0123abcd.zip"));
        EXPECT_TRUE(FixtureBuilders::writeFile(path, "interrupted"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadWrite)
                    && file.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-3600), QFileDevice::FileModificationTime));
        return path;
    }
    // The app as a process of its own on this home, once its start has swept the briefings folder.
    bool startAppProcess(QProcess &app)
    {
        const QString leftover = leaveInterruptedReceipt();
        app.setProcessEnvironment(TestPaths::appEnvironment());
        app.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        app.start(TestPaths::appBinary(), {});
        if (!app.waitForStarted(10000))
            return false;
        return waitFor([&] { return !QFileInfo::exists(leftover) || app.state() == QProcess::NotRunning; }, 60000)
               && app.state() == QProcess::Running;
    }
};

TEST_F(DefinitionPackageRestartRoad, TheDefinitionsPackageStaysThroughCtrlQAndAKill)
{
    const QStringList packages = synchroniseInTcpMode();
    ASSERT_FALSE(packages.isEmpty()) << "the run brought no definition's package";
    for (const QString &path : packages)
        ASSERT_TRUE(QFileInfo::exists(path)) << path.toStdString() << " " << QDir(OVPathUtilities::orvantaBriefingsFolderPath()).entryList().join(' ').toStdString();

    // Ctrl+Q, sent to the window, as the crew quits; then the end of the app's main.
    int quits = 0;
    SceneDelegate::setQuitHandler([&quits] { ++quits; });
    window()->activateWindow();
    ASSERT_TRUE(waitFor([this] { return window()->isActiveWindow(); }));
    ASSERT_TRUE(WindowInput::keyToFocusWindow(Qt::Key_Q, Qt::ControlModifier));
    ASSERT_TRUE(waitFor([&] { return quits == 1; }));
    SceneDelegate::setQuitHandler({});
    quitApp();

    // Started again, then killed while it runs, then started again.
    QProcess restarted;
    ASSERT_TRUE(startAppProcess(restarted)) << "the start did not sweep the briefings folder";
    for (const QString &path : packages)
        EXPECT_TRUE(QFileInfo::exists(path)) << "after Ctrl+Q and a start: " << path.toStdString();
    ASSERT_EQ(::kill(pid_t(restarted.processId()), SIGKILL), 0);
    ASSERT_TRUE(restarted.waitForFinished(30000));
    // A killed app leaves its single-instance socket behind.
    QFile::remove(OVSingleInstance::defaultServerName());
    QProcess afterKill;
    ASSERT_TRUE(startAppProcess(afterKill)) << "the start after the kill did not sweep the briefings folder";
    for (const QString &path : packages)
        EXPECT_TRUE(QFileInfo::exists(path)) << "after a kill -9 and a start: " << path.toStdString();
    TestPaths::stopApp(afterKill);

    // And the app as the test runs it reads the definition at the same place.
    ASSERT_NE(restartApp(), nullptr);
    EXPECT_EQ(definitionPackages(), packages);
}

} // namespace

// The app itself (its binary, as a crew member starts it) quit while its reader renders a long
// manual: the home is signed in and synchronised by clicks in this process first, then the app is
// started on a link to the manual, and told to stop once it has begun to render pages.
#include "pdf/ui/Controller/PVViewController.h"
#include "shell/OVAppRoot.h"
#include "support/AssembledApp.h"
#include "support/TestPaths.h"
#include "support/TestWait.h"

#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <csignal>

namespace {

const QString kReaderQuitManual = QStringLiteral("/usr/share/doc/texlive-doc/latex/memoir/memman.pdf");
// The operator's manual by its identifier, as a link of the app's scheme.
const QString kReaderQuitLink = QStringLiteral("orvanta://documentation/viewer?serverid=d-om-a");

class ReaderQuitProcess : public AssembledAppFixture
{
};

// Twenty starts on the link to the operator's manual (memman.pdf, 615 pages), each stopped by a termination signal as soon as the reader's first renders are queued:
// every run ends with exit code 0 and its own "stopped" line, and its exit line says it found
// renders queued or running (else the run proves nothing).
TEST_F(ReaderQuitProcess, TheAppQuitWithRendersQueuedExitsCleanlyEveryTime)
{
    ASSERT_TRUE(QFileInfo::exists(kReaderQuitManual)) << "texlive-latex-recommended-doc is missing";
    for (const QString &name : {QStringLiteral("om-a-rev1.pdf"), QStringLiteral("om-a-rev2.pdf")})
        replaceDemoContentFile(name, kReaderQuitManual);
    publishDemoContent();
    ASSERT_TRUE(startApp());
    ASSERT_TRUE(signInByClicks()) << visibleAlerts().join('\n').toStdString();
    ASSERT_TRUE(synchroniseByClicks()) << lastRunOutcome().toStdString();
    root()->openLink(kReaderQuitLink);
    EXPECT_TRUE(waitFor([] { return findVisible<PVViewController>() != nullptr; }, 20000)) << visibleAlerts().join('\n').toStdString();
    quitApp();

    // The app as it ships, in this home, on the manual's link; its log on standard error.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.remove(QStringLiteral("ORVANTA_LOG_QUIET"));
    const QRegularExpression underWay(QStringLiteral("Exit with page renders under way: (\\d+) queued dropped, (\\d+) running awaited"));
    int runsWithRendersUnderWay = 0;
    constexpr int kRuns = 20;
    QStringList underWayByRun;
    for (int run = 0; run < kRuns; ++run) {
        SCOPED_TRACE(run);
        QProcess app;
        app.setProcessEnvironment(environment);
        app.setProcessChannelMode(QProcess::MergedChannels);
        app.start(TestPaths::appBinary(), {kReaderQuitLink});
        ASSERT_TRUE(app.waitForStarted(10000));
        QByteArray output;
        // The reader has queued its first renders of the manual.
        ASSERT_TRUE(TestWait::until(
            [&] {
                output += app.readAll();
                return output.contains("Page renders queued for") || app.state() == QProcess::NotRunning;
            },
            60000));
        ASSERT_EQ(app.state(), QProcess::Running) << output.toStdString();
        ASSERT_EQ(::kill(pid_t(app.processId()), SIGTERM), 0);
        ASSERT_TRUE(TestWait::until([&] { return app.state() == QProcess::NotRunning; }, 30000));
        output += app.readAll();
        EXPECT_EQ(app.exitStatus(), QProcess::NormalExit) << output.toStdString();
        EXPECT_EQ(app.exitCode(), 0) << output.toStdString();
        EXPECT_TRUE(output.contains("==== OrvantaApp stopped ====")) << output.toStdString();
        const QRegularExpressionMatch found = underWay.match(QString::fromUtf8(output));
        underWayByRun << (found.hasMatch() ? found.captured(1) + QLatin1Char('/') + found.captured(2) : QStringLiteral("-"));
        if (found.hasMatch() && found.captured(1).toInt() + found.captured(2).toInt() > 0)
            ++runsWithRendersUnderWay;
    }
    // Every exit found renders queued or running (queued/running by run in the message).
    EXPECT_EQ(runsWithRendersUnderWay, kRuns) << underWayByRun.join(QLatin1Char(' ')).toStdString();
}

} // namespace

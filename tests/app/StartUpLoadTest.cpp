// What the start-up path loads and starts: the heavy Qt libraries stay unmapped until a screen
// asks for them through the on-demand module, libqpdf until a PDF is read, and background work
// waits for the first paint.
#include "documentation/search/OVIndexManager.h"
#include "platform/foundation/OVOnDemandModule.h"
#include "platform/pdf/OVPDFBackend.h"
#include "platform/pdf/OVPDFDocumentRef.h"
#include "support/PDFFixtureBuilder.h"
#include "support/TestAppHome.h"
#include "support/TestPaths.h"
#include "support/TestWait.h"
#include "ui/OVWebViewTheming.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

// Libraries of the on-demand module, and the module itself, as /proc/PID/maps names them.
const QRegularExpression kHeavyLibrary(QStringLiteral(
    "lib(Qt6WebEngine\\w*|Qt6WebChannel\\w*|Qt6Pdf\\w*|Qt6Multimedia\\w*|Qt6TextToSpeech|orvanta_ondemand)\\.so"));

// The Secret Service library: loaded only when a Secret Service answers on the session bus (never
// with the file store that tests use). (GIO is left out: the network watch, which starts right
// after the first paint, may map it through Qt's network information plugin.)
const QRegularExpression kSecretServiceLibrary(QStringLiteral("libsecret-1\\.so"));

// libqpdf (with the TLS stack it pulls in) and the PDF backend's module that links it: mapped
// when a PDF is first read.
const QRegularExpression kPDFBackendLibrary(QStringLiteral("lib(qpdf|orvanta_qpdf)\\.so"));

// What the app has not mapped when its first screen has painted.
struct StartUpLoadUnmapped
{
    const char *what;
    const QRegularExpression &pattern;
};
const StartUpLoadUnmapped kUnmappedAtFirstPaint[] = {
    {"heavy Qt libraries and the on-demand module", kHeavyLibrary},
    {"the Secret Service library", kSecretServiceLibrary},
    {"libqpdf and the PDF backend", kPDFBackendLibrary},
};

QStringList librariesMapped(const QString &mapsPath, const QRegularExpression &pattern)
{
    QFile maps(mapsPath);
    if (!maps.open(QIODevice::ReadOnly))
        return {QStringLiteral("(cannot read %1)").arg(mapsPath)};
    QStringList found;
    for (const QString &line : QString::fromLatin1(maps.readAll()).split(QLatin1Char('\n'))) {
        const QRegularExpressionMatch match = pattern.match(line);
        if (match.hasMatch() && !found.contains(match.captured(0)))
            found.append(match.captured(0));
    }
    return found;
}

QStringList heavyLibrariesMapped(const QString &mapsPath)
{
    return librariesMapped(mapsPath, kHeavyLibrary);
}

class StartUpLoad : public TestAppHomeFixture
{
};

TEST_F(StartUpLoad, TheRunningAppHasNoHeavyLibraryMappedWhenItsFirstScreenHasPaintedAndStartsBackgroundWorkAfter)
{
    QProcess app;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    app.setProcessEnvironment(env);
    app.start(TestPaths::appBinary(), {});
    ASSERT_TRUE(app.waitForStarted(10000));
    ASSERT_TRUE(TestWait::until([&] { return logText().contains(QStringLiteral("First screen painted")); }, 60000))
        << app.readAllStandardError().toStdString();
    const QString maps = QStringLiteral("/proc/%1/maps").arg(app.processId());
    for (const StartUpLoadUnmapped &unmapped : kUnmappedAtFirstPaint)
        EXPECT_EQ(librariesMapped(maps, unmapped.pattern), QStringList()) << unmapped.what;

    // The background work of start-up follows the first paint, never the other way round.
    ASSERT_TRUE(TestWait::until([&] { return logText().contains(QStringLiteral("Starting core tasks")); }, 60000));
    const QString log = logText();
    EXPECT_LT(log.indexOf(QStringLiteral("First screen painted")), log.indexOf(QStringLiteral("Starting core tasks")));
    EXPECT_LT(log.indexOf(QStringLiteral("Start-up finished")), log.indexOf(QStringLiteral("First screen painted")));
    // Still none once it has started.
    EXPECT_EQ(heavyLibrariesMapped(QStringLiteral("/proc/%1/maps").arg(app.processId())), QStringList());

    app.terminate();
    ASSERT_TRUE(app.waitForFinished(30000));
    EXPECT_EQ(app.exitCode(), 0);
}

TEST_F(StartUpLoad, QuitAfterStartLeavesOnceTheFirstScreenHasPainted)
{
    QProcess app;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    app.setProcessEnvironment(env);
    app.start(TestPaths::appBinary(), {QStringLiteral("--quit-after-start")});
    ASSERT_TRUE(app.waitForStarted(10000));
    ASSERT_TRUE(app.waitForFinished(60000));
    EXPECT_EQ(app.exitCode(), 0);
    const QString log = logText();
    EXPECT_TRUE(log.contains(QStringLiteral("First screen painted"))) << log.toStdString();
    EXPECT_LT(log.indexOf(QStringLiteral("Start-up finished")), log.indexOf(QStringLiteral("First screen painted")));
    // It leaves before start-up's background work, which would only make the quit wait for it.
    EXPECT_FALSE(log.contains(QStringLiteral("Starting core tasks"))) << log.toStdString();
    // The full-text index is opened (and made) only after the first paint.
    EXPECT_FALSE(QFileInfo::exists(OVIndexManager::indexDatabasePath())) << OVIndexManager::indexDatabasePath().toStdString();
}

// In this test program, as in the app, nothing links the heavy libraries: the first ask for a
// part of the module maps them (here from a worker: the main thread loads it meanwhile), and a
// part nobody provides is an error, not a crash.
TEST_F(StartUpLoad, TheModuleLoadsOnTheFirstAskForOneOfItsParts)
{
    EXPECT_FALSE(OVOnDemandModule::isLoaded());
    EXPECT_EQ(heavyLibrariesMapped(QStringLiteral("/proc/self/maps")), QStringList());

    OVError error;
    std::unique_ptr<OVWebViewTheming> theming;
    std::atomic<bool> asked {false};
    std::thread worker([&] {
        theming = OVOnDemandModule::create<OVWebViewTheming>(&error);
        asked = true;
    });
    const bool answered = TestWait::until([&] { return asked.load(); }, 60000);
    worker.join();
    ASSERT_TRUE(answered);
    ASSERT_TRUE(theming) << error.description().toStdString();
    EXPECT_TRUE(OVOnDemandModule::isLoaded());
    const QStringList mapped = heavyLibrariesMapped(QStringLiteral("/proc/self/maps"));
    EXPECT_TRUE(mapped.contains(QStringLiteral("liborvanta_ondemand.so"))) << mapped.join(u' ').toStdString();
    EXPECT_TRUE(mapped.contains(QStringLiteral("libQt6WebEngineWidgets.so"))) << mapped.join(u' ').toStdString();
    theming->applyTheme(nullptr, QStringLiteral("setTheme('day');"), QColor()); // no view: nothing to do

    struct StartUpLoadNobodyProvidesThis
    {
        virtual ~StartUpLoadNobodyProvidesThis() = default;
    };
    EXPECT_FALSE(OVOnDemandModule::create<StartUpLoadNobodyProvidesThis>(&error));
    EXPECT_EQ(error.domain(), OVOnDemandModule::errorDomain());
    EXPECT_EQ(error.code(), OVOnDemandModule::ErrorNotProvided);
}

// Nothing in this test program links libqpdf either: opening the first PDF loads the backend's
// module, and with it libqpdf; later documents use the same backend.
TEST_F(StartUpLoad, ThePDFBackendLoadsWhenTheFirstPDFIsRead)
{
    if (!OVPDFBackend::loaded()) {
        EXPECT_EQ(librariesMapped(QStringLiteral("/proc/self/maps"), kPDFBackendLibrary), QStringList());
    }

    OVError error;
    const std::shared_ptr<OVPDFDocumentRef> document =
        OVPDFDocumentRef::createWithData(PDFFixtureBuilder::handMadePDF(QList<PDFFixtureBuilder::HandPage>(2)), &error);
    ASSERT_TRUE(document) << error.description().toStdString();
    EXPECT_EQ(document->pageCount(), 2);
    EXPECT_EQ(document->page(1).dictionaryValue("Type").nameValue(), QByteArray("Page"));
    ASSERT_TRUE(OVPDFBackend::loaded());
    const QStringList mapped = librariesMapped(QStringLiteral("/proc/self/maps"), kPDFBackendLibrary);
    EXPECT_TRUE(mapped.contains(QStringLiteral("liborvanta_qpdf.so"))) << mapped.join(u' ').toStdString();
    EXPECT_TRUE(mapped.contains(QStringLiteral("libqpdf.so"))) << mapped.join(u' ').toStdString();
}

} // namespace

// What the start-up path loads and starts: the heavy Qt libraries stay unmapped until a screen
// asks for them through the on-demand module, libqpdf until a PDF is read, and background work
// waits for the first paint.
#include "core/OVPathUtilities.h"
#include "documentation/search/OVIndexManager.h"
#include "platform/crypto/OVCrypto.h"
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
#include <sys/stat.h>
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

// Libraries that the library calls through stubs and loads on the first call (libcrypto, and
// libzip that needs it; libxml2; libxslt and libexslt; ZXing): no start calls them.
const QRegularExpression kFirstCallLibrary(QStringLiteral("lib(crypto|zip|xml2|xslt|exslt|ZXing)\\.so"));

// Qt Network, with the Kerberos, proxy and resolver libraries it brings: loaded on the first call
// of one of its functions, which no start makes before its first paint.
const QRegularExpression kNetworkLibrary(QStringLiteral("libQt6Network\\.so"));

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

// Qt Svg: loaded on the first call of one of its functions, by the first SVG drawn or measured. A
// start with kept drawings draws none.
const QRegularExpression kSvgLibrary(QStringLiteral("libQt6Svg\\.so"));

class StartUpLoad : public TestAppHomeFixture
{
protected:
    // `orvanta --quit-after-start` run to its end in this home: the libraries it initialised, as
    // the dynamic loader's own log lists them. It quits right after its first paint, so they are
    // those loaded on the way to it. With a prepared folder named, the app reads that one and not
    // the build's.
    QStringList librariesInitialisedByQuitAfterStart(const QString &preparedFolder = QString())
    {
        QProcess app;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.remove(QStringLiteral("ORVANTA_PREPARED_DIR"));
        if (!preparedFolder.isEmpty())
            env.insert(QStringLiteral("ORVANTA_PREPARED_DIR"), preparedFolder);
        EXPECT_TRUE(QDir().mkpath(homePath()));
        const QString loaderLog = QDir(homePath()).filePath(QStringLiteral("loader"));
        env.insert(QStringLiteral("LD_DEBUG"), QStringLiteral("libs"));
        env.insert(QStringLiteral("LD_DEBUG_OUTPUT"), loaderLog);
        app.setProcessEnvironment(env);
        app.start(TestPaths::appBinary(), {QStringLiteral("--quit-after-start")});
        EXPECT_TRUE(app.waitForStarted(10000));
        const qint64 pid = app.processId();
        EXPECT_TRUE(app.waitForFinished(60000));
        EXPECT_EQ(app.exitCode(), 0);
        QFile loaded(QStringLiteral("%1.%2").arg(loaderLog).arg(pid));
        EXPECT_TRUE(loaded.open(QIODevice::ReadOnly)) << loaded.fileName().toStdString();
        QStringList initialised;
        for (const QString &line : QString::fromLocal8Bit(loaded.readAll()).split(QLatin1Char('\n'))) {
            if (line.contains(QStringLiteral("calling init:")))
                initialised.append(line.section(QLatin1Char('/'), -1));
        }
        loaded.remove();
        return initialised;
    }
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
    // The log reaches its file in batches, so the news page (made right after the first paint,
    // bringing the web engine) may already be there when the paint's line shows. The heavy
    // libraries seen now are checked against the log once it has caught up: they may only have
    // come through the on-demand module, and only after the first paint.
    const QStringList heavyAtFirstLook = librariesMapped(maps, kHeavyLibrary);
    for (const StartUpLoadUnmapped &unmapped : kUnmappedAtFirstPaint) {
        if (&unmapped.pattern != &kHeavyLibrary) {
            EXPECT_EQ(librariesMapped(maps, unmapped.pattern), QStringList()) << unmapped.what;
        }
    }

    // The background work of start-up follows the first paint, never the other way round.
    ASSERT_TRUE(TestWait::until([&] { return logText().contains(QStringLiteral("Starting core tasks")); }, 60000));
    const QString log = logText();
    EXPECT_LT(log.indexOf(QStringLiteral("First screen painted")), log.indexOf(QStringLiteral("Starting core tasks")));
    EXPECT_LT(log.indexOf(QStringLiteral("Start-up finished")), log.indexOf(QStringLiteral("First screen painted")));
    // The home tab's news page, made once the first screen has painted, is the first to bring
    // the web engine in.
    ASSERT_TRUE(TestWait::until([&] { return logText().contains(QStringLiteral("[Home] News page made")); }, 60000));
    EXPECT_LT(logText().indexOf(QStringLiteral("First screen painted")), logText().indexOf(QStringLiteral("[Home] News page made")));
    const QString caughtUp = logText();
    const qsizetype moduleLoad = caughtUp.indexOf(QStringLiteral("Loading the on-demand module"));
    if (!heavyAtFirstLook.isEmpty()) {
        EXPECT_NE(moduleLoad, -1) << "mapped without the on-demand module: " << heavyAtFirstLook.join(QLatin1Char(' ')).toStdString();
    }
    if (moduleLoad != -1) {
        EXPECT_LT(caughtUp.indexOf(QStringLiteral("First screen painted")), moduleLoad);
    }

    app.terminate();
    ASSERT_TRUE(app.waitForFinished(30000));
    EXPECT_EQ(app.exitCode(), 0);
}

TEST_F(StartUpLoad, QuitAfterStartLeavesOnceTheFirstScreenHasPainted)
{
    // The dynamic loader lists every library it loads: those loaded on their first call must not
    // be among them, the background work that might call them being what the quit leaves out.
    const QStringList initialised = librariesInitialisedByQuitAfterStart();
    EXPECT_TRUE(initialised.contains(QStringLiteral("liborvanta.so"))) << initialised.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(initialised.filter(kFirstCallLibrary), QStringList());
    EXPECT_EQ(initialised.filter(kNetworkLibrary), QStringList());
    // Nor the heavy Qt libraries: the home tab's news page waits for the first paint.
    EXPECT_EQ(initialised.filter(kHeavyLibrary), QStringList());
    const QString log = logText();
    EXPECT_TRUE(log.contains(QStringLiteral("First screen painted"))) << log.toStdString();
    EXPECT_LT(log.indexOf(QStringLiteral("Start-up finished")), log.indexOf(QStringLiteral("First screen painted")));
    // It leaves before start-up's background work, which would only make the quit wait for it.
    EXPECT_FALSE(log.contains(QStringLiteral("Starting core tasks"))) << log.toStdString();
    // The full-text index is opened (and made) only after the first paint.
    EXPECT_FALSE(QFileInfo::exists(OVIndexManager::indexDatabasePath())) << OVIndexManager::indexDatabasePath().toStdString();
}

// The running app maps Qt Network only once its first screen has painted, on the first use of the
// network, a fresh home and a kept one alike: the dynamic loader's lines and the app's start-up
// steps go to one pipe, in the order they happen. The network watch that starts after the paint is
// that first use here. (Every test of the network in the other test programs goes through the
// same stubs: the library calls Qt Network only through them.)
TEST_F(StartUpLoad, TheRunningAppLoadsQtNetworkAfterItsFirstPaint)
{
    for (const char *home : {"fresh", "kept"}) {
        SCOPED_TRACE(home);
        QProcess app;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("ORVANTA_START_UP_STEPS"), QStringLiteral("1"));
        env.insert(QStringLiteral("LD_DEBUG"), QStringLiteral("libs"));
        env.remove(QStringLiteral("LD_DEBUG_OUTPUT"));
        app.setProcessEnvironment(env);
        app.setProcessChannelMode(QProcess::MergedChannels);
        app.start(TestPaths::appBinary(), {});
        ASSERT_TRUE(app.waitForStarted(10000));
        QByteArray said;
        const QByteArray painted("start-up step first-paint at ");
        const QByteArray networkLoaded("calling init: ");
        const auto networkInitialised = [&] {
            for (const QByteArray &line : said.split('\n')) {
                if (line.contains(networkLoaded) && kNetworkLibrary.match(QString::fromLocal8Bit(line)).hasMatch())
                    return true;
            }
            return false;
        };
        ASSERT_TRUE(TestWait::until([&] {
            said += app.readAll();
            return said.contains(painted) && networkInitialised();
        }, 60000)) << said.right(4000).toStdString();
        const qsizetype paintAt = said.indexOf(painted);
        qsizetype networkAt = -1;
        for (qsizetype at = said.indexOf(networkLoaded); at >= 0; at = said.indexOf(networkLoaded, at + 1)) {
            const QByteArray line = said.mid(at, said.indexOf('\n', at) - at);
            if (kNetworkLibrary.match(QString::fromLocal8Bit(line)).hasMatch()) {
                networkAt = at;
                break;
            }
        }
        EXPECT_LT(paintAt, networkAt) << "Qt Network before the first paint";

        // Its signals are connected by name once it is there: every one of them was found.
        TestWait::processEventsFor(300);
        EXPECT_EQ(app.state(), QProcess::Running);
        EXPECT_FALSE(logText().contains(QStringLiteral("No signal "))) << logText().right(4000).toStdString();
        app.terminate();
        ASSERT_TRUE(app.waitForFinished(30000));
        EXPECT_EQ(app.exitCode(), 0);
    }
}

// A fresh start without prepared drawings draws its icons from their SVG files and loads Qt Svg
// for that; a later start in the same home reads the drawings and the icons' sizes it kept, and
// does not load Qt Svg before its first paint (nor, quitting right after it, at all).
TEST_F(StartUpLoad, AStartWithKeptDrawingsLoadsNoQtSvgBeforeItsFirstPaint)
{
    const QString nothingPrepared = appHome().path(QStringLiteral("nothing-prepared"));
    ASSERT_TRUE(QDir().mkpath(nothingPrepared));
    const QStringList fresh = librariesInitialisedByQuitAfterStart(nothingPrepared);
    EXPECT_EQ(fresh.filter(kSvgLibrary).size(), 1) << fresh.join(QLatin1Char(' ')).toStdString();
    const QStringList kept = librariesInitialisedByQuitAfterStart(nothingPrepared);
    EXPECT_TRUE(kept.contains(QStringLiteral("liborvanta.so"))) << kept.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(kept.filter(kSvgLibrary), QStringList());
}

// The build ships the first screen's drawings (its prepared folder, which the app finds beside
// itself): a fresh start reads them, the night theme's as the day theme's, and loads no Qt Svg
// before its first paint; it keeps nothing for them and leaves the prepared folder as it was.
TEST_F(StartUpLoad, AFreshStartWithTheBuildsPreparedDrawingsLoadsNoQtSvgBeforeItsFirstPaint)
{
    const QDir prepared(TestPaths::preparedFolder() + QStringLiteral("/Drawings"));
    const QStringList shipped = prepared.entryList(QDir::Files, QDir::Name);
    ASSERT_FALSE(shipped.isEmpty()) << prepared.path().toStdString();
    for (const char *theme : {"night", "day"}) {
        SCOPED_TRACE(theme);
        QDir(homePath()).removeRecursively();
        QDir(appHome().configHomePath()).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(appHome().configHomePath()));
        if (QByteArray(theme) == "day") {
            ASSERT_TRUE(appHome().writeManagedConfiguration({{QStringLiteral("DefaultTheme"), QStringLiteral("day")}}));
        }
        const QStringList fresh = librariesInitialisedByQuitAfterStart();
        EXPECT_TRUE(fresh.contains(QStringLiteral("liborvanta.so"))) << fresh.join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(fresh.filter(kSvgLibrary), QStringList());
        const QDir keptHere(homePath() + QStringLiteral("/Library/Caches/Drawings"));
        EXPECT_EQ(keptHere.entryList(QDir::Files), QStringList());
        EXPECT_EQ(prepared.entryList(QDir::Files, QDir::Name), shipped);
    }
}

// In this test program, as in the app, libcrypto is loaded by the first call of one of its
// functions. Threads that all make that first call at once each get the function they called.
TEST_F(StartUpLoad, ALibraryLoadedOnItsFirstCallAnswersEveryThreadThatCallsItFirst)
{
    const QString maps = QStringLiteral("/proc/self/maps");
    const QRegularExpression crypto(QStringLiteral("libcrypto\\.so"));
    ASSERT_EQ(librariesMapped(maps, crypto), QStringList());

    std::atomic<bool> go = false;
    std::atomic<int> right = 0;
    std::vector<std::thread> threads;
    for (int index = 0; index < 8; ++index) {
        threads.emplace_back([&, index] {
            while (!go.load())
                std::this_thread::yield();
            // Different functions and the same one, at the same time.
            const bool ok = index % 2
                ? OVCrypto::sha256("abc").toHex() == "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"
                : OVCrypto::md5("abc").toHex() == "900150983cd24fb0d6963f7d28e17f72";
            if (ok)
                ++right;
        });
    }
    go = true;
    for (std::thread &thread : threads)
        thread.join();
    EXPECT_EQ(right.load(), 8);
    EXPECT_EQ(librariesMapped(maps, crypto).size(), 1);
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

// What a measurement of the start reads from `orvanta --quit-after-start`: the moment of the
// first paint, always, and the start-up steps in the order they run when asked for with
// ORVANTA_START_UP_STEPS, each at a time no earlier than the one before.
// A first start makes the app's folders on a worker from the launch, while the core's
// configuration makes whatever is not there yet when it comes to them: every one is there after
// the start, the user's alone.
TEST_F(StartUpLoad, AFirstStartLeavesEveryFolderOfTheAppMadeAndTheUsersAlone)
{
    QProcess app;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    app.setProcessEnvironment(env);
    app.start(TestPaths::appBinary(), {QStringLiteral("--quit-after-start")});
    ASSERT_TRUE(app.waitForFinished(60000));
    EXPECT_EQ(app.exitCode(), 0);
    for (const QString &folder :
         {OVPathUtilities::applicationCachesFolderPath(), OVPathUtilities::orvantaPrivateFolderPath(),
          OVPathUtilities::orvantaDatabaseFolderPath(), OVPathUtilities::orvantaDocumentsFolderPath(),
          OVPathUtilities::orvantaIndexFolderPath(), OVPathUtilities::orvantaTmpEReportsFolderPath(),
          OVPathUtilities::orvantaTmpBriefingsFolderPath(), OVPathUtilities::orvantaNewsFolderPath(),
          OVPathUtilities::orvantaCertificatesFolderPath(), OVPathUtilities::orvantaSystemFilesFolderPath()}) {
        SCOPED_TRACE(folder.toStdString());
        struct stat info {};
        ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &info), 0);
        EXPECT_TRUE(S_ISDIR(info.st_mode));
        EXPECT_EQ(info.st_mode & 07777, 0700u);
    }
}

TEST_F(StartUpLoad, QuitAfterStartSaysWhenItPaintedAndTheStepsInOrderWhenAsked)
{
    const QStringList expectedSteps = {
        QStringLiteral("main"), QStringLiteral("application"), QStringLiteral("delegate"),
        QStringLiteral("scene"), QStringLiteral("start-up-step"), QStringLiteral("store"), QStringLiteral("modules"),
        QStringLiteral("core"), QStringLiteral("fonts"), QStringLiteral("tabs-bound"), QStringLiteral("shown"), QStringLiteral("start-up-done"),
        QStringLiteral("first-paint"),
    };
    for (const bool steps : {true, false}) {
        SCOPED_TRACE(steps ? "steps asked for" : "steps not asked for");
        QProcess app;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        if (steps)
            env.insert(QStringLiteral("ORVANTA_START_UP_STEPS"), QStringLiteral("1"));
        else
            env.remove(QStringLiteral("ORVANTA_START_UP_STEPS"));
        app.setProcessEnvironment(env);
        app.start(TestPaths::appBinary(), {QStringLiteral("--quit-after-start")});
        ASSERT_TRUE(app.waitForFinished(60000));
        EXPECT_EQ(app.exitCode(), 0);
        QStringList names;
        qint64 previous = 0;
        qint64 painted = 0;
        for (const QString &line : QString::fromLocal8Bit(app.readAllStandardOutput()).split(QLatin1Char('\n'))) {
            const QStringList words = line.split(QLatin1Char(' '));
            if (line.startsWith(QLatin1String("start-up step ")) && words.size() == 6) {
                names << words.at(2);
                const qint64 at = words.at(4).toLongLong();
                EXPECT_GE(at, previous) << line.toStdString();
                previous = at;
            } else if (line.startsWith(QLatin1String("first paint at ")) && words.size() == 5) {
                painted = words.at(3).toLongLong();
            }
        }
        EXPECT_EQ(names, steps ? expectedSteps : QStringList());
        EXPECT_GT(painted, 0);
        EXPECT_GE(painted, previous);
    }
}

// What an earlier version left readable to others in the app home is closed off by the shipped
// app once its first screen has painted: a start that ends at its first paint has not walked the
// home yet, one that runs on closes it while it runs.
TEST_F(StartUpLoad, WhatAnEarlierVersionLeftOpenInTheHomeIsClosedOnceTheFirstScreenHasPainted)
{
    const QString folder = OVPathUtilities::applicationHomeFolderPath() + QStringLiteral("/Documents/left open");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString file = folder + QStringLiteral("/manual.pdf");
    {
        // Written here, not with the fixtures' writer: this test program must not link what the
        // app loads on first call (a test of this program checks that nothing has loaded it).
        QFile left(file);
        ASSERT_TRUE(left.open(QIODevice::WriteOnly));
        ASSERT_EQ(left.write("%PDF-1.4 left by an earlier version"), qint64(35));
    }
    const auto modeOf = [](const QString &path) {
        struct stat info {};
        return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
    };
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0755), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0644), 0);

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    {
        QProcess app;
        app.setProcessEnvironment(env);
        app.start(TestPaths::appBinary(), {QStringLiteral("--quit-after-start")});
        ASSERT_TRUE(app.waitForFinished(60000));
        EXPECT_EQ(app.exitCode(), 0);
        EXPECT_EQ(modeOf(file), 0644) << "walked before the first paint";
    }
    QProcess app;
    app.setProcessEnvironment(env);
    app.start(TestPaths::appBinary(), {});
    ASSERT_TRUE(app.waitForStarted(10000));
    EXPECT_TRUE(TestWait::until([&] { return modeOf(file) == 0600 && modeOf(folder) == 0700; }, 60000))
        << "file " << modeOf(file) << ", folder " << modeOf(folder);
    // Quit as a crew member does, once the start's own work (the news panel's among it) is done.
    ASSERT_TRUE(TestWait::until(
        [&] {
            const QString log = logText();
            return log.contains(QStringLiteral("[Home] News page made")) || log.contains(QStringLiteral("[Home] No news to show"));
        },
        60000));
    app.terminate();
    ASSERT_TRUE(app.waitForFinished(30000));
    EXPECT_EQ(app.exitCode(), 0) << app.readAllStandardError().toStdString();
}

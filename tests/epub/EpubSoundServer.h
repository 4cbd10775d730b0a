/*
 * Starts a private PulseAudio server and reruns one test of the current program in child
 * processes, one for each sound mode. The function owns a temporary folder that holds the server's
 * socket. For "null" it starts the server, waits for the socket and hands its address to the child
 * through PULSE_SERVER. The child's exit status and printed summary then decide the result.
 */
#pragma once

#include "support/TestWait.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

// A sound server of the system's own (PulseAudio) with one null output, private to the test:
// its socket in a folder of its own, nothing else loaded.
class EpubSoundServer
{
public:
    // Returns before the server is ready, so call waitUntilListening() before connecting. The
    // environment has to be set before start(), which passes it to the process.
    explicit EpubSoundServer(const QString &folder) : m_folder(folder)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), folder);
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), folder);
        environment.insert(QStringLiteral("PULSE_RUNTIME_PATH"), folder);
        m_server.setProcessEnvironment(environment);
        m_server.setProcessChannelMode(QProcess::MergedChannels);
        // "-n" skips the default start-up script, so the two "-L" modules are what gets loaded.
        // Without daemonizing, the server stays the direct child that terminate() and state() act
        // on.
        m_server.start(QStringLiteral("pulseaudio"),
                       {QStringLiteral("-n"), QStringLiteral("--daemonize=no"), QStringLiteral("--exit-idle-time=-1"),
                        QStringLiteral("--use-pid-file=no"), QStringLiteral("--disable-shm=yes"), QStringLiteral("--log-target=stderr"),
                        QStringLiteral("-L"), QStringLiteral("module-null-sink"), QStringLiteral("-L"),
                        QStringLiteral("module-native-protocol-unix auth-anonymous=1 socket=") + socket()});
    }
    // Asks first and kills after five seconds. The second wait collects the killed process before
    // the QProcess member is destroyed.
    ~EpubSoundServer()
    {
        m_server.terminate();
        if (!m_server.waitForFinished(5000))
            m_server.kill();
        m_server.waitForFinished(5000);
    }
    QString socket() const { return QDir(m_folder).filePath(QStringLiteral("native")); }
    // A server that ends early stops the wait at once, so a missing program doesn't cost 20
    // seconds. The last check on the socket tells the two outcomes apart.
    bool waitUntilListening() { return TestWait::until([&] { return QFileInfo::exists(socket()) || m_server.state() == QProcess::NotRunning; }, 20000) && QFileInfo::exists(socket()); }
    QString output() { return QString::fromUtf8(m_server.readAll()); }

private:
    QString m_folder;
    QProcess m_server;
};

// Runs the test of this program named (suite.name) again as a second process, once a mode: with
// ORVANTA_SOUND_INNER "none" and no sound server to reach, "null" against a server of its own
// with a null output. Each run must pass.
inline void epubRunInSoundModes(const QString &testName, const QStringList &modes = {QStringLiteral("none"), QStringLiteral("null")})
{
    // Declared before the server, so it is destroyed after it: the server stops before its folder
    // is removed.
    QTemporaryDir sound;
    ASSERT_TRUE(sound.isValid());
    std::unique_ptr<EpubSoundServer> server;
    for (const QString &mode : modes) {
        SCOPED_TRACE(mode.toStdString());
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // A test that passes its own name must look at this variable first, or each child would
        // start further children.
        environment.insert(QStringLiteral("ORVANTA_SOUND_INNER"), mode);
        if (mode == QStringLiteral("null")) {
            server = std::make_unique<EpubSoundServer>(sound.path());
            // A failed ASSERT leaves this function but not the calling test, and the remaining
            // modes are skipped.
            ASSERT_TRUE(server->waitUntilListening()) << "pulseaudio (scripts/setup.sh installs it): " << server->output().toStdString();
            environment.insert(QStringLiteral("PULSE_SERVER"), QStringLiteral("unix:") + server->socket());
        } else {
            environment.insert(QStringLiteral("PULSE_SERVER"), QStringLiteral("unix:") + sound.filePath(QStringLiteral("nobody-listens")));
        }
        environment.insert(QStringLiteral("PULSE_RUNTIME_PATH"), sound.path());
        QProcess run;
        run.setProcessEnvironment(environment);
        run.setProcessChannelMode(QProcess::MergedChannels);
        run.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + testName});
        ASSERT_TRUE(TestWait::until([&] { return run.state() == QProcess::NotRunning; }, 240000));
        const QString output = QString::fromUtf8(run.readAll());
        EXPECT_EQ(run.exitStatus(), QProcess::NormalExit) << output.toStdString();
        EXPECT_EQ(run.exitCode(), 0) << output.toStdString();
        // A filter that matches no test can still exit with 0, so the summary line must show that
        // one test ran and passed.
        EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << output.toStdString();
    }
}

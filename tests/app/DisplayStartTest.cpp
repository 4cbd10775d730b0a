// The app on a real display (an X server of its own), started as a crew member starts it: with
// OpenGL and without (a remote desktop, a virtual machine, an old driver). Its window is driven
// from outside, through the X server's input, so what is clicked is what the window shows there.
#include "support/TestAppHome.h"
#include "support/TestPaths.h"
#include "support/TestWait.h"
#include "support/TestXServer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

namespace {

// Whether some pixel of the area is within a few steps of the colour.
bool displayStartAreaShows(const QImage &image, const QRect &area, QColor colour)
{
    const QRect inside = area.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (std::abs(pixel.red() - colour.red()) <= 6 && std::abs(pixel.green() - colour.green()) <= 6
                && std::abs(pixel.blue() - colour.blue()) <= 6)
                return true;
        }
    }
    return false;
}

class DisplayStart : public TestAppHomeFixture
{
protected:
    void SetUp() override
    {
        TestAppHomeFixture::SetUp();
        if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty() || QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty()
            || QStandardPaths::findExecutable(QStringLiteral("import")).isEmpty())
            GTEST_FAIL() << "Xvfb, xdotool and ImageMagick's import are needed (scripts/setup.sh installs them)";
        server = std::make_unique<TestXServer>();
        ASSERT_FALSE(server->display().isEmpty()) << "no X server could be started";
        ASSERT_TRUE(grabs.isValid());
    }
    void TearDown() override
    {
        TestPaths::stopApp(app);
        server.reset();
        TestAppHomeFixture::TearDown();
    }
    // Starts the app as the desktop does, on the test's display, with or without OpenGL.
    void startApp(bool withOpenGL)
    {
        QProcessEnvironment environment = TestPaths::appEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        environment.insert(QStringLiteral("DISPLAY"), server->display());
        if (withOpenGL)
            environment.remove(QStringLiteral("QT_XCB_GL_INTEGRATION"));
        else
            environment.insert(QStringLiteral("QT_XCB_GL_INTEGRATION"), QStringLiteral("none"));
        app.setProcessEnvironment(environment);
        logStart = logText().size();
        app.start(TestPaths::appBinary(), {});
        ASSERT_TRUE(app.waitForStarted(10000));
        ASSERT_TRUE(waitForLog(QStringLiteral("First screen painted"))) << ended();
        // The window is found once it is mapped with its size.
        ASSERT_TRUE(TestWait::until(
            [&] {
                window = server->window(QStringLiteral("Orvanta"));
                size = window ? server->windowSize(window) : QSize();
                return size.width() > 0;
            },
            30000))
            << server->lastError();
    }
    // What this start of the app has logged so far.
    QString startLog() const { return logText().mid(logStart); }
    bool waitForLog(const QString &line)
    {
        return TestWait::until([&] { return startLog().contains(line) || app.state() == QProcess::NotRunning; }, 60000)
            && startLog().contains(line);
    }
    // How the app ended, when it did, with the end of what it wrote.
    std::string ended()
    {
        if (app.state() != QProcess::NotRunning)
            return "the app runs on";
        const QString how = app.exitStatus() == QProcess::CrashExit ? QStringLiteral("crashed") : QStringLiteral("exited with %1").arg(app.exitCode());
        return QStringLiteral("the app %1: %2").arg(how, QString::fromUtf8(app.readAllStandardError().right(2000))).toStdString();
    }
    // Waits until the grab of the screen shows the colour in the news panel (the right part of
    // the window below its bar); the last grab is kept in `screen`.
    bool newsPanelShows(QRect area, QColor colour)
    {
        const QString file = grabs.filePath(QStringLiteral("screen.png"));
        return TestWait::until(
            [&] {
                screen = server->grab(file);
                return displayStartAreaShows(screen, area, colour) || app.state() == QProcess::NotRunning;
            },
            90000)
            && displayStartAreaShows(screen, area, colour);
    }
    // Quits as a crew member does, with the app's own key, and answers how it ended.
    void quit()
    {
        ASSERT_TRUE(server->key(QStringLiteral("Orvanta"), QStringLiteral("ctrl+q"))) << server->lastError();
        ASSERT_TRUE(app.waitForFinished(30000)) << "Ctrl+Q did not quit the app";
        EXPECT_EQ(app.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(app.exitCode(), 0) << app.readAllStandardError().toStdString();
    }
    QRect newsPanel() const { return QRect(size.width() / 3 + 20, 62, size.width() * 2 / 3 - 40, 150); }

    std::unique_ptr<TestXServer> server;
    QTemporaryDir grabs;
    QProcess app;
    qsizetype logStart = 0;
    qulonglong window = 0;
    QSize size;
    QImage screen;
};

// A first start stores the welcome news; its first item is a fixed one, which the news page marks
// with its amber rule. Settings opens from its button in the window's bar and closes with its own
// button; Ctrl+Q quits. With OpenGL drawn by a graphics chip the window and the page draw through
// it; without, or with a software rasterizer as Xvfb's, the window paints by software and the
// page too.
TEST_F(DisplayStart, TheAppPaintsShowsItsNewsPageOpensSettingsAndQuitsWithAndWithoutOpenGL)
{
    for (const bool withOpenGL : {false, true}) {
        SCOPED_TRACE(withOpenGL ? "with OpenGL" : "without OpenGL");
        startApp(withOpenGL);
        ASSERT_FALSE(HasFatalFailure());
        EXPECT_TRUE(newsPanelShows(newsPanel(), QColor(0xd8, 0x9a, 0x2b))) << "the news page does not show its news; " << ended();
        EXPECT_TRUE(waitForLog(QStringLiteral("[Home] News page made"))) << ended();
        EXPECT_EQ(startLog().contains(QStringLiteral("This display gives no OpenGL context")), !withOpenGL);
        // Xvfb's OpenGL is Mesa's software rasterizer: compositing the window through it would
        // cost every repaint tens of milliseconds of processor time.
        EXPECT_EQ(startLog().contains(QStringLiteral("This display's OpenGL is a software rasterizer")), withOpenGL);

        // The settings button stands second from the bar's trailing edge.
        ASSERT_TRUE(server->click(QStringLiteral("Orvanta"), QPoint(size.width() - 90, 30))) << server->lastError();
        qulonglong settings = 0;
        QSize settingsSize;
        ASSERT_TRUE(TestWait::until(
            [&] {
                settings = server->window(QStringLiteral("Settings"));
                settingsSize = settings ? server->windowSize(settings) : QSize();
                return settingsSize.width() > 0;
            },
            30000))
            << "no Settings window after the click";
        ASSERT_TRUE(server->click(QStringLiteral("Settings"), QPoint(settingsSize.width() - 30, 26))) << server->lastError();
        EXPECT_TRUE(TestWait::until([&] { return server->window(QStringLiteral("Settings")) == 0; }, 30000))
            << "its close button left Settings open";

        quit();
        ASSERT_FALSE(HasFatalFailure());
        // The next round starts with the home this one left.
    }
}

// With no news stored the panel says so as the page would, and the start loads no web engine.
// The news the first start stores are taken out of the store again for it.
TEST_F(DisplayStart, WithoutNewsThePanelSaysSoAndNoWebEngineIsLoaded)
{
    startApp(false);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(waitForLog(QStringLiteral("[Home] News page made")));
    quit();
    ASSERT_FALSE(HasFatalFailure());
    const QString store = QDir(homePath()).filePath(QStringLiteral("Library/Private/Database/OrvantaApp2.sqlite"));
    ASSERT_TRUE(QFileInfo::exists(store)) << store.toStdString();
    QProcess sqlite;
    sqlite.start(QStringLiteral("sqlite3"), {store, QStringLiteral("DELETE FROM OVNewsVersion; DELETE FROM BaseItem WHERE Z_ENT = 'OVNews';")});
    ASSERT_TRUE(sqlite.waitForFinished(20000));
    ASSERT_EQ(sqlite.exitCode(), 0) << sqlite.readAllStandardError().toStdString();

    startApp(false);
    ASSERT_FALSE(HasFatalFailure());
    // "No news" where the page writes it, in its night colour at 80 % over the panel.
    EXPECT_TRUE(newsPanelShows(QRect(size.width() / 3 + 20, 90, 100, 25), QColor(178, 183, 190))) << "the panel does not say No news";
    EXPECT_TRUE(waitForLog(QStringLiteral("[Home] No news to show")));
    const QString log = startLog();
    EXPECT_FALSE(log.contains(QStringLiteral("Loading the on-demand module")));
    EXPECT_FALSE(log.contains(QStringLiteral("[Home] News page made")));
    quit();
}

}

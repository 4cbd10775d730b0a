// The first screen of a first start is the same, pixel for pixel, whether the start takes the
// drawings the build prepared or draws them from their SVG files: in the night theme (a first
// start's own) and in the day theme (the administrator's default). And whether the fonts are
// read on the app's worker while the window is built (its tabs sized only once they are) or by
// the GUI thread at its first text. Each start runs in an empty
// home of its own and saves its main window at its first paint (tests/tools/FirstScreenGrab.cpp,
// which paints the ticking clocks over).
#include "support/TestAppHome.h"
#include "support/TestPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

namespace {

class FirstScreenDrawings : public TestAppHomeFixture
{
protected:
    // The first screen of a start in a home of its own (named), with that prepared folder.
    QImage firstScreen(const QString &name, const QString &preparedFolder, const QStringList &options = {})
    {
        const QString root = appHome().path(name);
        for (const char *folder : {"data", "config", "cache", "run"})
            EXPECT_TRUE(QDir().mkpath(root + QLatin1Char('/') + QLatin1String(folder)));
        QFile::setPermissions(root + QStringLiteral("/run"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QProcessEnvironment env = TestPaths::appEnvironment();
        env.insert(QStringLiteral("XDG_DATA_HOME"), root + QStringLiteral("/data"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), root + QStringLiteral("/config"));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), root + QStringLiteral("/cache"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), root + QStringLiteral("/run"));
        env.insert(QStringLiteral("ORVANTA_PREPARED_DIR"), preparedFolder);
        QProcess grab;
        grab.setProcessEnvironment(env);
        grab.setProcessChannelMode(QProcess::MergedChannels);
        const QString file = root + QStringLiteral("/first-screen.png");
        grab.start(QCoreApplication::applicationDirPath() + QStringLiteral("/orvanta_first_screen_grab"), QStringList {file} + options);
        EXPECT_TRUE(grab.waitForFinished(120000));
        EXPECT_EQ(grab.exitCode(), 0) << grab.readAll().right(4000).toStdString();
        return QImage(file);
    }

    QStringList keptIn(const QString &name) const
    {
        return QDir(appHome().path(name) + QStringLiteral("/data/orvanta/Library/Caches/Drawings")).entryList(QDir::Files);
    }
};

// Where two grabs differ: the number of pixels and the box around them.
QString firstScreenDifference(const QImage &one, const QImage &other)
{
    if (one.size() != other.size())
        return QStringLiteral("sizes %1x%2 and %3x%4").arg(one.width()).arg(one.height()).arg(other.width()).arg(other.height());
    const QImage a = one.convertToFormat(QImage::Format_ARGB32);
    const QImage b = other.convertToFormat(QImage::Format_ARGB32);
    QRect box;
    int count = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            if (a.pixel(x, y) != b.pixel(x, y)) {
                ++count;
                box |= QRect(x, y, 1, 1);
            }
        }
    }
    if (!count)
        return QString();
    return QStringLiteral("%1 pixels in %2,%3 %4x%5").arg(count).arg(box.x()).arg(box.y()).arg(box.width()).arg(box.height());
}

TEST_F(FirstScreenDrawings, AreTheSameWithThePreparedDrawingsAsDrawnFromTheFiles)
{
    const QString nothingPrepared = appHome().path(QStringLiteral("nothing-prepared"));
    ASSERT_TRUE(QDir().mkpath(nothingPrepared));
    QImage night;
    for (const char *theme : {"night", "day"}) {
        SCOPED_TRACE(theme);
        const QString name = QString::fromLatin1(theme);
        if (name == QLatin1String("day")) {
            ASSERT_TRUE(appHome().writeManagedConfiguration({{QStringLiteral("DefaultTheme"), QStringLiteral("day")}}));
        }
        const QImage prepared = firstScreen(name + QStringLiteral("-prepared"), TestPaths::preparedFolder());
        const QImage drawn = firstScreen(name + QStringLiteral("-drawn"), nothingPrepared);
        ASSERT_FALSE(prepared.isNull());
        ASSERT_FALSE(drawn.isNull());
        EXPECT_EQ(firstScreenDifference(prepared, drawn), QString()) << "with the prepared drawings and without";
        // The one took them all from the build, the other drew and kept them.
        EXPECT_EQ(keptIn(name + QStringLiteral("-prepared")), QStringList());
        EXPECT_FALSE(keptIn(name + QStringLiteral("-drawn")).isEmpty());
        if (night.isNull()) {
            night = prepared;
        } else {
            EXPECT_NE(firstScreenDifference(prepared, night), QString()) << "the day theme's screen is another";
        }
    }
}

TEST_F(FirstScreenDrawings, AreTheSameWithTheFontsReadOnAWorkerAsOnTheGuiThread)
{
    const QImage worker = firstScreen(QStringLiteral("fonts-on-a-worker"), TestPaths::preparedFolder());
    const QImage guiThread =
        firstScreen(QStringLiteral("fonts-on-the-gui-thread"), TestPaths::preparedFolder(), {QStringLiteral("--fonts-on-gui-thread")});
    ASSERT_FALSE(worker.isNull());
    ASSERT_FALSE(guiThread.isNull());
    EXPECT_EQ(firstScreenDifference(worker, guiThread), QString());
}

}

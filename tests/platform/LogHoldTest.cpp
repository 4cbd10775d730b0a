// Lines logged before the app opens its log file (the start-up's workers log early) reach the
// file once it starts, before what follows, also when a stop comes first with no file started;
// without a hold, or once a file was stopped, a line logged without a file reaches only the console.
#include "platform/logging/OVLog.h"
#include "support/TestAppHome.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

class LogHoldTest : public TestAppHomeFixture
{
protected:
    QString logFolder() const { return appHome().path(QStringLiteral("hold-logs")); }
    QByteArray logged() const
    {
        OVLog::flush();
        QByteArray text;
        for (const QString &name : QDir(logFolder()).entryList({QStringLiteral("*.log")}, QDir::Files, QDir::Name)) {
            QFile file(QDir(logFolder()).filePath(name));
            if (file.open(QIODevice::ReadOnly))
                text += file.readAll();
        }
        return text;
    }
};

TEST_F(LogHoldTest, ALineLoggedBeforeTheFileStartsIsWrittenFirst)
{
    OVLog::stopFileLogging();
    OVLog::info(QStringLiteral("line-before-any-hold"));
    OVLog::holdUntilFileLogging();
    OVLog::info(QStringLiteral("line-held-for-the-file"));
    ASSERT_TRUE(OVLog::startFileLogging(logFolder(), QStringLiteral("hold")));
    OVLog::info(QStringLiteral("line-after-the-start"));
    const QByteArray text = logged();
    OVLog::stopFileLogging();
    EXPECT_FALSE(text.contains("line-before-any-hold")) << text.toStdString();
    const qsizetype held = text.indexOf("line-held-for-the-file");
    ASSERT_GE(held, 0) << text.toStdString();
    EXPECT_GT(text.indexOf("line-after-the-start"), held);

    // A stopped file ends the hold: a later start writes nothing of what came in between.
    ASSERT_TRUE(OVLog::startFileLogging(logFolder(), QStringLiteral("hold")));
    OVLog::holdUntilFileLogging();
    OVLog::stopFileLogging();
    OVLog::info(QStringLiteral("line-between-two-files"));
    ASSERT_TRUE(OVLog::startFileLogging(logFolder(), QStringLiteral("hold")));
    const QByteArray again = logged();
    OVLog::stopFileLogging();
    EXPECT_FALSE(again.contains("line-between-two-files"));
}

// The app's log configuration stops the file it may have before it starts its own: at the first
// configuration there is none, and what the workers logged early still reaches the new file.
TEST_F(LogHoldTest, AStopBeforeTheFirstFileKeepsTheHeldLines)
{
    OVLog::stopFileLogging();
    OVLog::holdUntilFileLogging();
    OVLog::info(QStringLiteral("line-held-through-a-stop"));
    OVLog::stopFileLogging();
    ASSERT_TRUE(OVLog::startFileLogging(logFolder(), QStringLiteral("hold")));
    const QByteArray text = logged();
    OVLog::stopFileLogging();
    EXPECT_TRUE(text.contains("line-held-through-a-stop")) << text.toStdString();
}

}

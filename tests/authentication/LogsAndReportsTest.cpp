/*
 * Checks how secrets are redacted from text, and what the user is told when a bug report is handed
 * to the desktop's mail helpers. For the second part the fixture puts a temporary folder at the
 * front of PATH and fills it with small shell scripts that log their calls and exit with a chosen
 * status. The test then compares those calls with the alerts on screen.
 */
#include "diagnostics/screens/OVBugReporter.h"
#include "platform/foundation/OVUserDefaults.h"
#include "preferences/OVEmailBugReport.h"
#include "preferences/OVLogRedaction.h"
#include "preferences/OVMailComposer.h"
#include "preferences/OVPreferences.h"
#include "support/TestAppHome.h"
#include "support/TestWait.h"
#include "ui/OVAlertController.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// Secrets leave the log's text; the words around them, and prose that only looks like a key and
// a value, stay.
TEST(LogRedactionOfProse, SecretsGoAndWordsStay)
{
    // The first three inputs must come back unchanged. In the others the key and its separator
    // stay and only the value goes: in access_token=abc&page=2 the replacement ends at the
    // ampersand, in "token:abc then" at the space.
    const QList<QPair<QString, QString>> cases = {
        {"the token: a new one", "the token: a new one"},
        {"Which code: the one on the card", "Which code: the one on the card"},
        {"Your password: renewed.", "Your password: renewed."},
        {"refresh token: eyJhbGciOi.x-y_z", "refresh token: <redacted>"},
        {"password: hunter2", "password: <redacted>"},
        {"client_secret: abcdefghijklmnopqrstuvwxyz", "client_secret: <redacted>"},
        {"token:abc then", "token:<redacted> then"},
        {"GET /x?access_token=abc&page=2", "GET /x?access_token=<redacted>&page=2"},
        {"pin = 4711 entered", "pin = <redacted> entered"},
    };
    for (const auto &[input, expected] : cases)
        EXPECT_EQ(OVLogRedaction::redactedText(input), expected) << input.toStdString();
}

namespace {

QList<OVAlertController *> reportAlerts()
{
    QList<OVAlertController *> alerts;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *alert = qobject_cast<OVAlertController *>(widget); alert && alert->isVisible())
            alerts << alert;
    }
    return alerts;
}

}

// The desktop's own helpers, started for real: stand-ins on PATH that refuse (as xdg-email does
// without a recipient, and xdg-open with nothing to open a message with) or take the message.
class BugReportHandOver : public TestAppHomeFixture
{
protected:
    void SetUp() override
    {
        TestAppHomeFixture::SetUp();
        OVPreferences::resetSharedInstance();
        OVUserDefaults::resetStandardUserDefaults();
        OVMailComposer::resetLauncher();
        ASSERT_TRUE(m_bin.isValid());
        // The old value is kept for TearDown. The folder goes in front because PATH is searched
        // from left to right, so a script here wins over an installed helper of the same name.
        m_path = qEnvironmentVariable("PATH");
        qputenv("PATH", (m_bin.path() + QLatin1Char(':') + m_path).toLocal8Bit());
    }
    void TearDown() override
    {
        for (OVAlertController *alert : reportAlerts())
            alert->close();
        qputenv("PATH", m_path.toLocal8Bit());
        OVPreferences::resetSharedInstance();
        OVUserDefaults::resetStandardUserDefaults();
        TestAppHomeFixture::TearDown();
    }
    void helper(const QString &name, int status)
    {
        QFile script(QDir(m_bin.path()).filePath(name));
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        // Each run appends one line, the script's path and its arguments, to calls.txt and then
        // exits with the given status, so a refusal is simply a non-zero exit.
        script.write(QStringLiteral("#!/bin/sh\necho \"$0 $*\" >> \"%1\"\nexit %2\n").arg(calls(), QString::number(status)).toUtf8());
        // Closing flushes the text to the file before it is made executable and run.
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    QString calls() const { return QDir(m_bin.path()).filePath(QStringLiteral("calls.txt")); }
    QStringList called() const
    {
        // No file means that no script has run, which gives an empty list.
        QFile file(calls());
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts) : QStringList();
    }

    QTemporaryDir m_bin;
    QString m_path;
};

TEST_F(BugReportHandOver, AReportNoMailProgramTookSaysSoAndWhereItIs)
{
    struct Case
    {
        const char *label;
        int emailStatus;
        int openStatus;
        bool alert;
    };
    // Statuses 1 and 4 leave nobody to take the message, so the alert is due. With 0 and 4 the
    // mail helper's success is enough; with 1 and 0 the opener makes up for the mail helper's
    // refusal.
    const QList<Case> cases = {
        {"both refuse", 1, 4, true},
        {"the mail helper takes it", 0, 4, false},
        {"the message file is opened", 1, 0, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        // Lines from the previous round would otherwise add to the two calls expected below.
        QFile::remove(calls());
        helper(QStringLiteral("xdg-email"), c.emailStatus);
        helper(QStringLiteral("xdg-open"), c.openStatus);
        OVBugReporter reporter;
        // No template configured: empty recipients, subject and body, as the helper refuses them.
        reporter.displayEmailBugReportFrom(nullptr);
        // The message file must exist in all three cases, also when a helper took the message.
        ASSERT_TRUE(QFileInfo::exists(reporter.savedMessagePath()));
        EXPECT_FALSE(called().isEmpty());
        TestWait::processEventsFor(30);
        const QList<OVAlertController *> alerts = reportAlerts();
        if (!c.alert) {
            EXPECT_TRUE(alerts.isEmpty());
            continue;
        }
        EXPECT_EQ(called().size(), 2) << called().join('\n').toStdString();
        ASSERT_EQ(alerts.size(), 1);
        EXPECT_EQ(alerts.first()->title(), QStringLiteral("Mail could not be sent"));
        EXPECT_TRUE(alerts.first()->message().contains(reporter.savedMessagePath())) << alerts.first()->message().toStdString();
        // An alert left open would still be visible in the next round, which expects none.
        alerts.first()->close();
    }
}

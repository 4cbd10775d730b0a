#pragma once

#include "diagnostics/screens/OVSystemFacts.h"
#include "preferences/OVMailComposer.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <memory>

class QWidget;
class OVManagedObjectContext;

// Composes the bug-report e-mail: recipients and subject from the configured template, the
// request to describe the issue as the body, and three attachments: "appEnvironment.txt" (the
// system information text below), "logs.txt" (the text log) and "EnvironmentVars.txt" (the
// environment variables as compact JSON, when there are any). The report carries no secret: the
// password, the tokens and the device token appear only as "set" or "not set", and secrets are
// taken out of the log lines. The message goes to the desktop's mail program; where there is
// none it is saved and the user is told where. One reporter per report; main thread.
class OVBugReporter : public QObject
{
    Q_OBJECT
public:
    explicit OVBugReporter(QObject *parent = nullptr);
    ~OVBugReporter() override;

    // Composes the report and hands it on; whatever goes wrong is shown over the presenter.
    void displayEmailBugReportFrom(QWidget *presenter);
    // A new reporter that has begun its report over the presenter; the caller keeps it while
    // the report is on its way.
    static std::shared_ptr<QObject> reportFrom(QWidget *presenter);

    // The report as it would be sent, stamped with the given time.
    std::unique_ptr<OVMailComposer> composeReport(const QDateTime &now, const OVSystemFacts &facts) const;
    // The system information text (CRLF line ends).
    static QString systemInformationText(const OVSystemFacts &facts, OVManagedObjectContext *context);
    // "yyyMMddHHmmss" in UTC.
    static QString reportTimeStamp(const QDateTime &time);
    // The environment variables of the server as compact JSON; empty when there are none.
    static QByteArray environmentVarsJSON();

    OVMailComposer *mailComposeViewController() const { return m_mailComposer.get(); }
    // Where the last report was saved; empty before one was.
    QString savedMessagePath() const { return m_savedPath; }

private:
    std::unique_ptr<OVMailComposer> m_mailComposer;
    QString m_savedPath;
};

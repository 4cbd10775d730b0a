/*
 * Builds a problem report as a mail with text attachments and tries to send it. Control runs from
 * reportFrom to displayEmailBugReportFrom, which takes the current time and system facts, lets
 * composeReport fill a mail composer, sends it and turns the outcome into an alert where the user
 * needs one. composeReport joins three sources: the text of systemInformationText, the redacted
 * logs and the environment variables as JSON. The helpers at the top give the information text its
 * common line format and reduce passwords and tokens to "set" or "not set".
 */
#include "diagnostics/screens/OVBugReporter.h"

#include "authentication/OVAuthenticationController.h"
#include "authentication/OVFirstGenAuthentication.h"
#include "core/OVDateFormatter.h"
#include "core/OVLocalized.h"
#include "core/OVPathUtilities.h"
#include "core/OVUtilities.h"
#include "diagnostics/screens/OVDiagnosticsServices.h"
#include "diagnostics/screens/OVLogsViewController.h"
#include "model/CoreDataHelper.h"
#include "model/OVPersistency.h"
#include "model/SystemFile.h"
#include "model/SystemFileVersion.h"
#include "module/OVSynchronizeModule.h"
#include "platform/foundation/OVMainThread.h"
#include "platform/foundation/OVPropertyList.h"
#include "platform/foundation/OVSeams.h"
#include "platform/icu/OVICUDateFormat.h"
#include "preferences/OVEmailBugReport.h"
#include "preferences/OVLogRedaction.h"
#include "preferences/OVPreferences.h"
#include "ui/OVUIUtilities.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

const QString kOVBugReporterCRLF = QStringLiteral("\r\n");

// The leading line break follows the break that ended the previous row, which gives an empty line
// between sections. The very first section therefore also starts the text with an empty line.
QString ovBugReporterHeader(const QString &title)
{
    const QString rule(45, QLatin1Char('='));
    return kOVBugReporterCRLF + rule + kOVBugReporterCRLF + title + kOVBugReporterCRLF + rule + kOVBugReporterCRLF;
}

// Adds no colon, so a label has to bring its own. An empty value still yields a row: "Tenant:"
// with no tenant becomes "Tenant: " and the line break.
QString ovBugReporterLine(const QString &label, const QString &value)
{
    return label + QLatin1Char(' ') + value + kOVBugReporterCRLF;
}

QString ovBugReporterYesNo(bool value)
{
    return value ? QStringLiteral("YES") : QStringLiteral("NO");
}

// A secret is never written: only whether there is one.
QString ovBugReporterSetOrNot(const QString &secret)
{
    return secret.isEmpty() ? QStringLiteral("not set") : QStringLiteral("set");
}

// Keeps an unset number apart from zero: an invalid or null variant gives an empty text, a stored
// 0 gives "0".
QString ovBugReporterNumberText(const QVariant &value)
{
    return value.isValid() && !value.isNull() ? value.toString() : QString();
}

// The download date decides the form of the row. With one, the name is followed by the modified
// time, the downloaded time and the size; without one, only by the "Not Downloaded" text, even if
// a version exists.
QString ovBugReporterSystemFileLine(SystemFile *file)
{
    QString line = file->name();
    OVICUDateFormat &time = OVDateFormatter::utcTimeFormatter();
    SystemFileVersion *version = file->lastVersion();
    if (file->downloadedAt().isValid()) {
        // A downloaded file may have no last version, or one without a modification date; both
        // print "nil", and a missing version counts as size 0.
        const QString modified = version && version->fileModifiedAt().isValid() ? time.format(version->fileModifiedAt())
                                                                                : QStringLiteral("nil");
        const qint64 size = version ? version->fileSize().toLongLong() : 0;
        // The placeholder is replaced in the localized pattern before it is appended, so a "%@" in
        // the file name already on the line is left alone.
        line += QStringLiteral(" , ") + OVLocalizedString("Modified: %@").replace(QStringLiteral("%@"), modified);
        line += QStringLiteral(" , ")
            + OVLocalizedString("Downloaded: %@").replace(QStringLiteral("%@"), time.format(file->downloadedAt()));
        line += QStringLiteral(" , ")
            + OVLocalizedString("Size: %@").replace(QStringLiteral("%@"), OVUtilities::humanReadableSize(size));
    } else {
        line += QStringLiteral(" , ") + OVLocalizedString("Not Downloaded");
    }
    return line + kOVBugReporterCRLF;
}

// Gives an empty string when there is no first generation store, which composeReport takes as
// nothing to redact.
QString ovBugReporterFirstGenPassword()
{
    OVFirstGenAuthentication *store = OVAuthenticationController::sharedAuthenticationController()->firstGenAuthentication();
    return store ? store->password() : QString();
}

}

OVBugReporter::OVBugReporter(QObject *parent) : QObject(parent) {}

OVBugReporter::~OVBugReporter() = default;

QString OVBugReporter::reportTimeStamp(const QDateTime &time)
{
    // Formats in GMT whatever the device's time zone. Three pattern letters for the year set a
    // minimum width, so a four-digit year is printed whole: 5 March 2024, 07:08:09 GMT, becomes
    // "20240305070809".
    return OVICUDateFormat(QStringLiteral("yyyMMddHHmmss"), QString(), QStringLiteral("GMT")).format(time);
}

QByteArray OVBugReporter::environmentVarsJSON()
{
    QFile file(OVPathUtilities::orvantaEnvironmentVarsJSONFilePath());
    // The size is tested before reading, so a file above 4 MiB (4194304 bytes) is never loaded;
    // one of exactly that size still passes.
    if (!file.open(QIODevice::ReadOnly) || file.size() > 4 * 1024 * 1024)
        return {};
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    // Text that does not parse, a top-level array and an object without entries all give an empty
    // result, which the caller reads as "no attachment".
    if (!document.isObject() || document.object().isEmpty())
        return {};
    // Written anew from the parsed document, so the layout can differ from that of the file.
    return document.toJson(QJsonDocument::Compact);
}

// Collects the rows section by section. The system facts and the context come from the caller; a
// null context only drops the list of system files. The device token, the password and both OAuth
// tokens must keep going through ovBugReporterSetOrNot, because this text is attached to a mail.
QString OVBugReporter::systemInformationText(const OVSystemFacts &facts, OVManagedObjectContext *context)
{
    OVPreferences *preferences = OVPreferences::sharedInstance();
    OVAuthenticationController *authentication = OVAuthenticationController::sharedAuthenticationController();
    // May be null; the user name is then empty and the password reads "not set".
    OVFirstGenAuthentication *credentials = authentication->firstGenAuthentication();
    QString text;
    text += ovBugReporterHeader(QStringLiteral("System Information"));
    text += ovBugReporterLine(QStringLiteral("serverName"), preferences->serverName());
    text += ovBugReporterLine(QStringLiteral("deviceId"), preferences->deviceId());
    text += ovBugReporterLine(QStringLiteral("deviceToken"), ovBugReporterSetOrNot(preferences->deviceToken()));
    text += ovBugReporterLine(QStringLiteral("deviceName"), preferences->deviceName());
    text += ovBugReporterLine(QStringLiteral("iOSVersion"), facts.systemVersion);
    // The labels here do not match the fields: "macAddress" carries the vendor identifier, and the
    // two "memory" rows below carry storage sizes, not working memory.
    text += ovBugReporterLine(QStringLiteral("macAddress"), facts.vendorIdentifier);
    text += ovBugReporterLine(QStringLiteral("connectionType"), facts.connectionType);
    text += ovBugReporterLine(QStringLiteral("memoryCapacity"), OVSystemFacts::sizeText(facts.storageCapacity));
    text += ovBugReporterLine(QStringLiteral("memoryAvailable"), OVSystemFacts::sizeText(facts.storageAvailable));
    text += ovBugReporterLine(QStringLiteral("buildNumber"), facts.buildNumber);
    text += ovBugReporterLine(QStringLiteral("buildDate"), facts.buildDate);

    text += ovBugReporterHeader(QStringLiteral("Synchronization"));
    text += ovBugReporterLine(QStringLiteral("Username:"), credentials ? credentials->user() : QString());
    text += ovBugReporterLine(QStringLiteral("Password:"), ovBugReporterSetOrNot(credentials ? credentials->password() : QString()));
    text += ovBugReporterLine(QStringLiteral("Tenant:"), authentication->tenant());
    const QDateTime lastSync = preferences->synchronizeLastSuccessfulSyncDate();
    // Unlike the other rows, this one is left out altogether when there is no date.
    if (lastSync.isValid())
        text += ovBugReporterLine(QStringLiteral("Last succesful sync:"), reportTimeStamp(lastSync));
    QString lastError;
    // The last error is reached through three steps that can each come up empty: the service
    // function may be unfilled, it may return no module, and the module may hold no error. The row
    // is printed in each case, so an empty value does not prove that a synchronization went well.
    if (const auto &controller = OVDiagnosticsServices::shared().synchronizationController; OVSeams::filled(controller, "OVDiagnosticsServices::synchronizationController")) {
        if (OVSynchronizeModule *synchronization = controller()) {
            if (const std::optional<OVError> error = synchronization->error())
                lastError = error->title();
        }
    }
    text += ovBugReporterLine(QStringLiteral("Last synchronization error:"), lastError);

    text += ovBugReporterHeader(QStringLiteral("User Defaults"));
    text += ovBugReporterLine(QStringLiteral("markModifiedDays:"), ovBugReporterNumberText(preferences->markModifiedDays()));
    text += ovBugReporterLine(QStringLiteral("markDownloadedDays:"), ovBugReporterNumberText(preferences->markDownloadedDays()));
    text += ovBugReporterLine(QStringLiteral("versionCountToStore:"), ovBugReporterNumberText(preferences->versionCountToStore()));
    text += ovBugReporterLine(QStringLiteral("isTesting:"), ovBugReporterYesNo(preferences->isTesting()));
    text += ovBugReporterLine(QStringLiteral("firstAppRun:"), preferences->firstAppRun());

    text += ovBugReporterHeader(QStringLiteral("Keycloak"));
    text += ovBugReporterLine(QStringLiteral("Is OAuth enabled:"), ovBugReporterYesNo(preferences->isOAuthEnabled()));
    text += ovBugReporterLine(QStringLiteral("OAuth Client ID:"), preferences->oAuthClientID());
    text += ovBugReporterLine(QStringLiteral("Keycloak Base URL:"), preferences->keycloakBaseURL());
    text += ovBugReporterLine(QStringLiteral("OAuth Redirection URL"), preferences->oAuthRedirectURL());
    text += ovBugReporterLine(QStringLiteral("aToken:"), ovBugReporterSetOrNot(preferences->accessToken()));
    text += ovBugReporterLine(QStringLiteral("rToken:"), ovBugReporterSetOrNot(preferences->refreshToken()));
    text += ovBugReporterLine(QStringLiteral("oAuthPrompt:"), preferences->oAuthPrompt());

    text += ovBugReporterHeader(QStringLiteral("Enabled Connections"));
    text += ovBugReporterLine(QStringLiteral("Is TCP Mode enabled:"), ovBugReporterYesNo(preferences->tcpModeEnabled()));
    text += ovBugReporterLine(QStringLiteral("Is Multipeer enabled:"), ovBugReporterYesNo(preferences->multiPeerModeEnabled()));
    text += ovBugReporterLine(QStringLiteral("Is PeerStore enabled:"), ovBugReporterYesNo(preferences->peerStoreEnabled()));

    text += ovBugReporterHeader(QStringLiteral("Global Settings"));
    text += ovBugReporterLine(QStringLiteral("defaultTheme:"), preferences->defaultTheme());
    text += ovBugReporterLine(QStringLiteral("isForceConfirmation:"), ovBugReporterYesNo(preferences->isForceConfirmation()));
    text += ovBugReporterLine(QStringLiteral("isConfirmImmediately:"), ovBugReporterYesNo(preferences->isConfirmImmediately()));

    text += ovBugReporterHeader(QStringLiteral("Global Settings"));
    const std::optional<QVariant> environment = OVPropertyList::readFile(OVPathUtilities::orvantaEnvironmentVarsPlistFilePath());
    // Without a value, with a value that is not a map, or with an empty map, the heading above
    // stands alone.
    if (environment && environment->typeId() == QMetaType::QVariantMap && !environment->toMap().isEmpty()) {
        // One "key = value" line per entry, in key order; the values are the server's variables.
        const QVariantMap map = environment->toMap();
        QString listed = QStringLiteral("{") + kOVBugReporterCRLF;
        // A JSON document needs an array or object at the top, so each value is wrapped in a list
        // of one and the brackets are cut off again. The text abc is serialized as ["abc"] and
        // listed as "abc" with its quotes; the number 5 goes through [5] to 5.
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            listed += QStringLiteral("    ") + it.key() + QStringLiteral(" = ")
                + QString::fromUtf8(QJsonDocument::fromVariant(QVariantList{it.value()}).toJson(QJsonDocument::Compact)).mid(1).chopped(1)
                + QLatin1Char(';') + kOVBugReporterCRLF;
        listed += QLatin1Char('}');
        text += listed;
    }

    if (context) {
        const QList<SystemFile *> files = CoreDataHelper::allSystemFileInManagedObjectContext(context);
        if (!files.isEmpty()) {
            text += QStringLiteral("========== SystemFiles ==============") + kOVBugReporterCRLF;
            for (SystemFile *file : files)
                text += ovBugReporterSystemFileLine(file);
        }
    }
    return text;
}

// Fills a mail but does not send it; the caller owns the result. Time and facts are parameters, so
// the subject's stamp does not depend on when this runs. Without a bug report preference the mail
// has no recipients, subject or body set here, but still gets its attachments.
std::unique_ptr<OVMailComposer> OVBugReporter::composeReport(const QDateTime &now, const OVSystemFacts &facts) const
{
    OVPreferences *preferences = OVPreferences::sharedInstance();
    auto composer = std::make_unique<OVMailComposer>();
    if (const std::optional<OVEmailBugReport> report = preferences->eMailBugReport()) {
        if (report->toRecipients())
            composer->setToRecipients(*report->toRecipients());
        if (!report->subject().isNull()) {
            QString subject = report->subject();
            // The two placeholders, in order: the report's time stamp, the device identifier.
            const QStringList values{reportTimeStamp(now), preferences->deviceId()};
            // Each pass fills the first placeholder still left: "Report %@ from %@" becomes
            // "Report 20240305070809 from D-17" for a device D-17. With one placeholder only the
            // time stamp is used; a third would stay as it is. The stamp consists of digits, so
            // the second search cannot match inside it.
            for (const QString &value : values) {
                const qsizetype at = subject.indexOf(QStringLiteral("%@"));
                if (at < 0)
                    break;
                subject.replace(at, 2, value);
            }
            composer->setSubject(subject);
        }
        composer->setMessageBody(report->emailText());
    }
    OVManagedObjectContext *context = OVPersistency::sharedPersistency()->managedObjectContext();
    const QString information = systemInformationText(facts, context);
    composer->addAttachmentData(information.toUtf8(), QStringLiteral("text/plain"), QStringLiteral("appEnvironment.txt"));
    QStringList secrets = OVLogRedaction::currentSecrets();
    // The first generation password is added to the list to be blanked out, but only when there is
    // one, as an empty entry names no text to look for.
    if (const QString password = ovBugReporterFirstGenPassword(); !password.isEmpty())
        secrets << password;
    // Redaction comes before the attachment is made, so the log text as read does not enter the
    // mail.
    const QString logs = OVLogRedaction::redactedText(OVLogsViewController::readLogsAsString(), secrets);
    composer->addAttachmentData(logs.toUtf8(), QStringLiteral("text/plain"), QStringLiteral("logs.txt"));
    const QByteArray environment = environmentVarsJSON();
    if (!environment.isEmpty())
        composer->addAttachmentData(environment, QStringLiteral("text/plain"), QStringLiteral("EnvironmentVars.txt"));
    return composer;
}

// Sending has already been tried when this returns. The reporter owns its mail composer, so both
// live as long as the caller keeps the returned pointer.
std::shared_ptr<QObject> OVBugReporter::reportFrom(QWidget *presenter)
{
    auto reporter = std::make_shared<OVBugReporter>();
    reporter->displayEmailBugReportFrom(presenter);
    return reporter;
}

void OVBugReporter::displayEmailBugReportFrom(QWidget *presenter)
{
    OV_ASSERT_MAIN_THREAD();
    Q_UNUSED(presenter);
    // Kept in a member, so it outlives this call; another report from the same reporter replaces
    // it.
    m_mailComposer = composeReport(QDateTime::currentDateTimeUtc(), OVSystemFacts::current());
    OVError error;
    QString saved;
    const OVMailComposer::Outcome outcome = m_mailComposer->send(&saved, &error);
    // Stored before the outcome is examined, so a send that saved nothing also clears the path of
    // an earlier report.
    m_savedPath = saved;
    // The first two outcomes end silently, because a mail program or the opened message file took
    // over. There is no default branch, which lets the compiler warn when an outcome is added but
    // not handled.
    switch (outcome) {
    case OVMailComposer::Outcome::HandedToMailProgram:
    case OVMailComposer::Outcome::OpenedMessageFile:
        return;
    // The report still exists as a file here, so the alert gives its path on a line of its own; a
    // failed send shows the error's text instead.
    case OVMailComposer::Outcome::Saved:
        OVUIUtilities::showAlertWithTitle(
            OVLocalizedString("Mail could not be sent"),
            OVLocalizedString("No mail program took the report. It was saved as:") + QStringLiteral("\n") + saved);
        return;
    case OVMailComposer::Outcome::Failed:
        OVUIUtilities::showAlertWithTitle(OVLocalizedString("Mail could not be sent"), error.text());
        return;
    }
}

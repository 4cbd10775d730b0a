#include "preferences/OVMailComposer.h"

#include "core/OVLocalized.h"
#include "core/OVPathUtilities.h"
#include "platform/foundation/OVSafePath.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>
#include <QUuid>

namespace {

OVMailComposer::Launcher &ovMailComposerLauncher()
{
    static OVMailComposer::Launcher launcher;
    return launcher;
}

// How long the desktop's helper may take to hand the message on before it counts as having
// taken it (a mail program it runs in front may stay open).
constexpr int ovMailComposerHandOverMs = 8000;

// True when the program ran and took the message: xdg-email and xdg-open hand it on and end, and
// a refusal (no recipient, no mail program, nothing to open it with) ends them with a status.
bool ovMailComposerRun(const QString &program, const QStringList &arguments)
{
    const QString path = QStandardPaths::findExecutable(program);
    if (path.isEmpty())
        return false;
    auto *process = new QProcess;
    process->setProgram(path);
    process->setArguments(arguments);
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->start();
    if (!process->waitForStarted(5000)) {
        delete process;
        return false;
    }
    if (process->waitForFinished(ovMailComposerHandOverMs)) {
        const bool tookIt = process->exitStatus() == QProcess::NormalExit && process->exitCode() == 0;
        delete process;
        return tookIt;
    }
    // Still running: the mail program has the message; the process object goes when it ends.
    QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
    return true;
}

OVError ovMailComposerError(const QString &text)
{
    return OVError(QStringLiteral("OVMailComposer"), 1, OVLocalizedString("Mail could not be sent"), text);
}

bool ovMailComposerIsAscii(const QString &text)
{
    for (const QChar c : text) {
        if (c.unicode() > 126 || (c.unicode() < 32 && c != QLatin1Char('\t')))
            return false;
    }
    return true;
}

// A header value: plain when it is printable ASCII, otherwise an encoded word of UTF-8 in Base64.
QByteArray ovMailComposerHeaderValue(const QString &value)
{
    QString flat = value;
    flat.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    if (ovMailComposerIsAscii(flat))
        return flat.toLatin1();
    return "=?UTF-8?B?" + flat.toUtf8().toBase64() + "?=";
}

QByteArray ovMailComposerBase64Lines(const QByteArray &data)
{
    const QByteArray encoded = data.toBase64();
    QByteArray out;
    for (qsizetype i = 0; i < encoded.size(); i += 76)
        out += encoded.mid(i, 76) + "\r\n";
    return out;
}

QString ovMailComposerFileName(const QString &name, int index)
{
    const QString last = QFileInfo(name).fileName();
    if (OVSafePath::isSafeComponent(last))
        return last;
    return QStringLiteral("attachment-%1").arg(index + 1);
}

}

void OVMailComposer::addAttachmentData(const QByteArray &data, const QString &mimeType, const QString &fileName)
{
    m_attachments.append({data, mimeType.isEmpty() ? QStringLiteral("application/octet-stream") : mimeType,
                          ovMailComposerFileName(fileName, int(m_attachments.size()))});
}

QByteArray OVMailComposer::messageData() const
{
    const QByteArray boundary = "=_orvanta_" + QUuid::createUuid().toString(QUuid::Id128).toLatin1();
    QByteArray out;
    out += "MIME-Version: 1.0\r\n";
    out += "Date: " + QLocale::c().toString(QDateTime::currentDateTimeUtc(), QStringLiteral("ddd, dd MMM yyyy HH:mm:ss")).toLatin1()
        + " +0000\r\n";
    auto addressHeader = [&out](const char *name, const QStringList &addresses, bool always) {
        if (addresses.isEmpty() && !always)
            return;
        QStringList values;
        for (const QString &address : addresses)
            values << QString::fromLatin1(ovMailComposerHeaderValue(address));
        out += QByteArray(name) + ": " + values.join(QStringLiteral(", ")).toLatin1() + "\r\n";
    };
    addressHeader("To", m_toRecipients, true);
    addressHeader("Cc", m_ccRecipients, false);
    addressHeader("Bcc", m_bccRecipients, false);
    out += "Subject: " + ovMailComposerHeaderValue(m_subject) + "\r\n";
    // Mail programs open a message with this header as a draft to send.
    out += "X-Unsent: 1\r\n";
    out += "Content-Type: multipart/mixed; boundary=\"" + boundary + "\"\r\n\r\n";
    out += "--" + boundary + "\r\n";
    if (m_htmlBody.isEmpty()) {
        out += "Content-Type: text/plain; charset=UTF-8\r\nContent-Transfer-Encoding: base64\r\n\r\n";
        out += ovMailComposerBase64Lines(m_body.toUtf8());
    } else {
        // Plain text and HTML as alternatives of one body; readers show the last they can.
        const QByteArray inner = boundary + "_alt";
        out += "Content-Type: multipart/alternative; boundary=\"" + inner + "\"\r\n\r\n";
        out += "--" + inner + "\r\n";
        out += "Content-Type: text/plain; charset=UTF-8\r\nContent-Transfer-Encoding: base64\r\n\r\n";
        out += ovMailComposerBase64Lines(m_body.toUtf8());
        out += "--" + inner + "\r\n";
        out += "Content-Type: text/html; charset=UTF-8\r\nContent-Transfer-Encoding: base64\r\n\r\n";
        out += ovMailComposerBase64Lines(m_htmlBody.toUtf8());
        out += "--" + inner + "--\r\n";
    }
    for (const Attachment &attachment : m_attachments) {
        out += "--" + boundary + "\r\n";
        out += "Content-Type: " + attachment.mimeType.toLatin1() + "; name=\"" + ovMailComposerHeaderValue(attachment.fileName)
            + "\"\r\n";
        out += "Content-Transfer-Encoding: base64\r\n";
        out += "Content-Disposition: attachment; filename=\"" + ovMailComposerHeaderValue(attachment.fileName) + "\"\r\n\r\n";
        out += ovMailComposerBase64Lines(attachment.data);
    }
    out += "--" + boundary + "--\r\n";
    return out;
}

QString OVMailComposer::mailFolderPath()
{
    return QDir(OVPathUtilities::applicationDocumentsFolderPath()).filePath(QStringLiteral("Mail"));
}

bool OVMailComposer::writeMessage(const QString &folder, QString *emlPath, QStringList *attachmentPaths, OVError *error) const
{
    if (!QDir().mkpath(folder))
        return OVError::fail(error, ovMailComposerError(OVLocalizedString("The message could not be saved.")));
    auto write = [error](const QString &path, const QByteArray &data) {
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit())
            return OVError::fail(error, ovMailComposerError(OVLocalizedString("The message could not be saved.")));
        return true;
    };
    for (const Attachment &attachment : m_attachments) {
        const QString path = QDir(folder).filePath(attachment.fileName);
        if (!write(path, attachment.data))
            return false;
        attachmentPaths->append(path);
    }
    *emlPath = QDir(folder).filePath(QStringLiteral("message.eml"));
    return write(*emlPath, messageData());
}

OVMailComposer::Outcome OVMailComposer::send(QString *savedPath, OVError *error)
{
    // One folder per message, so attachments of two reports never mix.
    const QString folder = QDir(mailFolderPath())
                               .filePath(QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss-"))
                                         + QUuid::createUuid().toString(QUuid::Id128).left(8));
    QString emlPath;
    QStringList attachmentPaths;
    if (!writeMessage(folder, &emlPath, &attachmentPaths, error)) {
        QDir(folder).removeRecursively();
        return Outcome::Failed;
    }
    if (savedPath)
        *savedPath = emlPath;
    const Launcher &custom = ovMailComposerLauncher();
    const Launcher launch = custom ? custom : Launcher(ovMailComposerRun);
    QStringList arguments{QStringLiteral("--utf8"), QStringLiteral("--subject"), m_subject, QStringLiteral("--body"), m_body};
    for (const QString &path : attachmentPaths)
        arguments << QStringLiteral("--attach") << path;
    // Only addresses go to the program as addresses: anything that starts like an option would be
    // read as one.
    auto usable = [](const QString &recipient) { return !recipient.trimmed().startsWith(QLatin1Char('-')) && !recipient.trimmed().isEmpty(); };
    for (const QString &recipient : m_ccRecipients) {
        if (usable(recipient))
            arguments << QStringLiteral("--cc") << recipient.trimmed();
    }
    for (const QString &recipient : m_bccRecipients) {
        if (usable(recipient))
            arguments << QStringLiteral("--bcc") << recipient.trimmed();
    }
    for (const QString &recipient : m_toRecipients) {
        if (usable(recipient))
            arguments << recipient.trimmed();
    }
    if (launch(QStringLiteral("xdg-email"), arguments))
        return Outcome::HandedToMailProgram;
    if (launch(QStringLiteral("xdg-open"), {emlPath}))
        return Outcome::OpenedMessageFile;
    return Outcome::Saved;
}

void OVMailComposer::setLauncher(Launcher launcher)
{
    ovMailComposerLauncher() = std::move(launcher);
}

void OVMailComposer::resetLauncher()
{
    ovMailComposerLauncher() = nullptr;
}

#pragma once

#include "platform/foundation/OVError.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

// An e-mail with attachments, composed in the app and handed to the desktop's mail program. The
// message is written as a MIME ".eml" file (multipart/mixed, text parts in UTF-8, attachments in
// Base64) into a folder of its own below the app's documents, with each attachment beside it.
// Then the desktop's "xdg-email" gets the recipients, subject, body and the attachment files;
// where there is none, "xdg-open" opens the ".eml" file; where neither runs, the message stays
// saved and the caller shows where. Programs are started without a shell, every value as one
// argument. Main thread.
class OVMailComposer
{
public:
    enum class Outcome { HandedToMailProgram, OpenedMessageFile, Saved, Failed };
    struct Attachment
    {
        QByteArray data;
        QString mimeType;
        QString fileName;
    };
    // Runs a program; true when it took the message (it ended with status 0, or still runs after
    // a few seconds). Tests replace it.
    using Launcher = std::function<bool(const QString &program, const QStringList &arguments)>;

    void setSubject(const QString &subject) { m_subject = subject; }
    QString subject() const { return m_subject; }
    void setToRecipients(const QStringList &recipients) { m_toRecipients = recipients; }
    QStringList toRecipients() const { return m_toRecipients; }
    void setCcRecipients(const QStringList &recipients) { m_ccRecipients = recipients; }
    // Written into the message file (a draft keeps them) and handed to the mail program.
    void setBccRecipients(const QStringList &recipients) { m_bccRecipients = recipients; }
    void setMessageBody(const QString &body) { m_body = body; }
    QString messageBody() const { return m_body; }
    // An HTML form of the body: the message then carries both as alternatives (plain first), and
    // the mail program is handed the plain text.
    void setHtmlBody(const QString &html) { m_htmlBody = html; }
    // A file name is reduced to its last component; an attachment whose name stays empty is
    // named "attachment-N".
    void addAttachmentData(const QByteArray &data, const QString &mimeType, const QString &fileName);
    QList<Attachment> attachments() const { return m_attachments; }

    // The message in Internet message format, CRLF line ends.
    QByteArray messageData() const;

    // Writes the message and hands it on. savedPath receives the ".eml" file's path whenever it
    // was written; Failed means nothing could be written (error says why).
    Outcome send(QString *savedPath = nullptr, OVError *error = nullptr);
    // The folder the messages are written into ("Mail" in the app's documents).
    static QString mailFolderPath();

    static void setLauncher(Launcher launcher);
    static void resetLauncher();

private:
    bool writeMessage(const QString &folder, QString *emlPath, QStringList *attachmentPaths, OVError *error) const;

    QString m_subject;
    QStringList m_toRecipients;
    QStringList m_ccRecipients;
    QStringList m_bccRecipients;
    QString m_body;
    QString m_htmlBody;
    QList<Attachment> m_attachments;
};

/*
 * Turns the program's start arguments into app links, files and an optional source application,
 * and carries such a request as a text message. The message is a header line followed by one key
 * and one percent-encoded value per line; encoded() writes it and decode() reads it back. The two
 * ways in differ in strictness: fromArguments() leaves out what it cannot use, while decode()
 * refuses the whole message at the first bad line.
 */
#include "platform/application/OVLaunchRequest.h"

#include "platform/logging/OVLog.h"

#include <QDir>
#include <QFileInfo>
#include <QStringDecoder>
#include <QUrl>

namespace {

// Compared whole by decode(), so sender and receiver must hold the same text.
const QByteArray launchRequestHeader = QByteArrayLiteral("orvanta-open 1");
const QByteArray launchRequestLinkKey = QByteArrayLiteral("link");
const QByteArray launchRequestFileKey = QByteArrayLiteral("file");
const QByteArray launchRequestSourceKey = QByteArrayLiteral("source-app");
const QString launchRequestSourceOption = QStringLiteral("--source-app");

// Finds the characters below 0x20, such as tab and line break, and 0x7f. Applied to links and the
// source application, not to file paths.
bool launchRequestHasControl(const QString &text)
{
    for (const QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return true;
    return false;
}

// Returns false so that a caller can store the reason and refuse in one statement; the reason
// pointer may be null.
bool launchRequestRefuse(QString *reason, const QString &why)
{
    if (reason)
        *reason = why;
    return false;
}

// One percent-encoded value back to text: it must be UTF-8 and of bounded length.
bool launchRequestValue(const QByteArray &encoded, QString *value)
{
    const QByteArray bytes = QByteArray::fromPercentEncoding(encoded);
    // Stateless makes a UTF-8 sequence cut off at the end an error instead of something held back
    // for a next call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    *value = decoder.decode(bytes);
    // The error is known only after the assignment above has run the decoder. The length counts
    // UTF-16 units of the decoded text, not encoded bytes.
    return !decoder.hasError() && !value->isEmpty() && value->size() <= OVLaunchRequest::maximumValueLength
           && !value->contains(QChar(0));
}

}

// Only the start of the scheme is compared, so "orvanta" and "orvanta-x" both count, in upper or
// lower case.
bool OVLaunchRequest::isAppLink(const QString &text)
{
    const QUrl url(text, QUrl::StrictMode);
    return url.isValid() && url.scheme().toLower().startsWith(QLatin1String("orvanta"));
}

OVLaunchRequest OVLaunchRequest::fromArguments(const QStringList &arguments)
{
    OVLaunchRequest request;
    // Argument 0 is the program itself.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        if (argument == launchRequestSourceOption) {
            // The value is consumed together with the option, so it is not taken for a file; an
            // option at the very end has no value and is ignored.
            if (i + 1 < arguments.size())
                request.sourceApplication = arguments.at(++i);
            continue;
        }
        if (argument.startsWith(launchRequestSourceOption + QLatin1Char('='))) {
            request.sourceApplication = argument.mid(launchRequestSourceOption.size() + 1);
            continue;
        }
        if (argument.startsWith(QLatin1String("--")))
            continue;
        if (isAppLink(argument)) {
            request.links.append(argument);
            continue;
        }
        const QUrl url(argument);
        const QString path = url.isLocalFile() ? url.toLocalFile() : argument;
        const QFileInfo file(path);
        // Relative paths are resolved and cleaned here, while the working directory is still the
        // right one, and decode() accepts no other form: /a/../b becomes /b.
        if (file.isFile())
            request.files.append(QDir::cleanPath(file.absoluteFilePath()));
        else
            OVLog::info(QStringLiteral("Start: not a file or app link, left out: ") + argument);
    }
    return request;
}

QByteArray OVLaunchRequest::encoded() const
{
    QByteArray message = launchRequestHeader + '\n';
    // Encoding removes blanks and line breaks from the value, so both can serve as separators: the
    // file "/tmp/a b" becomes the line "file %2Ftmp%2Fa%20b".
    auto line = [&message](const QByteArray &key, const QString &value) {
        message += key + ' ' + value.toUtf8().toPercentEncoding() + '\n';
    };
    if (!sourceApplication.isEmpty())
        line(launchRequestSourceKey, sourceApplication);
    for (const QString &link : links)
        line(launchRequestLinkKey, link);
    for (const QString &file : files)
        line(launchRequestFileKey, file);
    return message;
}

bool OVLaunchRequest::decode(const QByteArray &message, OVLaunchRequest *request, QString *reason)
{
    QList<QByteArray> lines = message.split('\n');
    // The message ends with a line break: the split leaves one empty piece after it.
    if (lines.size() < 2 || !lines.last().isEmpty())
        return launchRequestRefuse(reason, QStringLiteral("the message does not end a line"));
    lines.removeLast();
    if (lines.first() != launchRequestHeader)
        return launchRequestRefuse(reason, QStringLiteral("unknown message header"));
    // Filled beside the caller's request, which stays untouched if a later line is refused.
    OVLaunchRequest read;
    bool sawSource = false;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray &line = lines.at(i);
        const qsizetype blank = line.indexOf(' ');
        // A blank at 0 would mean an empty key, and -1 that there is none.
        if (blank <= 0)
            return launchRequestRefuse(reason, QStringLiteral("line %1 is not a key and a value").arg(i + 1));
        const QByteArray key = line.left(blank);
        QString value;
        if (!launchRequestValue(line.mid(blank + 1), &value))
            return launchRequestRefuse(reason, QStringLiteral("line %1 has no usable value").arg(i + 1));
        if (key == launchRequestSourceKey) {
            if (sawSource || launchRequestHasControl(value))
                return launchRequestRefuse(reason, QStringLiteral("bad source application"));
            sawSource = true;
            read.sourceApplication = value;
        } else if (key == launchRequestLinkKey) {
            if (launchRequestHasControl(value) || !isAppLink(value))
                return launchRequestRefuse(reason, QStringLiteral("line %1 is not an app link").arg(i + 1));
            read.links.append(value);
        } else if (key == launchRequestFileKey) {
            if (!QDir::isAbsolutePath(value) || QDir::cleanPath(value) != value)
                return launchRequestRefuse(reason, QStringLiteral("line %1 is not a clean absolute path").arg(i + 1));
            read.files.append(value);
        } else {
            return launchRequestRefuse(reason, QStringLiteral("unknown key on line %1").arg(i + 1));
        }
        // Links and files share one limit, tested after each line so that reading stops as soon as
        // it is passed.
        if (read.links.size() + read.files.size() > maximumItemCount)
            return launchRequestRefuse(reason, QStringLiteral("too many items"));
    }
    *request = read;
    return true;
}

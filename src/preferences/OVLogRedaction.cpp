#include "preferences/OVLogRedaction.h"

#include "platform/logging/OVLog.h"
#include "preferences/OVPreferences.h"

#include <QRegularExpression>

namespace {

// Each pattern keeps its first group and replaces the rest of the match.
const QList<QRegularExpression> &ovLogRedactionPatterns()
{
    static const QList<QRegularExpression> patterns = [] {
        const auto options = QRegularExpression::CaseInsensitiveOption;
        QList<QRegularExpression> list;
        // Authorization: Bearer abc / Basic abc, also without the header name.
        list << QRegularExpression(QStringLiteral(R"re(((?:bearer|basic)\s+)[A-Za-z0-9\-._~+/=]+)re"), options);
        // Cookie and Set-Cookie headers: the whole value.
        list << QRegularExpression(QStringLiteral(R"re(((?:set-)?cookie\s*:\s*)[^\r\n]+)re"), options);
        // JSON members: "access_token": "abc", "password":"abc".
        list << QRegularExpression(
            QStringLiteral(R"re(("(?:[a-z_]*token|password|passwd|secret|client_secret|code|id_token|pin)"\s*:\s*")[^"]*)re"),
            options);
        // Query and form parameters and key=value pairs: access_token=abc&..., password=abc,
        // token:abc.
        list << QRegularExpression(
            QStringLiteral(R"re(((?:^|[?&\s;,(])(?:[a-z_]*token|password|passwd|secret|client_secret|code|pin)(?:\s*=\s*|\s*:(?!\s)))[^&\s;,)"]+)re"),
            options);
        // "key: value" is also how prose reads ("the token: a new one"): after a colon and a blank
        // only a value that looks like a credential goes (a digit or a sign in it, or long);
        // the stored secrets themselves go anywhere as known secrets.
        list << QRegularExpression(
            QStringLiteral(R"re(((?:^|[?&\s;,(])(?:[a-z_]*token|password|passwd|secret|client_secret|code|pin)\s*:\s+)(?=[^&\s;,)"]*(?:[0-9\-_~+/=%]|\.[^&\s;,)"])|[^&\s;,)"]{16})[^&\s;,)"]+)re"),
            options);
        return list;
    }();
    return patterns;
}

}

QString OVLogRedaction::redactedText(const QString &text, const QStringList &knownSecrets)
{
    QString result = text;
    // Known secrets first: they may stand anywhere, also where no pattern would find them.
    for (const QString &secret : knownSecrets) {
        // Very short values would blank out ordinary words.
        if (secret.size() >= 4)
            result.replace(secret, OVLog::redacted());
    }
    for (const QRegularExpression &pattern : ovLogRedactionPatterns()) {
        QString replaced;
        qsizetype last = 0;
        QRegularExpressionMatchIterator it = pattern.globalMatch(result);
        while (it.hasNext()) {
            const QRegularExpressionMatch match = it.next();
            replaced += QStringView(result).mid(last, match.capturedStart() - last);
            replaced += match.captured(1);
            replaced += OVLog::redacted();
            last = match.capturedEnd();
        }
        replaced += QStringView(result).mid(last);
        result = replaced;
    }
    return result;
}

QByteArray OVLogRedaction::redactedUtf8(const QByteArray &utf8, const QStringList &knownSecrets)
{
    return redactedText(QString::fromUtf8(utf8), knownSecrets).toUtf8();
}

QStringList OVLogRedaction::currentSecrets()
{
    OVPreferences *preferences = OVPreferences::sharedInstance();
    QStringList secrets;
    for (const QString &value : {preferences->accessToken(), preferences->refreshToken(), preferences->deviceToken()}) {
        if (!value.isEmpty())
            secrets << value;
    }
    return secrets;
}

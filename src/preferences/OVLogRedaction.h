#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Takes secrets out of log text before it leaves the device (bug reports, log uploads): bearer
// and basic credentials, cookies, token, password and code parameters of URLs, JSON and form
// bodies, and any of the given known secrets (the session's tokens, the stored password) where
// they appear verbatim. What is removed becomes "<redacted>"; everything else stays as it was.
// Any thread.
class OVLogRedaction
{
public:
    static QString redactedText(const QString &text, const QStringList &knownSecrets = {});
    static QByteArray redactedUtf8(const QByteArray &utf8, const QStringList &knownSecrets = {});
    // The session's secrets kept in the preferences (access, refresh and device tokens); empty
    // ones are left out. Callers that know more secrets (a stored password) add them.
    static QStringList currentSecrets();
};

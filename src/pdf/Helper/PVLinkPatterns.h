#pragma once

#include <QString>

// What the framework takes for a link in plain text: web addresses with a scheme or starting
// "www.", and phone numbers of at least seven digits with the usual separators. One place for the
// page's detected links and the labels that find links in their text.
inline const QString &PVWebLinkPattern()
{
    static const QString pattern =
        QStringLiteral("(?:(?:https?|ftp)://[^\\s<>\"]+|www\\.[A-Za-z0-9-]+(?:\\.[A-Za-z0-9-]+)+(?:/[^\\s<>\"]*)?)");
    return pattern;
}

inline const QString &PVPhoneNumberPattern()
{
    static const QString pattern = QStringLiteral("\\+?\\(?\\d[\\d ()./-]{5,}\\d");
    return pattern;
}

// The address a matched web link opens: "www." gains "http://".
inline QString PVCanonicalWebLink(const QString &match)
{
    if (match.startsWith(QLatin1String("www."), Qt::CaseInsensitive))
        return QStringLiteral("http://") + match;
    return match;
}

#pragma once

#include "support/LocalHttpServer.h"

#include <QDateTime>
#include <QList>
#include <QMutex>
#include <QString>

// The first generation's applications catalogue of the fake operator server, on the operator's
// host: SOAP "GetUpdates" (and "GetUpdates_Tenant") answered with the entries set with
// setEntries, each an "iPadApp" element inside "iPadApps", in the service's namespace as the real
// one writes it. answer() puts a scripted reply (a fault, garbage, a cut body) in front.
class OperatorApplicationsService
{
public:
    struct Entry
    {
        QString entryID;
        QString title;
        QString kind; // "App Link", "Policy", "In House", "Recommended"
        QString revision;
        QString link;
        QString bundleVersion;
        QString comment;
        QString iconFile;
        QString installDate; // as the service writes it, e.g. "2024-05-01T10:00:00+02:00"; empty: none
        QString modified;
        QString elementName = QStringLiteral("iPadApp");
    };

    OperatorApplicationsService(LocalHttpServer &http, const QString &host);

    // An entry with its identity, title, kind and revision; the other fields empty.
    static Entry entry(const QString &entryID, const QString &title, const QString &kind, const QString &revision)
    {
        Entry made;
        made.entryID = entryID;
        made.title = title;
        made.kind = kind;
        made.revision = revision;
        return made;
    }

    void setEntries(const QList<Entry> &entries);
    void answer(const LocalHttpResponse &response, int times = -1);
    // The catalogue answer for these entries, as the service sends it.
    static QByteArray catalogueAnswer(const QList<Entry> &entries);

    int requests() const;
    // The "isTesting" argument of the last request.
    QString lastIsTesting() const;

private:
    LocalHttpServer &m_http;
    QString m_host;
    mutable QMutex m_mutex;
    QList<Entry> m_entries;
    int m_requests = 0;
    QString m_lastIsTesting;
};

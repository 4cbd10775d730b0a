#pragma once

#include "support/LocalHttpServer.h"

#include <QHash>
#include <QMutex>
#include <QStringList>

// The files a fake service hands out per item and version, with answers a test scripts per
// version (for a number of requests, or for good with -1) and the downloads it was asked for.
class OperatorVersionFiles
{
public:
    void addFile(const QString &itemID, const QString &versionID, const QByteArray &bytes);
    void answerDownload(const QString &versionID, const LocalHttpResponse &response, int times);
    // Counts the request, then gives the scripted answer, the file or not-found.
    LocalHttpResponse serve(const QString &itemID, const QString &versionID);

    int downloads(const QString &versionID) const;
    int downloadCount() const;
    QStringList downloadedVersions() const;

private:
    struct Scripted
    {
        LocalHttpResponse response;
        int times = -1;
    };
    mutable QMutex m_mutex;
    QHash<QString, QByteArray> m_files; // "<item>/<version>"
    QHash<QString, Scripted> m_scripted; // by version
    QHash<QString, int> m_downloads;
    QStringList m_order;
};

/*
 * Holds the state of one file download: its connection, received bytes, target path, error and
 * times. The base sends no request and does not call the delegate; that is for subclasses.
 */
#pragma once

#include "platform/foundation/OVError.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QVariant>
#include <memory>
#include <optional>

class OVConnection;
class OVFileDownloaderDelegate;

// The common base of the first-generation file downloaders (briefings, eForm reports): subclasses
// call startDownload first, then build their request and start their connection.
class OVFileDownloader
{
public:
    OVFileDownloader();
    // Defined in the source file because deleting the owned connection needs the complete
    // OVConnection type, which is only declared here.
    virtual ~OVFileDownloader();

    OVFileDownloaderDelegate *delegate() const { return m_delegate; }
    // Not owned: the delegate has to outlive its use here or be set to null.
    void setDelegate(OVFileDownloaderDelegate *delegate) { m_delegate = delegate; }
    const QVariant &item() const { return m_item; }
    void setItem(const QVariant &item) { m_item = item; }
    // Still owned here, so the pointer is dead after done or another setConnection.
    OVConnection *connection() const { return m_connection.get(); }
    void setConnection(std::unique_ptr<OVConnection> connection);
    // A reference to append to; done empties it.
    QByteArray &activeDownload() { return m_activeDownload; }
    const QString &filePathInFileSystem() const { return m_filePathInFileSystem; }
    void setFilePathInFileSystem(const QString &path) { m_filePathInFileSystem = path; }
    const std::optional<OVError> &error() const { return m_error; }
    void setError(const std::optional<OVError> &error) { m_error = error; }
    const QDateTime &startTime() const { return m_startTime; }
    const QDateTime &endTime() const { return m_endTime; }

    virtual void startDownload();
    virtual void done();
    virtual void cancelDownload();

private:
    OVFileDownloaderDelegate *m_delegate = nullptr;
    QVariant m_item;
    std::unique_ptr<OVConnection> m_connection;
    QByteArray m_activeDownload;
    QString m_filePathInFileSystem;
    std::optional<OVError> m_error;
    QDateTime m_startTime;
    QDateTime m_endTime;
};

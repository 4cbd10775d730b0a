/*
 * Stamps a download's start and end times and lets go of its connection and received bytes.
 */
#include "network/OVFileDownloader.h"

#include "network/OVConnection.h"

OVFileDownloader::OVFileDownloader() = default;
OVFileDownloader::~OVFileDownloader() = default;

void OVFileDownloader::setConnection(std::unique_ptr<OVConnection> connection)
{
    m_connection = std::move(connection);
}

void OVFileDownloader::startDownload()
{
    m_startTime = QDateTime::currentDateTimeUtc();
}

void OVFileDownloader::done()
{
    m_endTime = QDateTime::currentDateTimeUtc();
    m_connection.reset();
    m_activeDownload.clear();
}

void OVFileDownloader::cancelDownload()
{
    if (m_connection)
        m_connection->cancel();
    // Runs with or without a connection, and as a virtual call it reaches a subclass's done.
    done();
}

/*
 * Serves device reads from the shared byte source at the device's current position.
 */
#include "platform/pdf/OVPDFByteSourceDevice.h"

OVPDFByteSourceDevice::OVPDFByteSourceDevice(std::shared_ptr<OVPDFByteSource> source, QObject *parent)
    : QIODevice(parent), m_source(std::move(source))
{
}

qint64 OVPDFByteSourceDevice::size() const
{
    return m_source ? m_source->size() : 0;
}

qint64 OVPDFByteSourceDevice::readData(char *data, qint64 maxSize)
{
    // -1 tells QIODevice that the data has ended; a null source reads as ended.
    if (!m_source || pos() >= m_source->size())
        return maxSize > 0 ? -1 : 0;
    return m_source->readAt(pos(), data, maxSize);
}

#pragma once

#include "platform/pdf/OVPDFByteSource.h"

#include <QIODevice>

#include <memory>

// A read-only, random-access device over a byte source, for readers that take a QIODevice (the
// rasteriser). It shares the source, so the source lives as long as the device.
class OVPDFByteSourceDevice : public QIODevice
{
    Q_OBJECT
public:
    explicit OVPDFByteSourceDevice(std::shared_ptr<OVPDFByteSource> source, QObject *parent = nullptr);

    bool isSequential() const override { return false; }
    qint64 size() const override;

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    std::shared_ptr<OVPDFByteSource> m_source;
};

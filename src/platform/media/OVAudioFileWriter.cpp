/*
 * Builds a whole Core Audio Format file in memory with fileData(), then writeFile() puts it in
 * place through QSaveFile. Both check the format first, and header numbers go through the
 * big-endian append helpers.
 */
#include "platform/media/OVAudioFileWriter.h"

#include <QSaveFile>
#include <QtEndian>

#include <cstring>

namespace {

void ovAudioAppend32(QByteArray &data, quint32 value)
{
    char bytes[4];
    qToBigEndian(value, bytes);
    data.append(bytes, 4);
}

void ovAudioAppend64(QByteArray &data, quint64 value)
{
    char bytes[8];
    qToBigEndian(value, bytes);
    data.append(bytes, 8);
}

} // namespace

// A sample rate that is not a number fails both comparisons and is refused too.
bool OVAudioFileWriter::isSupportedFormat(const Format &format)
{
    const quint32 bits = format.bitsPerChannel;
    return (bits == 8 || bits == 16 || bits == 24 || bits == 32) && format.channels >= 1 && format.channels <= 8
           && format.sampleRate >= 1 && format.sampleRate <= 384000;
}

// 16-bit stereo has 4-byte frames, so 10 bytes count as 2 frames and the last 2 bytes are left
// out.
quint64 OVAudioFileWriter::frameCount(const Format &format, qint64 byteCount)
{
    const quint32 frame = format.bytesPerFrame();
    return frame == 0 || byteCount <= 0 ? 0 : quint64(byteCount) / frame;
}

QByteArray OVAudioFileWriter::fileData(const Format &format, const QByteArray &samples)
{
    if (!isSupportedFormat(format))
        return {};
    const quint32 frame = format.bytesPerFrame();
    const qint64 length = qint64(frameCount(format, samples.size()) * frame);
    QByteArray data;
    // File header, chunk header, description, chunk header and edit count: 68 bytes before the
    // samples.
    data.reserve(8 + 12 + 32 + 12 + 4 + length);
    data.append("caff", 4);
    data.append("\x00\x01\x00\x00", 4); // version 1, no flags
    data.append("desc", 4);
    ovAudioAppend64(data, 32);
    quint64 rate;
    static_assert(sizeof(rate) == sizeof(format.sampleRate));
    // The rate is stored as the bit pattern of the double, so it is copied, not converted, before
    // the byte swap.
    std::memcpy(&rate, &format.sampleRate, sizeof(rate));
    ovAudioAppend64(data, rate);
    data.append("lpcm", 4);
    // Big-endian integers: neither the float nor the little-endian flag.
    ovAudioAppend32(data, 0);
    ovAudioAppend32(data, frame);
    ovAudioAppend32(data, 1);
    ovAudioAppend32(data, format.channels);
    ovAudioAppend32(data, format.bitsPerChannel);
    data.append("data", 4);
    // The chunk size includes the 4-byte edit count: 8 bytes of samples give 12.
    ovAudioAppend64(data, quint64(4 + length));
    ovAudioAppend32(data, 0); // edit count
    // Samples are copied as they are, so the caller must supply them in big-endian order.
    data.append(samples.constData(), length);
    return data;
}

bool OVAudioFileWriter::writeFile(const QString &path, const Format &format, const QByteArray &samples, OVError *error)
{
    if (!isSupportedFormat(format)) {
        OVError::fail(error, OVError(OVError::appDomain(), 0,
                                     QStringLiteral("Unsupported audio format: %1 Hz, %2 channels, %3 bits")
                                         .arg(format.sampleRate)
                                         .arg(format.channels)
                                         .arg(format.bitsPerChannel)));
        return false;
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        OVError::fail(error, OVError(OVError::appDomain(), 0, QStringLiteral("Cannot create %1: %2").arg(path, file.errorString())));
        return false;
    }
    // Set before any samples are written, so they are readable by the owner only from the start.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const QByteArray data = fileData(format, samples);
    if (file.write(data) != data.size() || !file.commit()) {
        OVError::fail(error, OVError(OVError::appDomain(), 0, QStringLiteral("Cannot write %1: %2").arg(path, file.errorString())));
        file.cancelWriting();
        return false;
    }
    return true;
}

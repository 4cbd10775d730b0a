#pragma once

#include "platform/foundation/OVError.h"

#include <QByteArray>
#include <QString>

// Writes linear PCM samples into a Core Audio Format file (a "desc" chunk, then one "data" chunk):
// packed big-endian integers, one frame per packet. The file is written beside its place and
// renamed over it, so a failed write leaves no partial file and a link at the path is replaced,
// never followed. Plain value; any thread.
class OVAudioFileWriter
{
public:
    struct Format
    {
        double sampleRate = 0;
        quint32 channels = 0;
        quint32 bitsPerChannel = 0;
        quint32 bytesPerFrame() const { return channels * (bitsPerChannel / 8); }
    };

    // Rate 1–384000, 1–8 channels, 8, 16, 24 or 32 bits.
    static bool isSupportedFormat(const Format &format);
    // The whole frames of samples go in; a trailing partial frame is dropped. False with an error
    // for an unsupported format or a failed write (and then no file is there).
    static bool writeFile(const QString &path, const Format &format, const QByteArray &samples, OVError *error = nullptr);
    // The file's bytes; empty for an unsupported format.
    static QByteArray fileData(const Format &format, const QByteArray &samples);
    // Frames in the samples of this format: whole frames only, 0 for a frame size of 0.
    static quint64 frameCount(const Format &format, qint64 byteCount);
};

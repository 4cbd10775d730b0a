#pragma once

#include "platform/foundation/OVError.h"

#include <QImage>
#include <QString>
#include <optional>

// Reads the text of a QR code from an image: a frame of a camera or a picture file the user
// picked. Pictures come from outside, so a file is size-checked before it is decoded and a
// picture larger than the limits is refused. Any thread.
class OVQRCodeDecoder
{
public:
    enum ErrorCode {
        ErrorUnreadableImage = 1, // missing, not an image, or damaged
        ErrorTooLarge = 2,        // file or picture above the limits
        ErrorNoCode = 3,          // an image without a readable QR code
    };
    static constexpr qint64 maximumFileSize = 32 * 1024 * 1024;
    static constexpr int maximumSide = 8192;

    static std::optional<QString> decodeImage(const QImage &image, OVError *error = nullptr);
    static std::optional<QString> decodeFile(const QString &path, OVError *error = nullptr);
};

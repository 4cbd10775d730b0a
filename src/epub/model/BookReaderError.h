#pragma once

#include "platform/foundation/OVError.h"

#include <QString>

// The ePub reader's errors, as app errors of their own domain with the reader's texts.
namespace BookReaderError {

enum Code {
    invalidImage = 1,
    bookNotAvailable,
    errorInContainer,
    errorInOpf,
    authorNameNotAvailable,
    coverNotAvailable,
    titleNotAvailable,
    fullPathEmpty,
};

QString domain();
// The error of that case; invalidImage names the image's path.
OVError make(Code code, const QString &path = {});
bool is(const OVError &error, Code code);

}

/*
 * Builds the reader's errors from a code and an optional image path, and recognises them again by
 * domain and code together.
 */
#include "epub/model/BookReaderError.h"

#include "core/OVLocalized.h"

QString BookReaderError::domain()
{
    return QStringLiteral("BookReaderError");
}

OVError BookReaderError::make(Code code, const QString &path)
{
    // Stays empty for a value outside the enum, since the switch has no default.
    QString text;
    switch (code) {
    case invalidImage:
        text = OVLocalizedString("Invalid image at path: ") + path;
        break;
    case bookNotAvailable:
        text = OVLocalizedString("Book not found");
        break;
    // Both cases show the same text; only the code in the error tells them apart.
    case errorInContainer:
    case errorInOpf:
        text = OVLocalizedString("Invalid book format");
        break;
    case authorNameNotAvailable:
        text = OVLocalizedString("Author name not available");
        break;
    case coverNotAvailable:
        text = OVLocalizedString("Cover image not available");
        break;
    case titleNotAvailable:
        text = OVLocalizedString("Book title not available");
        break;
    case fullPathEmpty:
        text = OVLocalizedString("Book corrupted");
        break;
    }
    return OVError(domain(), code, text, text);
}

bool BookReaderError::is(const OVError &error, Code code)
{
    return error.domain() == domain() && error.code() == code;
}

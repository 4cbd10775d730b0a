#pragma once

#include "platform/foundation/OVError.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// The multipart/form-data body of an upload: text fields first, then one file part named "file".
// Lines end in CR LF; texts are UTF-8. Field names and the file name are written between double
// quotes, so a name holding a double quote, CR or LF is refused rather than let it end the header.
class OVMultipartFormData
{
public:
    // A form field is a list of texts: the name, then the value; further texts are ignored.
    using FormField = QStringList;

    // A new random boundary: an upper-case UUID text.
    static QString makeBoundary();

    static std::optional<QByteArray> body(const QString &boundary, const QList<FormField> &fields,
                                          const QString &mimeType, const QString &uploadFileName,
                                          const QByteArray &fileData, OVError *error = nullptr);

    static bool isSafeHeaderText(const QString &text);
};

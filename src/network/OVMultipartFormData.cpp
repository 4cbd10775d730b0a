/*
 * Assembles the whole body of a file upload in memory as one byte array: one part per form field,
 * the file part, then the closing boundary. Texts that land between quotes or in a header line are
 * checked when they are reached, and the first unfit one ends the work with an error and no body.
 * The caller must announce the same boundary in its own Content-Type header, or the receiver
 * cannot split the parts.
 */
#include "network/OVMultipartFormData.h"

#include <QUuid>

namespace {
const QByteArray crlf("\r\n");

OVError refused(const QString &what)
{
    return OVError(OVError::appDomain(), -1, QStringLiteral("Upload error"),
                   QStringLiteral("The %1 of an upload may not contain a double quote or a line break.").arg(what));
}
}

QString OVMultipartFormData::makeBoundary()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

bool OVMultipartFormData::isSafeHeaderText(const QString &text)
{
    return !text.contains(QLatin1Char('"')) && !text.contains(QLatin1Char('\r')) && !text.contains(QLatin1Char('\n'));
}

std::optional<QByteArray> OVMultipartFormData::body(const QString &boundary, const QList<FormField> &fields,
                                                    const QString &mimeType, const QString &uploadFileName,
                                                    const QByteArray &fileData, OVError *error)
{
    if (!isSafeHeaderText(uploadFileName)) {
        OVError::fail(error, refused(QStringLiteral("file name")));
        return std::nullopt;
    }
    if (!isSafeHeaderText(mimeType)) {
        OVError::fail(error, refused(QStringLiteral("content type")));
        return std::nullopt;
    }
    const QByteArray boundaryLine = "--" + boundary.toUtf8() + crlf;
    QByteArray out;
    // Room for the file plus 512 bytes a part, to spare regrowth: two fields and a 1000-byte file
    // reserve 1000 + 512 * 3 = 2536. Longer texts still fit, as the array grows.
    out.reserve(fileData.size() + 512 * (fields.size() + 1));
    for (const FormField &field : fields) {
        const QString name = field.value(0);
        if (!isSafeHeaderText(name)) {
            OVError::fail(error, refused(QStringLiteral("field name")));
            return std::nullopt;
        }
        out += boundaryLine;
        out += "Content-Disposition: form-data; name=\"" + name.toUtf8() + "\"" + crlf;
        out += "Content-Type: text/plain; charset=UTF-8" + crlf;
        out += "Content-Transfer-Encoding: 8bit" + crlf;
        out += crlf;
        // A field given without a value is sent with an empty one, since value() past the end of
        // the list gives an empty text.
        out += field.value(1).toUtf8() + crlf;
    }
    if (fields.isEmpty())
        out += crlf;
    out += boundaryLine;
    out += "Content-Disposition: form-data; name=\"file\"; filename=\"" + uploadFileName.toUtf8() + "\"" + crlf;
    if (!mimeType.isEmpty())
        out += "Content-Type: " + mimeType.toUtf8() + crlf;
    out += crlf;
    out += fileData;
    out += crlf;
    out += crlf + "--" + boundary.toUtf8() + "--" + crlf;
    return out;
}

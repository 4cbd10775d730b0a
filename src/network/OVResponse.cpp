/*
 * Decides whether an exchange failed and with which error. validate() drives the rest: a recorded
 * error ends it, then comes an ErrorCode in an XML body, then the HTTP status, where the body's
 * own text is preferred to the status message. The helpers read the body from m_data when that is
 * set and otherwise from the file at m_bodyFilePath, so replies in memory and on disk take the
 * same path.
 */
#include "network/OVResponse.h"

#include "core/OVLocalized.h"
#include "network/OVSessionCredentials.h"
#include "platform/xml/OVXMLAttributeBudget.h"

#include <QBuffer>
#include <QFile>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QXmlStreamReader>

namespace {

OVError appError(qint64 code, const QString &title, const QString &text)
{
    return OVError(OVError::appDomain(), int(code), title, text);
}

// A decimal integer with an optional sign, surrounding white space allowed; nothing when the text
// is no such number or does not fit.
std::optional<qint64> decimalInteger(const QString &text)
{
    // The whole text must be the number: " +907 " gives 907, while "907a" and "9 07" give nothing.
    static const QRegularExpression pattern(QStringLiteral("^\\s*([+-]?[0-9]+)\\s*$"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    bool ok = false;
    const qint64 value = match.captured(1).toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return value;
}

}

OVResponse::OVResponse(const std::optional<OVURLRequest> &request, const std::optional<OVURLResponse> &response,
                       const std::optional<QByteArray> &data, const std::optional<OVError> &error)
    : m_request(request), m_response(response), m_data(data), m_error(error)
{
}

OVResponse OVResponse::withBodyFile(const std::optional<OVURLRequest> &request,
                                    const std::optional<OVURLResponse> &response, const QString &bodyFilePath,
                                    const std::optional<OVError> &error)
{
    // Data stays unset, not empty, because a set m_data takes precedence over the file in the body
    // helpers.
    OVResponse result(request, response, std::nullopt, error);
    result.m_bodyFilePath = bodyFilePath;
    return result;
}

// Takes HTTP statuses and ErrorCode values alike, so a code from either source gets the same title
// and text.
OVError OVResponse::errorForCode(qint64 code)
{
    switch (code) {
    case 905: {
        const QString user = OVSessionCredentials::current()->user();
        const QString text = QStringLiteral("User does not Exist: '%1' \n").arg(user);
        return appError(code, OVLocalizedString("User Error"),
                        OVLocalizedString(text));
    }
    case 906:
        return appError(code, OVLocalizedString("Password Error"), OVLocalizedString("Wrong Password \n"));
    case 907:
        return appError(code, OVLocalizedString("File not found"), OVLocalizedString("File not found on server"));
    case 908:
        return appError(code, OVLocalizedString("Tenant Error"), OVLocalizedString("Wrong Tenant \n"));
    case 951:
        return appError(code, OVLocalizedString("Server busy"),
                        OVLocalizedString("Content release in progress. \n Synchronization will be aborted. \n Please try again later \n"));
    default:
        // The lookup key keeps its placeholder, so one translation serves any code; the number
        // goes in afterwards, and untranslated 404 reads "HTTP Error: 404".
        return appError(code, OVLocalizedString("Error"), OVLocalizedString("HTTP Error: %ld").replace(QLatin1String("%ld"), QString::number(code)));
    }
}

std::optional<OVError> OVResponse::errorCodeInXML(QIODevice *device)
{
    // The stream reader compares each attribute with the element's earlier ones: a body with an
    // element past the budget is no answer of the server, and is not read at all.
    if (device->isSequential())
        return errorCodeInXML(device->readAll());
    // The device is read twice, first for the budget and then by the parser, so the starting
    // position is kept for the rewind. A sequential device cannot seek, hence the buffered detour
    // above.
    const qint64 start = device->pos();
    OVXMLAttributeBudget budget;
    QByteArray chunk;
    while (!(chunk = device->read(64 * 1024)).isEmpty()) {
        if (!budget.feed(chunk))
            return std::nullopt;
    }
    if (!budget.finish())
        return std::nullopt;
    if (!device->seek(start))
        return std::nullopt;
    QXmlStreamReader reader(device);
    std::optional<QString> codeText;
    // The loop runs on after the code is found, since a syntax error further down must still
    // reject the document.
    while (!reader.atEnd()) {
        reader.readNext();
        // IncludeChildElements joins the text of nested elements; the default mode would raise a
        // reader error on them and discard the reply.
        if (!codeText && reader.isStartElement() && reader.name() == QLatin1String("ErrorCode"))
            codeText = reader.readElementText(QXmlStreamReader::IncludeChildElements);
    }
    // Only a well-formed document counts, as when the whole reply is parsed before it is searched.
    if (reader.hasError() || !codeText)
        return std::nullopt;
    if (const std::optional<qint64> code = decimalInteger(*codeText))
        return errorForCode(*code);
    // An ErrorCode that names no number still says the server failed.
    return OVError(OVError::appDomain(), -1, QStringLiteral("Error"), QStringLiteral("Unexpected response"));
}

std::optional<OVError> OVResponse::errorCodeInXML(const QByteArray &data)
{
    // QBuffer needs a non-const array; the copy shares its bytes with data and outlives the
    // buffer.
    QByteArray copy = data;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    return errorCodeInXML(&buffer);
}

std::optional<OVError> OVResponse::errorInBodyText(const QByteArray &data)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // Converting to QString is what runs the decoder, so hasError() has to be asked after this
    // line.
    const QString text = decoder.decode(data);
    if (decoder.hasError() || text.isEmpty())
        return std::nullopt;
    // "Locked [12] by [15]" gives 12, the first match; "[+3]" does not match and leaves -1.
    static const QRegularExpression bracketed(QStringLiteral("\\[(-?[0-9]+)\\]"));
    const QRegularExpressionMatch match = bracketed.match(text);
    qint64 code = -1;
    if (match.hasMatch()) {
        bool ok = false;
        const qint64 value = match.captured(1).toLongLong(&ok);
        // OVError is built with an int code, so a number outside that range, such as 3000000000,
        // keeps -1 instead of being narrowed.
        if (ok && value >= std::numeric_limits<int>::min() && value <= std::numeric_limits<int>::max())
            code = value;
    }
    return appError(code, OVLocalizedString("Error"), text);
}

bool OVResponse::hasBody() const
{
    if (m_data)
        return !m_data->isEmpty();
    return !m_bodyFilePath.isEmpty() && QFileInfo(m_bodyFilePath).size() > 0;
}

// The limit is inclusive: 65536 bytes are examined whatever the type, 65537 only when the MIME
// type contains "xml". Without a response the type is empty, so a larger body is skipped.
bool OVResponse::bodyIsWorthParsing() const
{
    const qint64 size = m_data ? m_data->size() : QFileInfo(m_bodyFilePath).size();
    if (size <= smallBodyLimit)
        return true;
    const QString mime = m_response ? m_response->mimeType() : QString();
    return mime.contains(QLatin1String("xml"));
}

// No code is also the result for a skipped body or a file that cannot be opened; validate() then
// goes by the status.
std::optional<OVError> OVResponse::bodyErrorCode() const
{
    if (!bodyIsWorthParsing())
        return std::nullopt;
    if (m_data)
        return errorCodeInXML(*m_data);
    QFile file(m_bodyFilePath);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return errorCodeInXML(&file);
}

QByteArray OVResponse::bodyPrefix(qint64 limit) const
{
    if (m_data)
        return m_data->size() > limit ? m_data->left(limit) : *m_data;
    QFile file(m_bodyFilePath);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.read(limit);
}

std::optional<OVError> OVResponse::validate()
{
    // A transport failure is an error on both server generations: treating it as success would
    // report a download or request that never reached the server as done.
    if (m_error)
        return m_error;
    // Without an HTTP response there is no status to judge, so nothing is recorded.
    if (!m_response || !m_response->isHTTPResponse())
        return std::nullopt;

    const int status = m_response->statusCode();
    const bool success = status >= 200 && status <= 299;
    // With no body the status alone decides: 204 succeeds, 404 becomes its errorForCode() error.
    if (!hasBody()) {
        if (success)
            return std::nullopt;
        m_error = errorForCode(status);
        return m_error;
    }

    // Checked before the status because a reply can carry a failure under a success status: 200
    // with ErrorCode 907 yields "File not found".
    if (std::optional<OVError> codeError = bodyErrorCode()) {
        m_error = codeError;
        return m_error;
    }
    if (success)
        return std::nullopt;

    // Reached only for a status outside 200 to 299 whose body gave no code. The status error
    // stands unless the body has readable text.
    const OVError statusError = errorForCode(status);
    m_error = statusError;
    std::optional<OVError> bodyError = errorInBodyText(bodyPrefix(smallBodyLimit));
    if (!bodyError)
        return statusError;
    // The body's text becomes the main error and the status is kept beneath it: 500 with "Locked
    // [12]" gives code 12 with an underlying error of code 500.
    bodyError->setUnderlyingError(
        OVError(OVError::appDomain(), status,
                OVLocalizedString("Response Validation Error with Code: ") + QString::number(status),
                OVLocalizedString("Validation Error")));
    m_error = bodyError;
    return m_error;
}

#pragma once

#include "network/OVURLRequest.h"
#include "network/OVURLResponse.h"
#include "platform/foundation/OVError.h"

#include <QByteArray>
#include <optional>

class QIODevice;

// The outcome of one exchange with the server: the request sent, the server's response, the body
// and the error. validate() decides whether the exchange succeeded and turns an HTTP status, a
// server error code in an XML reply or an error text in the body into the app's error.
//
// A downloaded body stays in its file (bodyFilePath): it is examined by streaming, and only when
// it is XML or small, so a large document is never held in memory to look for an error code.
class OVResponse
{
public:
    // Bodies up to this size are examined whatever their type; larger ones only when they are XML.
    static constexpr qint64 smallBodyLimit = 64 * 1024;

    OVResponse(const std::optional<OVURLRequest> &request, const std::optional<OVURLResponse> &response,
               const std::optional<QByteArray> &data, const std::optional<OVError> &error);
    // A response whose body is the file at bodyFilePath (a download); an empty path means no body.
    static OVResponse withBodyFile(const std::optional<OVURLRequest> &request,
                                   const std::optional<OVURLResponse> &response, const QString &bodyFilePath,
                                   const std::optional<OVError> &error);

    const std::optional<OVURLRequest> &request() const { return m_request; }
    const std::optional<OVURLResponse> &response() const { return m_response; }
    const std::optional<QByteArray> &data() const { return m_data; }
    const QString &bodyFilePath() const { return m_bodyFilePath; }
    const std::optional<OVError> &error() const { return m_error; }
    void setError(const std::optional<OVError> &error) { m_error = error; }

    // The validation error, or nothing; an error found is also recorded in error(), which is never
    // cleared. A transport failure (no HTTP answer) is always an error, whichever server answers.
    std::optional<OVError> validate();

    // The app's error for an HTTP status or a server error code (905 to 951, anything else
    // "HTTP Error: <code>").
    static OVError errorForCode(qint64 code);
    // The server error code of an XML body: the first element named ErrorCode in any namespace.
    // Nothing when the body is not well-formed XML, has no such element or has an element with
    // more attributes than OVXMLAttributeBudget allows (then it is not read).
    static std::optional<OVError> errorCodeInXML(QIODevice *device);
    static std::optional<OVError> errorCodeInXML(const QByteArray &data);
    // The error that a non-XML error body describes: its text, and the first "[<integer>]" in it as
    // the code (-1 without one). Nothing when the body is empty or not UTF-8.
    static std::optional<OVError> errorInBodyText(const QByteArray &data);

private:
    bool hasBody() const;
    bool bodyIsWorthParsing() const;
    std::optional<OVError> bodyErrorCode() const;
    QByteArray bodyPrefix(qint64 limit) const;

    std::optional<OVURLRequest> m_request;
    std::optional<OVURLResponse> m_response;
    std::optional<QByteArray> m_data;
    QString m_bodyFilePath;
    std::optional<OVError> m_error;
};

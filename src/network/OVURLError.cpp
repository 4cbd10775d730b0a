#include "network/OVURLError.h"

#include "core/OVLocalized.h"

#include <QNetworkReply>

namespace {

QString titleFor(OVURLError::Code code)
{
    switch (code) {
    case OVURLError::Cancelled: return QStringLiteral("cancelled");
    case OVURLError::BadURL: return QStringLiteral("The URL is not valid.");
    case OVURLError::TimedOut: return QStringLiteral("The request timed out.");
    case OVURLError::UnsupportedURL: return QStringLiteral("The URL is not supported.");
    case OVURLError::CannotFindHost: return QStringLiteral("A server with the specified hostname could not be found.");
    case OVURLError::CannotConnectToHost: return QStringLiteral("Could not connect to the server.");
    case OVURLError::NetworkConnectionLost: return QStringLiteral("The network connection was lost.");
    case OVURLError::TooManyRedirects: return QStringLiteral("Too many HTTP redirects.");
    case OVURLError::BadServerResponse: return QStringLiteral("The server sent a response that could not be read.");
    case OVURLError::CannotDecodeContentData: return QStringLiteral("The server's reply could not be decoded.");
    case OVURLError::DataLengthExceedsMaximum: return QStringLiteral("The server's reply is larger than allowed.");
    case OVURLError::RedirectRefused: return QStringLiteral("The server redirected to an address that is not allowed.");
    case OVURLError::SecureConnectionFailed: return QStringLiteral("A secure connection to the server could not be made.");
    case OVURLError::ServerCertificateUntrusted: return QStringLiteral("The certificate for this server is not trusted.");
    case OVURLError::CannotCreateFile: return QStringLiteral("The downloaded file could not be created.");
    case OVURLError::CannotWriteToFile: return QStringLiteral("The downloaded file could not be written.");
    case OVURLError::Unknown: break;
    }
    return QStringLiteral("An unknown network error occurred.");
}

}

QString OVURLError::domain()
{
    return QStringLiteral("OVURLErrorDomain");
}

OVError OVURLError::error(Code code, const QString &text)
{
    return OVError(domain(), code, OVLocalizedString(titleFor(code)), text);
}

OVError OVURLError::cancelledError()
{
    return error(Cancelled);
}

std::optional<OVError> OVURLError::fromNetworkReply(const QNetworkReply *reply, const QString &tlsProblem)
{
    const QNetworkReply::NetworkError code = reply->error();
    if (code == QNetworkReply::NoError)
        return std::nullopt;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // Qt names an HTTP status of 400 or more by a content (2xx of the enum), protocol or server
    // (4xx of the enum) error; those reach validation as the status. The same content error with a
    // lower status is Qt failing to read the body, which is no answer at all.
    const bool statusError = (code >= QNetworkReply::ContentAccessDenied && code <= QNetworkReply::UnknownContentError)
                             || (code >= QNetworkReply::ProtocolInvalidOperationError && code <= QNetworkReply::UnknownServerError)
                             || code == QNetworkReply::ProtocolUnknownError;
    if (status.isValid() && status.toInt() >= 400 && statusError)
        return std::nullopt;

    const QString detail = reply->errorString();
    switch (code) {
    case QNetworkReply::OperationCanceledError: return cancelledError();
    case QNetworkReply::HostNotFoundError: return error(CannotFindHost, detail);
    case QNetworkReply::ConnectionRefusedError: return error(CannotConnectToHost, detail);
    case QNetworkReply::TimeoutError: return error(TimedOut, detail);
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError: return error(NetworkConnectionLost, detail);
    case QNetworkReply::TooManyRedirectsError: return error(TooManyRedirects, detail);
    case QNetworkReply::InsecureRedirectError: return error(RedirectRefused, detail);
    case QNetworkReply::ProtocolUnknownError: return error(UnsupportedURL, detail);
    case QNetworkReply::ProtocolFailure: return error(BadServerResponse, detail);
    case QNetworkReply::SslHandshakeFailedError:
        if (!tlsProblem.isEmpty())
            return error(ServerCertificateUntrusted, tlsProblem);
        return error(SecureConnectionFailed, detail);
    default: break;
    }
    if (status.isValid() && code >= QNetworkReply::ContentAccessDenied && code <= QNetworkReply::UnknownContentError)
        return error(CannotDecodeContentData, detail);
    if (!tlsProblem.isEmpty())
        return error(ServerCertificateUntrusted, tlsProblem);
    return error(Unknown, detail);
}

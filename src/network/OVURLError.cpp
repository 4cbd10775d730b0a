/*
 * Builds transport errors from a code: the code selects an English title, the title is localised,
 * and both go into an error of this domain together with the caller's optional text. Nothing is
 * stored, so errors can be made on their own wherever a transfer fails.
 */
#include "network/OVURLError.h"

#include "core/OVLocalized.h"

namespace {

QString titleFor(OVURLError::Code code)
{
    // There is no default case, so a compiler that checks enum switches can point out a newly
    // added code that lacks a title.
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
    // Leaves the switch for the general sentence below, which also covers a value outside the
    // listed codes.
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
    // The English title is what gets passed for localisation, so rewording it changes the text
    // that is looked up. The caller's own text is passed on as it is.
    return OVError(domain(), code, OVLocalizedString(titleFor(code)), text);
}

OVError OVURLError::cancelledError()
{
    // Carries code -999 and no further text.
    return error(Cancelled);
}

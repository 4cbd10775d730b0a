#pragma once

#include <QPair>
#include <QString>
#include <QUrl>

#include <string>

// Host names of link URLs in any script, converted between their Unicode form and their
// ASCII-compatible ("xn--") form by IDNA 2003 (Nameprep with unassigned code points allowed,
// STD3 rules, Punycode), with the rest of the URL percent-escaped in one canonical way.
// Pure functions on caller-owned buffers; any thread.

enum class PVIDNADirection { ASCII, Unicode };

// Status results of the conversions; 0 is success.
enum PVIDNAStatus : int {
    PVIDNAStatusOK = 0,
    PVIDNAStatusBadArgument = 1,
    PVIDNAStatusTooLong = 3,
    PVIDNAStatusProhibited = 201,
    PVIDNAStatusNullCodePoint = 202,
    PVIDNAStatusBidiEnds = 203,
    PVIDNAStatusBidiMixed = 204,
    PVIDNAStatusEmptyNormalisation = 205,
    PVIDNAStatusEmptyAfterMapping = 208,
    PVIDNAStatusCodePointTooLarge = 209,
    PVIDNAStatusSTD3Character = 300,
    PVIDNAStatusSTD3Hyphen = 301,
    PVIDNAStatusAlreadyACE = 302,
    PVIDNAStatusLabelLength = 303,
    PVIDNAStatusRoundTrip = 304,
    PVIDNAStatusUnpairedSurrogate = 400,
    PVIDNAStatusNotUTF16 = 401,
};

// Room the string-level conversions offer for a converted host.
constexpr int kPVIDNAHostRoom = 1024;

// The URL helpers (a URL built from a Unicode string, and the Unicode form of a URL).
class PVUnicodeURL
{
public:
    // The URL of the string converted in the ASCII direction; an empty URL for an empty string
    // or a text that is no URL.
    static QUrl initWithUnicodeString(const QString &string);
    static QString unicodeAbsoluteString(const QUrl &url);
    static QString unicodeHost(const QUrl &url);

    // The text up to and including the first separator, and the rest; ("", text) when the
    // separator does not occur.
    static QPair<QString, QString> splitAfterString(const QString &text, const QString &separator);
    // The text before the first character of the set, and the rest from it on; (text, "") when
    // none occurs.
    static QPair<QString, QString> splitBeforeCharactersInSet(const QString &text, const QString &characters);
};

// A null string for an empty input.
QString PVConvertURLString(const QString &string, PVIDNADirection direction);
// The host unchanged when the conversion fails.
QString PVConvertHost(const QString &host, PVIDNADirection direction);

// Domain level: separators U+002E, U+3002, U+FF0E, U+FF61 come out as ".". *destLength holds the
// room on entry and the length written on return.
int PVIDNAToASCII(const char16_t *src, int srcLength, char *dest, int *destLength);
// The output is followed by a 0 unit when there is room for it.
int PVIDNAToUnicode(const char16_t *src, int srcLength, char16_t *dest, int *destLength);
int PVIDNALabelToASCII(const char16_t *src, int srcLength, char *dest, int *destLength);
int PVIDNALabelToUnicode(const char16_t *src, int srcLength, char16_t *dest, int *destLength);

// Nameprep of one label: mapped, normalised (NFKC) and checked code points in *out.
int PVNameprep(const std::u32string &in, std::u32string *out);
// Punycode of one label body. *outLength holds the room on entry and the length on return.
int PVPunycodeEncode(const char32_t *in, int inLength, char *out, int *outLength);
int PVPunycodeDecode(const char *in, int inLength, char32_t *out, int *outLength);

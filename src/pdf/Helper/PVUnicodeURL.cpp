/*
 * Converts the host of a URL between Unicode and its ASCII "xn--" form, and rewrites the percent
 * escapes of what follows the host. A URL string is cut into scheme, user, host and the rest; the
 * host is walked label by label, and each label goes through Nameprep (if it has non-ASCII units),
 * the STD3 checks and Punycode. The Unicode direction decodes a label and then runs the ASCII
 * direction on the result, accepting it only if it leads back to the label it came from. The
 * low-level functions return a status and take a length that is room on entry and count on
 * success; the QString functions keep a host that does not convert.
 */
#include "pdf/Helper/PVUnicodeURL.h"

#include <QStringDecoder>

#include <unicode/uchar.h>
#include <unicode/usprep.h>
#include <unicode/ustring.h>

#include <cctype>
#include <cstring>
#include <vector>

namespace {

// Label limits: 128 UTF-16 units in, and 256 characters of room for the ASCII form, which is the 4
// of "xn--" plus a Punycode body of up to 252. Change the last two together, since
// PVIDNALabelToASCII copies both parts without another check of the room.
constexpr int kPVUnicodeURLMaxLabelUnits = 128;
constexpr int kPVUnicodeURLLabelASCIIRoom = 256;
constexpr int kPVUnicodeURLMaxPunycodeBody = 252;
constexpr int kPVUnicodeURLMaxDecodedLabel = 128;

// RFC 3492 parameters.
constexpr char32_t kPVPunyBase = 36, kPVPunyTMin = 1, kPVPunyTMax = 26, kPVPunySkew = 38, kPVPunyDamp = 700,
                   kPVPunyInitialBias = 72, kPVPunyInitialN = 128;
// The largest char32_t. Unsigned arithmetic wraps silently, so the overflow tests below compare
// against what is left up to this value before they multiply or add.
constexpr char32_t kPVPunyMaxInt = 0xFFFFFFFFu;

// Computes the bias for the next number from the delta just coded; encoder and decoder must call
// it with the same arguments or their digits drift apart. Both pass a count of at least 1, so the
// division is defined. For delta 2000, 10 points, not first: 1000, then 1100, one round gives 31
// with k = 36, and the result is 36 + 36 * 31 / 69 = 52.
char32_t PVUnicodeURLAdapt(char32_t delta, char32_t numPoints, bool firstTime)
{
    delta = firstTime ? delta / kPVPunyDamp : delta >> 1;
    delta += delta / numPoints;
    char32_t k = 0;
    // The limit is 35 * 26 / 2 = 455; each round stands for one more digit that a delta of this
    // size is expected to need.
    for (; delta > ((kPVPunyBase - kPVPunyTMin) * kPVPunyTMax) / 2; k += kPVPunyBase)
        delta /= kPVPunyBase - kPVPunyTMin;
    return k + (kPVPunyBase - kPVPunyTMin + 1) * delta / (delta + kPVPunySkew);
}

// Expects 0 to 35: 0 gives 'a', 25 gives 'z', 26 gives '0' and 35 gives '9'. The encoder's
// arithmetic keeps its digits in that range.
char PVUnicodeURLEncodeDigit(char32_t d)
{
    return static_cast<char>(d < 26 ? 'a' + d : '0' + (d - 26));
}

char32_t PVUnicodeURLDecodeDigit(char32_t c)
{
    if (c >= '0' && c <= '9')
        return c - '0' + 26;
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a';
    // No digit has the value 36, so the base itself marks a character that is not a digit;
    // PVPunycodeDecode tests for it.
    return kPVPunyBase;
}

// The four dots that IDNA takes as label separators: full stop, ideographic full stop, and the
// fullwidth and halfwidth forms.
bool PVUnicodeURLIsSeparator(char16_t unit)
{
    return unit == 0x002E || unit == 0x3002 || unit == 0xFF0E || unit == 0xFF61;
}

// UTF-16 units to code points; false on an unpaired surrogate.
bool PVUnicodeURLToCodePoints(const char16_t *src, int length, std::u32string *out)
{
    out->clear();
    for (int i = 0; i < length; ++i) {
        const char16_t unit = src[i];
        if (QChar::isHighSurrogate(unit)) {
            if (i + 1 >= length || !QChar::isLowSurrogate(src[i + 1]))
                return false;
            // The increment consumes the low surrogate too, so the loop does not meet it again as
            // an unpaired one.
            out->push_back(QChar::surrogateToUcs4(unit, src[++i]));
        } else if (QChar::isLowSurrogate(unit)) {
            return false;
        } else {
            out->push_back(unit);
        }
    }
    return true;
}

// Code points to UTF-16; false for a code point that UTF-16 cannot carry.
bool PVUnicodeURLToUTF16(const std::u32string &in, std::u16string *out)
{
    out->clear();
    for (const char32_t cp : in) {
        if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        if (QChar::requiresSurrogates(cp)) {
            out->push_back(QChar::highSurrogate(cp));
            out->push_back(QChar::lowSurrogate(cp));
        } else {
            out->push_back(static_cast<char16_t>(cp));
        }
    }
    return true;
}

bool PVUnicodeURLHasNonASCII(const char16_t *src, int length)
{
    for (int i = 0; i < length; ++i)
        if (src[i] > 127)
            return true;
    return false;
}

// Right-to-left letters, the class that the bidirectional rules of stringprep are about.
bool PVUnicodeURLIsRandAL(UChar32 cp)
{
    const UCharDirection dir = u_charDirection(cp);
    return dir == U_RIGHT_TO_LEFT || dir == U_RIGHT_TO_LEFT_ARABIC;
}

// ICU reports one bidirectional failure; tell the two rules apart on the label itself.
int PVUnicodeURLBidiStatus(const std::u32string &label)
{
    bool randAL = false, lcat = false;
    for (const char32_t cp : label) {
        randAL = randAL || PVUnicodeURLIsRandAL(static_cast<UChar32>(cp));
        lcat = lcat || u_charDirection(static_cast<UChar32>(cp)) == U_LEFT_TO_RIGHT;
    }
    // Without a left-to-right letter the broken rule must be the other one: a label with
    // right-to-left letters has to begin and end with one. A Hebrew letter followed by "1" is such
    // a case.
    return randAL && lcat ? PVIDNAStatusBidiMixed : PVIDNAStatusBidiEnds;
}

// Compares the re-encoded label with the one given. Case is ignored because an ASCII label keeps
// its case: "XN--BCHER-KVA" must match the lower-case form that the encoder writes.
bool PVUnicodeURLEqualIgnoringASCIICase(const std::string &a, const std::u32string &b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char32_t x = static_cast<unsigned char>(a[i]), y = b[i];
        if (x >= 'A' && x <= 'Z')
            x += 32;
        if (y >= 'A' && y <= 'Z')
            y += 32;
        if (x != y)
            return false;
    }
    return true;
}

// Port, path, query and fragment: percent escapes read as UTF-8, then escaped again with only
// the characters that are not legal in a URL escaped ("#", "[" and "]" stay). An escape that
// stands for a delimiter or "%" stays an escape: "%23" turned into "#" would start a fragment
// and "%2F" a new path segment, pointing the link somewhere else.
QString PVUnicodeURLCanonicalEscapes(const QString &text)
{
    static const QByteArray legal = QByteArrayLiteral("!$&'()*+,-./:;=?@_~#[]");
    // Characters that stay escaped if they arrived escaped. Many are also in the legal set, so the
    // flag stored with each byte, not the character alone, decides how it is written.
    static const QByteArray reserved = QByteArrayLiteral(":/?#[]@!$&'()*+,;=%");
    const auto isLegal = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || legal.contains(c);
    };
    const QByteArray utf8 = text.toUtf8();
    // Each byte with whether it came from an escape that must stay one.
    QList<QPair<char, bool>> bytes;
    QByteArray plain;
    bool valid = true;
    for (qsizetype i = 0; i < utf8.size() && valid; ++i) {
        if (utf8[i] != '%') {
            bytes.append({utf8[i], false});
            plain.append(utf8[i]);
            continue;
        }
        // A "%" needs two hex digits after it; otherwise the text is not taken as escaped at all.
        if (i + 2 >= utf8.size() || !isxdigit(static_cast<unsigned char>(utf8[i + 1]))
            || !isxdigit(static_cast<unsigned char>(utf8[i + 2]))) {
            valid = false;
            break;
        }
        const char c = static_cast<char>(utf8.mid(i + 1, 2).toInt(nullptr, 16));
        // "%41" becomes a plain "A", while "%2f" keeps its flag and comes out as "%2F".
        bytes.append({c, reserved.contains(c)});
        plain.append(c);
        i += 2;
    }
    if (valid) {
        QStringDecoder decoder(QStringDecoder::Utf8);
        (void)decoder.decode(plain);
        valid = !decoder.hasError();
    }
    // One malformed escape discards all the unescaping done so far. The text is then taken byte by
    // byte as it stands, and "%" is not legal, so "50%" gives "50%25".
    if (!valid) {
        bytes.clear();
        for (const char c : utf8)
            bytes.append({c, false});
    }
    QString out;
    // An escaped byte takes three characters, so this is the most the result can need.
    out.reserve(utf8.size() * 3);
    for (const auto &[c, keepEscaped] : bytes) {
        if (!keepEscaped && isLegal(c))
            out.append(QLatin1Char(c));
        else
            out.append(QStringLiteral("%%1").arg(static_cast<unsigned char>(c), 2, 16, QLatin1Char('0')).toUpper());
    }
    return out;
}

} // namespace

// Punycode encoding: the ASCII characters are copied first, then each other code point is written
// as a number that tells its value and its place. "bücher" gives "bcher-kva". Too little room
// returns BadArgument, overflow returns TooLong, and in both cases the length is left alone.
int PVPunycodeEncode(const char32_t *in, int inLength, char *out, int *outLength)
{
    if (!in || !out || !outLength || inLength < 0)
        return PVIDNAStatusBadArgument;
    const int room = *outLength;
    int written = 0;
    for (int j = 0; j < inLength; ++j) {
        if (in[j] < 0x80) {
            if (written >= room)
                return PVIDNAStatusBadArgument;
            out[written++] = static_cast<char>(in[j]);
        }
    }
    const int basic = written;
    int handled = basic;
    // The delimiter is written only after ASCII characters; "ü" alone gives "tda" with no hyphen.
    if (basic > 0) {
        if (written >= room)
            return PVIDNAStatusBadArgument;
        out[written++] = '-';
    }
    char32_t n = kPVPunyInitialN, delta = 0, bias = kPVPunyInitialBias;
    while (handled < inLength) {
        // Code points are handled in rising order: m becomes the smallest one not yet written.
        char32_t m = kPVPunyMaxInt;
        for (int j = 0; j < inLength; ++j)
            if (in[j] >= n && in[j] < m)
                m = in[j];
        if (m - n > (kPVPunyMaxInt - delta) / static_cast<char32_t>(handled + 1))
            return PVIDNAStatusTooLong;
        // Each value of n that is skipped counts once for every possible place among the
        // characters handled so far. For "bücher" n goes from 128 to 252 with 5 handled: 124 * 6 =
        // 744.
        delta += (m - n) * static_cast<char32_t>(handled + 1);
        n = m;
        for (int j = 0; j < inLength; ++j) {
            // Each smaller code point is one place passed; the "b" before "ü" makes 744 into 745.
            // Reaching 0 means that the count wrapped.
            if (in[j] < n && ++delta == 0)
                return PVIDNAStatusTooLong;
            if (in[j] != n)
                continue;
            char32_t q = delta;
            for (char32_t k = kPVPunyBase;; k += kPVPunyBase) {
                // The threshold is k - bias held between 1 and 26. A digit below it ends the
                // number, so numbers need no separator between them.
                const char32_t t = k <= bias ? kPVPunyTMin : k >= bias + kPVPunyTMax ? kPVPunyTMax : k - bias;
                if (q < t)
                    break;
                if (written >= room)
                    return PVIDNAStatusBadArgument;
                // With 745 and a bias of 72 the digits are 1 + 744 % 35 = 10 ("k") and 1 + 20 % 35
                // = 21 ("v"); what is left is 0, which the line after the loop writes as "a".
                out[written++] = PVUnicodeURLEncodeDigit(t + (q - t) % (kPVPunyBase - t));
                q = (q - t) / (kPVPunyBase - t);
            }
            if (written >= room)
                return PVIDNAStatusBadArgument;
            out[written++] = PVUnicodeURLEncodeDigit(q);
            bias = PVUnicodeURLAdapt(delta, static_cast<char32_t>(handled + 1), handled == basic);
            delta = 0;
            ++handled;
        }
        ++delta;
        ++n;
    }
    *outLength = written;
    return PVIDNAStatusOK;
}

// The reverse of PVPunycodeEncode: it takes the ASCII part, then reads one number for each further
// code point and inserts that code point at its place. Failures leave the length alone, though the
// output buffer may already be partly filled.
int PVPunycodeDecode(const char *in, int inLength, char32_t *out, int *outLength)
{
    if (!in || !out || !outLength || inLength < 0)
        return PVIDNAStatusBadArgument;
    const int room = *outLength;
    int basic = 0;
    // The last hyphen is the delimiter, since the ASCII part may contain hyphens of its own. With
    // none, or only one at the very start, the digits are read from position 0, where a hyphen
    // then fails as a digit.
    for (int j = 0; j < inLength; ++j)
        if (in[j] == '-')
            basic = j;
    if (basic > room)
        return PVIDNAStatusBadArgument;
    int written = 0;
    for (int j = 0; j < basic; ++j) {
        if (static_cast<unsigned char>(in[j]) >= 0x80)
            return PVIDNAStatusBadArgument;
        out[written++] = static_cast<unsigned char>(in[j]);
    }
    char32_t n = kPVPunyInitialN, i = 0, bias = kPVPunyInitialBias;
    for (int pos = basic > 0 ? basic + 1 : 0; pos < inLength; ++written) {
        const char32_t oldi = i;
        char32_t w = 1;
        for (char32_t k = kPVPunyBase;; k += kPVPunyBase) {
            // The input ended inside a number, before a digit below the threshold closed it.
            if (pos >= inLength)
                return PVIDNAStatusBadArgument;
            const char32_t digit = PVUnicodeURLDecodeDigit(static_cast<unsigned char>(in[pos++]));
            if (digit >= kPVPunyBase)
                return PVIDNAStatusBadArgument;
            if (digit > (kPVPunyMaxInt - i) / w)
                return PVIDNAStatusTooLong;
            i += digit * w;
            const char32_t t = k <= bias ? kPVPunyTMin : k >= bias + kPVPunyTMax ? kPVPunyTMax : k - bias;
            if (digit < t)
                break;
            if (w > kPVPunyMaxInt / (kPVPunyBase - t))
                return PVIDNAStatusTooLong;
            w *= kPVPunyBase - t;
        }
        const char32_t count = static_cast<char32_t>(written + 1);
        bias = PVUnicodeURLAdapt(i - oldi, count, oldi == 0);
        if (i / count > kPVPunyMaxInt - n)
            return PVIDNAStatusTooLong;
        // The number holds both value and place. For "kva" it is 745, with 6 characters after the
        // insertion: 745 / 6 = 124 moves n to 252 ("ü"), and 745 % 6 = 1 puts it after the "b".
        // The value is not limited to Unicode here; PVUnicodeURLToUTF16 refuses what does not fit.
        n += i / count;
        i %= count;
        if (written >= room)
            return PVIDNAStatusBadArgument;
        std::memmove(out + i + 1, out + i, (written - i) * sizeof(char32_t));
        // Stepping past the inserted code point matches the encoder, which goes on counting from
        // the next place.
        out[i++] = n;
    }
    *outLength = written;
    return PVIDNAStatusOK;
}

// Nameprep through ICU: case folding, NFKC and the checks for prohibited characters and mixed
// directions. The output is set only on success, and is then never empty.
int PVNameprep(const std::u32string &in, std::u32string *out)
{
    if (!out)
        return PVIDNAStatusBadArgument;
    // These checks come first so that the conversion to UTF-16 below cannot fail; its result is
    // not looked at.
    for (const char32_t cp : in) {
        if (cp > 0x10FFFF)
            return PVIDNAStatusCodePointTooLarge;
        if (cp >= 0xD800 && cp <= 0xDFFF)
            return PVIDNAStatusProhibited;
    }
    std::u16string units;
    PVUnicodeURLToUTF16(in, &units);
    UErrorCode error = U_ZERO_ERROR;
    UStringPrepProfile *profile = usprep_openByType(USPREP_RFC3491_NAMEPREP, &error);
    if (U_FAILURE(error))
        return PVIDNAStatusBadArgument;
    // Mapping and NFKC at most triple the length (the largest expansions of the tables).
    std::vector<UChar> prepared(units.size() * 4 + 16);
    UParseError parseError;
    const int32_t length = usprep_prepare(profile, reinterpret_cast<const UChar *>(units.data()),
                                          static_cast<int32_t>(units.size()), prepared.data(),
                                          static_cast<int32_t>(prepared.size()), USPREP_ALLOW_UNASSIGNED, &parseError,
                                          &error);
    // Closed before the status is examined, so that none of the returns below leaves the profile
    // open.
    usprep_close(profile);
    if (error == U_STRINGPREP_CHECK_BIDI_ERROR)
        return PVUnicodeURLBidiStatus(in);
    if (error == U_STRINGPREP_PROHIBITED_ERROR)
        return PVIDNAStatusProhibited;
    if (error == U_BUFFER_OVERFLOW_ERROR)
        return PVIDNAStatusTooLong;
    if (error == U_ILLEGAL_CHAR_FOUND || error == U_INVALID_CHAR_FOUND)
        return PVIDNAStatusUnpairedSurrogate;
    if (U_FAILURE(error))
        return PVIDNAStatusBadArgument;
    // A label can vanish in the mapping: a lone soft hyphen (U+00AD) maps to nothing. That is
    // reported apart from an input that was empty to begin with.
    if (length == 0)
        return in.empty() ? PVIDNAStatusEmptyNormalisation : PVIDNAStatusEmptyAfterMapping;
    std::u32string result;
    if (!PVUnicodeURLToCodePoints(reinterpret_cast<const char16_t *>(prepared.data()), length, &result))
        return PVIDNAStatusUnpairedSurrogate;
    // The mapping never removes code point 0 and Nameprep does not prohibit it.
    for (const char32_t cp : result)
        if (cp == 0)
            return PVIDNAStatusNullCodePoint;
    *out = std::move(result);
    return PVIDNAStatusOK;
}

// Converts one label, without separators, to ASCII; the result has 1 to 63 characters and no
// terminator. Both output arguments are set only on success. The destination must offer at least
// 256 characters, even for a short label.
int PVIDNALabelToASCII(const char16_t *src, int srcLength, char *dest, int *destLength)
{
    if (!src || !dest || !destLength || srcLength <= 0 || *destLength <= 0)
        return PVIDNAStatusBadArgument;
    if (srcLength > kPVUnicodeURLMaxLabelUnits || *destLength < kPVUnicodeURLLabelASCIIRoom)
        return PVIDNAStatusTooLong;
    std::u32string label;
    if (PVUnicodeURLHasNonASCII(src, srcLength)) {
        std::u32string points;
        if (!PVUnicodeURLToCodePoints(src, srcLength, &points))
            return PVIDNAStatusUnpairedSurrogate;
        if (const int status = PVNameprep(points, &label))
            return status;
    } else {
        // An ASCII label skips Nameprep and so keeps its upper-case letters.
        label.assign(src, src + srcLength);
    }
    bool nonASCII = false;
    for (const char32_t cp : label) {
        // Leaves ASCII letters, digits and the hyphen, plus everything above 127. It must run
        // after Nameprep, which can produce delimiters: U+2100 maps to "a/c", and its slash is
        // caught here.
        if (cp < 45 || cp == 46 || cp == 47 || (cp >= 58 && cp <= 64) || (cp >= 91 && cp <= 96)
            || (cp >= 123 && cp <= 127))
            return PVIDNAStatusSTD3Character;
        nonASCII = nonASCII || cp > 127;
    }
    if (label.front() == '-' || label.back() == '-')
        return PVIDNAStatusSTD3Hyphen;
    int length = 0;
    if (nonASCII) {
        // Only the lower-case prefix needs testing, because a label that is still non-ASCII has
        // been through Nameprep's case folding. Encoding it would put a second "xn--" in front of
        // the first.
        if (label.size() >= 4 && label.compare(0, 4, U"xn--") == 0)
            return PVIDNAStatusAlreadyACE;
        char body[kPVUnicodeURLMaxPunycodeBody];
        int bodyLength = kPVUnicodeURLMaxPunycodeBody;
        const int status =
            PVPunycodeEncode(label.data(), static_cast<int>(label.size()), body, &bodyLength);
        // The arguments are valid here, so BadArgument can only mean a lack of room.
        if (status == PVIDNAStatusBadArgument)
            return PVIDNAStatusTooLong; // the body did not fit its 252 characters
        if (status)
            return status;
        std::memcpy(dest, "xn--", 4);
        std::memcpy(dest + 4, body, bodyLength);
        length = bodyLength + 4;
    } else {
        if (label.size() > 63)
            return PVIDNAStatusLabelLength;
        for (const char32_t cp : label)
            dest[length++] = static_cast<char>(cp);
    }
    if (length < 1 || length > 63)
        return PVIDNAStatusLabelLength;
    *destLength = length;
    return PVIDNAStatusOK;
}

// Converts one label to Unicode. The source and destination must not overlap, and the destination
// needs room for at least 128 units.
int PVIDNALabelToUnicode(const char16_t *src, int srcLength, char16_t *dest, int *destLength)
{
    if (!src || !dest || !destLength || srcLength <= 0 || *destLength <= 0)
        return PVIDNAStatusBadArgument;
    if (srcLength > kPVUnicodeURLMaxLabelUnits || *destLength < kPVUnicodeURLMaxLabelUnits)
        return PVIDNAStatusTooLong;
    const int room = *destLength;
    // A later failure leaves the label as it was.
    std::memcpy(dest, src, srcLength * sizeof(char16_t));
    *destLength = srcLength;

    std::u32string label;
    if (PVUnicodeURLHasNonASCII(src, srcLength)) {
        std::u32string points;
        if (!PVUnicodeURLToCodePoints(src, srcLength, &points))
            return PVIDNAStatusUnpairedSurrogate;
        if (const int status = PVNameprep(points, &label))
            return status;
    } else {
        label.assign(src, src + srcLength);
    }

    std::u32string result = label;
    // The prefix is matched in either case, since an ASCII label has not been folded.
    const bool ace = label.size() >= 4 && (label[0] | 0x20) == 'x' && (label[1] | 0x20) == 'n' && label[2] == '-'
                     && label[3] == '-';
    if (ace) {
        std::string body;
        for (size_t i = 4; i < label.size(); ++i) {
            char32_t cp = label[i];
            if (cp > 127)
                return PVIDNAStatusBadArgument;
            // Lower-casing matters for the copied ASCII part, as the digits read the same in both
            // cases: "XN--BCHER-KVA" becomes "bücher".
            if (cp >= 'A' && cp <= 'Z')
                cp += 32;
            body.push_back(static_cast<char>(cp));
        }
        char32_t decoded[kPVUnicodeURLMaxDecodedLabel];
        int decodedLength = kPVUnicodeURLMaxDecodedLabel;
        if (const int status = PVPunycodeDecode(body.data(), static_cast<int>(body.size()), decoded, &decodedLength))
            return status;
        result.assign(decoded, decoded + decodedLength);
    }
    std::u16string units;
    if (!PVUnicodeURLToUTF16(result, &units))
        return PVIDNAStatusNotUTF16;
    if (static_cast<int>(units.size()) > room)
        return PVIDNAStatusTooLong;
    if (units.empty())
        return PVIDNAStatusRoundTrip;

    char ascii[kPVUnicodeURLLabelASCIIRoom];
    int asciiLength = kPVUnicodeURLLabelASCIIRoom;
    if (const int status = PVIDNALabelToASCII(units.data(), static_cast<int>(units.size()), ascii, &asciiLength))
        return status;
    // Refuses a label that the encoder would not have written: "xn--abc-" decodes to "abc", which
    // encodes to plain "abc". A label already in Unicode ends here too, since "bücher" encodes to
    // "xn--bcher-kva", and so it stays as it was written.
    if (!PVUnicodeURLEqualIgnoringASCIICase(std::string(ascii, asciiLength), label))
        return PVIDNAStatusRoundTrip;

    std::memcpy(dest, units.data(), units.size() * sizeof(char16_t));
    *destLength = static_cast<int>(units.size());
    return PVIDNAStatusOK;
}

namespace {

// The labels of a host one by one; each separator comes out as ".".
template <typename Unit, typename ConvertLabel>
int PVUnicodeURLConvertDomain(const char16_t *src, int srcLength, Unit *dest, int *destLength,
                              ConvertLabel convertLabel)
{
    if (!src || !dest || !destLength || srcLength <= 0 || *destLength <= 0)
        return PVIDNAStatusBadArgument;
    // The room is demanded up front, even for a short host. If a later label fails, the
    // destination may hold the earlier ones, but the length is unchanged.
    if (srcLength > kPVIDNAHostRoom || *destLength < kPVIDNAHostRoom)
        return PVIDNAStatusTooLong;
    const int room = *destLength;
    int written = 0;
    int start = 0;
    // Runs one step past the end so that the last label is converted without a separator after it.
    // Empty labels are skipped but their dots are written, so "a..b" and a trailing dot survive.
    for (int i = 0; i <= srcLength; ++i) {
        if (i < srcLength && !PVUnicodeURLIsSeparator(src[i]))
            continue;
        if (i > start) {
            std::vector<Unit> label(kPVUnicodeURLLabelASCIIRoom);
            int labelLength = kPVUnicodeURLLabelASCIIRoom;
            if (const int status = convertLabel(src + start, i - start, label.data(), &labelLength))
                return status;
            if (written + labelLength > room)
                return PVIDNAStatusTooLong;
            std::copy(label.data(), label.data() + labelLength, dest + written);
            written += labelLength;
        }
        if (i < srcLength) {
            if (written >= room)
                return PVIDNAStatusTooLong;
            dest[written++] = '.';
        }
        start = i + 1;
    }
    *destLength = written;
    return PVIDNAStatusOK;
}

} // namespace

int PVIDNAToASCII(const char16_t *src, int srcLength, char *dest, int *destLength)
{
    return PVUnicodeURLConvertDomain(src, srcLength, dest, destLength, PVIDNALabelToASCII);
}

// More lenient than the ASCII direction: a host with one bad label still gets its other labels
// decoded.
int PVIDNAToUnicode(const char16_t *src, int srcLength, char16_t *dest, int *destLength)
{
    const int status = PVUnicodeURLConvertDomain(
        src, srcLength, dest, destLength, [](const char16_t *label, int length, char16_t *out, int *outLength) {
            // A label that does not convert is written as it was; too long stays a failure.
            const int labelStatus = PVIDNALabelToUnicode(label, length, out, outLength);
            if (labelStatus == PVIDNAStatusOK)
                return labelStatus;
            if (length > kPVUnicodeURLMaxLabelUnits)
                return static_cast<int>(PVIDNAStatusTooLong);
            // At most 128 units reach this point, and the label buffer of the caller holds 256.
            std::memcpy(out, label, length * sizeof(char16_t));
            *outLength = length;
            return static_cast<int>(PVIDNAStatusOK);
        });
    // The terminator is added only if there is room for it, and the length does not count it;
    // callers must go by the length.
    if (status == PVIDNAStatusOK && *destLength < kPVIDNAHostRoom)
        dest[*destLength] = 0;
    return status;
}

// A status other than OK, such as for a host with an underscore in the ASCII direction, gives back
// the host unchanged instead of an error.
QString PVConvertHost(const QString &host, PVIDNADirection direction)
{
    if (host.isEmpty())
        return host;
    const auto *units = reinterpret_cast<const char16_t *>(host.utf16());
    if (direction == PVIDNADirection::ASCII) {
        char out[kPVIDNAHostRoom];
        int length = kPVIDNAHostRoom;
        if (PVIDNAToASCII(units, static_cast<int>(host.size()), out, &length) != PVIDNAStatusOK)
            return host;
        return QString::fromLatin1(out, length);
    }
    char16_t out[kPVIDNAHostRoom];
    int length = kPVIDNAHostRoom;
    if (PVIDNAToUnicode(units, static_cast<int>(host.size()), out, &length) != PVIDNAStatusOK)
        return host;
    return QString::fromUtf16(out, length);
}

QString PVConvertURLString(const QString &string, PVIDNADirection direction)
{
    if (string.isEmpty())
        return QString();
    const auto [scheme, afterScheme] = PVUnicodeURL::splitAfterString(string, QStringLiteral(":"));
    // Only a "//" right after the scheme opens an authority; one further on (in a mail link's
    // query, say) belongs to the path.
    QString slashes;
    QString rest = afterScheme;
    if (afterScheme.startsWith(QLatin1String("//"))) {
        slashes = afterScheme.left(2);
        rest = afterScheme.mid(2);
    }
    const auto [authority, tail] = PVUnicodeURL::splitBeforeCharactersInSet(rest, QStringLiteral("/?#"));
    const auto [user, hostAndPort] = PVUnicodeURL::splitAfterString(authority, QStringLiteral("@"));
    // An IPv6 host such as "[::1]:80" is cut at its first colon into "[" and "::1]:80". Neither
    // the host conversion nor the escaping changes these, so they join up again as they were.
    const auto [host, port] = PVUnicodeURL::splitBeforeCharactersInSet(hostAndPort, QStringLiteral(":"));
    return scheme + slashes + user + PVConvertHost(host, direction) + PVUnicodeURLCanonicalEscapes(port + tail);
}

QPair<QString, QString> PVUnicodeURL::splitAfterString(const QString &text, const QString &separator)
{
    const qsizetype index = text.indexOf(separator);
    if (index < 0)
        return {QString(QLatin1String("")), text};
    return {text.left(index + separator.size()), text.mid(index + separator.size())};
}

// Here the character found begins the second part, and without a match the whole text is the first
// part, the opposite of splitAfterString.
QPair<QString, QString> PVUnicodeURL::splitBeforeCharactersInSet(const QString &text, const QString &characters)
{
    for (qsizetype i = 0; i < text.size(); ++i)
        if (characters.contains(text.at(i)))
            return {text.left(i), text.mid(i)};
    return {text, QString(QLatin1String(""))};
}

QUrl PVUnicodeURL::initWithUnicodeString(const QString &string)
{
    const QString converted = PVConvertURLString(string, PVIDNADirection::ASCII);
    if (converted.isEmpty())
        return QUrl();
    // A host that could not be converted arrives here as it was typed, so it is QUrl that accepts
    // or refuses it; a refusal gives an empty URL.
    const QUrl url(converted, QUrl::StrictMode);
    return url.isValid() ? url : QUrl();
}

// Only the host becomes readable. Non-ASCII characters in the path, query and fragment stay
// percent-escaped, because the escaping is the same in both directions.
QString PVUnicodeURL::unicodeAbsoluteString(const QUrl &url)
{
    return PVConvertURLString(url.toString(QUrl::FullyEncoded), PVIDNADirection::Unicode);
}

QString PVUnicodeURL::unicodeHost(const QUrl &url)
{
    // The encoded form is asked for so that the labels arrive as "xn--" and are decoded by the
    // rules here.
    return PVConvertHost(url.host(QUrl::FullyEncoded), PVIDNADirection::Unicode);
}

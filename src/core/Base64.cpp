/*
 * Turns bytes into padded Base64 text and back, three bytes to four characters. The Qt-typed
 * overloads forward to the pointer-and-length ones, which do the work. Decoding gives either the
 * complete data or nothing, never a partial result.
 */
#include "core/Base64.h"

#include <array>

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Value of each ASCII character in the alphabet; -1 marks a character outside it.
const std::array<signed char, 128> &decodingTable()
{
    static const std::array<signed char, 128> table = [] {
        std::array<signed char, 128> t{};
        t.fill(-1);
        for (int i = 0; i < 64; ++i)
            t[static_cast<unsigned char>(kAlphabet[i])] = static_cast<signed char>(i);
        return t;
    }();
    return table;
}

} // namespace

QString Base64::encode(const QByteArray &data)
{
    return encode(data.constData(), data.size());
}

QString Base64::encode(const char *bytes, qsizetype length)
{
    if (!bytes || length <= 0)
        return QStringLiteral("");
    QByteArray out;
    // The division rounds up to whole groups: 4 bytes give 4 * ((4 + 2) / 3) = 8 characters.
    out.resize(4 * ((length + 2) / 3));
    const auto *in = reinterpret_cast<const unsigned char *>(bytes);
    qsizetype o = 0;
    for (qsizetype i = 0; i < length; i += 3) {
        const qsizetype remaining = length - i;
        const quint32 b0 = in[i];
        const quint32 b1 = remaining > 1 ? in[i + 1] : 0;
        const quint32 b2 = remaining > 2 ? in[i + 2] : 0;
        // Missing bytes count as zero bits: the single byte 0x4D makes 0x4D0000, whose first two
        // sextets are 19 and 16, giving "TQ==".
        const quint32 group = (b0 << 16) | (b1 << 8) | b2;
        out[o++] = kAlphabet[(group >> 18) & 0x3F];
        out[o++] = kAlphabet[(group >> 12) & 0x3F];
        out[o++] = remaining > 1 ? kAlphabet[(group >> 6) & 0x3F] : '=';
        out[o++] = remaining > 2 ? kAlphabet[group & 0x3F] : '=';
    }
    return QString::fromLatin1(out);
}

std::optional<QByteArray> Base64::decode(const QString &text)
{
    QByteArray ascii;
    ascii.reserve(text.size());
    for (const QChar c : text) {
        // Checked before narrowing, because U+0141 cut to one byte would be 0x41 and pass as "A".
        if (c.unicode() > 0x7F)
            return std::nullopt;
        ascii.append(char(c.unicode()));
    }
    return decode(ascii.constData(), ascii.size());
}

std::optional<QByteArray> Base64::decode(const char *text, qsizetype length)
{
    if (!text || length < 0 || length % 4 != 0)
        return std::nullopt;
    while (length > 0 && text[length - 1] == '=')
        --length;
    const auto &table = decodingTable();
    // Counted without the padding: "TQ==" leaves 2 characters, and 2 * 3 / 4 = 1 byte.
    const qsizetype outLength = (length * 3) / 4;
    QByteArray out;
    out.resize(outLength);
    qsizetype o = 0;
    for (qsizetype i = 0; i < length; i += 4) {
        quint32 values[4] = {0, 0, 0, 0};
        for (int k = 0; k < 4; ++k) {
            if (i + k >= length)
                break; // past the end counts as "A"
            const auto c = static_cast<unsigned char>(text[i + k]);
            const int v = c < 128 ? table[c] : -1;
            if (v < 0)
                return std::nullopt;
            values[k] = quint32(v);
        }
        // Each cast keeps the low eight bits, dropping those that belong to the neighbouring byte.
        const char bytes[3] = {char((values[0] << 2) | (values[1] >> 4)), char((values[1] << 4) | (values[2] >> 2)),
                               char((values[2] << 6) | values[3])};
        // The bound on outLength discards the bytes that come from the filler values of a short
        // last group.
        for (int k = 0; k < 3 && o < outLength; ++k)
            out[o++] = bytes[k];
    }
    return out;
}

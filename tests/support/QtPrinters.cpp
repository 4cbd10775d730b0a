/*
 * Writes Qt values as readable text to the stream GoogleTest uses for its messages. The text and
 * list printers share printQuoted(), so a string looks the same alone or inside a list, while
 * bytes have an escaping of their own that keeps to ASCII. States that a plain value would hide,
 * such as null, empty or invalid, are spelled out in words without quotes, so they can't be
 * mistaken for content.
 */
#include "support/QtPrinters.h"

#include <QDebug>

namespace {

// A text in double quotes, with the quote, the backslash and the characters that do not print
// escaped, so that two texts that differ in a blank or a control character look different.
void printQuoted(const QString &text, std::ostream *out)
{
    std::string quoted = "\"";
    for (const QChar ch : text) {
        if (ch == QLatin1Char('"') || ch == QLatin1Char('\\')) {
            quoted += '\\';
            quoted += char(ch.unicode());
        } else if (ch == QLatin1Char('\n')) {
            quoted += "\\n";
        } else if (ch == QLatin1Char('\t')) {
            quoted += "\\t";
        } else if (ch.unicode() < 0x20 || ch.unicode() == 0x7f) {
            // Two hex digits, padded with zero, are enough because only codes below 0x20 and 0x7f
            // get here: the escape character 0x1b becomes \x1b.
            quoted += QStringLiteral("\\x%1").arg(ch.unicode(), 2, 16, QLatin1Char('0')).toStdString();
        } else {
            quoted += QString(ch).toStdString();
        }
    }
    quoted += '"';
    *out << quoted;
}

}

void PrintTo(const QString &text, std::ostream *out)
{
    // Qt's == treats a null and an empty string as equal, so the difference is shown here: null
    // prints as words, empty as "".
    if (text.isNull())
        *out << "null QString";
    else
        printQuoted(text, out);
}

void PrintTo(const QStringList &texts, std::ostream *out)
{
    *out << "{";
    // Items go straight to printQuoted(), so a null item shows as "" here. An empty list prints as
    // {}.
    for (qsizetype index = 0; index < texts.size(); ++index) {
        if (index)
            *out << ", ";
        printQuoted(texts.at(index), out);
    }
    *out << "}";
}

void PrintTo(const QByteArray &bytes, std::ostream *out)
{
    if (bytes.isNull()) {
        *out << "null QByteArray";
        return;
    }
    std::string shown = "b\"";
    for (const char byte : bytes) {
        // Plain char may be signed, which would make bytes from 0x80 up negative and the digit
        // lookups below index outside the table.
        const auto value = static_cast<unsigned char>(byte);
        if (byte == '"' || byte == '\\') {
            shown += '\\';
            shown += byte;
        } else if (value >= 0x20 && value < 0x7f) {
            shown += byte;
        } else {
            static const char digits[] = "0123456789abcdef";
            shown += "\\x";
            // High half first, then the low half: 0xe9 gives digits[14] and digits[9], so \xe9.
            shown += digits[value >> 4];
            shown += digits[value & 0xf];
        }
    }
    // The size counts real bytes, not the escaped characters: the two bytes a and 0x00 print as
    // b"a\x00" (2 bytes).
    shown += "\" (" + std::to_string(bytes.size()) + " bytes)";
    *out << shown;
}

void PrintTo(const QUrl &url, std::ostream *out)
{
    // Tested before validity because QUrl reports an empty URL as not valid too.
    if (url.isEmpty())
        *out << "empty QUrl";
    else
        *out << "QUrl(" << url.toString().toStdString() << (url.isValid() ? ")" : ", invalid)");
}

void PrintTo(const QPoint &point, std::ostream *out)
{
    *out << "QPoint(" << point.x() << ", " << point.y() << ")";
}

void PrintTo(const QPointF &point, std::ostream *out)
{
    *out << "QPointF(" << point.x() << ", " << point.y() << ")";
}

void PrintTo(const QSize &size, std::ostream *out)
{
    *out << "QSize(" << size.width() << " x " << size.height() << ")";
}

void PrintTo(const QRect &rect, std::ostream *out)
{
    *out << "QRect(" << rect.x() << ", " << rect.y() << ", " << rect.width() << " x " << rect.height() << ")";
}

void PrintTo(const QRectF &rect, std::ostream *out)
{
    *out << "QRectF(" << rect.x() << ", " << rect.y() << ", " << rect.width() << " x " << rect.height() << ")";
}

void PrintTo(const QVariant &value, std::ostream *out)
{
    if (!value.isValid()) {
        *out << "invalid QVariant";
        return;
    }
    // Qt's own debug form names the type and shows lists and maps item by item.
    QString shown;
    // The temporary QDebug ends with this statement, so shown is complete when the next line reads
    // it.
    QDebug(&shown).nospace() << value;
    *out << shown.toStdString();
}

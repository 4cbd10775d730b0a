#include "epub/util/BRColorHex.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace {

int hexDigitValue(QChar c)
{
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
        return c.unicode() - '0';
    if (c >= QLatin1Char('a') && c <= QLatin1Char('f'))
        return c.unicode() - 'a' + 10;
    if (c >= QLatin1Char('A') && c <= QLatin1Char('F'))
        return c.unicode() - 'A' + 10;
    return -1;
}

// As a hexadecimal scanner reads: blanks skipped, "0x" allowed, up to the first non-digit; a
// value past 64 bits stays at the largest. False when no digit is read.
bool scanHex(const QString &text, std::uint64_t *value)
{
    qsizetype i = 0;
    while (i < text.size() && text.at(i).isSpace())
        ++i;
    if (i + 1 < text.size() && text.at(i) == QLatin1Char('0') && (text.at(i + 1) == QLatin1Char('x') || text.at(i + 1) == QLatin1Char('X'))
        && i + 2 < text.size() && hexDigitValue(text.at(i + 2)) >= 0)
        i += 2;
    bool any = false;
    std::uint64_t v = 0;
    for (; i < text.size(); ++i) {
        const int digit = hexDigitValue(text.at(i));
        if (digit < 0)
            break;
        any = true;
        v = v > (std::numeric_limits<std::uint64_t>::max() >> 4) ? std::numeric_limits<std::uint64_t>::max() : (v << 4) | std::uint64_t(digit);
    }
    *value = v;
    return any;
}

double nibble(std::uint64_t v, int shift)
{
    return double((v >> shift) & 0xF) / 15.0;
}

double byteAt(std::uint64_t v, int shift)
{
    return double((v >> shift) & 0xFF) / 255.0;
}

// A component as a byte, cut toward zero. The colour keeps 16 bits per component, so a value
// made from a byte comes back a hair below it: the last bits of that are not a fraction.
int componentByte(double component)
{
    return int(std::floor(component * 255.0 + 1e-9));
}

} // namespace

QColor BRColorHex::colorFromHexString(const QString &text)
{
    const QColor black = QColor::fromRgbF(0, 0, 0, 1);
    if (!text.startsWith(QLatin1Char('#')))
        return black;
    const QString digits = text.mid(1);
    std::uint64_t v = 0;
    if (!scanHex(digits, &v))
        return black;
    switch (digits.size()) {
    case 3:
        return QColor::fromRgbF(float(nibble(v, 8)), float(nibble(v, 4)), float(nibble(v, 0)), 1);
    case 4:
        return QColor::fromRgbF(float(nibble(v, 12)), float(nibble(v, 8)), float(nibble(v, 4)), float(nibble(v, 0)));
    case 6:
        return QColor::fromRgbF(float(byteAt(v, 16)), float(byteAt(v, 8)), float(byteAt(v, 0)), 1);
    case 8:
        return QColor::fromRgbF(float(byteAt(v, 24)), float(byteAt(v, 16)), float(byteAt(v, 8)), float(byteAt(v, 0)));
    default:
        return black;
    }
}

QString BRColorHex::hexString(const QColor &color, bool includeAlpha)
{
    const QColor rgb = color.toRgb();
    QString text = QStringLiteral("#%1%2%3")
                       .arg(componentByte(rgb.redF()), 2, 16, QLatin1Char('0'))
                       .arg(componentByte(rgb.greenF()), 2, 16, QLatin1Char('0'))
                       .arg(componentByte(rgb.blueF()), 2, 16, QLatin1Char('0'));
    if (includeAlpha)
        text += QStringLiteral("%1").arg(componentByte(rgb.alphaF()), 2, 16, QLatin1Char('0'));
    return text.toUpper();
}

QColor BRColorHex::highlightTint(const QColor &color)
{
    if (!color.isValid())
        return color;
    float hue = 0;
    float saturation = 0;
    float brightness = 0;
    float alpha = 0;
    color.toHsv().getHsvF(&hue, &saturation, &brightness, &alpha);
    // A grey has no hue of its own: it is read as hue 0.
    return QColor::fromHsvF(hue < 0 ? 0 : hue, 0.3f, 1.0f, alpha);
}

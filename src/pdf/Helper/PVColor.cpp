/*
 * Builds colours from QColor values, PDF arrays, hexadecimal text, brace text and web strings, and
 * converts them back to QColor or text. A colour is a model plus a component list with alpha last:
 * two numbers for monochrome, four for RGB, five for CMYK. Channel arithmetic goes through getRed,
 * so a colour that cannot supply RGB gets a fallback instead: none, the colour itself, zero or an
 * empty string. Parsers report unusable input as none. The free functions at the end work in hue,
 * saturation and value to derive pairs of background shades, and wrap the class for callers that
 * hold plain QColor values.
 */
#include "pdf/Helper/PVColor.h"

#include "pdf/Helper/PVUtilities.h"
#include "pdf/PVGlobals.h"

#include <algorithm>
#include <cctype>
#include <cfloat>
#include <cmath>

namespace {

double pvColorUnit(double value)
{
    return std::clamp(value, 0.0, 1.0);
}

// Reads an unsigned hexadecimal number at the start of the text (after white space, with an
// optional "0x"), as a scanner would; none when no digit follows.
std::optional<quint32> pvColorScanHex(const QString &text)
{
    qsizetype i = 0;
    while (i < text.size() && text.at(i).isSpace())
        ++i;
    // The prefix is skipped only when a hexadecimal digit follows it. "0x1F" gives 31, while
    // "0xZZ" stops at the x and gives 0 from its leading zero.
    if (text.mid(i, 2).compare(QLatin1String("0x"), Qt::CaseInsensitive) == 0
        && i + 2 < text.size() && isxdigit(text.at(i + 2).toLatin1()))
        i += 2;
    quint64 value = 0;
    qsizetype digits = 0;
    while (i < text.size() && isxdigit(text.at(i).toLatin1()) && text.at(i).unicode() < 128) {
        // Capping after each digit keeps the next multiplication by 16 far inside 64 bits, so text
        // of any length saturates instead of wrapping: "123456789" gives 0xFFFFFFFF.
        value = std::min<quint64>(value * 16 + quint64(QString(text.at(i)).toUInt(nullptr, 16)), 0xFFFFFFFFull);
        ++i;
        ++digits;
    }
    if (digits == 0)
        return std::nullopt;
    return quint32(value);
}

// Order matters to the nearest-colour search, which keeps the first of equally distant entries.
// Each channel passes through float, so the stored values carry single-precision rounding.
QList<QPair<QString, PVColor>> pvColorAnnotationColors()
{
    const auto c = [](double r, double g, double b) { return PVColor::rgb(double(float(r)), double(float(g)), double(float(b))); };
    return {
        {QStringLiteral("hl-yellow"), c(0.988, 0.929, 0.549)}, {QStringLiteral("hl-green"), c(0.812, 0.961, 0.651)},
        {QStringLiteral("hl-blue"), c(0.761, 0.871, 1)},       {QStringLiteral("hl-pink"), c(1, 0.749, 1)},
        {QStringLiteral("note-yellow"), c(0.95, 0.87, 0.28)},  {QStringLiteral("note-orange"), c(1, 0.5, 0)},
        {QStringLiteral("note-red"), c(1, 0.2, 0)},            {QStringLiteral("note-purple"), c(0.9, 0.2, 1)},
        {QStringLiteral("note-blue"), c(0, 0.6, 1)},           {QStringLiteral("note-green"), c(0.45, 1, 0)},
        {QStringLiteral("ul-green"), c(0.102, 0.702, 0.349)},  {QStringLiteral("ul-blue"), c(0, 0.251, 1)},
        {QStringLiteral("ul-red"), c(0.969, 0.38, 0.329)},
    };
}

// Drops everything up to the first hyphen, so "hl-yellow" and "note-yellow" both become "yellow".
QString pvColorDisplayKey(const QString &internalName)
{
    return internalName.section(QLatin1Char('-'), 1);
}

} // namespace

// CMYK keeps its own components; a colour in another QColor model, such as HSV, is converted to
// RGB first.
PVColor PVColor::fromQColor(const QColor &color)
{
    if (color.spec() == QColor::Cmyk)
        return cmyk(color.cyanF(), color.magentaF(), color.yellowF(), color.blackF(), color.alphaF());
    const QColor c = color.toRgb();
    return rgb(c.redF(), c.greenF(), c.blueF(), c.alphaF());
}

// The component count is checked against the model before indexing; a mismatch gives an invalid
// QColor.
QColor PVColor::toQColor() const
{
    switch (m_model) {
    case Monochrome:
        return m_components.size() == 2 ? QColor::fromRgbF(m_components[0], m_components[0], m_components[0], m_components[1])
                                         : QColor();
    case RGB:
        return m_components.size() == 4 ? QColor::fromRgbF(m_components[0], m_components[1], m_components[2], m_components[3])
                                         : QColor();
    case CMYK:
        return m_components.size() == 5
                   ? QColor::fromCmykF(m_components[0], m_components[1], m_components[2], m_components[3], m_components[4])
                   : QColor();
    }
    return QColor();
}

// The first component serves both models: it is red in RGB and the white level in monochrome. The
// green and blue getters repeat that white level, so a grey reads as three equal channels.
std::optional<double> PVColor::redComponent() const
{
    if (!canProvideRGBColor())
        return std::nullopt;
    return m_components.first();
}

std::optional<double> PVColor::greenComponent() const
{
    if (!canProvideRGBColor())
        return std::nullopt;
    return m_model == RGB ? m_components.at(1) : m_components.first();
}

std::optional<double> PVColor::blueComponent() const
{
    if (!canProvideRGBColor())
        return std::nullopt;
    return m_model == RGB ? m_components.at(2) : m_components.first();
}

std::optional<double> PVColor::whiteComponent() const
{
    if (m_model != Monochrome || m_components.isEmpty())
        return std::nullopt;
    return m_components.first();
}

// On false the outputs are left untouched, so callers that ignore the result must initialise them
// first. Null pointers are skipped, which lets a caller ask for some channels only.
bool PVColor::getRed(double *red, double *green, double *blue, double *alpha) const
{
    if (!canProvideRGBColor())
        return false;
    if (red)
        *red = *redComponent();
    if (green)
        *green = *greenComponent();
    if (blue)
        *blue = *blueComponent();
    if (alpha)
        *alpha = alphaComponent();
    return true;
}

std::optional<PVColor> PVColor::colorByMultiplying(double red, double green, double blue, double alpha) const
{
    double r, g, b, a;
    if (!getRed(&r, &g, &b, &a))
        return std::nullopt;
    return rgb(pvColorUnit(r * red), pvColorUnit(g * green), pvColorUnit(b * blue), pvColorUnit(a * alpha));
}

// Adds the same amount to each channel and stops at 1, so the hue can shift once a channel
// saturates: (0.9, 0.5, 0.5) with delta 0.2 gives (1, 0.7, 0.7). Alpha is kept, and a monochrome
// colour comes back as RGB.
PVColor PVColor::lightenedColor(double delta) const
{
    double r, g, b, a;
    if (!getRed(&r, &g, &b, &a))
        return *this;
    return rgb(std::min(r + delta, 1.0), std::min(g + delta, 1.0), std::min(b + delta, 1.0), a);
}

PVColor PVColor::darkenedColor(double delta) const
{
    double r, g, b, a;
    if (!getRed(&r, &g, &b, &a))
        return *this;
    return rgb(std::max(r - delta, 0.0), std::max(g - delta, 0.0), std::max(b - delta, 0.0), a);
}

// The choice goes by component count, not by model: grey (0.5, 1) becomes (0.5, 0.5, 0.5, 1).
// CMYK, with five components, is returned as it is, so the result may still not be RGB.
PVColor PVColor::colorInRGBColorSpace() const
{
    if (m_components.size() > 3 || m_components.size() < 2)
        return *this;
    return rgb(m_components[0], m_components[0], m_components[0], m_components[1]);
}

double PVColor::brightness() const
{
    if (m_components.isEmpty())
        return 0;
    double r = 0, g = 0, b = 0;
    if (!colorInRGBColorSpace().getRed(&r, &g, &b, nullptr))
        return 0;
    // The weights add up to 1000, so white gives 1 and pure red gives 0.299.
    return (299 * r + 587 * g + 114 * b) / 1000;
}

QString PVColor::webColorString() const
{
    double r, g, b;
    if (!getRed(&r, &g, &b, nullptr))
        return {};
    // The conversion to an integer truncates: 0.5 becomes 127.5, then 127, written "7F". Negative
    // values are raised to 0 first because the target type is unsigned.
    const auto hex = [](double v) { return QStringLiteral("%1").arg(qulonglong(std::max(0.0, v * 255)), 2, 16, QLatin1Char('0')).toUpper(); };
    return QLatin1Char('#') + hex(r) + hex(g) + hex(b);
}

// Writes the brace form that colorFromString reads back, where the count of numbers alone tells
// the models apart. Three decimals are kept, so 1/3 returns as 0.333.
QString PVColor::stringFromColor() const
{
    const auto f = [](double v) { return QString::number(v, 'f', 3); };
    if (m_model == RGB && m_components.size() == 4)
        return QStringLiteral("{%1, %2, %3, %4}").arg(f(m_components[0]), f(m_components[1]), f(m_components[2]), f(m_components[3]));
    if (m_model == Monochrome && m_components.size() == 2)
        return QStringLiteral("{%1, %2}").arg(f(m_components[0]), f(m_components[1]));
    return {};
}

// Uses straight-line distance between RGB triples and ignores alpha. A colour without RGB values
// keeps the zeros set before getRed and is therefore measured as black. An empty candidate list
// gives an empty name.
QString PVColor::closestColorNameFromSelection(const QList<QPair<QString, PVColor>> &candidates) const
{
    double r = 0, g = 0, b = 0;
    getRed(&r, &g, &b, nullptr);
    double best = FLT_MAX;
    QString name;
    for (const auto &[candidateName, candidate] : candidates) {
        double cr = 0, cg = 0, cb = 0;
        candidate.getRed(&cr, &cg, &cb, nullptr);
        const double distance = std::sqrt((r - cr) * (r - cr) + (g - cg) * (g - cg) + (b - cb) * (b - cb));
        // The strict comparison keeps the earlier candidate on a tie.
        if (distance < best) {
            best = distance;
            name = candidateName;
        }
    }
    return name;
}

QString PVColor::closestAnnotationColorName() const
{
    QList<QPair<QString, PVColor>> candidates = pvColorAnnotationColors();
    const QList<QPair<const char *, PVColor>> plain = {
        {"red", rgb(1, 0, 0)},         {"green", rgb(0, 1, 0)},      {"blue", rgb(0, 0, 1)},
        {"yellow", rgb(1, 1, 0)},      {"orange", rgb(1, 0.502, 0)}, {"cyan", rgb(0, 1, 1)},
        {"pink", rgb(1, 0, 1)},        {"gray", rgb(0.5, 0.5, 0.5)}, {"white", rgb(1, 1, 1)},
        {"black", rgb(0, 0, 0)},
    };
    // Must be taken before the plain colours are appended: it marks where the internal names end.
    // Those still need their prefix removed and a translation, while the plain names are
    // translated as they are added.
    const qsizetype internalCount = candidates.size();
    for (const auto &[key, color] : plain)
        candidates.append({PVLocalize(QString::fromLatin1(key)), color});
    const QString name = closestColorNameFromSelection(candidates);
    for (qsizetype i = 0; i < internalCount; ++i) {
        if (candidates.at(i).first == name)
            return PVLocalize(pvColorDisplayKey(name));
    }
    return name;
}

// The number of elements selects the colour space, as for a PDF annotation's colour: none means
// transparent, one grey, three RGB, four CMYK. Other counts are refused.
std::optional<PVColor> PVColor::fromPDFArray(const QVariantList &array)
{
    QList<double> numbers;
    for (const QVariant &element : array) {
        bool ok = false;
        const double value = element.toDouble(&ok);
        const int type = element.typeId();
        const bool numeric = type == QMetaType::Int || type == QMetaType::LongLong || type == QMetaType::Double
                             || type == QMetaType::UInt || type == QMetaType::ULongLong || type == QMetaType::Float;
        if (!numeric || !ok)
            return std::nullopt;
        numbers.append(value);
    }
    switch (numbers.size()) {
    case 0:
        return white(0, 0);
    case 1:
        return white(numbers[0], 1);
    case 3:
        return rgb(numbers[0], numbers[1], numbers[2], 1);
    case 4:
        return cmyk(numbers[0], numbers[1], numbers[2], numbers[3], 1);
    default:
        return std::nullopt;
    }
}

std::optional<PVColor> PVColor::fromPDFDictionary(const QVariantMap &dictionary)
{
    const QVariant value = dictionary.value(QStringLiteral("C"));
    // A missing entry yields an empty variant and so none, whereas an empty list that is present
    // yields the transparent colour.
    if (value.typeId() != QMetaType::QVariantList)
        return std::nullopt;
    return fromPDFArray(value.toList());
}

// Reads one whole number, so short text is not expanded: "FFF" is 0x000FFF, giving red 0, green 15
// and blue 255. An eight-digit value loses its top byte and stays opaque, and a leading "#" gives
// none.
std::optional<PVColor> PVColor::colorWithHexString(const QString &text)
{
    const auto value = pvColorScanHex(text);
    if (!value)
        return std::nullopt;
    return colorWithRGBHex(*value, false);
}

PVColor PVColor::colorWithRGBHex(quint32 hex, bool allowTransparency)
{
    // The single-precision quotient is slightly above 1/255, so a byte scaled by it and later
    // truncated by webColorString comes back as the same byte.
    const double unit = double(1.0f / 255.0f);
    return rgb(((hex >> 16) & 0xFF) * unit, ((hex >> 8) & 0xFF) * unit, (hex & 0xFF) * unit,
               allowTransparency ? ((hex >> 24) & 0xFF) * unit : 1);
}

std::optional<PVColor> PVColor::colorFromString(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (!trimmed.startsWith(QLatin1Char('{')) || !trimmed.endsWith(QLatin1Char('}')))
        return std::nullopt;
    // Empty braces produce one empty part, which fails the number test below, so "{}" gives none.
    const QStringList parts = trimmed.mid(1, trimmed.size() - 2).split(QLatin1Char(','));
    QList<double> numbers;
    for (const QString &part : parts) {
        bool ok = false;
        const double value = part.trimmed().toDouble(&ok);
        if (!ok)
            return std::nullopt;
        numbers.append(value);
    }
    if (numbers.size() == 2)
        return white(numbers[0], numbers[1]);
    if (numbers.size() == 4)
        return rgb(numbers[0], numbers[1], numbers[2], numbers[3]);
    return std::nullopt;
}

std::optional<PVColor> PVColor::colorFromWebColorString(const QString &text)
{
    QString hex = text;
    while (hex.startsWith(QLatin1Char('#')))
        hex.remove(0, 1);
    while (hex.endsWith(QLatin1Char('#')))
        hex.chop(1);
    if (hex.size() != 3 && hex.size() != 6)
        return std::nullopt;
    // One digit per channel for the short form, two for the long one. A single digit is doubled,
    // so "F80" reads as FF, 88, 00.
    const int width = hex.size() / 3;
    double values[3];
    for (int i = 0; i < 3; ++i) {
        QString part = hex.mid(i * width, width);
        if (width == 1)
            part += part;
        bool ok = false;
        const uint value = part.toUInt(&ok, 16);
        // toUInt accepts a sign, so without this test a part such as "+F" would count as 15.
        if (!ok || part.contains(QLatin1Char('+')) || part.contains(QLatin1Char('-')))
            return std::nullopt;
        values[i] = value / 255.0;
    }
    return rgb(values[0], values[1], values[2], 1);
}

std::optional<PVColor> PVColor::colorFromPropertyRepresentation(const QVariant &value)
{
    // The exact type is required: a variant that holds a QColor is not converted and ends as none.
    if (value.canConvert<PVColor>() && value.typeId() == qMetaTypeId<PVColor>())
        return value.value<PVColor>();
    if (value.typeId() == QMetaType::QString) {
        if (auto color = colorFromString(value.toString()))
            return color;
        return colorFromWebColorString(value.toString());
    }
    return std::nullopt;
}

double PVColor::selectionAlpha()
{
    return double(0.2f);
}

PVColor PVColor::selectionColor()
{
    const double s = selectionAlpha();
    // Solves for the colour that, painted over white at selectionAlpha, appears as (0.8, 0.87,
    // 0.93). For green, (0.2 - 0.13) / 0.2 = 0.35, and 0.35 * 0.2 + 0.8 = 0.87. The returned
    // colour is itself opaque, so the caller has to apply the alpha.
    return rgb((s - 0.2) / s, (s - 0.13) / s, (s - 0.07) / s, 1);
}

PVColor PVColor::guideColor()
{
    return rgb(252 / 255.0, 191 / 255.0, 32 / 255.0, 1);
}

PVColor PVColor::groupTableViewBlueColor()
{
    return rgb(81 / 255.0, 102 / 255.0, 145 / 255.0, 1);
}

// Hue is in degrees from 0 up to 360, or -1 for black, which callers must handle before using it
// as an angle. All three outputs are written unconditionally and must not be null.
void PVRGBToHSV(double red, double green, double blue, double *hue, double *saturation, double *value)
{
    const double maximum = std::max({red, green, blue});
    const double minimum = std::min({red, green, blue});
    *value = maximum;
    // Returning here also avoids dividing by a zero maximum below.
    if (maximum == 0) {
        *saturation = 0;
        *hue = -1;
        return;
    }
    const double delta = maximum - minimum;
    *saturation = delta / maximum;
    if (delta == 0) {
        // A grey has no hue; red's sector stands for it.
        *hue = 0;
        return;
    }
    double h;
    // The largest channel picks the base position on the colour wheel, and the other two give the
    // offset from it. For (1, 0.85, 0.25) that is 0.6 / 0.75 = 0.8, or 48 degrees.
    if (red == maximum)
        h = (green - blue) / delta;
    else if (green == maximum)
        h = 2 + (blue - red) / delta;
    else
        h = 4 + (red - green) / delta;
    h *= 60;
    // Red with more blue than green falls below zero: (1, 0, 0.5) gives -30, which becomes 330.
    if (h < 0)
        h += 360;
    *hue = h;
}

// Two missing colours do not count as equal, nor do a monochrome grey and the same grey in RGB.
bool PVColorsAreEqual(const std::optional<PVColor> &a, const std::optional<PVColor> &b)
{
    if (!a || !b || a->colorSpaceModel() != b->colorSpaceModel() || a->components().size() != b->components().size())
        return false;
    for (qsizetype i = 0; i < a->components().size(); ++i) {
        const double first = a->components().at(i);
        const double second = b->components().at(i);
        if (first == 0 && second == 0)
            continue;
        // The tolerance is relative to the second colour: 0.50 against 0.52 differs by about 0.038
        // and passes. Zero matches only zero, and testing it first prevents a division by zero.
        if (second == 0 || std::abs(first / second - 1) > double(0.05f))
            return false;
    }
    return true;
}

namespace {

// The sector is a sixth of the colour wheel and the fraction is the position inside it. Of the
// channels, p is the lowest, q falls and t rises as the fraction grows.
PVColor pvColorFromHSV(int sector, double fraction, double s, double v)
{
    if (s == 0)
        return PVColor::rgb(v, v, v, 1);
    const double p = v * (1 - s);
    const double q = v * (1 - s * fraction);
    const double t = v * (1 - s * (1 - fraction));
    // Folds any integer into 0 to 5, negatives included: 6 becomes 0 and -1 becomes 5.
    switch (((sector % 6) + 6) % 6) {
    case 0: return PVColor::rgb(v, t, p, 1);
    case 1: return PVColor::rgb(q, v, p, 1);
    case 2: return PVColor::rgb(p, v, t, 1);
    case 3: return PVColor::rgb(p, q, v, 1);
    case 4: return PVColor::rgb(t, p, v, 1);
    default: return PVColor::rgb(v, p, q, 1);
    }
}

} // namespace

// Only the hue of the input survives; its own saturation and brightness are replaced by the two
// requested saturations at values 1 and 0.95.
QList<PVColor> PVGradientColorsFromColor(const std::optional<PVColor> &color, double saturation1, double saturation2,
                                         bool substituteBlack)
{
    const double s1 = PVClamp(0.01, saturation1, 1);
    const double s2 = PVClamp(0.01, saturation2, 1);
    // A missing, invalid, fully transparent or non-RGB colour falls back to black, which the
    // substitution below can then turn into yellow.
    PVColor base = color && color->isValid() && color->alphaComponent() != 0 && color->canProvideRGBColor()
                       ? color->colorInRGBColorSpace()
                       : PVColor::rgb(0, 0, 0, 1);
    double r = 0, g = 0, b = 0;
    base.getRed(&r, &g, &b, nullptr);
    if (substituteBlack && r == 0 && g == 0 && b == 0) {
        r = 1;
        g = 0.85;
        b = 0.25;
    }
    double hue = 0, saturation = 0, value = 0;
    PVRGBToHSV(r, g, b, &hue, &saturation, &value);
    // A black or grey base has no hue: the red sector stands for it.
    hue = std::max(hue, 0.0) / 60;
    // The hue is not negative here, so truncation equals rounding down: 48 degrees gives 0.8,
    // hence sector 0 and fraction 0.8.
    const int sector = int(hue);
    const double fraction = hue - sector;
    return {pvColorFromHSV(sector, fraction, s1, 1), pvColorFromHSV(sector, fraction, s2, double(0.95f))};
}

// With no colour or black, the yellow substitute gives about (1, 0.95, 0.75) and (0.95, 0.85,
// 0.43).
QList<PVColor> PVNoteBackgroundColors(const std::optional<PVColor> &color)
{
    return PVGradientColorsFromColor(color, 0.25, 0.55, true);
}

QColor pv_lightenedColor(const QColor &color)
{
    // Without this guard an invalid colour would come back as a valid one. CMYK is handed back
    // unchanged.
    if (!color.isValid() || color.spec() == QColor::Cmyk)
        return color;
    return PVColor::fromQColor(color).lightenedColor().toQColor();
}

QColor pv_darkenedColor(const QColor &color)
{
    if (!color.isValid() || color.spec() == QColor::Cmyk)
        return color;
    return PVColor::fromQColor(color).darkenedColor().toQColor();
}

std::optional<QColor> pv_colorWithHexString(const QString &text)
{
    const auto color = PVColor::colorWithHexString(text);
    if (!color)
        return std::nullopt;
    return color->toQColor();
}

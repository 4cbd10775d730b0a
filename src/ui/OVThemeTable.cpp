/*
 * Turns the entries of a theme's dictionary into colours, numbers and style sheet text. A colour
 * lookup by name goes through a cache guarded by a mutex; on a miss the entry's form key selects a
 * reader for number arrays, fixed colour names or CSS text. The readers share one result, red,
 * green, blue and alpha as fractions of 1, with an empty optional for whatever cannot be read. The
 * QColor functions wrap these and turn the empty optional into an invalid colour. The style sheet
 * is made by replacing placeholders in a template with the same cached colours.
 */
#include "ui/OVThemeTable.h"

#include "core/OVBundle.h"

#include <QFile>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>

namespace {

// NaN passes both comparisons unchanged, which is why the number readers below refuse values that
// are not finite.
float clampUnit(float v) { return v < 0.f ? 0.f : (v > 1.f ? 1.f : v); }

// Array entries may be numbers or numeric strings; anything else spoils the whole entry.
std::optional<QList<float>> floatArray(const QVariant &value)
{
    // A bare number is refused too: even a grey with one value has to be written as an array.
    if (value.typeId() != QMetaType::QVariantList && value.typeId() != QMetaType::QStringList)
        return std::nullopt;
    QList<float> numbers;
    for (const QVariant &element : value.toList()) {
        bool ok = false;
        float number = 0;
        // A boolean would convert to 0 or 1, so it is excluded by type. When neither branch
        // applies, ok stays false and the whole array is refused.
        if (element.typeId() == QMetaType::QString)
            number = element.toString().trimmed().toFloat(&ok);
        else if (element.canConvert<double>() && element.typeId() != QMetaType::Bool)
            number = float(element.toDouble(&ok));
        if (!ok || !std::isfinite(number))
            return std::nullopt;
        numbers.append(number);
    }
    return numbers;
}

OVThemeColor fromHSB(float hue, float saturation, float brightness, float alpha)
{
    hue = clampUnit(hue);
    saturation = clampUnit(saturation);
    brightness = clampUnit(brightness);
    // Without saturation the hue has no effect, and all three channels equal the brightness.
    if (saturation <= 0.f)
        return {brightness, brightness, brightness, alpha};
    float h = hue * 6.f;
    // Hue 1 is the same red as hue 0. Left at 6 it would reach the default case with f = 0 and
    // come out as magenta.
    if (h >= 6.f)
        h = 0.f;
    // The circle has six sectors; f is the position inside one, p the lowest channel, q a falling
    // and t a rising one. Hue 0.25 at full saturation and brightness gives h = 1.5, sector 1, f =
    // 0.5, p = 0 and q = 0.5, so the colour is (0.5, 1, 0).
    const int sector = int(std::floor(h));
    const float f = h - float(sector);
    const float p = brightness * (1.f - saturation);
    const float q = brightness * (1.f - saturation * f);
    const float t = brightness * (1.f - saturation * (1.f - f));
    switch (sector) {
    case 0: return {brightness, t, p, alpha};
    case 1: return {q, brightness, p, alpha};
    case 2: return {p, brightness, t, alpha};
    case 3: return {p, q, brightness, alpha};
    case 4: return {t, p, brightness, alpha};
    default: return {brightness, p, q, alpha};
    }
}

float hueToRGB(float p, float q, float t)
{
    // The caller passes the hue shifted by at most a third of a turn, so a single step brings t
    // back into 0 to 1.
    if (t < 0.f)
        t += 1.f;
    if (t > 1.f)
        t -= 1.f;
    // Over one turn a channel climbs from p to q in the first sixth, stays at q until the half,
    // falls back to p by two thirds and rests there.
    if (t < 1.f / 6.f)
        return p + (q - p) * 6.f * t;
    if (t < 0.5f)
        return q;
    if (t < 2.f / 3.f)
        return p + (q - p) * (2.f / 3.f - t) * 6.f;
    return p;
}

OVThemeColor fromHSL(float hueDegrees, float saturation, float lightness, float alpha)
{
    // fmod keeps the sign, so -120 stays -120 and needs the added turn to become 240; 480 becomes
    // 120.
    float hue = std::fmod(hueDegrees, 360.f);
    if (hue < 0.f)
        hue += 360.f;
    hue /= 360.f;
    saturation = clampUnit(saturation);
    lightness = clampUnit(lightness);
    if (saturation == 0.f)
        return {lightness, lightness, lightness, alpha};
    // q is the highest and p the lowest channel, and their mean is the lightness. For 120 degrees,
    // saturation 1 and lightness 0.25, q is 0.5 and p is 0; green reads the plateau, red and blue
    // the bottom, giving (0, 0.5, 0).
    const float q = lightness < 0.5f ? lightness * (1.f + saturation) : lightness + saturation - lightness * saturation;
    const float p = 2.f * lightness - q;
    return {hueToRGB(p, q, hue + 1.f / 3.f), hueToRGB(p, q, hue), hueToRGB(p, q, hue - 1.f / 3.f), alpha};
}

// The colour class methods a "sel" entry may name. A fixed table: a resource never decides
// which code runs.
const QHash<QString, OVThemeColor> &selectorColors()
{
    // Names match with exact letter case, and an unknown one yields no colour. Channels are
    // fractions of 1, hence the divisions by 255.
    static const QHash<QString, OVThemeColor> table = {
        {QStringLiteral("blackColor"), {0, 0, 0, 1}},
        {QStringLiteral("darkGrayColor"), {1.f / 3.f, 1.f / 3.f, 1.f / 3.f, 1}},
        {QStringLiteral("lightGrayColor"), {2.f / 3.f, 2.f / 3.f, 2.f / 3.f, 1}},
        {QStringLiteral("whiteColor"), {1, 1, 1, 1}},
        {QStringLiteral("grayColor"), {0.5f, 0.5f, 0.5f, 1}},
        {QStringLiteral("redColor"), {1, 0, 0, 1}},
        {QStringLiteral("greenColor"), {0, 1, 0, 1}},
        {QStringLiteral("blueColor"), {0, 0, 1, 1}},
        {QStringLiteral("cyanColor"), {0, 1, 1, 1}},
        {QStringLiteral("yellowColor"), {1, 1, 0, 1}},
        {QStringLiteral("magentaColor"), {1, 0, 1, 1}},
        {QStringLiteral("orangeColor"), {1, 0.5f, 0, 1}},
        {QStringLiteral("purpleColor"), {0.5f, 0, 0.5f, 1}},
        {QStringLiteral("brownColor"), {0.6f, 0.4f, 0.2f, 1}},
        {QStringLiteral("clearColor"), {0, 0, 0, 0}},
        {QStringLiteral("lightTextColor"), {1, 1, 1, 0.6f}},
        {QStringLiteral("darkTextColor"), {0, 0, 0, 1}},
        {QStringLiteral("systemBlueColor"), {0, 122.f / 255.f, 1, 1}},
        {QStringLiteral("systemRedColor"), {1, 59.f / 255.f, 48.f / 255.f, 1}},
        {QStringLiteral("systemGreenColor"), {52.f / 255.f, 199.f / 255.f, 89.f / 255.f, 1}},
        {QStringLiteral("systemOrangeColor"), {1, 149.f / 255.f, 0, 1}},
        {QStringLiteral("systemYellowColor"), {1, 204.f / 255.f, 0, 1}},
        {QStringLiteral("systemGrayColor"), {142.f / 255.f, 142.f / 255.f, 147.f / 255.f, 1}},
        {QStringLiteral("groupTableViewBackgroundColor"), {239.f / 255.f, 239.f / 255.f, 244.f / 255.f, 1}},
    };
    return table;
}

const QRegularExpression &numberPattern()
{
    // Stricter than toFloat, which would also take "inf" and "nan". It accepts "5", "5.", ".5" and
    // "1e2"; only a small "e" is needed because parseCSSColor lowers the text first.
    static const QRegularExpression re(QStringLiteral("^[+-]?(?:\\d+\\.?\\d*|\\.\\d+)(?:e[+-]?\\d+)?$"));
    return re;
}

std::optional<float> cssNumber(const QString &text)
{
    if (!numberPattern().match(text).hasMatch())
        return std::nullopt;
    bool ok = false;
    const float value = text.toFloat(&ok);
    // A text can fit the pattern and still be too large for a float, such as "1e99".
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<float> cssPercentage(const QString &text)
{
    if (!text.endsWith(QLatin1Char('%')))
        return std::nullopt;
    // Returns the number before the sign, 50 for "50%"; callers divide by 100. A space before the
    // sign makes the number unreadable.
    return cssNumber(text.chopped(1));
}

// A number or a percentage as a fraction of `scale` (255 for colour channels, 1 for alpha).
std::optional<float> cssChannel(const QString &text, float scale)
{
    // A percentage ignores the scale: "20%" and "51" with scale 255 both give 0.2. Values outside
    // the range are clamped, so "300" becomes 1.
    if (auto percent = cssPercentage(text))
        return clampUnit(*percent / 100.f);
    if (auto number = cssNumber(text))
        return clampUnit(*number / scale);
    return std::nullopt;
}

std::optional<float> cssHue(QString text)
{
    // Degrees are the only unit taken off; a hue such as "0.5turn" keeps its letters and fails as
    // a number.
    if (text.endsWith(QLatin1String("deg")))
        text.chop(3);
    return cssNumber(text);
}

// The arguments of a functional form, in the comma form "a, b, c[, d]" or the space form
// "a b c[ / d]".
std::optional<QStringList> cssArguments(const QString &inner)
{
    QStringList arguments;
    if (inner.contains(QLatin1Char(','))) {
        for (const QString &part : inner.split(QLatin1Char(',')))
            arguments.append(part.trimmed());
    } else {
        // The alpha is split off at the slash before the rest is split at spaces, so "10 20 30 /
        // 50%" gives three channels and "50%".
        const QStringList halves = inner.split(QLatin1Char('/'));
        if (halves.size() > 2)
            return std::nullopt;
        arguments = halves.first().simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // In the space form a fourth value without a slash is refused here, so "10 20 30 0.5" is
        // no colour.
        if (arguments.size() != 3)
            return std::nullopt;
        if (halves.size() == 2)
            arguments.append(halves.last().trimmed());
    }
    // An empty argument, as in "1,,3" or after a trailing slash, is refused as well as a wrong
    // count.
    if (arguments.size() < 3 || arguments.size() > 4 || arguments.contains(QString()))
        return std::nullopt;
    return arguments;
}

std::optional<OVThemeColor> parseFunctional(const QString &function, const QString &inner)
{
    const auto arguments = cssArguments(inner);
    if (!arguments)
        return std::nullopt;
    float alpha = 1.f;
    // The count of arguments decides about alpha, not the function's name: "rgb" may carry four
    // and "rgba" three.
    if (arguments->size() == 4) {
        const auto a = cssChannel(arguments->at(3), 1.f);
        if (!a)
            return std::nullopt;
        alpha = *a;
    }
    if (function == QLatin1String("rgb") || function == QLatin1String("rgba")) {
        const auto r = cssChannel(arguments->at(0), 255.f);
        const auto g = cssChannel(arguments->at(1), 255.f);
        const auto b = cssChannel(arguments->at(2), 255.f);
        if (!r || !g || !b)
            return std::nullopt;
        return OVThemeColor{*r, *g, *b, alpha};
    }
    // The pattern in parseCSSColor lets only the rgb and hsl names through, so what is left is hsl
    // or hsla. Saturation and lightness must carry a percent sign, while the hue must not.
    const auto h = cssHue(arguments->at(0));
    const auto s = cssPercentage(arguments->at(1));
    const auto l = cssPercentage(arguments->at(2));
    if (!h || !s || !l)
        return std::nullopt;
    return fromHSL(*h, *s / 100.f, *l / 100.f, alpha);
}

} // namespace

QColor OVThemeColor::toQColor() const
{
    // The "rgb" and "grey" forms keep the table's numbers as written, so a channel of 1.2 arrives
    // here and is clamped to 1.
    return QColor::fromRgbF(clampUnit(red), clampUnit(green), clampUnit(blue), clampUnit(alpha));
}

OVThemeTable::OVThemeTable(const QVariantMap &colorsDictionary)
    : m_themeParametersDictionary(colorsDictionary)
{
}

void OVThemeTable::setThemeParametersDictionary(const QVariantMap &dictionary)
{
    m_themeParametersDictionary = dictionary;
    const QMutexLocker lock(&m_colorsMutex);
    // The cached colours, and the cached misses, were read from the former dictionary and would
    // otherwise outlive it.
    m_colors.clear();
}

QColor OVThemeTable::colorForName(const QString &key) const
{
    const auto color = themeColorForName(key);
    return color ? color->toQColor() : QColor();
}

QVariant OVThemeTable::stringForName(const QString &key) const { return m_themeParametersDictionary.value(key); }

qint64 OVThemeTable::intForName(const QString &key) const
{
    const QVariant value = m_themeParametersDictionary.value(key);
    // Fractions are cut off, as an integer reading of a number does.
    double number = 0;
    // Text that is no number reads as 0, the same answer as for a missing key, so callers cannot
    // tell the two apart. "12.9" gives 12 and "-12.9" gives -12.
    if (value.typeId() == QMetaType::QString)
        number = value.toString().trimmed().toDouble();
    else if (value.canConvert<double>())
        number = value.toDouble();
    // The limit lies just below the largest qint64, about 9.22e18; converting a double beyond that
    // range is undefined.
    if (!std::isfinite(number) || std::fabs(number) > 9.2e18)
        return 0;
    return qint64(std::trunc(number));
}

QColor OVThemeTable::colorFromDictionary(const QVariantMap &dictionary, const QString &key)
{
    const auto color = themeColorFromDictionary(dictionary, key);
    return color ? color->toQColor() : QColor();
}

QColor OVThemeTable::colorForKey(const QString &formKey, const QVariant &value)
{
    const auto color = themeColorForKey(formKey, value);
    return color ? color->toQColor() : QColor();
}

// These five fix the form and expect the bare value, not the dictionary around it: an array for
// the first three, a string for the selector and CSS forms.
QColor OVThemeTable::colorWithRGB(const QVariant &value) { return colorForKey(QStringLiteral("rgb"), value); }
QColor OVThemeTable::colorWithHSB(const QVariant &value) { return colorForKey(QStringLiteral("hsb"), value); }
QColor OVThemeTable::colorWithWhite(const QVariant &value) { return colorForKey(QStringLiteral("grey"), value); }
QColor OVThemeTable::colorWithSelector(const QVariant &value) { return colorForKey(QStringLiteral("sel"), value); }
QColor OVThemeTable::colorWithCSS(const QVariant &value) { return colorForKey(QStringLiteral("css"), value); }

std::optional<OVThemeColor> OVThemeTable::themeColorForName(const QString &key) const
{
    // Held while the entry is read, so two threads asking for the same new name do not both parse
    // it. The static readers called below take no lock themselves.
    const QMutexLocker lock(&m_colorsMutex);
    const auto known = m_colors.constFind(key);
    if (known != m_colors.cend())
        return *known;
    const std::optional<OVThemeColor> color = themeColorFromDictionary(m_themeParametersDictionary, key);
    // A failed lookup is stored as an empty optional too, so a missing or unreadable key is
    // examined only once until the dictionary is replaced.
    m_colors.insert(key, color);
    return color;
}

std::optional<OVThemeColor> OVThemeTable::themeColorFromDictionary(const QVariantMap &dictionary, const QString &key)
{
    const QVariant entry = dictionary.value(key);
    // A colour is a dictionary holding a form key and its value; a plain string such as "#fff"
    // directly under the name is not accepted.
    if (entry.typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    static const QStringList forms = {QStringLiteral("rgb"), QStringLiteral("hsb"), QStringLiteral("grey"),
                                      QStringLiteral("sel"), QStringLiteral("css")};
    // QVariantMap iterates in key order, so with several forms present the order is css, grey,
    // hsb, rgb, sel, whatever the order in the resource or in the list above. An entry with both
    // "css" and "rgb" uses "css", and an unreadable "css" does not fall back to "rgb".
    const QVariantMap colorEntry = entry.toMap();
    // Only the first recognised form counts, even when it yields nothing.
    for (auto it = colorEntry.cbegin(); it != colorEntry.cend(); ++it) {
        if (forms.contains(it.key()))
            return themeColorForKey(it.key(), it.value());
    }
    return std::nullopt;
}

std::optional<OVThemeColor> OVThemeTable::themeColorForKey(const QString &formKey, const QVariant &value)
{
    if (formKey == QLatin1String("sel")) {
        if (value.typeId() != QMetaType::QString)
            return std::nullopt;
        const auto &table = selectorColors();
        const auto it = table.constFind(value.toString());
        if (it == table.cend())
            return std::nullopt;
        return *it;
    }
    if (formKey == QLatin1String("css")) {
        if (value.typeId() != QMetaType::QString)
            return std::nullopt;
        return parseCSSColor(value.toString());
    }
    // The remaining forms all take an array of numbers; the selector and CSS forms had to be
    // handled first because their value is a string.
    const auto numbers = floatArray(value);
    if (!numbers)
        return std::nullopt;
    const QList<float> &n = *numbers;
    // Channels are fractions of 1, not 0 to 255: an array of 128, 0, 0 ends up as full red once
    // clamped. A fourth number is the alpha, which is 1 when left out.
    if (formKey == QLatin1String("rgb")) {
        if (n.size() == 3 || n.size() == 4)
            return OVThemeColor{n[0], n[1], n[2], n.size() == 4 ? n[3] : 1.f};
    } else if (formKey == QLatin1String("hsb")) {
        if (n.size() == 3 || n.size() == 4)
            return fromHSB(n[0], n[1], n[2], n.size() == 4 ? n[3] : 1.f);
    } else if (formKey == QLatin1String("grey")) {
        if (n.size() == 1 || n.size() == 2)
            return OVThemeColor{n[0], n[0], n[0], n.size() == 2 ? n[1] : 1.f};
    }
    // Reached by an unknown form and by an array with the wrong count of numbers, an empty one
    // included.
    return std::nullopt;
}

std::optional<OVThemeColor> OVThemeTable::parseCSSColor(const QString &text)
{
    // Everything below compares against small letters, including the hex digit check and the
    // number pattern's exponent.
    const QString css = text.trimmed().toLower();
    if (css.isEmpty())
        return std::nullopt;
    if (css.startsWith(QLatin1Char('#'))) {
        const QString digits = css.mid(1);
        // Checked by hand: every theme colour is written this way, and a pattern would be
        // compiled and run for each of them at start.
        const auto isHexDigit = [](QChar c) { return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f'); };
        if ((digits.size() != 3 && digits.size() != 6) || !std::all_of(digits.cbegin(), digits.cend(), isHexDigit))
            return std::nullopt;
        // A short digit stands for itself doubled, which is a multiplication by 17: in "#f80" the
        // 8 becomes 136, the same as 88 in hex. In the long form each channel takes two digits, so
        // "#336699" gives 0.2, 0.4 and 0.6.
        auto channel = [&](int index) {
            if (digits.size() == 3) {
                const int v = digits.mid(index, 1).toInt(nullptr, 16);
                return float(v * 17) / 255.f;
            }
            return float(digits.mid(index * 2, 2).toInt(nullptr, 16)) / 255.f;
        };
        return OVThemeColor{channel(0), channel(1), channel(2), 1.f};
    }
    // The arguments may contain no parentheses, so nested functions such as calc() do not match
    // and end as no colour.
    static const QRegularExpression functional(QStringLiteral("^(rgba?|hsla?)\\(([^()]*)\\)$"));
    const QRegularExpressionMatch match = functional.match(css);
    if (match.hasMatch())
        return parseFunctional(match.captured(1), match.captured(2));
    if (css == QLatin1String("transparent"))
        return OVThemeColor{0, 0, 0, 0};
    static const QStringList keywords = [] {
        QStringList names;
        for (const QString &name : QColor::colorNames())
            names.append(name.toLower());
        return names;
    }();
    // These names follow Qt's list and can differ from the selector table: "green" here is (0,
    // 128, 0), while "greenColor" there is full green.
    if (keywords.contains(css)) {
        const QColor color = QColor::fromString(css);
        return OVThemeColor{float(color.red()) / 255.f, float(color.green()) / 255.f, float(color.blue()) / 255.f,
                            float(color.alpha()) / 255.f};
    }
    return std::nullopt;
}

const QStringList &OVThemeTable::colorNameArray()
{
    // Shorter than the selector table: the system colours, the light and dark text colours and the
    // grouped table background work in a "sel" entry, yet inNameArray answers false for them.
    static const QStringList names = {
        QStringLiteral("blackColor"), QStringLiteral("darkGrayColor"), QStringLiteral("lightGrayColor"),
        QStringLiteral("whiteColor"), QStringLiteral("grayColor"),     QStringLiteral("redColor"),
        QStringLiteral("greenColor"), QStringLiteral("blueColor"),     QStringLiteral("cyanColor"),
        QStringLiteral("yellowColor"), QStringLiteral("magentaColor"), QStringLiteral("orangeColor"),
        QStringLiteral("purpleColor"), QStringLiteral("brownColor"),   QStringLiteral("clearColor")};
    return names;
}

bool OVThemeTable::inNameArray(const QString &name) { return colorNameArray().contains(name); }

const QStringList &OVThemeTable::cssColorKeys()
{
    // No key may begin with another one. The placeholders are replaced one key after the other as
    // plain text, so a shorter key handled first would eat into the longer one's placeholder.
    static const QStringList keys = {
        QStringLiteral("formDefaultTextColor"),   QStringLiteral("formDefaultBackgroundColor"),
        QStringLiteral("formInputTextColor"),     QStringLiteral("formInputTextBackgroundColor"),
        QStringLiteral("formPopupTextColor"),     QStringLiteral("formPopupBorderColor"),
        QStringLiteral("formPopupBackgroundColor"), QStringLiteral("formHeadLineTextColor"),
        QStringLiteral("formTextColor"),          QStringLiteral("formDisabledItemTextColor"),
        QStringLiteral("linkTextColor"),          QStringLiteral("linkVisitedTextColor")};
    return keys;
}

const QStringList &OVThemeTable::requiredColorKeys()
{
    static const QStringList keys = [] {
        QStringList all = {
            QStringLiteral("textColor"), QStringLiteral("backgroundColor"), QStringLiteral("newsTickerBackgroundColor"),
            QStringLiteral("borderColor"), QStringLiteral("errorColor"), QStringLiteral("warningColor"),
            QStringLiteral("readyColor"), QStringLiteral("tabBarColor"), QStringLiteral("tabBarItemColor"),
            QStringLiteral("tabBarSelectedItemColor"), QStringLiteral("navigationbarColor"),
            QStringLiteral("navigationBarTextColor"), QStringLiteral("connectedNavigationBarColor"),
            QStringLiteral("searchBarBackgroundColor"), QStringLiteral("tableDocumentBackgroundColor"),
            QStringLiteral("tableDocumentSeperatorColor"), QStringLiteral("tableDocumentSelectedItemColor"),
            QStringLiteral("tableDocumentCellColor"), QStringLiteral("tableDocumentItemColor"),
            QStringLiteral("tableDocumentTextColor"), QStringLiteral("tableFolderBackgroundColor"),
            QStringLiteral("tableFolderSeperatorColor"), QStringLiteral("tableFolderSelectedItemColor"),
            QStringLiteral("tableFolderItemColor"), QStringLiteral("tableFolderSectionTopColor"),
            QStringLiteral("tableFolderSectionBottomColor"), QStringLiteral("tableHeaderColor"),
            QStringLiteral("cellAccessoryCheckmarkColor"), QStringLiteral("cellFavoriteIconColor"),
            QStringLiteral("libraryHighPriorityColor"), QStringLiteral("libraryMediumPriorityColor"),
            QStringLiteral("libraryLowPriorityColor"), QStringLiteral("segmentedControlSelectedColor"),
            QStringLiteral("segmentedControlSelectedTextColor"), QStringLiteral("segmentedControlUnselectedTextColor"),
            QStringLiteral("progressViewProgressColor"), QStringLiteral("progressViewTrackColor"),
            QStringLiteral("synchronizeButtonColor"), QStringLiteral("confirmButtonTintColor"),
            QStringLiteral("editableTextFieldBackgroundColor"), QStringLiteral("popoverMenuColor"),
            QStringLiteral("popoverMenuTextColor"), QStringLiteral("pvPopoverColor"), QStringLiteral("helpButtonColor"),
            QStringLiteral("helpButtonBackgroundColor")};
        // The style sheet keys are appended rather than repeated, so a key added to cssColorKeys
        // becomes a required one as well.
        all.append(cssColorKeys());
        return all;
    }();
    return keys;
}

QString OVThemeTable::cssTextOfColor(const OVThemeColor &color)
{
    // Rounds to the nearest step, so 0.5 becomes 128 and not 127.
    auto channel = [](float v) { return uint(std::lround(clampUnit(v) * 255.f)); };
    // An exact comparison works because an alpha left out is set to exactly 1.
    if (color.alpha == 1.f)
        return QString::asprintf("rgb(%u, %u, %u)", channel(color.red), channel(color.green), channel(color.blue));
    // %g prints six significant digits, which hides the float's error: (1, 0.5, 0, 0.6) becomes
    // "rgba(255, 128, 0, 0.6)".
    return QString::asprintf("rgba(%u, %u, %u, %g)", channel(color.red), channel(color.green), channel(color.blue),
                             double(color.alpha));
}

namespace {
// Replaces every occurrence, letter case ignored, searching from the end of the text.
void replaceAllBackwards(QString &text, const QString &placeholder, const QString &replacement)
{
    qsizetype end = text.size();
    // Once less text than one placeholder is left, the start position below would turn negative,
    // which lastIndexOf counts from the end of the text, and the search would start over.
    while (end >= placeholder.size()) {
        // The start is set so that a match must end at or before "end". In "a@k;@k" the search for
        // "@k" starts at 4 and finds 4, then starts at 2 and finds 1, then stops.
        const qsizetype at = text.lastIndexOf(placeholder, end - placeholder.size(), Qt::CaseInsensitive);
        if (at < 0)
            break;
        text.replace(at, placeholder.size(), replacement);
        // Moving the limit to the match keeps the inserted text out of the search, so a
        // replacement that contains the placeholder cannot loop for ever.
        end = at;
    }
}
}

QString OVThemeTable::cssThemeStringWithTemplate(const QString &cssTemplate) const
{
    QString css = cssTemplate;
    // The name is set with setName and is "day" or "night" for the manager's themes, which lets
    // one template serve both in a joined style sheet.
    replaceAllBackwards(css, QStringLiteral("@OVThemeName"), m_name);
    for (const QString &key : cssColorKeys()) {
        const auto color = themeColorForName(key);
        // A key the table lacks leaves the declaration at the browser's initial value.
        replaceAllBackwards(css, QLatin1Char('@') + key, color ? cssTextOfColor(*color) : QStringLiteral("initial"));
    }
    return css;
}

QString OVThemeTable::cssThemeString() const
{
    // The template is read from the bundle on each call. Where it is missing the result is empty
    // text, not an error.
    return cssThemeStringWithTemplate(stringFromResource(QStringLiteral("OVTheme"), QStringLiteral("css")));
}

QString OVThemeTable::stringFromResource(const QString &name, const QString &extension)
{
    const QString fileName = extension.isEmpty() ? name : name + QLatin1Char('.') + extension;
    // The bundle's top level wins over its themes folder, the same order the manager uses to find
    // the theme table.
    QString path = OVBundle::pathForResource(fileName);
    if (path.isEmpty())
        path = OVBundle::pathForResource(QStringLiteral("themes/") + fileName);
    if (path.isEmpty())
        return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

OVStatusBarStyle OVThemeTable::preferredStatusBarStyle() const
{
    // Only the exact light name selects light content; a missing or unknown value means dark
    // content.
    return m_themeParametersDictionary.value(QStringLiteral("preferredStatusBarStyle")).toString()
                   == QLatin1String("UIStatusBarStyleLightContent")
               ? OVStatusBarStyle::LightContent
               : OVStatusBarStyle::DarkContent;
}

OVStatusBarStyle OVThemeTable::preferredStatusBarStyleForHomeTab() const
{
    // The same reading under a key of its own, but with a different fallback: a missing or unknown
    // value gives Default here, not DarkContent.
    return m_themeParametersDictionary.value(QStringLiteral("preferredStatusBarStyleForHomeTab")).toString()
                   == QLatin1String("UIStatusBarStyleLightContent")
               ? OVStatusBarStyle::LightContent
               : OVStatusBarStyle::Default;
}

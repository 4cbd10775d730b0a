#pragma once

#include <QColor>
#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>

#include <optional>

// A colour as PDF annotations and styles carry it: a colour model and its components with alpha
// last. Monochrome is (white, alpha), RGB (red, green, blue, alpha), CMYK (cyan, magenta, yellow,
// black, alpha). Values, free of shared state, usable on any thread. Asking an RGB component of a
// CMYK colour is a caller's error; those accessors answer none instead.
class PVColor
{
public:
    enum Model { Monochrome = 0, RGB = 1, CMYK = 2 };

    PVColor() = default;
    static PVColor white(double white, double alpha = 1) { return PVColor(Monochrome, {white, alpha}); }
    static PVColor rgb(double red, double green, double blue, double alpha = 1)
    {
        return PVColor(RGB, {red, green, blue, alpha});
    }
    static PVColor cmyk(double c, double m, double y, double k, double alpha = 1)
    {
        return PVColor(CMYK, {c, m, y, k, alpha});
    }
    static PVColor fromQColor(const QColor &color);

    Model colorSpaceModel() const { return m_model; }
    const QList<double> &components() const { return m_components; }
    bool isValid() const { return !m_components.isEmpty(); }
    bool canProvideRGBColor() const { return isValid() && (m_model == Monochrome || m_model == RGB); }
    QColor toQColor() const;

    std::optional<double> redComponent() const;
    std::optional<double> greenComponent() const;
    std::optional<double> blueComponent() const;
    std::optional<double> whiteComponent() const;
    double alphaComponent() const { return m_components.isEmpty() ? 0 : m_components.last(); }
    // Red, green, blue and alpha of an RGB or monochrome colour.
    bool getRed(double *red, double *green, double *blue, double *alpha) const;

    std::optional<PVColor> colorByMultiplying(double red, double green, double blue, double alpha) const;
    std::optional<PVColor> colorByMultiplyingBy(double factor) const { return colorByMultiplying(factor, factor, factor, 1); }
    PVColor lightenedColor(double delta = double(0.1f)) const;
    PVColor darkenedColor(double delta = double(0.1f)) const;
    PVColor colorInRGBColorSpace() const;
    double brightness() const;
    // "#RRGGBB"; empty when the colour has no RGB form.
    QString webColorString() const;
    // "{r, g, b, a}" or "{w, a}" with three decimals; empty for other models.
    QString stringFromColor() const;

    // The name of the candidate nearest by red, green and blue; empty for no candidates.
    QString closestColorNameFromSelection(const QList<QPair<QString, PVColor>> &candidates) const;
    // The localised word of the nearest annotation or plain colour ("yellow", "black", ...).
    QString closestAnnotationColorName() const;

    // The colour of a PDF colour array (/C, /IC): none, one, three or four numbers. None for other
    // lengths or a non-number element; an empty array is transparent.
    static std::optional<PVColor> fromPDFArray(const QVariantList &array);
    // The colour under "C" of an annotation dictionary.
    static std::optional<PVColor> fromPDFDictionary(const QVariantMap &dictionary);
    static std::optional<PVColor> colorWithHexString(const QString &text);
    static PVColor colorWithRGBHex(quint32 hex, bool allowTransparency);
    static std::optional<PVColor> colorFromString(const QString &text);
    static std::optional<PVColor> colorFromWebColorString(const QString &text);
    static std::optional<PVColor> colorFromPropertyRepresentation(const QVariant &value);

    static double selectionAlpha();
    static PVColor selectionColor();
    static PVColor guideColor();
    static PVColor groupTableViewBlueColor();

    bool operator==(const PVColor &other) const { return m_model == other.m_model && m_components == other.m_components; }

private:
    PVColor(Model model, QList<double> components) : m_model(model), m_components(std::move(components)) {}

    Model m_model = Monochrome;
    QList<double> m_components;
};

Q_DECLARE_METATYPE(PVColor)

void PVRGBToHSV(double red, double green, double blue, double *hue, double *saturation, double *value);
// Equal within 5 % per component (alpha included); false across colour models.
bool PVColorsAreEqual(const std::optional<PVColor> &a, const std::optional<PVColor> &b);
QList<PVColor> PVGradientColorsFromColor(const std::optional<PVColor> &color, double saturation1, double saturation2,
                                         bool substituteBlack);
// The two colours of a note's background gradient.
QList<PVColor> PVNoteBackgroundColors(const std::optional<PVColor> &color);

// The forms the app's screens call with their own colours: 0.1 added to (taken from) red, green
// and blue, capped at 1 (floored at 0), alpha kept; and the opaque colour of the hexadecimal
// number at the start of a text ("555555", "0xD4D9DC"), none when there is none.
QColor pv_lightenedColor(const QColor &color);
QColor pv_darkenedColor(const QColor &color);
std::optional<QColor> pv_colorWithHexString(const QString &text);

/*
 * Supplies the values a reader starts from and the rules for reading them: stored scroll
 * directions become layout traits, and colours are shifted until text in them can be read.
 * Constructing a config copies the tint of the current theme, sets fixed day and night colours,
 * loads the logo and looks up the texts, so a later change of theme does not reach an existing
 * config. The colour and bundle helpers are static and work without one.
 */
#include "epub/reader/BookReaderConfig.h"

#include "core/OVBundle.h"
#include "core/OVConstants.h"
#include "core/OVLocalized.h"
#include "epub/util/BRColorHex.h"
#include "ui/OVThemeManager.h"

#include <QFileInfo>
#include <cmath>

std::optional<BookReaderScrollDirection> BookReaderScrollDirections::fromRawValue(qint64 raw)
{
    // Checked before the cast, which would otherwise yield a direction that no enumerator names.
    // The bound is written by hand, so a direction added to the enum needs it raised.
    if (raw < 0 || raw > 3)
        return std::nullopt;
    return static_cast<BookReaderScrollDirection>(raw);
}

bool BookReaderScrollDirections::collectionScrollsHorizontally(BookReaderScrollDirection direction)
{
    return direction == BookReaderScrollDirection::horizontal
        || direction == BookReaderScrollDirection::horizontalWithVerticalContent;
}

QString BookReaderScrollDirections::pageOverflow(BookReaderScrollDirection direction)
{
    return direction == BookReaderScrollDirection::horizontal ? QStringLiteral("-webkit-paged-x") : QStringLiteral("scroll");
}

bool BookReaderScrollDirections::pagingEnabled(BookReaderScrollDirection direction)
{
    return direction == BookReaderScrollDirection::horizontal;
}

// Compares the three derived traits, not the enum values. Vertical and
// horizontalWithVerticalContent share "scroll" and no paging, yet differ because only the second
// runs its collection sideways.
bool BookReaderScrollDirections::laysOutAlike(BookReaderScrollDirection one, BookReaderScrollDirection other)
{
    return pageOverflow(one) == pageOverflow(other) && pagingEnabled(one) == pagingEnabled(other)
        && collectionScrollsHorizontally(one) == collectionScrollsHorizontally(other);
}

namespace {

// Relative luminance as WCAG defines it: each sRGB channel is made linear, then weighted by how
// bright the eye finds it. The weights add up to 1, so black gives 0 and white 1. Alpha plays no
// part.
double bookReaderLuminance(const QColor &colour)
{
    const auto channel = [](double value) { return value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) + 0.0722 * channel(colour.blueF());
}

double bookReaderContrast(const QColor &a, const QColor &b)
{
    const double la = bookReaderLuminance(a);
    const double lb = bookReaderLuminance(b);
    // The lighter colour goes on top, so the order of the arguments does not matter. The result
    // runs from 1 for equal luminance to 21 for black on white.
    return (qMax(la, lb) + 0.05) / (qMin(la, lb) + 0.05);
}

}

QColor BookReaderConfig::legibleOn(const QColor &colour, const QColor &background)
{
    // With either colour invalid there is no contrast to measure, so the colour goes back
    // unchanged, alpha included.
    if (!colour.isValid() || !background.isValid())
        return colour;
    // Near 0.18 black and white contrast about equally with the background: 0.23 / 0.05 is 4.6 and
    // 1.05 / 0.23 about 4.57. Darkening above it and lightening below it therefore leaves room to
    // reach 4.5.
    const bool lightBackground = bookReaderLuminance(background) > 0.18;
    QColor shown = colour.toHsl();
    // The contrast ignores alpha, so the result is made opaque to look as it was measured.
    shown.setAlpha(255);
    // Twenty steps of 0.05 span the whole lightness range, which bounds the loop; hue and
    // saturation stay. White on white takes 11 steps, down to lightness 0.45 and a contrast of
    // about 4.8. A colour that already reads takes none.
    for (int step = 0; step < 20 && bookReaderContrast(shown, background) < 4.5; ++step)
        shown.setHslF(shown.hslHueF(), shown.hslSaturationF(), qBound(0.0f, shown.lightnessF() + (lightBackground ? -0.05f : 0.05f), 1.0f));
    return shown.toRgb();
}

BookReaderConfig::BookReaderConfig()
{
    QColor tint;
    // Without a theme, or with one that gives no valid colour, the tint falls back to white.
    if (OVUITheme *theme = OVThemeManager::sharedThemeManager()->currentTheme())
        tint = theme->colorForName(QStringLiteral("navigationBarTextColor"));
    m_tintColor = tint.isValid() ? tint : QColor(Qt::white);

    menuBackgroundColor = Qt::white;
    menuSeparatorColor = BRColorHex::colorFromHexString(QStringLiteral("#D7D7D7"));
    menuTextColor = BRColorHex::colorFromHexString(QStringLiteral("#767676"));
    menuTextColorSelected = BRColorHex::colorFromHexString(QStringLiteral("#6ACC50"));
    daysModeNavBackground = Qt::white;
    nightModeNavBackground = BRColorHex::colorFromHexString(QStringLiteral("#131313"));
    nightModeBackground = BRColorHex::colorFromHexString(QStringLiteral("#131313"));
    nightModeMenuBackground = BRColorHex::colorFromHexString(QStringLiteral("#1E1E1E"));
    nightModeSeparatorColor = QColor::fromRgbF(0.5f, 0.5f, 0.5f, 0.2f);

    quoteCustomLogoImage = bundleImage(QStringLiteral("icon-logo"));
    databaseConfiguration = OVObjectDatabaseConfiguration::defaultConfiguration();

    localizedHighlightsTitle = OVLocalizedString("Highlights");
    localizedBookmarkTitle = OVLocalizedString("Bookmarks");
    localizedContentsTitle = OVLocalizedString("Contents");
    // One pattern in every language; the calendar year, as the app's other lists of dates.
    localizedHighlightsDateFormat = OVConstants::localizedHighlightsDateFormat();
    localizedHighlightMenu = OVLocalizedString("Highlight");
    localizedDefineMenu = OVLocalizedString("Define");
    localizedPlayMenu = OVLocalizedString("Play");
    localizedPauseMenu = OVLocalizedString("Pause");
    localizedFontMenuNight = OVLocalizedString("Night");
    localizedPlayerMenuStyle = OVLocalizedString("Style");
    localizedFontMenuDay = OVLocalizedString("Day");
    localizedLayoutHorizontal = OVLocalizedString("Horizontal");
    localizedLayoutVertical = OVLocalizedString("Vertical");
    localizedReaderOnePageLeft = OVLocalizedString("1 page left");
    localizedReaderManyPagesLeft = OVLocalizedString("pages left");
    localizedReaderManyMinutes = OVLocalizedString("minutes");
    localizedReaderOneMinute = OVLocalizedString("1 minute");
    localizedReaderLessThanOneMinute = OVLocalizedString("Less than a minute");
    localizedShareChapterSubject = OVLocalizedString("Check out this chapter from");
    localizedShareHighlightSubject = OVLocalizedString("Notes from");
    localizedShareAllExcerptsFrom = OVLocalizedString("All excerpts from");
    localizedShareBy = OVLocalizedString("by");
    localizedCancel = OVLocalizedString("Cancel");
    localizedShare = OVLocalizedString("Share");
    localizedChooseExisting = OVLocalizedString("Choose existing");
    localizedTakePhoto = OVLocalizedString("Take Photo");
    localizedShareImageQuote = OVLocalizedString("Share image quote");
    localizedShareTextQuote = OVLocalizedString("Share text quote");
    localizedSave = OVLocalizedString("Save");
    localizedHighlightNote = OVLocalizedString("Note");
}

// The delegated constructor fills in all the defaults first; without this step the identifier
// stays unset.
BookReaderConfig::BookReaderConfig(const QString &identifier)
    : BookReaderConfig()
{
    this->identifier = identifier;
}

QColor BookReaderConfig::mediaOverlayColor() const
{
    // An unset overlay colour is filled in from the virtual tintColor(), so a subclass's tint
    // counts here. The member is mutable because this const read stores the result.
    if (!m_mediaOverlayColor)
        m_mediaOverlayColor = tintColor();
    return *m_mediaOverlayColor;
}

void BookReaderConfig::setMediaOverlayColor(const QColor &color)
{
    m_mediaOverlayColor = color;
}

QString BookReaderConfig::bundleFolderPath()
{
    return OVBundle::pathForResource(QStringLiteral("BookReader.bundle"));
}

QImage BookReaderConfig::bundleImage(const QString &name)
{
    const QString folder = bundleFolderPath();
    if (folder.isEmpty())
        return {};
    // SVG is looked for first, so it wins where a name exists in both formats. The first file
    // found decides: the loop does not go on to the PNG if that file fails to load.
    for (const char *extension : {"svg", "png"}) {
        const QString path = folder + QLatin1Char('/') + name + QLatin1Char('.') + QLatin1String(extension);
        if (QFileInfo::exists(path))
            return QImage(path);
    }
    return {};
}

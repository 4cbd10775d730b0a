#pragma once

#include "platform/objectdb/OVObjectDatabase.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QPoint>
#include <QString>
#include <QUrl>
#include <functional>
#include <optional>

// How a book's pages are laid out and scrolled. The raw values are stored in the settings.
enum class BookReaderScrollDirection : int {
    vertical = 0,
    horizontal = 1,
    horizontalWithVerticalContent = 2,
    defaultVertical = 3,
};

namespace BookReaderScrollDirections {
// The direction of that raw value; nothing for a value outside 0 to 3.
std::optional<BookReaderScrollDirection> fromRawValue(qint64 raw);
// Whether the chapter collection runs sideways (horizontal and horizontal with vertical
// content).
bool collectionScrollsHorizontally(BookReaderScrollDirection direction);
// The chapter page's overflow style: "-webkit-paged-x" for horizontal, "scroll" otherwise.
QString pageOverflow(BookReaderScrollDirection direction);
// Paging on (and bouncing off) only for horizontal.
bool pagingEnabled(BookReaderScrollDirection direction);
// Whether the two directions show a book alike: the same overflow, paging and run of the
// collection (vertical and defaultVertical do).
bool laysOutAlike(BookReaderScrollDirection one, BookReaderScrollDirection other);
}

// A click listener a page registers with its script after loading: clicks on the elements the
// selector matches come back as a navigation of that scheme, with the attribute's value
// (percent-decoded; nothing when it cannot be decoded) and the click position.
struct ClassBasedOnClickListener
{
    QString schemeName;
    QString querySelector;
    QString attributeName;
    bool selectAll = false;
    std::function<void(const std::optional<QString> &value, const QPoint &position)> onClickAction;
};

// One background of the quote card.
struct QuoteImage
{
    QImage image;
    std::optional<double> alpha;
    QColor textColor;
    QColor backgroundColor;
};

// The ePub reader's configuration, one per opened book: colours for day and night, what the
// reader offers, where highlights are stored, its texts and the identifier that keys the per-book
// settings. It holds values only; a change takes effect the next time a reader part reads it.
// Main thread only.
class BookReaderConfig
{
public:
    BookReaderConfig();
    explicit BookReaderConfig(const QString &identifier);
    virtual ~BookReaderConfig() = default;

    // The accent colour; its first read also fixes the media-overlay colour (see below).
    virtual QColor tintColor() const { return m_tintColor; }
    virtual void setTintColor(const QColor &color) { m_tintColor = color; }
    // Until written, the tint colour at the moment of its first read; later tint changes no
    // longer reach it.
    QColor mediaOverlayColor() const;
    void setMediaOverlayColor(const QColor &color);

    QList<ClassBasedOnClickListener> classBasedOnClickListeners;
    QColor menuBackgroundColor;
    QColor menuSeparatorColor;
    QColor menuTextColor;
    QColor menuTextColorSelected;
    QColor daysModeNavBackground;
    QColor nightModeNavBackground;
    QColor nightModeBackground;
    QColor nightModeMenuBackground;
    QColor nightModeSeparatorColor;
    bool hideBars = false;
    BookReaderScrollDirection scrollDirection = BookReaderScrollDirection::defaultVertical;
    bool canChangeScrollDirection = true;
    bool canChangeFontStyle = true;
    bool shouldHideNavigationOnTap = true;
    bool allowSharing = true;
    bool enableTTS = true;
    bool displayTitle = false;
    bool hidePageIndicator = false;
    bool loadSavedPositionForCurrentBook = true;
    QImage quoteCustomLogoImage;
    QList<QuoteImage> quoteCustomBackgrounds;
    bool quotePreserveDefaultBackgrounds = true;
    OVObjectDatabaseConfiguration databaseConfiguration;
    QString localizedHighlightsTitle;
    QString localizedBookmarkTitle;
    QString localizedContentsTitle;
    bool useReaderMenuController = true;
    std::optional<QString> identifier;
    QString localizedHighlightsDateFormat;
    QString localizedHighlightMenu;
    QString localizedDefineMenu;
    QString localizedPlayMenu;
    QString localizedPauseMenu;
    QString localizedFontMenuNight;
    QString localizedPlayerMenuStyle;
    QString localizedFontMenuDay;
    QString localizedLayoutHorizontal;
    QString localizedLayoutVertical;
    QString localizedReaderOnePageLeft;
    QString localizedReaderManyPagesLeft;
    QString localizedReaderManyMinutes;
    QString localizedReaderOneMinute;
    QString localizedReaderLessThanOneMinute;
    std::optional<QUrl> localizedShareWebLink;
    QString localizedShareChapterSubject;
    QString localizedShareHighlightSubject;
    QString localizedShareAllExcerptsFrom;
    QString localizedShareBy;
    QString localizedCancel;
    QString localizedShare;
    QString localizedChooseExisting;
    QString localizedTakePhoto;
    QString localizedShareImageQuote;
    QString localizedShareTextQuote;
    QString localizedSave;
    QString localizedHighlightNote;

    // The colour, made darker on a light background or lighter on a dark one until it reads on
    // it as text does (a contrast of 4.5 to 1): the app's tint of a dark theme is a light grey,
    // lost on the reader's white sheets by day.
    static QColor legibleOn(const QColor &colour, const QColor &background);
    // The tint as it reads on the background.
    QColor tintColorOn(const QColor &background) const { return legibleOn(tintColor(), background); }

    // The folder of the reader's own images and fonts among the shipped resources.
    static QString bundleFolderPath();
    // An image of the reader's bundle by name ("icon-logo"); null when it has none.
    static QImage bundleImage(const QString &name);

private:
    QColor m_tintColor;
    mutable std::optional<QColor> m_mediaOverlayColor;
};

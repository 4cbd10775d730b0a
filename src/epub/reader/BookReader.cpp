/*
 * Stands between one open ePub reader and its settings store: it reads and writes the settings and
 * the reading position, and passes some changes on to the page shown. Centre, page and web view
 * are looked up through the container at each use, so without them a setting is stored and nothing
 * on screen changes. The container's configuration also supplies the store's identifier, so it
 * should be in place before settings are read or written. The position is saved when the app
 * resigns active or terminates and on closing, but only while the open flag is set.
 */
#include "epub/reader/BookReader.h"

#include "epub/model/BREpubParser.h"
#include "epub/model/BookReaderError.h"
#include "epub/reader/BookReaderUserDefaults.h"
#include "platform/application/OVApplication.h"
#include "platform/foundation/OVDispatch.h"
#include "platform/foundation/OVMainThread.h"
#include "platform/foundation/OVNotificationCenter.h"

namespace {

// How long the reader's colours take to change to night or day; the pages refresh after it.
constexpr int bookReaderNightModeAnimationMilliseconds = 600;

}

std::optional<MediaOverlayStyle> MediaOverlayStyles::fromRawValue(qint64 raw)
{
    if (raw < 0 || raw > 2)
        return std::nullopt;
    return static_cast<MediaOverlayStyle>(raw);
}

QString MediaOverlayStyles::pageClassName(MediaOverlayStyle style)
{
    return QStringLiteral("mediaOverlayStyle") + QString::number(int(style));
}

BookReader::BookReader(QObject *parent)
    : QObject(parent)
{
}

BookReader::~BookReader()
{
    // The save handlers capture this object and must not outlive it.
    OVNotificationCenter::defaultCenter()->removeObserver(this);
}

BookReaderContainerHost *BookReader::readerContainer() const
{
    // The host is a plain interface pointer that cannot tell when its object dies; the QPointer
    // beside it turns null then, and the host is returned only while that is set.
    return m_containerObject ? m_container : nullptr;
}

void BookReader::setReaderContainer(BookReaderContainerHost *container)
{
    m_container = container;
    m_containerObject = container ? container->hostObject() : nullptr;
}

BookReaderAudioPlayerHost *BookReader::readerAudioPlayer() const
{
    return m_playerObject ? m_player : nullptr;
}

void BookReader::setReaderAudioPlayer(BookReaderAudioPlayerHost *player)
{
    m_player = player;
    m_playerObject = player ? player->hostObject() : nullptr;
}

BookReaderCenterHost *BookReader::readerCenter() const
{
    BookReaderContainerHost *container = readerContainer();
    return container ? container->centerViewController() : nullptr;
}

bool BookReader::isRightToLeft() const
{
    BookReaderContainerHost *container = readerContainer();
    if (!container || !container->book() || !container->readerConfig())
        return false;
    return container->book()->spine.pageProgressionDirection == QStringLiteral("rtl")
        && container->readerConfig()->scrollDirection == BookReaderScrollDirection::horizontal;
}

void BookReader::addObservers()
{
    OVNotificationCenter *center = OVNotificationCenter::defaultCenter();
    // Removing first leaves one observer per notification after repeated calls; otherwise each
    // call would add another save.
    center->removeObserver(this, OVApplication::willResignActiveNotification());
    center->removeObserver(this, OVApplication::willTerminateNotification());
    const auto save = [this](const OVNotification &) { saveReaderState(); };
    center->addObserver(this, OVApplication::willResignActiveNotification(), save);
    center->addObserver(this, OVApplication::willTerminateNotification(), save);
}

std::optional<QString> BookReader::settingsIdentifier() const
{
    BookReaderContainerHost *container = readerContainer();
    if (!container || !container->readerConfig())
        return std::nullopt;
    return container->readerConfig()->identifier;
}

void BookReader::storeSetting(const QVariant &value, const QString &suffix)
{
    BookReaderUserDefaults(settingsIdentifier()).set(value, BookReaderUserDefaults::key(suffix));
}

void BookReader::runScriptOnCurrentPage(const QString &script)
{
    BookReaderCenterHost *center = readerCenter();
    BookReaderPageHost *page = center ? center->currentPage() : nullptr;
    if (BookReaderWebViewHost *webView = page ? page->webView() : nullptr)
        webView->runScript(script);
}

bool BookReader::nightMode() const
{
    return BookReaderUserDefaults(settingsIdentifier()).boolValue(BookReaderUserDefaults::key(nightModeKey()));
}

void BookReader::setNightMode(bool nightMode)
{
    OV_ASSERT_MAIN_THREAD();
    // Stored before the centre is looked up, so the choice is kept even with no reader on screen.
    storeSetting(nightMode, nightModeKey());
    BookReaderCenterHost *center = readerCenter();
    if (!center)
        return;
    // What the store now returns, not the argument, drives both the page and the centre, so the
    // screen agrees with later reads.
    const bool stored = this->nightMode();
    runScriptOnCurrentPage(stored ? QStringLiteral("nightMode(true)") : QStringLiteral("nightMode(false)"));
    BookReaderContainerHost *container = readerContainer();
    QColor background = Qt::white;
    // Without a configuration the night background is passed on as an invalid QColor.
    if (stored)
        background = container && container->readerConfig() ? container->readerConfig()->nightModeBackground : QColor();
    // The refresh is posted 600 ms after the centre calls back. The callbacks capture nothing, so
    // they do not need this reader to be alive by then.
    center->applyNightMode(stored, background, [] {
        OVDispatch::after(bookReaderNightModeAnimationMilliseconds, [] {
            OVNotificationCenter::defaultCenter()->postNotification(needRefreshPageModeNotification());
        });
    });
}

BookReaderFont BookReader::currentFont() const
{
    const qint64 raw = BookReaderUserDefaults(settingsIdentifier()).integerValue(BookReaderUserDefaults::key(currentFontKey()));
    return BookReaderFonts::fontFromRawValue(raw).value_or(BookReaderFont::andada);
}

void BookReader::setCurrentFont(BookReaderFont font)
{
    storeSetting(qint64(font), currentFontKey());
    runScriptOnCurrentPage(QStringLiteral("setFontName('") + BookReaderFonts::cssClass(font) + QStringLiteral("')"));
}

BookReaderFontSize BookReader::currentFontSize() const
{
    const BookReaderUserDefaults store(settingsIdentifier());
    const QString key = BookReaderUserDefaults::key(currentFontSizeKey());
    // A missing key is told apart from a stored number first, so an unset size gives m and not
    // whatever size its integer reading would name.
    if (!store.value(key).isValid())
        return BookReaderFontSize::m;
    return BookReaderFonts::sizeFromRawValue(store.integerValue(key)).value_or(BookReaderFontSize::m);
}

void BookReader::setCurrentFontSize(BookReaderFontSize size)
{
    storeSetting(qint64(size), currentFontSizeKey());
    // Sends the size read back from the store, so page and getter agree.
    runScriptOnCurrentPage(QStringLiteral("setFontSize('") + BookReaderFonts::cssClass(currentFontSize()) + QStringLiteral("')"));
}

qint64 BookReader::currentAudioRate() const
{
    return BookReaderUserDefaults(settingsIdentifier()).integerValue(BookReaderUserDefaults::key(currentAudioRateKey()));
}

void BookReader::setCurrentAudioRate(qint64 rate)
{
    storeSetting(rate, currentAudioRateKey());
}

qint64 BookReader::currentHighlightStyle() const
{
    return BookReaderUserDefaults(settingsIdentifier()).integerValue(BookReaderUserDefaults::key(currentHighlightStyleKey()));
}

void BookReader::setCurrentHighlightStyle(qint64 style)
{
    storeSetting(style, currentHighlightStyleKey());
}

qint64 BookReader::currentTOCMenu() const
{
    return BookReaderUserDefaults(settingsIdentifier()).integerValue(BookReaderUserDefaults::key(currentTOCMenuKey()));
}

void BookReader::setCurrentTOCMenu(qint64 index)
{
    storeSetting(index, currentTOCMenuKey());
}

MediaOverlayStyle BookReader::currentMediaOverlayStyle() const
{
    const BookReaderUserDefaults store(settingsIdentifier());
    const QString key = BookReaderUserDefaults::key(mediaOverlayStyleKey());
    return MediaOverlayStyles::fromRawValue(store.integerValue(key)).value_or(MediaOverlayStyle::defaultStyle);
}

void BookReader::setCurrentMediaOverlayStyle(MediaOverlayStyle style)
{
    storeSetting(qint64(style), mediaOverlayStyleKey());
}

qint64 BookReader::currentScrollDirection() const
{
    const BookReaderUserDefaults store(settingsIdentifier());
    const QString key = BookReaderUserDefaults::key(currentScrollDirectionKey());
    // Only a missing value gets the default; a stored number is returned as it is, even when it
    // names no direction.
    if (!store.value(key).isValid())
        return qint64(BookReaderScrollDirection::defaultVertical);
    return store.integerValue(key);
}

void BookReader::setCurrentScrollDirection(qint64 direction)
{
    storeSetting(direction, currentScrollDirectionKey());
    // A number that names no direction stays in the store as given, while the centre receives
    // defaultVertical.
    const BookReaderScrollDirection value = BookReaderScrollDirections::fromRawValue(currentScrollDirection())
                                                .value_or(BookReaderScrollDirection::defaultVertical);
    if (BookReaderCenterHost *center = readerCenter())
        center->setScrollDirection(value);
}

std::optional<QString> BookReader::bookName() const
{
    BookReaderContainerHost *container = readerContainer();
    // The name becomes a store key, so an empty one counts as none.
    if (!container || !container->book() || !container->book()->name || container->book()->name->isEmpty())
        return std::nullopt;
    return container->book()->name;
}

std::optional<QVariantMap> BookReader::savedPositionForCurrentBook() const
{
    const std::optional<QString> name = bookName();
    if (!name)
        return std::nullopt;
    // The bare name is the key, without the key helper the settings use, so two books of one name
    // in the same store share a position.
    const QVariant stored = BookReaderUserDefaults(settingsIdentifier()).value(*name);
    if (stored.typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    return stored.toMap();
}

void BookReader::setSavedPositionForCurrentBook(const std::optional<QVariantMap> &position)
{
    const std::optional<QString> name = bookName();
    if (!name)
        return;
    BookReaderUserDefaults(settingsIdentifier()).set(position ? QVariant(*position) : QVariant(), *name);
}

void BookReader::registerDefaults(const QVariantMap &defaults)
{
    BookReaderUserDefaults(settingsIdentifier()).registerDefaults(defaults);
}

void BookReader::saveReaderState()
{
    if (!isReaderOpen())
        return;
    BookReaderCenterHost *center = readerCenter();
    BookReaderPageHost *page = center ? center->currentPage() : nullptr;
    BookReaderWebViewHost *webView = page ? page->webView() : nullptr;
    // While the centre is still restoring a position, the offset may not be the reader's place
    // yet, and saving it would overwrite the stored one. A web view is reached only through the
    // centre, so center is not null in the second test.
    if (!webView || center->isRestoringPosition())
        return;
    const QPointF offset = webView->contentOffset();
    QVariantMap position = center->placeDetails();
    position.insert(QStringLiteral("pageNumber"), center->currentPageNumber());
    position.insert(QStringLiteral("pageOffsetX"), offset.x());
    position.insert(QStringLiteral("pageOffsetY"), offset.y());
    // The passage the page told for this very place, saved before, stays with it.
    const QString passageKey = QStringLiteral("pagePassage");
    if (!position.contains(passageKey)) {
        const std::optional<QVariantMap> before = savedPositionForCurrentBook();
        // Dereferences before, so it may be called only after the check that a position exists. A
        // key missing from both maps counts as equal. Saved at page 3, offsets 0 and 1200, the
        // passage is kept while all five values match; after a scroll to 1300 it is not carried
        // over.
        const auto same = [&](const char *key) { return before->value(QLatin1String(key)) == position.value(QLatin1String(key)); };
        if (before && before->contains(passageKey) && same("pageNumber") && same("pageOffsetX") && same("pageOffsetY") && same("pageWidth")
            && same("pageHeight"))
            position.insert(passageKey, before->value(passageKey));
    }
    setSavedPositionForCurrentBook(position);
}

void BookReader::close()
{
    // Must come before the open flag is cleared, since saving does nothing once the reader counts
    // as closed.
    saveReaderState();
    setReaderOpen(false);
    setReaderReady(false);
    if (BookReaderAudioPlayerHost *player = readerAudioPlayer())
        player->stop(true);
    storeSetting(qint64(0), currentTOCMenuKey());
    // Told last, when the flags are cleared and the player has been stopped. The delegate is a
    // plain pointer, so its owner must reset it before destroying the delegate.
    if (delegate)
        delegate->bookReaderDidClose(this);
}

QImage BookReader::bookCoverImage(const QString &epubPath, const std::optional<QString> &unzipPath, OVError *error)
{
    BREpubParser parser;
    return parser.readCover(epubPath, unzipPath, error);
}

QString BookReader::bookTitle(const QString &epubPath, const std::optional<QString> &unzipPath, OVError *error)
{
    BREpubParser parser;
    const BRBookRef book = parser.readEpub(epubPath, false, unzipPath);
    // An unreadable book and a book without a title end in the same error. A title that is present
    // but empty is returned without one, so the error and not the empty string marks failure.
    const std::optional<QString> title = book ? book->title() : std::nullopt;
    if (!title) {
        OVError::fail(error, BookReaderError::make(BookReaderError::titleNotAvailable));
        return {};
    }
    return *title;
}

QString BookReader::bookAuthorName(const QString &epubPath, const std::optional<QString> &unzipPath, OVError *error)
{
    BREpubParser parser;
    const BRBookRef book = parser.readEpub(epubPath, false, unzipPath);
    // Works as for the title: no book and no author both give authorNameNotAvailable.
    const std::optional<QString> author = book ? book->authorName() : std::nullopt;
    if (!author) {
        OVError::fail(error, BookReaderError::make(BookReaderError::authorNameNotAvailable));
        return {};
    }
    return *author;
}

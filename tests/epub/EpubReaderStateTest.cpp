/*
 * Drives a reader object against in-memory hosts and checks what it stores, what it sends out and
 * in which order. The fixture links view, page, centre and container by raw pointers, and the
 * reader reaches them once a container is set. The hosts append their calls to lists or count
 * reads, and the tests compare those records exactly, so one extra or missing call fails. Settings
 * and reading positions go through the shared user defaults. The later tests cover configuration
 * colours, the close button and small value helpers.
 */
#include "core/OVConstants.h"
#include "core/OVPathExtension.h"
#include "epub/model/BookReaderError.h"
#include "epub/reader/BookReader.h"
#include "epub/reader/BookReaderConfig.h"
#include "epub/reader/BookReaderSharingProvider.h"
#include "epub/reader/BookReaderUserDefaults.h"
#include "epub/util/BRClockValue.h"
#include "platform/application/OVApplication.h"
#include "platform/foundation/OVNotificationCenter.h"
#include "platform/foundation/OVUserDefaults.h"
#include "support/TestAppHome.h"
#include "epub/screens/BRScreenExtensions.h"
#include "ui/OVNavigationController.h"
#include "ui/OVNavigationItem.h"
#include "ui/OVThemeManager.h"
#include "support/TestPaths.h"
#include "support/TestWait.h"

#include <QAction>
#include <QElapsedTimer>
#include <QPointer>
#include <gtest/gtest.h>

namespace {

// What the reader object reaches of its screens, standing in for the screens that implement it.
class ReaderStateWebView : public BookReaderWebViewHost
{
public:
    // Answers inside the call itself, so a completion has already run when runScript returns. The
    // check matters because calling an empty std::function throws.
    void runScript(const QString &script, std::function<void(const QString &)> completion) override
    {
        scripts << script;
        if (completion)
            completion(QString());
    }
    // Counts its calls, hence the mutable counter in a const method. The position test takes one
    // read of the offset as one save.
    QPointF contentOffset() const override
    {
        ++offsetReads;
        return offset;
    }
    QStringList scripts;
    QPointF offset;
    mutable int offsetReads = 0;
};

class ReaderStatePage : public BookReaderPageHost
{
public:
    BookReaderWebViewHost *webView() const override { return view; }
    ReaderStateWebView *view = nullptr;
};

// The pointers here are not owned, and a null page or view stands for a screen that does not exist
// yet.
class ReaderStateCenter : public BookReaderCenterHost
{
public:
    BookReaderPageHost *currentPage() const override { return page; }
    qint64 currentPageNumber() const override { return pageNumber; }
    void setScrollDirection(BookReaderScrollDirection direction) override { directions << direction; }
    // Calls done at once instead of after an animation, so a delay seen before the page refresh
    // does not come from this host. done must not be empty.
    void applyNightMode(bool nightMode, const QColor &background, std::function<void()> done) override
    {
        nightModes << nightMode;
        backgrounds << background;
        done();
    }
    ReaderStatePage *page = nullptr;
    qint64 pageNumber = 1;
    QList<BookReaderScrollDirection> directions;
    QList<bool> nightModes;
    QList<QColor> backgrounds;
};

// Being a QObject, it can be deleted under the reader, which the identifier test uses to check
// that the reader lets go of it.
class ReaderStateContainer : public QObject, public BookReaderContainerHost
{
public:
    QObject *hostObject() override { return this; }
    // Hands out a raw pointer into the unique_ptr below, so replacing config invalidates pointers
    // fetched earlier. The identifier test therefore replaces it before giving the container to
    // the reader.
    BookReaderConfig *readerConfig() const override { return config.get(); }
    BRBookRef book() const override { return bookRef; }
    BookReaderCenterHost *centerViewController() const override { return center; }
    std::unique_ptr<BookReaderConfig> config = std::make_unique<BookReaderConfig>();
    BRBookRef bookRef = std::make_shared<BRBook>();
    // Null until a test links it. The night mode test sets it back to null to check a reader
    // without a centre.
    ReaderStateCenter *center = nullptr;
};

// Records the immediate flag of each stop, so a test sees both how often and in which way playback
// was stopped.
class ReaderStatePlayer : public QObject, public BookReaderAudioPlayerHost
{
public:
    QObject *hostObject() override { return this; }
    void stop(bool immediate) override { stops << immediate; }
    QList<bool> stops;
};

class ReaderStateDelegate : public BookReaderDelegate
{
public:
    void bookReaderDidClose(BookReader *reader) override { closed << reader; }
    QList<BookReader *> closed;
};

// The eight defaults the container registers each time it opens a book.
QVariantMap readerStateRegisteredDefaults()
{
    // The audio rate is the telling entry: it reads 0 before registration and 1 after, while the
    // font size reads as m both times. The identifier test expects exactly these eight keys in its
    // dictionary, so an entry added here changes that count too.
    return {
        {BookReaderUserDefaults::key(BookReader::nightModeKey()), false},
        {BookReaderUserDefaults::key(BookReader::currentFontKey()), 0},
        {BookReaderUserDefaults::key(BookReader::currentFontSizeKey()), 2},
        {BookReaderUserDefaults::key(BookReader::currentAudioRateKey()), 1},
        {BookReaderUserDefaults::key(BookReader::currentHighlightStyleKey()), 0},
        {BookReaderUserDefaults::key(BookReader::currentTOCMenuKey()), 0},
        {BookReaderUserDefaults::key(BookReader::mediaOverlayStyleKey()), 0},
        {BookReaderUserDefaults::key(BookReader::currentScrollDirectionKey()), 3},
    };
}

class EpubReaderState : public TestAppHomeFixture
{
protected:
    // The base set-up runs first, then the hosts are linked from the inside out. The reader is not
    // given the container here, because some tests need it without one or with another. The book
    // name set last is the key under which the position is later saved.
    void SetUp() override
    {
        TestAppHomeFixture::SetUp();
        page.view = &view;
        center.page = &page;
        container.center = &center;
        container.bookRef->name = QStringLiteral("Manual.epub");
    }
    void openReader()
    {
        reader.setReaderContainer(&container);
        reader.setReaderOpen(true);
    }
    // Writes to the shared store without the reader's setters, so a test can plant values that the
    // typed setters would not accept, such as font 7 or a string in place of a number.
    static void store(const QString &suffix, const QVariant &value)
    {
        OVUserDefaults::standardUserDefaults()->setObject(value, BookReaderUserDefaults::key(suffix));
    }

    // Members are destroyed in reverse order, so the reader declared last goes first, while the
    // hosts it points to still exist. Keep it last.
    ReaderStateWebView view;
    ReaderStatePage page;
    ReaderStateCenter center;
    ReaderStateContainer container;
    BookReader reader;
};

// No container is set for the first half, so reads and registration use the shared store.
TEST_F(EpubReaderState, SettingsReadTheirDefaultsBeforeAndAfterRegistrationAndOutOfRangeValues)
{
    // A fresh installation before any book was opened in this run: the read defaults.
    EXPECT_EQ(reader.currentFontSize(), BookReaderFontSize::m);
    EXPECT_EQ(reader.currentAudioRate(), 0);
    EXPECT_EQ(reader.currentScrollDirection(), 3);
    EXPECT_FALSE(reader.nightMode());
    reader.registerDefaults(readerStateRegisteredDefaults());
    EXPECT_EQ(reader.currentFontSize(), BookReaderFontSize::m);
    EXPECT_EQ(reader.currentAudioRate(), 1);

    // Each row stores a raw value and reads it back through the getter. An unknown font 7 falls
    // back to andada and an unknown size 9 to m, but size 0 is a real value, xs, and must not be
    // taken for a missing one. The scroll direction is not limited: 9 comes back as 9.
    const struct
    {
        QString suffix;
        QVariant stored;
        std::function<qint64(const BookReader &)> read;
        qint64 expected;
    } cases[] = {
        {BookReader::currentFontKey(), 7, [](const BookReader &r) { return qint64(r.currentFont()); }, qint64(BookReaderFont::andada)},
        {BookReader::currentFontKey(), 2, [](const BookReader &r) { return qint64(r.currentFont()); }, qint64(BookReaderFont::lora)},
        {BookReader::currentFontSizeKey(), 9, [](const BookReader &r) { return qint64(r.currentFontSize()); }, qint64(BookReaderFontSize::m)},
        {BookReader::currentFontSizeKey(), 0, [](const BookReader &r) { return qint64(r.currentFontSize()); }, qint64(BookReaderFontSize::xs)},
        {BookReader::mediaOverlayStyleKey(), 5, [](const BookReader &r) { return qint64(r.currentMediaOverlayStyle()); }, 0},
        {BookReader::currentScrollDirectionKey(), 9, [](const BookReader &r) { return r.currentScrollDirection(); }, 9},
        // A value of another type reads as the read default.
        {BookReader::currentAudioRateKey(), QStringLiteral("3"), [](const BookReader &r) { return r.currentAudioRate(); }, 0},
    };
    // The rows share one store and run in order, so a later row for the same key replaces the
    // earlier value, as font 2 does after font 7.
    for (const auto &c : cases) {
        store(c.suffix, c.stored);
        EXPECT_EQ(c.read(reader), c.expected) << c.suffix.toStdString() << " = " << c.stored.toString().toStdString();
    }

    // The scroll setter stores any integer but tells the centre a direction.
    openReader();
    // Storing 9 leaves 9 readable, but the centre is told defaultVertical. The value 1 is a known
    // direction and arrives as horizontal.
    reader.setCurrentScrollDirection(9);
    EXPECT_EQ(reader.currentScrollDirection(), 9);
    reader.setCurrentScrollDirection(1);
    EXPECT_EQ(center.directions, (QList<BookReaderScrollDirection>{BookReaderScrollDirection::defaultVertical,
                                                                   BookReaderScrollDirection::horizontal}));
    // Font and size reach the page shown.
    reader.setCurrentFont(BookReaderFont::raleway);
    reader.setCurrentFontSize(BookReaderFontSize::xl);
    // The whole list is compared, so this also shows that the two scroll direction changes above
    // ran no script on the page.
    EXPECT_EQ(view.scripts, (QStringList{QStringLiteral("setFontName('raleway')"), QStringLiteral("setFontSize('textSizeFive')")}));
}

TEST_F(EpubReaderState, AnIdentifierKeepsTheSettingsInOneDictionaryThatRegistrationDoesNotOverwrite)
{
    // Created on the heap because the test deletes it halfway, while the reader still refers to
    // it.
    auto *keyed = new ReaderStateContainer;
    keyed->config = std::make_unique<BookReaderConfig>(QStringLiteral("book-7"));
    keyed->center = &center;
    reader.setReaderContainer(keyed);
    // Set before registration on purpose: the registered value is false, so a registration that
    // overwrote existing entries would turn night mode off again and fail below.
    reader.setNightMode(true);
    const QString storageKey = QStringLiteral("bookreader.userdefaults.identifier.book-7");
    const QVariantMap dictionary = OVUserDefaults::standardUserDefaults()->dictionaryForKey(storageKey);
    EXPECT_EQ(dictionary.value(BookReaderUserDefaults::key(BookReader::nightModeKey())), QVariant(true));
    // With an identifier the value must go only into that dictionary, or books without an
    // identifier would pick it up from the shared store.
    EXPECT_FALSE(OVUserDefaults::standardUserDefaults()->containsKey(BookReaderUserDefaults::key(BookReader::nightModeKey())));
    reader.registerDefaults(readerStateRegisteredDefaults());
    EXPECT_TRUE(reader.nightMode());
    // The rate was not in the dictionary yet, so registration fills it in. Night mode was there
    // already and the other seven keys are added, which gives the eight checked next.
    EXPECT_EQ(reader.currentAudioRate(), 1);
    // Registered into the dictionary itself: it holds after a restart of the app.
    EXPECT_EQ(OVUserDefaults::standardUserDefaults()->dictionaryForKey(storageKey).size(), 8);
    // Without the container the shared store answers again.
    delete keyed;
    EXPECT_EQ(reader.readerContainer(), nullptr);
    // The dictionary still holds true for night mode. The false comes from the shared store, where
    // the key was not set.
    EXPECT_FALSE(reader.nightMode());
}

TEST_F(EpubReaderState, NightModeReachesThePageAndTheCentreAndThePagesRefreshAfterTheAnimation)
{
    openReader();
    int refreshes = 0;
    QElapsedTimer sinceChange;
    qint64 refreshedAfter = -1;
    // The observer captures the counters by reference and reads the running timer, so the timer
    // has to be started before night mode is switched.
    OVNotificationCenter::defaultCenter()->addObserver(&container, BookReader::needRefreshPageModeNotification(),
                                                       [&](const OVNotification &) {
                                                           ++refreshes;
                                                           refreshedAfter = sinceChange.elapsed();
                                                       });
    sinceChange.start();
    reader.setNightMode(true);
    // The script has already run when the setter returns; only the refresh notification comes
    // later.
    EXPECT_EQ(view.scripts, QStringList{QStringLiteral("nightMode(true)")});
    ASSERT_EQ(center.backgrounds.size(), 1);
    EXPECT_EQ(center.backgrounds.first(), container.config->nightModeBackground);
    // The pages refresh once the 0.6 s of the colour change are over, not before.
    TestWait::processEventsFor(200);
    EXPECT_EQ(refreshes, 0);
    // Waits for the count to be exactly one. The elapsed time was taken inside the observer, so
    // the polling interval of this wait does not distort it.
    ASSERT_TRUE(TestWait::until([&] { return refreshes == 1; }));
    EXPECT_GE(refreshedAfter, 200);
    reader.setNightMode(false);
    EXPECT_EQ(view.scripts.last(), QStringLiteral("nightMode(false)"));
    EXPECT_EQ(center.backgrounds.last(), QColor(Qt::white));

    // Without a centre the value is stored and nothing else happens.
    container.center = nullptr;
    // The scripts stay at the two from before, nightMode(true) and nightMode(false), because the
    // reader gets to the page through the centre.
    reader.setNightMode(true);
    EXPECT_TRUE(reader.nightMode());
    EXPECT_EQ(view.scripts.size(), 2);
}

TEST_F(EpubReaderState, ThePositionIsSavedOnceWhenTheAppResignsOrQuitsAndCloseEndsTheReader)
{
    openReader();
    center.pageNumber = 3;
    view.offset = QPointF(0, 120);
    reader.addObservers();
    // The second call is deliberate: observers registered twice would save twice, and the offset
    // would be read two times for one notification.
    reader.addObservers();
    OVNotificationCenter::defaultCenter()->postNotification(OVApplication::willResignActiveNotification());
    // The check follows the post directly, with no event loop in between, so the save has to
    // happen inside the notification call.
    EXPECT_EQ(view.offsetReads, 1);
    // Stored under the plain book name from the fixture. Page 3 and offset (0, 120) become three
    // separate entries in one dictionary.
    const QVariantMap saved = OVUserDefaults::standardUserDefaults()->dictionaryForKey(QStringLiteral("Manual.epub"));
    EXPECT_EQ(saved.value(QStringLiteral("pageNumber")).toLongLong(), 3);
    EXPECT_EQ(saved.value(QStringLiteral("pageOffsetX")).toDouble(), 0.0);
    EXPECT_EQ(saved.value(QStringLiteral("pageOffsetY")).toDouble(), 120.0);
    EXPECT_EQ(reader.savedPositionForCurrentBook(), saved);
    OVNotificationCenter::defaultCenter()->postNotification(OVApplication::willTerminateNotification());
    EXPECT_EQ(view.offsetReads, 2);

    ReaderStatePlayer player;
    ReaderStateDelegate delegate;
    reader.setReaderAudioPlayer(&player);
    reader.delegate = &delegate;
    // Set to a value other than 0 so that the reset done by closing can be seen.
    reader.setCurrentTOCMenu(1);
    // Closing saves the position a third time, stops the player with immediate set to true, puts
    // the contents menu back to 0, tells the delegate once and marks the reader as closed.
    reader.close();
    EXPECT_EQ(view.offsetReads, 3);
    EXPECT_EQ(player.stops, QList<bool>{true});
    EXPECT_EQ(reader.currentTOCMenu(), 0);
    EXPECT_EQ(delegate.closed, QList<BookReader *>{&reader});
    EXPECT_FALSE(reader.isReaderOpen());
    // Closed: no more saves.
    OVNotificationCenter::defaultCenter()->postNotification(OVApplication::willResignActiveNotification());
    EXPECT_EQ(view.offsetReads, 3);
}

TEST_F(EpubReaderState, RightToLeftOnlyForHorizontalPagingAndLookupsWithoutAReader)
{
    openReader();
    // A right-to-left book alone is not enough: with the configuration's default scroll direction
    // the answer is still false.
    container.bookRef->spine.pageProgressionDirection = QStringLiteral("rtl");
    EXPECT_FALSE(reader.isRightToLeft());
    container.config->scrollDirection = BookReaderScrollDirection::horizontal;
    EXPECT_TRUE(reader.isRightToLeft());
    // This direction also moves sideways between pages, yet it does not count as right to left.
    // Only plain horizontal does.
    container.config->scrollDirection = BookReaderScrollDirection::horizontalWithVerticalContent;
    EXPECT_FALSE(reader.isRightToLeft());

    const QString unzip = appHome().path(QStringLiteral("unzip"));
    OVError error;
    // A missing book gives an empty title and sets the error. The calls further down leave the
    // error argument out, so it is optional.
    EXPECT_TRUE(BookReader::bookTitle(appHome().path(QStringLiteral("missing.epub")), unzip, &error).isEmpty());
    EXPECT_TRUE(BookReaderError::is(error, BookReaderError::titleNotAvailable));
    const QString book = TestPaths::dataFile(QStringLiteral("epub/handbook-epub3.epub"));
    EXPECT_EQ(BookReader::bookTitle(book, unzip), QStringLiteral("Cabin Crew Handbook"));
    EXPECT_EQ(BookReader::bookAuthorName(book, unzip), QStringLiteral("Flight Operations"));
    EXPECT_EQ(BookReader::bookCoverImage(book, unzip).size(), QSize(60, 80));
    // Reading title, author and cover must leave the source file in place, since it is shared test
    // data.
    EXPECT_TRUE(QFile::exists(book));
    EXPECT_EQ(BookReaderError::make(BookReaderError::invalidImage, QStringLiteral("/x/cover.jpg")).title(),
              QStringLiteral("Invalid image at path: /x/cover.jpg"));
}

TEST_F(EpubReaderState, ConfigurationDefaultsAndTheLateMediaOverlayColour)
{
    // The tint follows the theme's bar text; a theme without that colour gives white.
    OVThemeManager *themes = OVThemeManager::sharedThemeManager();
    ASSERT_TRUE(themes->currentTheme());
    EXPECT_EQ(BookReaderConfig().tintColor(), themes->currentTheme()->colorForName(QStringLiteral("navigationBarTextColor")));
    // Braces are needed here: with parentheses, C++ would read this line as the declaration of a
    // function.
    OVUITheme bare{QVariantMap()};
    QPointer<OVUITheme> previous = themes->currentTheme();
    themes->setCurrentTheme(&bare);
    // Built while the bare theme is current and read after the old one is back. White therefore
    // shows that the tint is fixed when the configuration is constructed, not looked up on each
    // read.
    BookReaderConfig config;
    // The manager is shared and bare is a local object, so the previous theme has to be restored
    // before this test ends.
    themes->setCurrentTheme(previous);
    EXPECT_EQ(config.tintColor(), QColor(Qt::white));
    config.setTintColor(Qt::red);
    // The overlay colour is taken from the tint at its first read and then kept. Tint red, read
    // red, tint blue, read again: still red. Only setting the overlay colour itself changes it
    // after that.
    EXPECT_EQ(config.mediaOverlayColor(), QColor(Qt::red));
    config.setTintColor(Qt::blue);
    EXPECT_EQ(config.mediaOverlayColor(), QColor(Qt::red));
    config.setMediaOverlayColor(Qt::green);
    EXPECT_EQ(config.mediaOverlayColor(), QColor(Qt::green));

    EXPECT_EQ(config.localizedReaderLessThanOneMinute, QStringLiteral("Less than a minute"));
    EXPECT_EQ(config.localizedHighlightsDateFormat, QStringLiteral("MMM dd, yyyy | HH:mm"));
    EXPECT_EQ(config.menuSeparatorColor, QColor(0xD7, 0xD7, 0xD7));
    EXPECT_EQ(config.nightModeMenuBackground, QColor(0x1E, 0x1E, 0x1E));
    EXPECT_EQ(config.databaseConfiguration.schemaVersion, 2);
    EXPECT_FALSE(config.databaseConfiguration.readOnly);
    EXPECT_FALSE(config.identifier);
    EXPECT_FALSE(config.quoteCustomLogoImage.isNull());
    EXPECT_EQ(BookReaderConfig(QStringLiteral("x")).identifier, QStringLiteral("x"));

    using D = BookReaderScrollDirection;
    // Moving sideways and paging are separate properties: horizontalWithVerticalContent moves
    // sideways between pages but scrolls within one, so its overflow is scroll and paging is off.
    // defaultVertical gives the same results as vertical.
    const struct
    {
        D direction;
        bool horizontal;
        const char *overflow;
        bool paging;
    } directions[] = {
        {D::vertical, false, "scroll", false},
        {D::horizontal, true, "-webkit-paged-x", true},
        {D::horizontalWithVerticalContent, true, "scroll", false},
        {D::defaultVertical, false, "scroll", false},
    };
    for (const auto &c : directions) {
        EXPECT_EQ(BookReaderScrollDirections::collectionScrollsHorizontally(c.direction), c.horizontal) << int(c.direction);
        EXPECT_EQ(BookReaderScrollDirections::pageOverflow(c.direction), QLatin1String(c.overflow)) << int(c.direction);
        EXPECT_EQ(BookReaderScrollDirections::pagingEnabled(c.direction), c.paging) << int(c.direction);
    }
    // Raw value 4 matches no direction and gives an empty result rather than a fallback.
    EXPECT_FALSE(BookReaderScrollDirections::fromRawValue(4));
    EXPECT_EQ(MediaOverlayStyles::pageClassName(MediaOverlayStyle::textColor), QStringLiteral("mediaOverlayStyle2"));
}

TEST_F(EpubReaderState, TheCloseButtonDismissesItsScreenOnALaterTurn)
{
    auto *root = new QWidget;
    OVNavigationController navigation(root);
    // A QPointer becomes null if the widget is deleted, so it does not dangle once the screen has
    // been dismissed.
    QPointer<QWidget> pushed = new QWidget;
    navigation.pushViewController(pushed, false);
    QAction *close = BRScreenExtensions::setCloseButton(pushed, *container.config);
    EXPECT_EQ(OVNavigationItem::navigationItemOf(pushed)->leftBarButtonItems(), QList<QAction *>{close});
    EXPECT_FALSE(close->icon().isNull());
    bool completed = false;
    close->trigger();
    EXPECT_EQ(navigation.viewControllers().size(), 2); // not inside the caller's own call
    ASSERT_TRUE(TestWait::until([&] { return navigation.viewControllers().size() == 1; }));
    // The completion must run even though root is the only screen left on the stack.
    BRScreenExtensions::dismissOnMainQueue(root, [&] { completed = true; });
    ASSERT_TRUE(TestWait::until([&] { return completed; }));
    const QImage white = BRScreenExtensions::imageWithColor();
    EXPECT_EQ(white.size(), QSize(1, 1));
    EXPECT_EQ(white.pixelColor(0, 0), QColor(Qt::white));
}

// Uses no fixture, because these helpers are checked without a reader or its hosts.
TEST(EpubReaderValues, ClockValuesPathExtensionsAndSharingItems)
{
    // Full clocks add up their parts: 02:30:00.250 is 7200 + 1800 + 0.25 = 9000.25, and hours may
    // pass 24. Units scale the number, so 7.25h is 7.25 * 3600 = 26100. Minutes and seconds after
    // a colon need two digits below 60, so 5:60 and 1:5:01 fail. Leading spaces and tabs are
    // skipped, a newline is not. Failure gives 0, which a caller cannot tell from a real zero.
    const struct
    {
        const char *text;
        double seconds;
    } clocks[] = {
        {"0:05:01.2", 301.2}, {"05:01", 301},   {"12.5", 12.5},         {"2345ms", 2.345},     {"7.25h", 26100},
        {"13min", 780},       {"1.5min", 90},   {" \t13min\t ", 780},   {"", 0},               {"123", 123},
        {"1.5s", 1.5},        {"25:00:00", 90000}, {"02:30:00.250", 9000.25}, {"5:60", 0},     {"1:5:01", 0},
        {"abc", 0},           {"12:", 0},       {"-3", 0},              {"\n5", 0},            {"٣", 0},
    };
    for (const auto &c : clocks)
        EXPECT_DOUBLE_EQ(BRClockValue::secondsFromClockValue(QString::fromUtf8(c.text)), c.seconds) << c.text;

    // A trailing slash is dropped before the extension is added, so a/b/ becomes a/b.txt, but the
    // root keeps its slash. The extension is appended as it is, even when it contains a slash.
    const struct
    {
        const char *path;
        const char *extension;
        const char *expected;
    } extensions[] = {
        {"book", "json", "book.json"}, {"a/b/", "txt", "a/b.txt"}, {"", "json", ".json"}, {"/", "x", "/.x"}, {"a", "b/c", "a.b/c"},
    };
    for (const auto &c : extensions) {
        EXPECT_EQ(OVAddingPathExtension(QLatin1String(c.path), QLatin1String(c.extension)), QLatin1String(c.expected)) << c.path;
    }
    EXPECT_EQ(OVConstants::fileName(QStringLiteral("news"), QStringLiteral("json")), QStringLiteral("news.json"));

    const QString mail = BookReaderSharingProvider::mailActivityType();
    const QString social = BookReaderSharingProvider::socialPostActivityType();
    QImage picture(4, 4, QImage::Format_RGB32);
    // A new QImage has uninitialised pixels, so it is filled before its content is compared.
    picture.fill(Qt::red);
    const BookReaderSharingProvider withHtml(QStringLiteral("Notes from Manual"), QStringLiteral("plain"), QStringLiteral("<b>html</b>"));
    const BookReaderSharingProvider plainOnly(QString(), QStringLiteral("plain"));
    const BookReaderSharingProvider withImage(QStringLiteral("s"), QStringLiteral("plain"), std::nullopt, picture);
    // HTML is given only to mail and the picture only to the social post. Every other pairing here
    // falls back to the plain text, including mail without HTML, mail with just a picture, and no
    // activity at all.
    const struct
    {
        const BookReaderSharingProvider *provider;
        std::optional<QString> activity;
        QVariant item;
    } items[] = {
        {&withHtml, mail, QStringLiteral("<b>html</b>")},
        {&plainOnly, mail, QStringLiteral("plain")},
        {&withHtml, QStringLiteral("orvanta.activity.copy"), QStringLiteral("plain")},
        {&withHtml, social, QStringLiteral("plain")},
        {&withHtml, std::nullopt, QStringLiteral("plain")},
        {&withImage, social, picture},
        {&withImage, mail, QStringLiteral("plain")},
    };
    for (const auto &c : items)
        EXPECT_EQ(c.provider->itemForActivityType(c.activity), c.item) << c.activity.value_or(QStringLiteral("none")).toStdString();
    EXPECT_EQ(withHtml.subjectForActivityType(mail), QStringLiteral("Notes from Manual"));
    EXPECT_EQ(plainOnly.subjectForActivityType(std::nullopt), QString());
    EXPECT_EQ(plainOnly.placeholderItem(), QVariant(QString()));
}

} // namespace

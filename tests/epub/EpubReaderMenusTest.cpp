/*
 * Drives the reader's fonts menu and player menu as a user would, with mouse events sent into
 * their widgets, and checks what comes of it. A menu reaches the reading centre through the reader
 * and its container, so the fixture links reader, container and a recording centre before a menu
 * is presented. The effects are then read back from the stored defaults, from the scripts the
 * centre's web view was sent, from the centre's counters and from the fake audio backend. Settings
 * are stored before presenting, because the menus take them up as they open. One test swaps the
 * fake page for a real web view.
 */
#include "EpubAudioFakes.h"

#include "epub/audio/BookReaderAudioPlayer.h"
#include "epub/page/BookReaderScript.h"
#include "epub/reader/BookReader.h"
#include "epub/reader/BookReaderUserDefaults.h"
#include "epub/screens/BookReaderFontsMenu.h"
#include "epub/screens/BookReaderMenuCenterHost.h"
#include "epub/screens/BookReaderPlayerMenu.h"
#include "platform/foundation/OVOnDemandModule.h"
#include "platform/foundation/OVUserDefaults.h"
#include "platform/web/OVWebView.h"
#include "support/TestAppHome.h"
#include "support/TestLogCapture.h"
#include "support/TestScreens.h"
#include "support/TestWait.h"
#include "ui/HADiscreteSlider.h"
#include "ui/OVThemeManager.h"
#include "ui/OVUITheme.h"
#include "EpubContrast.h"
#include "ui/SMSegment.h"
#include "ui/SMSegmentView.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The reading centre as the menus see it: the audio centre of the fakes, with bars.
class MenusCenter : public EpubFakeCenter, public BookReaderMenuCenterHost
{
public:
    using EpubFakeCenter::EpubFakeCenter;
    // The three overrides record their calls in order and change nothing else, so a test can tell
    // "not called" from "called with the value already set".
    void setScrollDirection(BookReaderScrollDirection direction) override { directions << direction; }
    void configureNavBar() override { ++navBarConfigurations; }
    void setBarsHidden(bool hidden) override { barsHidden << hidden; }
    QList<BookReaderScrollDirection> directions;
    int navBarConfigurations = 0;
    QList<bool> barsHidden;
};

// Hands out plain pointers it does not own. Tests swap center for one of their own while a menu is
// open, and must put the fixture's back before theirs goes out of scope.
class MenusContainer : public QObject, public BookReaderContainerHost
{
public:
    QObject *hostObject() override { return this; }
    BookReaderConfig *readerConfig() const override { return config; }
    BRBookRef book() const override { return bookRef; }
    BookReaderCenterHost *centerViewController() const override { return center; }
    BookReaderConfig *config = nullptr;
    BRBookRef bookRef;
    MenusCenter *center = nullptr;
};

// A finger on the screen: press, moves and release delivered where they land.
void menusTouch(QWidget *root, const QList<QPoint> &path)
{
    // The widget under the point is looked up anew for each event. Unlike a real drag, where Qt
    // keeps sending moves to the widget that was pressed, a path that leaves a control goes on in
    // whatever lies beneath it.
    auto send = [&](QEvent::Type type, const QPoint &at, Qt::MouseButtons buttons) {
        QWidget *target = root->childAt(at);
        // childAt gives null where no child lies, as above a menu's panel; the root itself then
        // takes the event.
        if (!target)
            target = root;
        const QPointF local = target->mapFrom(root, QPointF(at));
        QMouseEvent event(type, local, target->mapToGlobal(local), Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(target, &event);
    };
    send(QEvent::MouseButtonPress, path.first(), Qt::LeftButton);
    for (qsizetype i = 1; i < path.size(); ++i)
        send(QEvent::MouseMove, path[i], Qt::LeftButton);
    // The release carries no pressed buttons, as Qt reports it: the button that went up is named,
    // but is no longer among those held.
    send(QEvent::MouseButtonRelease, path.last(), Qt::NoButton);
}

// A path of one point skips the move loop, so press and release land on the same spot with nothing
// between.
void menusTap(QWidget *root, const QPoint &at)
{
    menusTouch(root, {at});
}

// Maps the widget's centre into the root's coordinates, which is what menusTouch expects.
QPoint menusCentreOf(QWidget *root, QWidget *widget)
{
    return widget->mapTo(root, widget->rect().center());
}

// Saves a picture only when the environment names a folder; otherwise it returns at once, so no
// expectation may depend on it.
void menusScreenshot(QWidget *widget, const QString &name)
{
    const QString folder = qEnvironmentVariable("ORVANTA_SCREENSHOT_DIR");
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    widget->grab().save(QDir(folder).filePath(name + QStringLiteral(".png")));
}

// Members are destroyed in reverse order of declaration, so the declaration order matters: the
// player goes before the audio state, the reader and the book, and the container goes before the
// centre and configuration it points to.
class EpubReaderMenus : public TestAppHomeFixture
{
protected:
    void SetUp() override
    {
        TestAppHomeFixture::SetUp();
        ASSERT_TRUE(work.isValid());
        book = epubAudioFixtureBook(work.path());
        ASSERT_TRUE(book);
        config.setTintColor(config.menuTextColorSelected);
        center = std::make_unique<MenusCenter>(book);
        // The container is filled before the reader gets it, so the reader never sees one without
        // configuration, book or centre.
        container.config = &config;
        container.bookRef = book;
        container.center = center.get();
        reader.setReaderContainer(&container);
        reader.setReaderOpen(true);
        reader.registerDefaults({{BookReaderUserDefaults::key(BookReader::currentAudioRateKey()), 1}});
        // The geometry checks count on this size: a panel showing 222 pixels starts at y 736 - 222
        // = 514, so a tap at y 100 falls above it.
        screen.resize(414, 736);
        screen.show();
        audio.durations = {{QStringLiteral("ch1.ogg"), 4.769}, {QStringLiteral("ch2.ogg"), 3.017}};
        // The maker captures the fixture and hands each backend a pointer to its audio state, so
        // it must be cleared before the fixture goes, as TearDown does.
        OVAudioPlayer::setMaker([this] { return std::make_unique<EpubFakeAudioBackend>(&audio); });
    }
    void TearDown() override
    {
        // The player is dropped first, while the audio state its backend points to and the app
        // home are still there.
        player.reset();
        OVAudioPlayer::setMaker({});
        TestAppHomeFixture::TearDown();
    }
    static void store(const QString &suffix, const QVariant &value)
    {
        OVUserDefaults::standardUserDefaults()->setObject(value, BookReaderUserDefaults::key(suffix));
    }
    // Optional on purpose: a test that does not call it gets a player menu without a player. Call
    // it before presenting the player menu.
    void makePlayer()
    {
        player = std::make_unique<BookReaderAudioPlayer>(&reader, book);
        reader.setReaderAudioPlayer(player.get());
    }
    // Reads the fixture's own centre. A test that puts another centre in the container has to look
    // at that one instead.
    QStringList scripts() const { return center->view.scripts; }

    QTemporaryDir work;
    BRBookRef book;
    BookReaderConfig config;
    std::unique_ptr<MenusCenter> center;
    MenusContainer container;
    BookReader reader;
    QWidget screen;
    EpubAudioClock clock;
    EpubFakeAudioBackend::Shared audio;
    std::unique_ptr<BookReaderAudioPlayer> player;
};

TEST_F(EpubReaderMenus, FontsMenuPanelHeightFollowsWhatTheConfigurationLetsChange)
{
    struct Case
    {
        bool scrollDirection;
        bool fontStyle;
        int height;
    };
    // Each control left out takes its own share off the 222 pixels: the layout control 52 (170),
    // the font control 55 (167), both together 107 (115).
    for (const Case &c : {Case{true, true, 222}, Case{false, true, 170}, Case{true, false, 167}, Case{false, false, 115}}) {
        config.canChangeScrollDirection = c.scrollDirection;
        config.canChangeFontStyle = c.fontStyle;
        std::unique_ptr<BookReaderFontsMenu> menu(BookReaderFontsMenu::present(&screen, &reader, &config));
        // The menu covers the whole screen and its panel only the lower part, which is why a tap
        // above the panel still reaches the menu.
        EXPECT_EQ(menu->geometry(), screen.rect());
        EXPECT_EQ(menu->menuView()->y(), 736 - c.height) << c.height;
        EXPECT_EQ(menu->menuView()->height(), 736) << "the panel reaches below the edge";
        EXPECT_EQ(menu->layoutControl() != nullptr, c.scrollDirection);
        EXPECT_EQ(menu->fontControl()->frame().height(), c.fontStyle ? 55 : 0);
        // The slider follows the second separator whatever the font control's height.
        EXPECT_EQ(menu->fontSizeSlider()->y(), (c.fontStyle ? 111 : 56) + 2);
    }
}

TEST_F(EpubReaderMenus, OpeningTheFontsMenuReappliesNightAndFontAndSettlesAStoredLayout)
{
    // The value stored before opening, the value read back afterwards, the layout segment shown as
    // selected, and whether the centre was told to change direction.
    struct Case
    {
        qint64 stored;
        qint64 after;
        int segment;
        bool relaid;
    };
    config.scrollDirection = BookReaderScrollDirection::vertical;
    // Stored values 0 and 1 match the two segments and are left alone, with no call to the centre.
    // The others are settled to one of the two and passed on: 3 and the unknown 9 become 0, while
    // 2 becomes 1.
    for (const Case &c : {Case{3, 0, 0, true}, Case{2, 1, 1, true}, Case{1, 1, 1, false}, Case{0, 0, 0, false}, Case{9, 0, 0, true}}) {
        store(BookReader::nightModeKey(), true);
        store(BookReader::currentFontKey(), 2);
        store(BookReader::currentScrollDirectionKey(), c.stored);
        center->view.scripts.clear();
        center->directions.clear();
        // Owned by the loop body, so each menu is gone before the next value is stored and the
        // next one opens.
        std::unique_ptr<BookReaderFontsMenu> menu(BookReaderFontsMenu::present(&screen, &reader, &config));
        EXPECT_TRUE(scripts().contains(QStringLiteral("nightMode(true)"))) << c.stored;
        EXPECT_TRUE(scripts().contains(QStringLiteral("setFontName('lora')")));
        EXPECT_EQ(menu->dayNightControl()->indexOfSelectedSegment(), 1);
        EXPECT_EQ(menu->fontControl()->indexOfSelectedSegment(), 2);
        EXPECT_EQ(menu->layoutControl()->indexOfSelectedSegment(), c.segment) << c.stored;
        EXPECT_EQ(reader.currentScrollDirection(), c.after) << c.stored;
        EXPECT_EQ(!center->directions.isEmpty(), c.relaid) << c.stored;
    }
    // Night panel colour at load, then the night background once the change has animated.
    store(BookReader::nightModeKey(), true);
    std::unique_ptr<BookReaderFontsMenu> menu(BookReaderFontsMenu::present(&screen, &reader, &config));
    // The colour arrives through an animation, so a check made right after presenting would see
    // the one the panel started with.
    ASSERT_TRUE(TestWait::until([&] { return menu->menuView()->palette().color(QPalette::Window) == config.nightModeBackground; }));

    // Without a current page nothing is applied.
    menu.reset();
    struct NoPageCenter : MenusCenter
    {
        using MenusCenter::MenusCenter;
        BookReaderPageHost *currentPage() const override { return nullptr; }
    } noPage(book);
    container.center = &noPage;
    store(BookReader::currentFontKey(), 1);
    menu.reset(BookReaderFontsMenu::present(&screen, &reader, &config));
    // Segment 3 would be raleway, yet the font read back is still the stored 1, lato: without a
    // page the choice is not even stored, and no script is sent.
    menu->fontControl()->selectSegment(menu->fontControl()->segments().at(3));
    EXPECT_EQ(reader.currentFont(), BookReaderFont::lato);
    EXPECT_TRUE(noPage.view.scripts.isEmpty());
    // The menu was declared before noPage and so outlives it; the container must point to a living
    // centre again by then.
    container.center = center.get();
}

TEST_F(EpubReaderMenus, TapsAndDragsInTheFontsMenu)
{
    config.shouldHideNavigationOnTap = false;
    store(BookReader::currentFontSizeKey(), 1);
    // A QPointer, because a tap outside the panel makes the menu delete itself. It turns null at
    // that moment, which the test waits for; an owning pointer would delete it a second time.
    QPointer<BookReaderFontsMenu> menu = BookReaderFontsMenu::present(&screen, &reader, &config);
    HADiscreteSlider *slider = menu->fontSizeSlider();
    EXPECT_FLOAT_EQ(slider->value(), 1);
    center->view.scripts.clear();

    // A finger dragged from the second tick to the last changes the size at every tick passed.
    const QList<QPointF> &ticks = slider->ticksAbscisses();
    ASSERT_EQ(ticks.size(), 5);
    QList<QPoint> path;
    // The press falls on tick 1, the size already set, and sends nothing. The moves to ticks 2, 3
    // and 4 send one script each, hence three scripts and not four.
    for (int i = 1; i <= 4; ++i)
        path << slider->mapTo(menu.data(), ticks[i].toPoint());
    menusTouch(menu, path);
    EXPECT_EQ(scripts(), (QStringList{"setFontSize('textSizeThree')", "setFontSize('textSizeFour')", "setFontSize('textSizeFive')"}));
    EXPECT_EQ(reader.currentFontSize(), BookReaderFontSize::xl);
    // Values that are no size change nothing.
    for (float value : {5.0f, -1.0f}) {
        slider->setValue(value);
        menu->sliderValueChanged();
    }
    EXPECT_EQ(reader.currentFontSize(), BookReaderFontSize::xl);
    EXPECT_EQ(scripts().size(), 3);

    // A tap on a font segment chooses it.
    menusTap(menu, menusCentreOf(menu, menu->fontControl()->segments().at(3)));
    EXPECT_EQ(scripts().last(), QStringLiteral("setFontName('raleway')"));
    EXPECT_EQ(reader.currentFont(), BookReaderFont::raleway);
    menusTap(menu, menusCentreOf(menu, menu->layoutControl()->segments().at(1)));
    EXPECT_EQ(reader.currentScrollDirection(), 1);
    EXPECT_EQ(center->directions.last(), BookReaderScrollDirection::horizontal);

    // A tap inside the panel, between the controls, keeps the menu; one above it closes it.
    menusTap(menu, QPoint(30, menu->menuView()->y() + 90));
    // Closing takes effect later, through the event loop. Without this pause the menu would pass
    // as still open even if the tap had closed it.
    TestWait::processEventsFor(30);
    ASSERT_TRUE(menu);
    EXPECT_TRUE(menu->isVisible());
    menusTap(menu, QPoint(200, 100));
    ASSERT_TRUE(TestWait::until([&] { return !menu; }));
    EXPECT_EQ(center->navBarConfigurations, 1);
    // Exactly one call, with false: closing brings the bars back. The list must not grow on the
    // second closing below.
    EXPECT_EQ(center->barsHidden, QList<bool>{false});

    // With bars that hide on tap, closing leaves them hidden.
    config.shouldHideNavigationOnTap = true;
    menu = BookReaderFontsMenu::present(&screen, &reader, &config);
    menusTap(menu, QPoint(200, 100));
    ASSERT_TRUE(TestWait::until([&] { return !menu; }));
    EXPECT_EQ(center->barsHidden.size(), 1);
}

TEST_F(EpubReaderMenus, ThePageTakesTheMenusClassesAsTheScriptReadsThem)
{
    OVError error;
    std::unique_ptr<OVWebView> view = OVOnDemandModule::create<OVWebView>(&error);
    ASSERT_TRUE(view) << error.text().toStdString();
    view->widget()->resize(414, 736);
    view->widget()->show();
    // Both scripts are added before the page is loaded, so that they are there for this load.
    view->addUserScript(BookReaderScript::styleScript().source);
    view->addUserScript(BookReaderScript::bridgeScript().source);
    // The chapter page's web view over the real page and its script.
    class RealWebView : public BookReaderWebViewHost
    {
    public:
        explicit RealWebView(OVWebView *view) : m_view(view) {}
        void runScript(const QString &script, std::function<void(const QString &)> completion) override
        {
            m_view->evaluateJavaScript(script, [completion](const QVariant &value) {
                // The completion may be empty, and calling an empty std::function throws.
                if (completion)
                    completion(value.toString());
            });
        }
        QPointF contentOffset() const override { return {}; }

    private:
        OVWebView *m_view;
    } realView(view.get());
    bool loaded = false;
    view->setLoadFinishedHandler([&](bool) { loaded = true; });
    // The page starts with a class of each kind that the menus replace, so the checks at the end
    // can tell replacing from merely adding: andada and mediaOverlayStyle0 must be gone.
    view->loadHTMLString(QStringLiteral("<html class=\"andada textSizeThree mediaOverlayStyle0\"><body><p id=\"c1s1\">The crew checks the fuel.</p></body></html>"),
                         QUrl(QStringLiteral("file:///book/ch1.xhtml")));
    ASSERT_TRUE(TestWait::until([&] { return loaded; }, 30000));
    // Waits for the functions themselves and not just for the load. Asking with typeof gives
    // "undefined" for a missing name instead of an error.
    ASSERT_TRUE(TestWait::until([&] { return TestScreens::evaluateInPage(view.get(), QStringLiteral("typeof setFontName")).toString() == QStringLiteral("function"); }, 10000));
    class RealPage : public BookReaderPageHost
    {
    public:
        BookReaderWebViewHost *webView() const override { return host; }
        BookReaderWebViewHost *host = nullptr;
    } page;
    page.host = &realView;
    struct PageCenter : MenusCenter
    {
        using MenusCenter::MenusCenter;
        BookReaderPageHost *currentPage() const override { return realPage; }
        BookReaderPageHost *realPage = nullptr;
    } pageCenter(book);
    pageCenter.realPage = &page;
    // From here the menus' scripts go to the real page, so the fixture's scripts() no longer shows
    // them.
    container.center = &pageCenter;

    QPointer<BookReaderFontsMenu> fonts = BookReaderFontsMenu::present(&screen, &reader, &config);
    menusTap(fonts, menusCentreOf(fonts, fonts->fontControl()->segments().at(1)));
    menusTap(fonts, menusCentreOf(fonts, fonts->dayNightControl()->segments().at(1)));
    // Setting the value and reporting the change are separate calls here; value 4 is the last tick
    // and gives textSizeFive.
    fonts->fontSizeSlider()->setValue(4);
    fonts->sliderValueChanged();
    makePlayer();
    QPointer<BookReaderPlayerMenu> playerMenu = BookReaderPlayerMenu::present(&screen, &reader, &config);
    menusTap(playerMenu, menusCentreOf(playerMenu, playerMenu->styleOptionBtns().at(2)));
    const QStringList classes = [&] {
        QStringList read;
        // Scripts reach the page asynchronously. The overlay style is the last change asked for,
        // so its class is the one to wait for. If it never comes, the last classes read are still
        // returned and the checks below say which are missing.
        TestWait::until([&] {
            read = TestScreens::evaluateInPage(view.get(), QStringLiteral("document.documentElement.className")).toString().split(QLatin1Char(' '));
            return read.contains(QStringLiteral("mediaOverlayStyle2"));
        });
        return read;
    }();
    EXPECT_TRUE(classes.contains(QStringLiteral("lato")));
    EXPECT_TRUE(classes.contains(QStringLiteral("textSizeFive")));
    EXPECT_TRUE(classes.contains(QStringLiteral("nightMode")));
    EXPECT_TRUE(classes.contains(QStringLiteral("mediaOverlayStyle2")));
    EXPECT_FALSE(classes.contains(QStringLiteral("andada")));
    EXPECT_FALSE(classes.contains(QStringLiteral("mediaOverlayStyle0")));
    container.center = center.get();
}

TEST_F(EpubReaderMenus, PlayerMenuKeepsTheRateDrivesThePlayerAndResendsTheStyle)
{
    makePlayer();
    player->playMediaOverlay(QStringLiteral("ch1.xhtml"), QStringLiteral("c1s1"));
    // The running rate (index 2, heard as 1.5) is made to differ from the stored one (index 3), so
    // the checks can tell the two apart: the control shows the stored index while the backend
    // keeps 1.5.
    player->applyRate(2);
    store(BookReader::currentAudioRateKey(), 3);
    store(BookReader::mediaOverlayStyleKey(), 0);
    QPointer<BookReaderPlayerMenu> menu = BookReaderPlayerMenu::present(&screen, &reader, &config);
    EXPECT_TRUE(menu->viewDidAppear());
    EXPECT_EQ(menu->rateControl()->indexOfSelectedSegment(), 3);
    EXPECT_FLOAT_EQ(audio.made.last()->rate(), 1.5f) << "opening the menu keeps the running rate";
    EXPECT_TRUE(menu->playPauseButton()->isChecked()) << "pause shows while playing";

    // Rate: applies at once and is stored.
    menusTap(menu, menusCentreOf(menu, menu->rateControl()->segments().at(0)));
    EXPECT_FLOAT_EQ(audio.made.last()->rate(), 0.5f);
    EXPECT_EQ(reader.currentAudioRate(), 0);

    // Play and pause.
    menusTap(menu, menusCentreOf(menu, menu->playPauseButton()));
    EXPECT_FALSE(player->playing);
    EXPECT_FALSE(menu->playPauseButton()->isChecked());
    // Cleared so that the list below holds only what pressing Play sends.
    center->view.scripts.clear();
    menusTap(menu, menusCentreOf(menu, menu->playPauseButton()));
    EXPECT_TRUE(menu->playPauseButton()->isChecked());
    EXPECT_EQ(scripts(), QStringList{QStringLiteral("playAudio()")});
    menusTap(menu, menusCentreOf(menu, menu->nextButton()));
    // The chapter change comes later than the tap, so the index is waited for. It also has to
    // arrive before the button back is pressed, or the two changes would overlap.
    ASSERT_TRUE(TestWait::until([&] { return center->index == 1; }));
    menusTap(menu, menusCentreOf(menu, menu->prevButton()));
    ASSERT_TRUE(TestWait::until([&] { return center->index == 0; }));

    // Styles: the underline button reads "Style" until chosen; a second press re-sends.
    BookReaderStyleButton *underline = menu->styleOptionBtns().at(1);
    EXPECT_EQ(underline->titleForState(), QStringLiteral("Style"));
    EXPECT_TRUE(menu->styleOptionBtns().at(0)->isChecked());
    EXPECT_EQ(menu->styleOptionBtns().at(0)->chipColor(), config.tintColorOn(Qt::white));
    center->view.scripts.clear();
    menusTap(menu, menusCentreOf(menu, underline));
    // The second press on a chosen style must send the script again and leave the button checked;
    // a plain toggle would switch it off.
    menusTap(menu, menusCentreOf(menu, underline));
    EXPECT_EQ(scripts(), (QStringList{"setMediaOverlayStyle(\"mediaOverlayStyle1\")", "setMediaOverlayStyle(\"mediaOverlayStyle1\")"}));
    EXPECT_TRUE(underline->isChecked());
    EXPECT_EQ(underline->titleForState(), config.localizedPlayerMenuStyle);
    EXPECT_FALSE(menu->styleOptionBtns().at(0)->isChecked());
    EXPECT_EQ(menu->styleOptionBtns().at(0)->chipColor(), BookReaderMenu::normalColor());
    EXPECT_EQ(reader.currentMediaOverlayStyle(), MediaOverlayStyle::underline);

    menusTap(menu, QPoint(200, 100));
    ASSERT_TRUE(TestWait::until([&] { return !menu; }));
}

TEST_F(EpubReaderMenus, PlayerMenuButtonsByTheSameArithmeticAtEveryWidthAndWithoutAPlayer)
{
    struct Case
    {
        int width;
        int prevX;
    };
    // Start (W - 293) / 2 toward zero, then +32, +87, +87.
    for (const Case &c : {Case{414, 92}, Case{293, 32}, Case{280, 26}, Case{200, -14}}) {
        screen.resize(c.width, 600);
        std::unique_ptr<BookReaderPlayerMenu> menu(BookReaderPlayerMenu::present(&screen, &reader, &config));
        EXPECT_EQ(menu->prevButton()->x(), c.prevX) << c.width;
        EXPECT_EQ(menu->playPauseButton()->x(), c.prevX + 87) << c.width;
        EXPECT_EQ(menu->nextButton()->x(), c.prevX + 174) << c.width;
        EXPECT_EQ(menu->menuView()->y(), 600 - 165);
        // A third of the width, rounded to the nearest pixel: 138 at 414, 98 at 293, 93 at 280 and
        // 67 at 200.
        EXPECT_EQ(menu->styleOptionBtns().at(1)->x(), qRound(c.width / 3.0));
        // Without a player the buttons only change their own look.
        EXPECT_FALSE(menu->playPauseButton()->isChecked());
        menusTap(menu.get(), menusCentreOf(menu.get(), menu->playPauseButton()));
        EXPECT_TRUE(menu->playPauseButton()->isChecked());
    }
}

TEST_F(EpubReaderMenus, AnUnreadableAudioFileLeavesPlayShownInThePlayerMenu)
{
    // Set up before the player is made, so that the message about the missing file is caught.
    TestLogCapture log;
    ASSERT_TRUE(QFile::remove(*book->resources.resourceWithHref(QStringLiteral("audio/ch1.ogg"))->fullHref));
    makePlayer();
    player->playMediaOverlay(QStringLiteral("ch1.xhtml"), QStringLiteral("c1s1"));
    std::unique_ptr<BookReaderPlayerMenu> menu(BookReaderPlayerMenu::present(&screen, &reader, &config));
    EXPECT_FALSE(menu->playPauseButton()->isChecked());
    EXPECT_FALSE(player->playing);
    EXPECT_TRUE(log.contains(QStringLiteral("cannot be played")));
}

// Under the app's dark theme (its bar tint a light grey), the player panel's chosen rate and
// chosen style read on the panel, by day and by night.
TEST_F(EpubReaderMenus, TheChosenRateAndStyleReadUnderTheDarkAppTheme)
{
    OVThemeManager *themes = OVThemeManager::sharedThemeManager();
    // The theme manager is shared by the whole process, so the theme chosen here lasts until it is
    // switched back at the end.
    if (themes->isDayMode())
        themes->nextTheme();
    // As the app's configuration takes it: the theme's bar text colour.
    config.setTintColor(themes->currentTheme()->colorForName(QStringLiteral("navigationBarTextColor")));
    for (const bool night : {false, true}) {
        SCOPED_TRACE(night ? "night" : "day");
        store(BookReader::nightModeKey(), night);
        makePlayer();
        std::unique_ptr<BookReaderPlayerMenu> menu(BookReaderPlayerMenu::present(&screen, &reader, &config));
        const QColor panel = night ? config.nightModeMenuBackground : QColor(Qt::white);
        const QColor rate = menu->rateControl()->segmentOnSelectionTextColour();
        EXPECT_GE(epubContrast(rate, panel), 4.5) << rate.name().toStdString() << " on " << panel.name().toStdString();
        // The chosen style, the first: its chip against the panel, its title against the chip.
        auto *style = menu->findChild<BookReaderStyleButton *>(QStringLiteral("styleButton0"));
        ASSERT_TRUE(style && style->isChecked());
        EXPECT_GE(epubContrast(style->chipColor(), panel), 3.0) << style->chipColor().name().toStdString();
        EXPECT_GE(epubContrast(style->titleColorForState(), style->chipColor()), 3.0) << style->titleColorForState().name().toStdString() << " on "
                                                                                  << style->chipColor().name().toStdString();
        TestWait::processEventsFor(50);
        menusScreenshot(&screen, QStringLiteral("epub-player-menu-dark-theme-") + (night ? "night" : "day"));
        // The menu goes before the player it shows, and both before the next pass makes its own.
        menu.reset();
        player.reset();
    }
    store(BookReader::nightModeKey(), false);
    themes->nextTheme();
}

TEST_F(EpubReaderMenus, GrabsOfBothPanelsByDayAndByNight)
{
    OVThemeManager *themes = OVThemeManager::sharedThemeManager();
    for (bool night : {false, true}) {
        // True when the theme is the opposite of the one wanted: day when night is due, or dark
        // when day is due. One step then brings the right one.
        if (themes->isDayMode() == night)
            themes->nextTheme();
        store(BookReader::nightModeKey(), night);
        makePlayer();
        QPalette palette = screen.palette();
        palette.setColor(QPalette::Window, night ? config.nightModeBackground : QColor(Qt::white));
        screen.setPalette(palette);
        screen.setAutoFillBackground(true);
        std::unique_ptr<BookReaderFontsMenu> fonts(BookReaderFontsMenu::present(&screen, &reader, &config));
        // Long enough for the panel's colour change to finish; the pixel checks below need the
        // final colour.
        TestWait::processEventsFor(700);
        // Taken while the fonts menu is open; the checks further down read this picture after the
        // menu is gone.
        const QImage fontsImage = screen.grab().toImage();
        menusScreenshot(&screen, QStringLiteral("epub-fonts-menu-") + (night ? "night" : "day"));
        fonts.reset();
        std::unique_ptr<BookReaderPlayerMenu> playerMenu(BookReaderPlayerMenu::present(&screen, &reader, &config));
        TestWait::processEventsFor(50);
        menusScreenshot(&screen, QStringLiteral("epub-player-menu-") + (night ? "night" : "day"));
        // The panel is drawn in its colour at the bottom, the reading screen shows above it.
        const QColor panel = fontsImage.pixelColor(5, 736 - 5);
        EXPECT_EQ(panel, night ? config.nightModeBackground : config.daysModeNavBackground);
        EXPECT_EQ(fontsImage.pixelColor(200, 50), night ? config.nightModeBackground : QColor(Qt::white));
        player.reset();
    }
    // The last pass leaves the dark theme on, so the shared manager is put back to day for the
    // tests that follow.
    if (!themes->isDayMode())
        themes->nextTheme();
}

}

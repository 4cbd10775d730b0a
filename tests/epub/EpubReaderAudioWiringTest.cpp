#include "EpubAudioFakes.h"
#include "EpubHeldPageLoads.h"
#include "EpubWindowInput.h"
#include "EpubSoundServer.h"

#include "core/OVPathUtilities.h"
#include "epub/audio/BookReaderAudioPlayer.h"
#include "epub/reader/BookReader.h"
#include "epub/reader/BookReaderConfig.h"
#include "epub/screens/BookReaderCenter.h"
#include "epub/screens/BookReaderContainer.h"
#include "epub/screens/BookReaderFontsMenu.h"
#include "epub/screens/BookReaderPage.h"
#include "epub/screens/BookReaderPlayerMenu.h"
#include "epub/screens/BookReaderWebView.h"
#include "epub/screens/OVBookReader.h"
#include "ui/OVCollectionView.h"
#include "platform/web/OVWebView.h"
#include "support/TestAppHome.h"
#include "support/TestPaths.h"
#include "support/TestScreens.h"
#include "support/TestWait.h"
#include "ui/HADiscreteSlider.h"
#include "ui/OVNavigationController.h"
#include "ui/OVTabletLayout.h"
#include "ui/OVThemeManager.h"
#include "ui/SMSegment.h"
#include "ui/SMSegmentView.h"

#include <QApplication>
#include <QFileInfo>
#include <QMouseEvent>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// A click as a person's: press and release where the widget shows.
void wiringClick(QWidget *widget, QPoint at = QPoint(-1, -1))
{
    if (at == QPoint(-1, -1))
        at = widget->rect().center();
    QWidget *target = widget->childAt(at) ? widget->childAt(at) : widget;
    const QPoint local = target->mapFrom(widget, at);
    QMouseEvent press(QEvent::MouseButtonPress, local, target->mapToGlobal(local), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, local, target->mapToGlobal(local), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(target, &release);
}

void wiringScreenshot(QWidget *widget, const QString &name)
{
    const QString folder = qEnvironmentVariable("ORVANTA_SCREENSHOT_DIR");
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    widget->grab().save(QDir(folder).filePath(name + QStringLiteral(".png")));
}

// The reader screen as a crew member reaches it: in the navigation bar, on the narrated book
// (or a book without narration), with the audio backend and the speech engine on the test clock.
class EpubReaderAudioWiring : public TestAppHomeFixture
{
protected:
    void SetUp() override
    {
        TestAppHomeFixture::SetUp();
        ASSERT_TRUE(work.isValid());
        ASSERT_TRUE(epubAudioFixtureBook(work.path()));
        audiobook = QDir(work.path()).filePath(QStringLiteral("Approach Briefing.epub"));
        ASSERT_TRUE(QDir().mkpath(OVPathUtilities::orvantaEpubViewerFolderPath()));
        audio.durations = {{QStringLiteral("ch1.ogg"), 4.769}, {QStringLiteral("ch2.ogg"), 3.017}};
        OVAudioPlayer::setMaker([this] { return std::make_unique<EpubFakeAudioBackend>(&audio); });
        OVSpeechSynthesizer::setMaker([this] { return std::make_unique<EpubFakeSpeechEngine>(&speech); });
        OVTabletLayout::setNewTabletLayout(false);
        navigation = std::make_unique<OVNavigationController>(new QWidget);
        navigation->resize(414, 736);
        navigation->show();
    }
    void TearDown() override
    {
        if (container)
            navigation->popToRootViewControllerAnimated(false);
        delete container.data();
        navigation.reset();
        OVAudioPlayer::setMaker({});
        OVSpeechSynthesizer::setMaker({});
        OVTabletLayout::setNewTabletLayout(true);
        TestAppHomeFixture::TearDown();
    }
    // As the app opens a book: through its entry, with the theme's colours.
    void open(const QString &epub)
    {
        auto *entry = new OVBookReader;
        const QString unzip = appHome().path(QStringLiteral("work/.") + QFileInfo(epub).completeBaseName());
        ASSERT_TRUE(QDir().mkpath(appHome().path(QStringLiteral("work"))));
        entry->openReader(epub, unzip, navigation.get(), false, true);
        container = entry->container();
        ASSERT_TRUE(container);
    }
    BookReaderCenter *center() const { return container->center(); }
    BookReaderAudioPlayer *player() const { return container->audioPlayer(); }
    bool showsChapter(int number)
    {
        return TestWait::until(
            [&] {
                BookReaderPage *page = container && center() ? center()->currentReaderPage() : nullptr;
                return page && page->isLoaded() && page->pageNumber == number && center()->currentPageNumber() == number;
            },
            60000);
    }
    QString text(const QString &script) const
    {
        return TestScreens::evaluateInPage(center()->currentReaderPage()->readerWebView()->webView(), script).toString();
    }
    // The element of the page the player marks as being read; empty when none is.
    QString marked() const
    {
        return text(QStringLiteral("(document.querySelector('.epub-media-overlay-playing') || {}).id || ''"));
    }
    QToolButton *barButton(const char *name) const { return navigation->findChild<QToolButton *>(QString::fromLatin1(name)); }
    EpubFakeAudioBackend *backend() const { return audio.made.isEmpty() ? nullptr : audio.made.last(); }
    // The test clock moves on in small steps, as playback would pass, until the condition holds.
    bool playUntil(const std::function<bool()> &condition, qint64 limitMs = 30000)
    {
        for (qint64 passed = 0; passed <= limitMs; passed += 50) {
            if (condition())
                return true;
            clock.advance(50);
            TestWait::processEventsFor(5);
        }
        return TestWait::until(condition, 30000);
    }

    QTemporaryDir work;
    QString audiobook;
    EpubAudioClock clock;
    EpubFakeAudioBackend::Shared audio;
    EpubFakeSpeechEngine::Shared speech;
    std::unique_ptr<OVNavigationController> navigation;
    QPointer<BookReaderContainer> container;
};

// A click on the font item opens the fonts menu over the reader; a size picked there reaches
// the page. The reader's own centre is what the menu closes onto (its bars come back).
TEST_F(EpubReaderAudioWiring, TheFontItemOpensTheFontsMenuAndItsSizeReachesThePage)
{
    open(audiobook);
    ASSERT_TRUE(showsChapter(1));
    ASSERT_TRUE(TestWait::until([&] { return barButton("fontButton") != nullptr; }));
    wiringClick(barButton("fontButton"));
    QPointer<BookReaderFontsMenu> menu = center()->findChild<BookReaderFontsMenu *>();
    ASSERT_TRUE(menu);
    ASSERT_TRUE(TestWait::until([&] { return menu->isVisible(); }));
    HADiscreteSlider *slider = menu->fontSizeSlider();
    const QList<QPointF> &ticks = slider->ticksAbscisses();
    ASSERT_EQ(ticks.size(), 5);
    const QPoint last = slider->mapTo(menu.data(), ticks[4].toPoint());
    wiringClick(menu, last);
    EXPECT_EQ(container->bookReader()->currentFontSize(), BookReaderFontSize::xl);
    EXPECT_TRUE(TestWait::until([&] { return text(QStringLiteral("document.documentElement.className")).contains(QStringLiteral("textSizeFive")); }))
        << text(QStringLiteral("document.documentElement.className")).toStdString();
    // A click above the panel closes it onto the reader, its bar shown.
    wiringClick(menu, QPoint(200, 100));
    ASSERT_TRUE(TestWait::until([&] { return !menu; }));
    EXPECT_FALSE(navigation->isNavigationBarHidden());
}

// The audio item opens the player menu; Play there plays the chapter's first clip and marks
// its passage in the page; when the chapter's clips are through, the next chapter comes and
// its first passage is marked and played. Play in the selection menu reaches the same player.
TEST_F(EpubReaderAudioWiring, PlayInThePlayerMenuReadsTheNarrationAndTurnsTheChapter)
{
    open(audiobook);
    ASSERT_TRUE(showsChapter(1));
    ASSERT_TRUE(player());
    EXPECT_EQ(container->bookReader()->readerAudioPlayer(), player());
    ASSERT_TRUE(TestWait::until([&] { return barButton("audioButton") != nullptr; }));
    wiringClick(barButton("audioButton"));
    QPointer<BookReaderPlayerMenu> menu = center()->findChild<BookReaderPlayerMenu *>();
    ASSERT_TRUE(menu);
    ASSERT_TRUE(TestWait::until([&] { return menu->isVisible(); }));
    EXPECT_FALSE(menu->playPauseButton()->isChecked());

    wiringClick(menu->playPauseButton());
    // The page names the fragment to start from; the player plays its clip and the page marks it.
    ASSERT_TRUE(TestWait::until([&] { return backend() && backend()->isPlaying(); }));
    EXPECT_TRUE(backend()->path_.endsWith(QStringLiteral("/audio/ch1.ogg"))) << backend()->path_.toStdString();
    EXPECT_DOUBLE_EQ(backend()->currentTime(), 0.0);
    EXPECT_EQ(player()->currentFragment.value_or(QString()), QStringLiteral("ch1.xhtml#c1s1")) << "the walk goes on from the clip played";
    EXPECT_TRUE(TestWait::until([&] { return marked() == QStringLiteral("c1s1"); })) << marked().toStdString();
    EXPECT_TRUE(menu->playPauseButton()->isChecked());

    // The clips run on: the second passage is marked, then the second chapter's first.
    ASSERT_TRUE(playUntil([&] { return marked() == QStringLiteral("c1s2"); }));
    ASSERT_TRUE(playUntil([&] { return center()->currentPageNumber() == 2; }));
    ASSERT_TRUE(showsChapter(2));
    EXPECT_TRUE(TestWait::until([&] { return marked() == QStringLiteral("c2s1"); })) << marked().toStdString();
    EXPECT_TRUE(backend()->path_.endsWith(QStringLiteral("/audio/ch2.ogg")));
    EXPECT_TRUE(player()->playing);

    // Paused from the menu, then Play in the selection menu goes on from the marked passage.
    wiringClick(menu->playPauseButton());
    EXPECT_FALSE(player()->playing);
    wiringClick(menu, QPoint(200, 100));
    ASSERT_TRUE(TestWait::until([&] { return !menu; }));
    BookReaderWebView *view = center()->currentReaderPage()->readerWebView();
    QAction *play = nullptr;
    for (QAction *action : view->menuItems(BookReaderWebView::Menu::selection))
        if (action->objectName() == QStringLiteral("playAudioItem"))
            play = action;
    ASSERT_TRUE(play);
    play->trigger();
    ASSERT_TRUE(TestWait::until([&] { return player()->playing && backend()->isPlaying(); }));
    EXPECT_EQ(player()->currentFragment.value_or(QString()), QStringLiteral("ch2.xhtml#c2s1"));
}

// Play pressed in the player menu while the chapter's page tells its load (later on a busy
// machine): the page, become current, leaves the keyboard with the button held down, and the
// release plays. Taken away, the keyboard would have taken the click with it.
TEST_F(EpubReaderAudioWiring, PlayPressedWhileThePageTellsItsLoadPlaysOnTheRelease)
{
    HeldPageLoads held;
    open(audiobook);
    BookReaderPage *page = nullptr;
    ASSERT_TRUE(TestWait::until([&] {
        const QList<OVCollectionViewCell *> cells = center()->collectionView()->visibleCells();
        page = cells.size() == 1 ? qobject_cast<BookReaderPage *>(cells.first()) : nullptr;
        return page && held.holds(page);
    }, 60000));
    navigation->activateWindow();
    ASSERT_TRUE(TestWait::until([&] { return navigation->isActiveWindow(); }));
    center()->presentPlayerMenu();
    QPointer<BookReaderPlayerMenu> menu = center()->findChild<BookReaderPlayerMenu *>();
    ASSERT_TRUE(menu);
    // The bars slide away first: the button stays where it is pressed.
    ASSERT_TRUE(TestWait::until([&] { return menu->isVisible() && !navigation->isNavigationBarAnimating(); }));
    QPushButton *play = menu->playPauseButton();
    const QPoint at = play->rect().center();
    EpubWindowInput::mouse(play, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
    ASSERT_TRUE(play->isDown());
    ASSERT_EQ(QApplication::focusWidget(), play);

    int madeCurrent = 0;
    QObject::connect(center(), &BookReaderCenter::currentPageChanged, menu, [&](int number) { madeCurrent += number == 1; });
    held.release(page);
    ASSERT_TRUE(TestWait::until([&] { return madeCurrent > 0 && page->isLoaded(); }, 60000));
    EXPECT_EQ(QApplication::focusWidget(), play);
    EXPECT_TRUE(play->isDown());
    EpubWindowInput::mouse(play, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
    EXPECT_TRUE(TestWait::until([&] { return backend() && backend()->isPlaying(); })) << "Play did not start the narration";
    EXPECT_TRUE(play->isChecked());
    EXPECT_TRUE(TestWait::until([&] { return marked() == QStringLiteral("c1s1"); })) << marked().toStdString();
}

// A book without narration is spoken: Play in the player menu reads the page's sentences, and
// when the chapter has no more (or none), the next chapter's page, once loaded, goes on reading.
// A tap on an element of such a book plays nothing.
TEST_F(EpubReaderAudioWiring, ABookWithoutNarrationIsSpokenOnIntoTheNextChapter)
{
    open(TestPaths::dataFile(QStringLiteral("epub/handbook-epub3.epub")));
    ASSERT_TRUE(showsChapter(1));
    ASSERT_TRUE(player());
    BookReaderPage *page = center()->currentReaderPage();
    EXPECT_FALSE(page->decideNavigation(QStringLiteral("play-audio://intro"), OVWebNavigationType::LinkActivated));
    TestWait::processEventsFor(50);
    EXPECT_FALSE(player()->playing);

    center()->presentPlayerMenu();
    QPointer<BookReaderPlayerMenu> menu = center()->findChild<BookReaderPlayerMenu *>();
    ASSERT_TRUE(menu);
    ASSERT_TRUE(TestWait::until([&] { return menu->isVisible(); }));
    wiringClick(menu->playPauseButton());
    // The first chapter (the title page) has no sentence: reading goes on in the second.
    ASSERT_TRUE(TestWait::until([&] { return !speech.spoken.isEmpty(); }))
        << center()->currentPageNumber() << " playing " << player()->playing;
    EXPECT_TRUE(player()->isTextToSpeech);
    ASSERT_TRUE(showsChapter(2));
    EXPECT_TRUE(text(QStringLiteral("document.body.innerText")).contains(speech.spoken.first().text.left(20)))
        << speech.spoken.first().text.toStdString();
    EXPECT_TRUE(menu->playPauseButton()->isChecked());
    // Each sentence takes a second of the test clock; the chapter ends and the next reads on
    // once its page has loaded.
    const qsizetype spokenInSecond = speech.spoken.size();
    ASSERT_TRUE(playUntil([&] { return center()->currentPageNumber() == 3; }, 600000));
    ASSERT_TRUE(showsChapter(3));
    ASSERT_TRUE(playUntil([&] { return speech.spoken.size() > spokenInSecond; }));
    EXPECT_TRUE(player()->playing);
    EXPECT_TRUE(text(QStringLiteral("document.body.innerText")).contains(speech.spoken.last().text.left(20)))
        << speech.spoken.last().text.toStdString();
}

// The two menus over the real reader, by day and by night.
TEST_F(EpubReaderAudioWiring, GrabsOfBothMenusOverTheReaderByDayAndByNight)
{
    OVThemeManager *themes = OVThemeManager::sharedThemeManager();
    open(audiobook);
    ASSERT_TRUE(showsChapter(1));
    for (bool night : {false, true}) {
        if (themes->isDayMode() == night)
            themes->nextTheme();
        center()->presentFontsMenu();
        QPointer<BookReaderFontsMenu> fonts = center()->findChild<BookReaderFontsMenu *>();
        ASSERT_TRUE(fonts);
        TestWait::processEventsFor(300);
        // Night from the menu's own switch: the page and the bar follow while the menu is up.
        wiringClick(fonts, fonts->dayNightControl()->segments().at(night ? 1 : 0)->mapTo(fonts.data(), QPoint(20, 20)));
        EXPECT_EQ(container->bookReader()->nightMode(), night);
        TestWait::processEventsFor(900);
        EXPECT_TRUE(TestWait::until([&] { return text(QStringLiteral("document.documentElement.className")).contains(QStringLiteral("nightMode")) == night; }));
        wiringScreenshot(navigation.get(), QStringLiteral("epub-reader-fonts-menu-") + (night ? "night" : "day"));
        wiringClick(fonts, QPoint(200, 100));
        ASSERT_TRUE(TestWait::until([&] { return !fonts; }));
        center()->presentPlayerMenu();
        QPointer<BookReaderPlayerMenu> playerMenu = center()->findChild<BookReaderPlayerMenu *>();
        ASSERT_TRUE(playerMenu);
        TestWait::processEventsFor(700);
        wiringScreenshot(navigation.get(), QStringLiteral("epub-reader-player-menu-") + (night ? "night" : "day"));
        wiringClick(playerMenu, QPoint(200, 100));
        ASSERT_TRUE(TestWait::until([&] { return !playerMenu; }));
    }
    if (!themes->isDayMode())
        themes->nextTheme();
}

}

// Narration and speech on the system's own parts (Qt Multimedia's ffmpeg backend, the flite
// engine), run twice as a second process of this program: once with no audio output at all
// (no crash, the crew told, nothing claimed to play, no mark left), once against a sound server
// with a null output (the marks advance from the first clip, and from sentence to sentence).
TEST_F(EpubReaderAudioWiring, NarrationAndSpeechWithoutAnAudioOutputAndOnANullOutput)
{
    const QString inner = qEnvironmentVariable("ORVANTA_SOUND_INNER");
    if (inner.isEmpty()) {
        epubRunInSoundModes(QStringLiteral("EpubReaderAudioWiring.NarrationAndSpeechWithoutAnAudioOutputAndOnANullOutput"));
        return;
    }
    OVAudioPlayer::setMaker({});
    OVSpeechSynthesizer::setMaker({});
    const bool output = inner == QStringLiteral("null");

    // Narration: Play in the player menu.
    open(audiobook);
    ASSERT_TRUE(showsChapter(1));
    ASSERT_TRUE(player());
    center()->presentPlayerMenu();
    QPointer<BookReaderPlayerMenu> menu = center()->findChild<BookReaderPlayerMenu *>();
    ASSERT_TRUE(menu);
    ASSERT_TRUE(TestWait::until([&] { return menu->isVisible(); }));
    wiringClick(menu->playPauseButton());
    if (output) {
        ASSERT_TRUE(TestWait::until([&] { return marked() == QStringLiteral("c1s1"); }, 30000)) << marked().toStdString();
        EXPECT_TRUE(player()->playing);
        ASSERT_TRUE(TestWait::until([&] { return marked() == QStringLiteral("c1s2"); }, 30000)) << marked().toStdString();
        EXPECT_TRUE(player()->player() && player()->player()->currentTime() > 0);
        EXPECT_FALSE(container->audioErrorAlert());
        wiringClick(menu->playPauseButton());
        EXPECT_FALSE(player()->playing);
    } else {
        ASSERT_TRUE(TestWait::until([&] { return container->audioErrorAlert() != nullptr; }, 30000));
        EXPECT_TRUE(container->audioErrorAlert()->message().contains(QStringLiteral("no audio output"))) << container->audioErrorAlert()->message().toStdString();
        EXPECT_FALSE(player()->playing);
        EXPECT_TRUE(TestWait::until([&] { return marked().isEmpty(); })) << marked().toStdString();
        EXPECT_FALSE(menu->playPauseButton()->isChecked());
        wiringScreenshot(navigation.get(), QStringLiteral("epub-narration-no-output"));
    }

    // Speech: a book without narration.
    if (menu)
        wiringClick(menu, QPoint(200, 100));
    open(TestPaths::dataFile(QStringLiteral("epub/handbook-epub3.epub")));
    ASSERT_TRUE(showsChapter(1));
    ASSERT_TRUE(player());
    center()->changePage(2);
    ASSERT_TRUE(showsChapter(2));
    const auto spoken = [&] { return text(QStringLiteral("(document.querySelector('.epub-media-overlay-playing') || {}).textContent || ''")); };
    player()->play();
    if (output) {
        QString first;
        ASSERT_TRUE(TestWait::until([&] { return !(first = spoken()).isEmpty(); }, 30000));
        EXPECT_TRUE(player()->playing);
        ASSERT_TRUE(TestWait::until([&] { return !spoken().isEmpty() && spoken() != first; }, 60000)) << first.toStdString();
        player()->stop(true);
    } else {
        ASSERT_TRUE(TestWait::until([&] { return container->audioErrorAlert() != nullptr; }, 60000));
        EXPECT_TRUE(container->audioErrorAlert()->message().startsWith(QStringLiteral("The book cannot be read aloud.")))
            << container->audioErrorAlert()->message().toStdString();
        EXPECT_FALSE(player()->playing);
        EXPECT_TRUE(TestWait::until([&] { return spoken().isEmpty(); })) << spoken().toStdString();
    }
}

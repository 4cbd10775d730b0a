#include "core/OVPathUtilities.h"
#include "epub/bookmarks/BookReaderBookmarkManager.h"
#include "epub/highlights/Highlight.h"
#include "epub/reader/BookReader.h"
#include "epub/reader/BookReaderConfig.h"
#include "epub/reader/BookReaderUserDefaults.h"
#include "epub/screens/BookReaderAddHighlightNote.h"
#include "epub/screens/BookReaderCenter.h"
#include "epub/screens/BookReaderHighlightList.h"
#include "epub/screens/BookReaderContainer.h"
#include "epub/screens/BookReaderPage.h"
#include "epub/screens/BookReaderPageIndicator.h"
#include "epub/screens/BookReaderShareSheet.h"
#include "epub/screens/BookReaderBrowser.h"
#include "epub/screens/BookReaderWebView.h"
#include "epub/screens/OVBookReader.h"
#include "epub/screens/ScrollScrubber.h"
#include "platform/foundation/OVClock.h"
#include "platform/foundation/OVNotificationCenter.h"
#include "platform/application/OVURLOpener.h"
#include "platform/web/OVWebView.h"
#include "preferences/OVMailComposer.h"
#include "EpubHeldPageLoads.h"
#include "EpubWindowInput.h"
#include "support/TestAppHome.h"
#include "support/TestPaths.h"
#include "support/TestScreens.h"
#include "support/TestWait.h"
#include "ui/OVAlertController.h"
#include "ui/OVCollectionView.h"
#include "ui/OVNavigationController.h"
#include "ui/OVNavigationItem.h"
#include "ui/OVTabletLayout.h"
#include "ui/OVThemeManager.h"
#include "ui/OVUITheme.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLabel>
#include <QSlider>
#include <QTextEdit>
#include <QMenu>
#include <QMouseEvent>
#include <cmath>
#include <gtest/gtest.h>

namespace {

QString liveManualPath()
{
    return QStringLiteral("/usr/share/doc/live-manual/epub/live-manual.en.epub");
}

// Saves the widget as drawn into the screenshot folder, when one is named, after letting the
// renders settle for the time given.
void epubSaveGrab(QWidget *widget, const QString &name, int settleMs = 0)
{
    const QString folder = qEnvironmentVariable("ORVANTA_SCREENSHOT_DIR");
    if (folder.isEmpty())
        return;
    TestWait::processEventsFor(settleMs);
    widget->grab().toImage().save(QDir(folder).filePath(name + QStringLiteral(".png")));
}

class EpubReaderScreens : public TestAppHomeFixture
{
protected:
    void TearDown() override
    {
        delete container.data();
        TestAppHomeFixture::TearDown();
    }
    // Opens the book as the app does: a configuration keyed by the book, a new reader object,
    // the file left in place, unpacked into the app home.
    BookReaderContainer *open(const QString &epub, const std::function<void(BookReaderConfig &)> &configure = {})
    {
        delete container.data();
        auto config = std::make_shared<BookReaderConfig>(QStringLiteral("book-under-test"));
        config->databaseConfiguration.filePath = appHome().path(QStringLiteral("highlights.sqlite"));
        config->databaseConfiguration.schemaVersion = 0;
        config->nightModeBackground = QColor(19, 19, 19);
        if (configure)
            configure(*config);
        container = new BookReaderContainer(config, new BookReader, epub, appHome().path(QStringLiteral("unzip")), false);
        container->resize(480, 640);
        container->show();
        return container;
    }
    // The chapter is current and its page has loaded.
    bool showsChapter(int number, int timeoutMs = 60000)
    {
        return TestWait::until(
            [&] {
                BookReaderPage *page = container && container->center() ? container->center()->currentReaderPage() : nullptr;
                return page && page->isLoaded() && page->pageNumber == number && container->center()->currentPageNumber() == number;
            },
            timeoutMs);
    }
    BookReaderCenter *center() const { return container->center(); }
    // The first chapter after the first whose file is over 20 kB, long enough to scroll; 0
    // without one.
    int longChapter() const
    {
        const QList<Spine> &spine = container->book()->spine.spineReferences;
        for (int i = 1; i < spine.size(); ++i)
            if (QFileInfo(*spine.at(i).resource->fullHref).size() > 20000)
                return i + 1;
        return 0;
    }
    std::string state() const
    {
        if (!container)
            return "no container";
        BookReaderPage *page = center()->currentReaderPage();
        QString text = QStringLiteral("current %1 of %2; page %3 loaded %4; visible").arg(center()->currentPageNumber()).arg(center()->totalPages())
                           .arg(page && page->pageNumber ? *page->pageNumber : -1).arg(page && page->isLoaded());
        for (OVCollectionViewCell *cell : center()->collectionView()->visibleCells()) {
            auto *shown = qobject_cast<BookReaderPage *>(cell);
            text += QStringLiteral(" %1/%2/%3").arg(shown && shown->pageNumber ? *shown->pageNumber : -1).arg(shown && shown->isLoaded())
                        .arg(shown ? shown->readerWebView()->webView()->url().toString() : QString());
        }
        if (page)
            text += QStringLiteral(" size %1x%2").arg(page->readerWebView()->contentSize().width()).arg(page->readerWebView()->contentSize().height());
        return text.toStdString();
    }
    QString text(const QString &script) const
    {
        return TestScreens::evaluateInPage(center()->currentReaderPage()->readerWebView()->webView(), script).toString();
    }

    QPointer<BookReaderContainer> container;
};

TEST_F(EpubReaderScreens, BooksOpenInTheReadersClassesAndPageThrough)
{
    const QString books[] = {TestPaths::dataFile(QStringLiteral("epub/handbook-epub2.epub")),
                             TestPaths::dataFile(QStringLiteral("epub/handbook-epub3.epub")), liveManualPath()};
    for (const QString &book : books) {
        SCOPED_TRACE(book.toStdString());
        open(book);
        ASSERT_TRUE(TestWait::until([&] { return container->book()->spine.spineReferences.size() > 1; }, 60000));
        ASSERT_TRUE(showsChapter(1)) << state();
        EXPECT_FALSE(center()->isLoading());
        EXPECT_TRUE(container->bookReader()->isReaderReady());
        EXPECT_EQ(center()->totalPages(), container->book()->spine.spineReferences.size());
        EXPECT_EQ(text(QStringLiteral("document.documentElement.className")), QStringLiteral("andada mediaOverlayStyle0 textSizeThree"));
        EXPECT_EQ(center()->previousPageNumber(), 0);

        // A screen page on along the chapter's width is the next chapter in vertical reading;
        // the completion runs once, after the chapter is current.
        int completions = 0;
        center()->nextPageItem([&] { ++completions; });
        ASSERT_TRUE(showsChapter(2)) << state();
        TestWait::until([&] { return completions > 0; });
        TestWait::processEventsFor(100);
        EXPECT_EQ(completions, 1);
        EXPECT_EQ(center()->previousPageNumber(), 1);
        // The chapter's own markup, not its neighbour's.
        EXPECT_EQ(text(QStringLiteral("location.search")), QStringLiteral("?page=2"));

        center()->previousPageItem();
        ASSERT_TRUE(showsChapter(1)) << state();
        // Keys on the reader page through too.
        QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
        QCoreApplication::sendEvent(center(), &right);
        ASSERT_TRUE(showsChapter(2)) << state();

        // The last chapter goes no further; a chapter outside the book changes nothing.
        const int last = center()->totalPages();
        center()->changePage(last);
        ASSERT_TRUE(showsChapter(last)) << state();
        EXPECT_TRUE(center()->isLastChapter());
        bool ran = false;
        center()->changePage(last + 1, false, [&] { ran = true; });
        center()->changePageToNext([&] { ran = true; });
        TestWait::processEventsFor(200);
        EXPECT_FALSE(ran);
        EXPECT_EQ(center()->currentPageNumber(), last);
        EXPECT_EQ(center()->bookProgress(), 100.0);
    }
}

TEST_F(EpubReaderScreens, ReopensWhereTheCrewLeftAndASavedChapterBeyondTheBookOpensTheFirst)
{
    open(liveManualPath());
    ASSERT_TRUE(showsChapter(1)) << state();
    // A chapter longer than a few screens.
    const int chapter = longChapter();
    ASSERT_GT(chapter, 1);
    center()->changePage(chapter);
    ASSERT_TRUE(showsChapter(chapter)) << state();
    BookReaderWebView *view = center()->currentReaderPage()->readerWebView();
    ASSERT_TRUE(TestWait::until([&] { return view->contentSize().height() > 3000; })) << state();
    view->setContentOffset(QPointF(0, 1700));
    ASSERT_TRUE(TestWait::until([&] {
        const std::optional<QVariantMap> saved = container->bookReader()->savedPositionForCurrentBook();
        return saved && saved->value(QStringLiteral("pageNumber")).toInt() == chapter
            && saved->value(QStringLiteral("pageOffsetY")).toDouble() == 1700;
    }));

    // Closed and opened again: the same chapter at the same place. A save while the chapter is
    // current but still loading (the app resigning, the reader closing) keeps the stored place.
    open(liveManualPath());
    ASSERT_TRUE(TestWait::until([&] { return center()->currentReaderPage() && center()->currentPageNumber() == chapter; }, 60000)) << state();
    container->bookReader()->saveReaderState();
    EXPECT_EQ(container->bookReader()->savedPositionForCurrentBook()->value(QStringLiteral("pageOffsetY")).toDouble(), 1700);
    ASSERT_TRUE(showsChapter(chapter)) << state();
    view = center()->currentReaderPage()->readerWebView();
    ASSERT_TRUE(TestWait::until([&] { return std::abs(view->contentOffset().y() - 1700) < 1; }, 30000)) << state() << " at " << view->contentOffset().y();
    // The restored place is what is saved again, not the top of the chapter.
    TestWait::processEventsFor(BookReaderCenter::saveDelayMs * 3);
    EXPECT_NEAR(container->bookReader()->savedPositionForCurrentBook()->value(QStringLiteral("pageOffsetY")).toDouble(), 1700, 1);

    // A saved chapter 7 of a book of 5 scrolls nowhere: the number stands until the first page
    // has loaded and made its chapter current.
    const QString handbook = TestPaths::dataFile(QStringLiteral("epub/handbook-epub3.epub"));
    open(handbook);
    ASSERT_TRUE(showsChapter(1)) << state();
    const int chapters = center()->totalPages();
    container->bookReader()->setSavedPositionForCurrentBook(
        QVariantMap{{QStringLiteral("pageNumber"), chapters + 2}, {QStringLiteral("pageOffsetY"), 50.0}});
    // Closing saves the chapter shown; this reader is taken as closed already.
    container->bookReader()->setReaderOpen(false);
    open(handbook);
    int numberWhenLoaded = 0;
    QObject::connect(container, &BookReaderContainer::bookLoaded, container, [&] { numberWhenLoaded = int(center()->currentPageNumber()); });
    ASSERT_TRUE(TestWait::until([&] { return numberWhenLoaded != 0; }, 60000));
    EXPECT_EQ(numberWhenLoaded, chapters + 2);
    ASSERT_TRUE(showsChapter(1)) << state();
    EXPECT_EQ(center()->currentReaderPage()->readerWebView()->contentOffset().y(), 0);
}

TEST_F(EpubReaderScreens, ADirectionSwitchKeepsTheChapterAndItsShareOfTheText)
{
    open(liveManualPath(), [](BookReaderConfig &config) { config.scrollDirection = BookReaderScrollDirection::vertical; });
    ASSERT_TRUE(showsChapter(1)) << state();
    const int chapter = longChapter();
    center()->changePage(chapter);
    ASSERT_TRUE(showsChapter(chapter)) << state();
    BookReaderWebView *view = center()->currentReaderPage()->readerWebView();
    ASSERT_TRUE(TestWait::until([&] { return view->contentSize().height() > 3000; })) << state();
    const qreal at = std::round(view->contentSize().height() * 0.4);
    view->setContentOffset(QPointF(0, at));
    ASSERT_TRUE(TestWait::until([&] { return view->contentOffset().y() == at; }));
    TestWait::processEventsFor(100);

    // The chapter may still grow (its pictures and fonts come in): the share is the one at the
    // switch, read from the same figures the reader reads.
    const qreal share = view->contentOffset().y() / view->contentSize().height();
    ASSERT_GT(share, 0.05) << view->contentSize().height();
    center()->setScrollDirection(BookReaderScrollDirection::horizontal);
    // Paged sideways in screen-wide columns, at that share of the new width rounded to a whole page.
    const auto paged = [&] {
        BookReaderPage *page = center()->currentReaderPage();
        if (!page || !page->isLoaded() || page->pageNumber != chapter)
            return false;
        const qreal width = page->width();
        const qreal length = page->readerWebView()->contentSize().width();
        return length > 3 * width && page->readerWebView()->contentOffset().x() == std::round(length * share / width) * width;
    };
    ASSERT_TRUE(TestWait::until(paged, 60000)) << state() << " at " << center()->currentReaderPage()->readerWebView()->contentOffset().x();
    EXPECT_EQ(center()->currentPageNumber(), chapter);
    EXPECT_EQ(center()->currentReaderPage()->readerWebView()->contentOffset().y(), 0);
    EXPECT_EQ(center()->currentReaderPage()->readerWebView()->cssOverflowProperty(), QStringLiteral("-webkit-paged-x"));
    // The scrubber of the vertical scroll before goes: sideways pages have none.
    EXPECT_TRUE(TestWait::until([&] { return !center()->scrollScrubber()->visible && center()->scrollScrubber()->alpha() <= 0; }))
        << center()->scrollScrubber()->visible;
    epubSaveGrab(container, QStringLiteral("epub-reader-horizontal"), 400);
    container->bookReader()->setNightMode(true);
    epubSaveGrab(container, QStringLiteral("epub-reader-horizontal-night"), 900);
    container->bookReader()->setNightMode(false);
    // A screen page on is the next column of the same chapter.
    const qreal before = center()->currentReaderPage()->readerWebView()->contentOffset().x();
    center()->nextPageItem();
    ASSERT_TRUE(TestWait::until([&] { return center()->currentReaderPage()->readerWebView()->contentOffset().x() == before + center()->currentReaderPage()->width(); }))
        << state();
    EXPECT_EQ(center()->currentPageNumber(), chapter);
}

TEST_F(EpubReaderScreens, AMissingEpubShowsBookNotFoundAndOKClosesTheReader)
{
    auto *root = new QWidget;
    OVNavigationController navigation(root);
    navigation.resize(480, 640);
    navigation.show();
    auto config = std::make_shared<BookReaderConfig>(QStringLiteral("missing"));
    QPointer<BookReaderContainer> reader =
        new BookReaderContainer(config, new BookReader, appHome().path(QStringLiteral("gone.epub")), appHome().path(QStringLiteral("unzip")), false);
    navigation.pushViewController(reader, false);
    OVAlertController *alert = nullptr;
    ASSERT_TRUE(TestWait::until([&] { return (alert = TestScreens::alertWithMessage(QStringLiteral("Book not found"))) != nullptr; }, 30000));
    EXPECT_EQ(alert->title(), QStringLiteral("Error"));
    ASSERT_EQ(alert->buttons().size(), 1);
    EXPECT_TRUE(reader->errorOnLoad());
    EXPECT_EQ(reader->center()->totalPages(), 0);
    EXPECT_FALSE(reader->bookReader()->isReaderOpen());
    TestScreens::clickAlertButton(alert, QStringLiteral("OK"));
    ASSERT_TRUE(TestWait::until([&] { return navigation.viewControllers().size() == 1; }));
    ASSERT_TRUE(TestWait::until([&] { return reader.isNull(); }));
    EXPECT_FALSE(QDir(appHome().path(QStringLiteral("unzip/gone.epub"))).exists());
}

TEST_F(EpubReaderScreens, TheStoredDirectionWinsOverTheConfigurationsUnlessNeverChosen)
{
    struct Case
    {
        BookReaderScrollDirection configured;
        qint64 stored;
        BookReaderScrollDirection opens;
        bool canChange;
    };
    const Case cases[] = {
        {BookReaderScrollDirection::defaultVertical, 1, BookReaderScrollDirection::horizontal, true},
        {BookReaderScrollDirection::horizontal, 3, BookReaderScrollDirection::horizontal, true},
        {BookReaderScrollDirection::defaultVertical, 7, BookReaderScrollDirection::vertical, true},
        {BookReaderScrollDirection::vertical, 3, BookReaderScrollDirection::vertical, true},
        {BookReaderScrollDirection::horizontalWithVerticalContent, 1, BookReaderScrollDirection::horizontalWithVerticalContent, false},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.stored);
        const QString identifier = QStringLiteral("direction-%1-%2").arg(int(test.configured)).arg(test.stored);
        BookReaderUserDefaults(identifier).set(test.stored, BookReaderUserDefaults::key(BookReader::currentScrollDirectionKey()));
        auto config = std::make_shared<BookReaderConfig>(identifier);
        config->scrollDirection = test.configured;
        config->hideBars = true;
        // No path: nothing loads, the screen only settles its layout.
        BookReaderContainer screen(config, new BookReader, QString(), std::nullopt);
        EXPECT_EQ(config->scrollDirection, test.opens);
        EXPECT_EQ(config->canChangeScrollDirection, test.canChange);
        EXPECT_FALSE(config->shouldHideNavigationOnTap);
        EXPECT_TRUE(screen.errorOnLoad());
    }
}

TEST_F(EpubReaderScreens, ADamagedEpubIsAnErrorAndAReaderClosedWhileParsingIsLeftAlone)
{
    const QString broken = appHome().path(QStringLiteral("broken.epub"));
    QFile file(broken);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(4096, 'x'));
    file.close();
    open(broken);
    ASSERT_TRUE(TestWait::until([&] { return container->loadErrorAlert() != nullptr; }, 30000));
    EXPECT_EQ(container->loadErrorAlert()->title(), QStringLiteral("Error"));
    EXPECT_FALSE(container->loadErrorAlert()->message().isEmpty());
    EXPECT_EQ(center()->totalPages(), 0);
    EXPECT_TRUE(QFile::exists(broken));
    TestScreens::clickAlertButton(container->loadErrorAlert(), QStringLiteral("OK"));

    // Gone before its book is parsed: the parse ends without a screen to hand it to.
    open(liveManualPath());
    delete container.data();
    bool parsedAgain = false;
    BookReaderContainer *next = open(liveManualPath());
    QObject::connect(next, &BookReaderContainer::bookLoaded, next, [&] { parsedAgain = true; });
    ASSERT_TRUE(TestWait::until([&] { return parsedAgain; }, 60000));
    ASSERT_TRUE(showsChapter(1)) << state();
}

TEST_F(EpubReaderScreens, ScriptAnswersAsTextAndOverflowRulesInstalledOnce)
{
    open(TestPaths::dataFile(QStringLiteral("epub/handbook-epub2.epub")));
    ASSERT_TRUE(showsChapter(1)) << state();
    BookReaderWebView *view = center()->currentReaderPage()->readerWebView();
    struct Case
    {
        const char *script;
        QString answer;
    };
    const Case cases[] = {
        {"3", QStringLiteral("3")},
        {"1.5", QStringLiteral("1.5")},
        {"'text'", QStringLiteral("text")},
        {"''", QString()},
        {"undefined", QString()},
        {"true", QStringLiteral("true")},
        {"throw new Error('x')", QString()},
        {"getReadingTime()", QString::number(center()->currentChapterMinutes())},
    };
    for (const Case &test : cases) {
        bool answered = false;
        QString answer = QStringLiteral("unset");
        view->runScript(QString::fromLatin1(test.script), [&](const QString &text) {
            answered = true;
            answer = text;
        });
        ASSERT_TRUE(TestWait::until([&] { return answered; })) << test.script;
        EXPECT_EQ(answer, test.answer) << test.script;
        EXPECT_EQ(answer.isNull(), test.answer.isNull()) << test.script;
    }

    BookReaderConfig *config = container->readerConfig();
    config->scrollDirection = BookReaderScrollDirection::horizontal;
    view->applyScrollDirection();
    EXPECT_TRUE(view->isPagingEnabled());
    config->scrollDirection = BookReaderScrollDirection::vertical;
    view->applyScrollDirection();
    config->scrollDirection = BookReaderScrollDirection::horizontal;
    view->applyScrollDirection();
    QStringList overflow;
    for (const BookReaderScript &script : view->installedScripts())
        if (script.source == BookReaderScript::overflowScript(QStringLiteral("scroll")).source)
            overflow << QStringLiteral("scroll");
        else if (script.source == BookReaderScript::overflowScript(QStringLiteral("-webkit-paged-x")).source)
            overflow << QStringLiteral("paged");
    // Only the direction's own rule, once: a switch back takes the other's away.
    EXPECT_EQ(overflow, (QStringList{QStringLiteral("paged")}));
}

// A selection made into a stored highlight (as the selection menu stores it) is in the chapter
// when the book opens again; day and night show the page in their own colours.
TEST_F(EpubReaderScreens, AStoredHighlightComesBackAndNightModeColoursThePage)
{
    const QString handbook = TestPaths::dataFile(QStringLiteral("epub/handbook-epub3.epub"));
    open(handbook);
    ASSERT_TRUE(showsChapter(1)) << state();
    center()->changePage(3);
    ASSERT_TRUE(showsChapter(3)) << state();
    // The first five letters of the chapter's first paragraph (its sentences are wrapped for
    // speech by now).
    text(QStringLiteral("var t = document.createTreeWalker(document.querySelector('p'), NodeFilter.SHOW_TEXT).nextNode(); var r = document.createRange(); r.setStart(t, 0);"
                        "r.setEnd(t, 5); getSelection().removeAllRanges(); getSelection().addRange(r);"));
    const QString selected = text(QStringLiteral("getSelectedText()"));
    ASSERT_EQ(selected.size(), 5);
    const QJsonObject made =
        QJsonDocument::fromJson(text(QStringLiteral("highlightString('highlight-green')")).toUtf8()).array().first().toObject();
    const std::optional<Highlight> highlight = Highlight::fromPageHTML(
        {text(QStringLiteral("getHTML()")), made.value(QStringLiteral("id")).toString(), made.value(QStringLiteral("startOffset")).toString(),
         made.value(QStringLiteral("endOffset")).toString(), QStringLiteral("handbook-epub3"), 3});
    ASSERT_TRUE(highlight);
    std::optional<OVError> saved = OVError();
    highlight->persist(*container->readerConfig(), [&](const std::optional<OVError> &error) { saved = error; });
    ASSERT_FALSE(saved);

    open(handbook);
    ASSERT_TRUE(showsChapter(3)) << state();
    const QString query = QStringLiteral("document.getElementById('%1')").arg(highlight->highlightId.value_or(QString()));
    EXPECT_EQ(text(query + QStringLiteral(".className")), QStringLiteral("highlight-green"));
    EXPECT_EQ(text(query + QStringLiteral(".textContent")), selected);
    // The next chapter has none.
    center()->changePage(4);
    ASSERT_TRUE(showsChapter(4)) << state();
    EXPECT_EQ(text(QStringLiteral("String(document.querySelectorAll('highlight').length)")), QStringLiteral("0"));

    const auto backgroundIs = [&](const QString &colour) {
        return TestWait::until([&] { return text(QStringLiteral("getComputedStyle(document.body).backgroundColor")) == colour; });
    };
    EXPECT_TRUE(backgroundIs(QStringLiteral("rgba(0, 0, 0, 0)")) || backgroundIs(QStringLiteral("rgb(255, 255, 255)")));
    TestWait::processEventsFor(300);
    epubSaveGrab(container, QStringLiteral("epub-reader-day"));
    container->bookReader()->setNightMode(true);
    EXPECT_TRUE(backgroundIs(QStringLiteral("rgb(19, 19, 19)")));
    EXPECT_TRUE(text(QStringLiteral("document.documentElement.className")).contains(QStringLiteral("nightMode")));
    TestWait::processEventsFor(600);
    epubSaveGrab(container, QStringLiteral("epub-reader-night"));
    // A chapter shown from then on opens at night.
    center()->changePage(3);
    ASSERT_TRUE(showsChapter(3)) << state();
    EXPECT_TRUE(text(QStringLiteral("document.documentElement.className")).contains(QStringLiteral("nightMode")));
    TestWait::processEventsFor(600);
    epubSaveGrab(container, QStringLiteral("epub-reader-night-highlight"));
}

// The page's engine widget, which takes a person's mouse.
QWidget *epubMouseTarget(BookReaderWebView *view)
{
    QWidget *shown = view->webView()->widget();
    return shown->focusProxy() ? shown->focusProxy() : shown;
}

void epubMouse(QWidget *target, QEvent::Type type, const QPoint &at, Qt::MouseButton button, Qt::MouseButtons held)
{
    QMouseEvent event(type, at, target->mapToGlobal(at), button, held, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

QStringList epubMenuItems(QMenu *menu)
{
    QStringList names;
    for (QAction *action : menu->actions())
        if (!action->isSeparator())
            names << action->objectName();
    return names;
}

// A person drags over the first words of a paragraph: the reader's menu comes up at the
// selection, and Highlight stores the passage, which is there when the book opens again. A
// tap on it brings the highlight's options; a colour chosen from them is stored too. With a
// store that refuses the write, the new highlight leaves the page and the crew is told.
TEST_F(EpubReaderScreens, AMouseSelectionBecomesAStoredHighlightThroughTheReadersMenu)
{
    const QString handbook = TestPaths::dataFile(QStringLiteral("epub/handbook-epub3.epub"));
    const auto dragOverFirstWords = [&](int letters) {
        // The on-screen box of the paragraph's first letters, in page pixels.
        const QStringList box = text(QStringLiteral(
            "var p = document.querySelector('p'); p.scrollIntoView(); var t = document.createTreeWalker(p, NodeFilter.SHOW_TEXT).nextNode();"
            "var r = document.createRange(); r.setStart(t, 0); r.setEnd(t, %1); var b = r.getBoundingClientRect();"
            "[Math.round(b.left), Math.round(b.top + b.height / 2), Math.round(b.right)].join(',')").arg(letters)).split(u',');
        ASSERT_EQ(box.size(), 3);
        QWidget *target = epubMouseTarget(center()->currentReaderPage()->readerWebView());
        const QPoint from(box[0].toInt() + 1, box[1].toInt());
        const QPoint to(box[2].toInt() - 1, box[1].toInt());
        epubMouse(target, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
        for (int step = 1; step <= 4; ++step)
            epubMouse(target, QEvent::MouseMove, from + (to - from) * step / 4, Qt::NoButton, Qt::LeftButton);
        epubMouse(target, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
    };
    const auto shownMenu = [&]() -> QMenu * {
        QMenu *menu = nullptr;
        TestWait::until([&] { return (menu = center()->currentReaderPage()->readerWebView()->visibleMenu()) != nullptr; }, 15000);
        return menu;
    };

    open(handbook);
    ASSERT_TRUE(showsChapter(1)) << state();
    center()->changePage(3);
    ASSERT_TRUE(showsChapter(3)) << state();
    dragOverFirstWords(12);
    ASSERT_TRUE(TestWait::until([&] { return text(QStringLiteral("getSelectedText()")).size() >= 8; })) << text(QStringLiteral("getSelectedText()")).toStdString();
    const QString selected = text(QStringLiteral("getSelectedText()"));
    QMenu *menu = shownMenu();
    ASSERT_TRUE(menu);
    // Reading aloud is on by default: Play joins the selection menu.
    EXPECT_EQ(epubMenuItems(menu), (QStringList{"highlightItem", "highlightNoteItem", "playAudioItem"}));
    QAction *highlightItem = nullptr;
    for (QAction *action : menu->actions())
        if (action->objectName() == QStringLiteral("highlightItem"))
            highlightItem = action;
    ASSERT_TRUE(highlightItem);
    highlightItem->trigger();
    ASSERT_TRUE(TestWait::until([&] { return Highlight::allByBookId(*container->readerConfig(), QStringLiteral("handbook-epub3")).size() == 1; }));
    const Highlight stored = Highlight::allByBookId(*container->readerConfig(), QStringLiteral("handbook-epub3")).first();
    EXPECT_EQ(stored.content, selected);
    EXPECT_EQ(stored.page, 3);
    EXPECT_EQ(stored.type, HighlightStyle::yellow);
    // The new highlight's options come up at once, at the highlight.
    menu = shownMenu();
    ASSERT_TRUE(menu);
    EXPECT_EQ(epubMenuItems(menu), (QStringList{"colorsItem", "editNoteItem", "removeItem", "shareItem"}));
    const QString folder = qEnvironmentVariable("ORVANTA_SCREENSHOT_DIR");
    if (!folder.isEmpty()) {
        TestWait::processEventsFor(300);
        QImage shot = container->grab().toImage();
        menu->render(&shot, container->mapFromGlobal(menu->pos()));
        shot.save(QDir(folder).filePath(QStringLiteral("epub-reader-highlight-menu.png")));
    }
    menu->hide();

    // Opened again: the highlight stands; a click on it brings its options, and pink from the
    // colours is stored.
    open(handbook);
    ASSERT_TRUE(showsChapter(3)) << state();
    const QString element = QStringLiteral("document.getElementById('%1')").arg(*stored.highlightId);
    ASSERT_EQ(text(element + QStringLiteral(".textContent")), selected);
    const QStringList at = text(QStringLiteral("var b = %1.getBoundingClientRect(); [Math.round(b.left + b.width / 2), Math.round(b.top + b.height / 2)].join(',')").arg(element)).split(u',');
    ASSERT_EQ(at.size(), 2);
    QWidget *target = epubMouseTarget(center()->currentReaderPage()->readerWebView());
    epubMouse(target, QEvent::MouseButtonPress, QPoint(at[0].toInt(), at[1].toInt()), Qt::LeftButton, Qt::LeftButton);
    epubMouse(target, QEvent::MouseButtonRelease, QPoint(at[0].toInt(), at[1].toInt()), Qt::LeftButton, Qt::NoButton);
    menu = shownMenu();
    ASSERT_TRUE(menu);
    EXPECT_EQ(epubMenuItems(menu), (QStringList{"colorsItem", "editNoteItem", "removeItem", "shareItem"}));
    EXPECT_FALSE(center()->currentReaderPage()->shouldShowBar);
    menu->actions().first()->trigger();
    ASSERT_TRUE(TestWait::until([&] {
        QMenu *colours = center()->currentReaderPage()->readerWebView()->visibleMenu();
        return colours && epubMenuItems(colours) == QStringList{"yellowItem", "greenItem", "blueItem", "pinkItem", "underlineItem"};
    }));
    center()->currentReaderPage()->readerWebView()->visibleMenu()->actions().at(HighlightStyle::pink)->trigger();
    ASSERT_TRUE(TestWait::until([&] { return Highlight::findById(*container->readerConfig(), *stored.highlightId)->type == HighlightStyle::pink; }));
    EXPECT_EQ(text(element + QStringLiteral(".className")), QStringLiteral("highlight-pink"));
    EXPECT_EQ(container->bookReader()->currentHighlightStyle(), HighlightStyle::pink);

    // A store that refuses the write: the page keeps no highlight it would lose, and says so.
    open(handbook, [](BookReaderConfig &config) {
        config.databaseConfiguration.readOnly = true;
        config.enableTTS = false;
        config.allowSharing = false;
    });
    ASSERT_TRUE(showsChapter(3)) << state();
    text(QStringLiteral("var t = document.createTreeWalker(document.querySelectorAll('p')[1], NodeFilter.SHOW_TEXT).nextNode(); var r = document.createRange();"
                        "r.setStart(t, 0); r.setEnd(t, 4); getSelection().removeAllRanges(); getSelection().addRange(r);"));
    BookReaderWebView *view = center()->currentReaderPage()->readerWebView();
    // Without reading aloud, media overlays or sharing: no Play, no Share.
    QStringList names;
    for (QAction *action : view->menuItems(BookReaderWebView::Menu::selection))
        names << action->objectName();
    EXPECT_EQ(names, (QStringList{"highlightItem", "highlightNoteItem"}));
    names.clear();
    for (QAction *action : view->menuItems(BookReaderWebView::Menu::highlightOptions))
        names << action->objectName();
    EXPECT_EQ(names, (QStringList{"colorsItem", "editNoteItem", "removeItem"}));
    QString told;
    QObject::connect(view, &BookReaderWebView::highlightStoreFailed, view, [&](const QString &message) { told = message; });
    view->highlight();
    ASSERT_TRUE(TestWait::until([&] { return !told.isEmpty(); }));
    // Only the stored one of before is left in the page.
    EXPECT_TRUE(TestWait::until([&] { return text(QStringLiteral("String(document.querySelectorAll('highlight').length)")) == QStringLiteral("1"); }));
    OVAlertController *alert = nullptr;
    ASSERT_TRUE(TestWait::until([&] { return (alert = TestScreens::alertWithMessage(QStringLiteral("The highlight could not be saved"))) != nullptr; }));
    TestScreens::clickAlertButton(alert, QStringLiteral("OK"));
    EXPECT_EQ(Highlight::allByBookId(*container->readerConfig(), QStringLiteral("handbook-epub3")).size(), 1);
}

// What a chapter's navigations do: the reader's own schemes act in the reader, a web link a
// person clicked opens in the in-app browser, a listener hears its URL, and only a person's
// click on a mail or handler link reaches the desktop, never the app's pages, files or
// scripts.
TEST_F(EpubReaderScreens, LinkDecisionsKeepTheChapterAndLetOnlyAPersonsClickOut)
{
    QList<QUrl> opened;
    OVURLOpener::setOpenHandler([&](const QUrl &url) { opened << url; return true; });
    OVURLOpener::setSchemeHandlerQuery([](const QString &) { return true; });
    struct Heard
    {
        QString listener;
        std::optional<QString> content;
        QPoint at;
    };
    QList<Heard> heard;
    open(TestPaths::dataFile(QStringLiteral("epub/handbook-epub3.epub")), [&](BookReaderConfig &config) {
        for (const QString &name : {QStringLiteral("first"), QStringLiteral("second")})
            config.classBasedOnClickListeners << ClassBasedOnClickListener{
                QStringLiteral("glossary"), QStringLiteral("p"), QStringLiteral("id"), false,
                [&heard, name](const std::optional<QString> &content, const QPoint &at) { heard << Heard{name, content, at}; }};
    });
    ASSERT_TRUE(showsChapter(1)) << state();
    BookReaderPage *page = center()->currentReaderPage();
    const auto decide = [&](const QString &url, bool byClick) {
        return page->decideNavigation(url, byClick ? OVWebNavigationType::LinkActivated : OVWebNavigationType::Other);
    };
    const struct
    {
        const char *url;
        bool byClick;
        bool allowed;
        int listenersCalled;
        bool reachesDesktop;
        bool browses;
    } cases[] = {
        {"glossary://abc/clientX=12&clientY=-7", false, false, 2, false, false},
        {"glossary://abc/clientX=1.5&clientY=-7", true, false, 0, true, false},
        {"glossary://abc/clientX=9223372036854775808&clientY=1", false, true, 0, false, false},
        {"glossary://abc", false, true, 0, false, false},
        {"orvanta://config", true, true, 0, false, false},
        {"orvanta://config", false, true, 0, false, false},
        {"https://ops.example.test/notam", false, false, 0, false, false},
        {"https://ops.example.test/notam", true, false, 0, false, true},
        {"file:///etc/passwd", true, true, 0, false, false},
        {"data:text/html,<b>x</b>", true, true, 0, false, false},
        {"javascript:alert(1)", true, true, 0, false, false},
        {"about:blank", true, true, 0, false, false},
        {"mailto:ops@example.test", true, false, 0, true, false},
        {"mailto:ops@example.test", false, true, 0, false, false},
        {"play-audio://id123", false, false, 0, false, false},
    };
    for (const auto &entry : cases) {
        SCOPED_TRACE(std::string(entry.url) + (entry.byClick ? " by click" : " by script"));
        heard.clear();
        opened.clear();
        EXPECT_EQ(decide(QString::fromUtf8(entry.url), entry.byClick), entry.allowed);
        EXPECT_EQ(heard.size(), entry.listenersCalled);
        EXPECT_EQ(opened.size(), entry.reachesDesktop ? 1 : 0);
        BookReaderBrowser *browser = container->window()->findChild<BookReaderBrowser *>();
        EXPECT_EQ(browser != nullptr, entry.browses);
        if (browser) {
            EXPECT_EQ(browser->url(), QUrl(QString::fromUtf8(entry.url)));
            EXPECT_TRUE(browser->webView() && browser->webView()->scriptMessageHandlerNames().isEmpty());
            delete browser;
        }
    }
    heard.clear();
    page->decideNavigation(QStringLiteral("glossary://a%20b%2Fc/clientX=12&clientY=-7"), OVWebNavigationType::Other);
    ASSERT_EQ(heard.size(), 2);
    EXPECT_EQ(heard[0].listener, QStringLiteral("first"));
    EXPECT_EQ(heard[1].listener, QStringLiteral("second"));
    EXPECT_EQ(heard[0].content, QStringLiteral("a b/c"));
    EXPECT_EQ(heard[0].at, QPoint(12, -7));

    // A tapped highlight: its options at its rectangle, and this page's bar toggle off.
    EXPECT_FALSE(decide(QStringLiteral("highlight://%7B%7B10%2C20%7D%2C%7B30%2C40%7D%7D"), false));
    ASSERT_TRUE(page->readerWebView()->visibleMenu());
    EXPECT_EQ(page->readerWebView()->currentMenu(), BookReaderWebView::Menu::highlightOptions);
    EXPECT_FALSE(page->shouldShowBar);
    EXPECT_TRUE(page->menuIsVisible);
    page->readerWebView()->setMenuShown(false);
    EXPECT_FALSE(decide(QStringLiteral("highlight-with-note://%7B%7B0%2C0%7D%2C%7B0%2C0%7D%7D"), false));
    EXPECT_FALSE(page->readerWebView()->visibleMenu());

    // The chapter's own markup loads; a link to another chapter of the book opens that chapter.
    const QUrl shown = page->readerWebView()->webView()->url();
    OVWebNavigationAction own;
    own.url = shown;
    EXPECT_TRUE(page->decideNavigation(own));
    const BRResourceRef third = container->book()->spine.spineReferences.at(2).resource;
    QUrl link = shown;
    link.setQuery(QString());
    link.setPath(shown.path().section(u'/', 0, 1) + u'/' + QDir(container->bookFolder()).relativeFilePath(*third->fullHref));
    own.url = link;
    own.type = OVWebNavigationType::LinkActivated;
    EXPECT_FALSE(page->decideNavigation(own));
    EXPECT_TRUE(showsChapter(3)) << state() << " link " << link.toString().toStdString();
    EXPECT_TRUE(opened.isEmpty());
    OVURLOpener::setOpenHandler(nullptr);
    OVURLOpener::setSchemeHandlerQuery(nullptr);
}

// The minutes and pages left in the chapter, as the bar along the bottom writes them, laid out
// as a centred pair, in day and night colours; a right-to-left book counts the other way.
TEST_F(EpubReaderScreens, ThePageIndicatorTellsMinutesAndPagesLeft)
{
    auto config = std::make_shared<BookReaderConfig>(QStringLiteral("indicator-under-test"));
    config->nightModeBackground = QColor(19, 19, 19);
    BookReader reader;
    BookReaderPageIndicator indicator(config, &reader);
    indicator.resize(300, 20);
    const struct
    {
        int pages;
        int page;
        int minutes;
        const char *pagesText;
        const char *minutesText;
    } cases[] = {
        {10, 1, 5, " 9 pages left", "4 minutes \u00B7"},
        {10, 9, 5, " 1 page left", "Less than a minute \u00B7"},
        {10, 10, 5, " 0 pages left", "Less than a minute \u00B7"},
        {10, 7, 7, " 3 pages left", "2 minutes \u00B7"},
        {10, 7, 5, " 3 pages left", "1 minute \u00B7"},
        {10, 12, 5, " 0 pages left", "Less than a minute \u00B7"},
        {0, 1, 5, " 0 pages left", "Less than a minute \u00B7"},
    };
    for (const auto &entry : cases) {
        SCOPED_TRACE(entry.pagesText);
        indicator.totalPages = entry.pages;
        indicator.totalMinutes = entry.minutes;
        indicator.reloadPage(entry.page);
        EXPECT_EQ(indicator.pagesLabel()->text(), QString::fromUtf8(entry.pagesText));
        EXPECT_EQ(indicator.minutesLabel()->text(), QString::fromUtf8(entry.minutesText));
    }
    // The pair is centred, minutes first, both 2 from the top.
    const QRect minutes = indicator.minutesLabel()->geometry();
    const QRect pages = indicator.pagesLabel()->geometry();
    EXPECT_EQ(minutes.y(), 2);
    EXPECT_EQ(pages.y(), 2);
    EXPECT_EQ(pages.x(), minutes.x() + minutes.width());
    EXPECT_NEAR(minutes.x() + (minutes.width() + pages.width()) / 2.0, 150, 1);

    EXPECT_EQ(indicator.palette().color(QPalette::Window), QColor(Qt::white));
    EXPECT_EQ(indicator.minutesLabel()->palette().color(QPalette::WindowText).alpha(), int(0.6 * 255));
    reader.setNightMode(true);
    indicator.reloadColors();
    EXPECT_EQ(indicator.palette().color(QPalette::Window), QColor(19, 19, 19));
    EXPECT_EQ(indicator.minutesLabel()->palette().color(QPalette::WindowText), QColor(255, 255, 255, int(0.3 * 255)));
    EXPECT_EQ(indicator.pagesLabel()->palette().color(QPalette::WindowText), QColor(255, 255, 255, int(0.6 * 255)));
    EXPECT_TRUE(TestWait::until([&] { return indicator.shadowColor() == QColor(19, 19, 19); }));
    reader.setNightMode(false);

    // Right to left: the page counts from the chapter's start too, so the same pages are left.
    struct RightToLeftReader : BookReader
    {
        bool isRightToLeft() const override { return true; }
    } rightToLeft;
    BookReaderPageIndicator mirrored(config, &rightToLeft);
    mirrored.totalPages = 10;
    mirrored.reloadPage(1);
    EXPECT_EQ(mirrored.pagesLabel()->text(), QStringLiteral(" 9 pages left"));
    mirrored.reloadPage(10);
    EXPECT_EQ(mirrored.pagesLabel()->text(), QStringLiteral(" 0 pages left"));

    // In the reader: the chapter's own counts, and the count follows the reader's scroll.
    open(liveManualPath());
    ASSERT_TRUE(showsChapter(1)) << state();
    const int chapter = longChapter();
    center()->changePage(chapter);
    ASSERT_TRUE(showsChapter(chapter)) << state();
    BookReaderPageIndicator *shown = center()->pageIndicatorView();
    ASSERT_TRUE(shown);
    BookReaderWebView *view = center()->currentReaderPage()->readerWebView();
    // The minutes come from the chapter's page once it has loaded.
    ASSERT_TRUE(TestWait::until([&] { return view->contentSize().height() > 3000 && shown->totalPages == int(std::ceil(view->contentSize().height() / center()->currentReaderPage()->height())) && shown->totalMinutes > 0; }));
    EXPECT_GT(shown->totalMinutes, 0);
    EXPECT_EQ(shown->pagesLabel()->text(), QStringLiteral(" %1 pages left").arg(shown->totalPages - 1));
    view->setContentOffset(QPointF(0, center()->currentReaderPage()->height() * 2));
    EXPECT_TRUE(TestWait::until([&] { return shown->currentPage == 3; }));
    EXPECT_EQ(shown->pagesLabel()->text(), QStringLiteral(" %1 pages left").arg(shown->totalPages - 3));
    EXPECT_EQ(shown->geometry(), QRect(0, center()->height() - 20, center()->width(), 20));
    // Pictures by day and at night, when asked for.
    if (!qEnvironmentVariableIsEmpty("ORVANTA_SCREENSHOT_DIR")) {
        epubSaveGrab(container, QStringLiteral("epub-reader-indicator-day"), 700);
        container->bookReader()->setNightMode(true);
        epubSaveGrab(container, QStringLiteral("epub-reader-indicator-night"), 900);
    }

    // Hidden on request; no room kept with hidden bars.
    open(liveManualPath(), [](BookReaderConfig &config) { config.hidePageIndicator = true; });
    EXPECT_FALSE(center()->pageIndicatorView());
    open(liveManualPath(), [](BookReaderConfig &config) { config.hideBars = true; });
    EXPECT_EQ(center()->pageIndicatorHeight(), 0);
}

// The side scrubber of a vertically scrolled chapter: hidden while reading, shown past a fifth
// of a page of scrolling (either way), gone a second after the last use unless held; a drag
// moves the chapter; after a scroll made by code only a scroll back shows it for half a second.
TEST_F(EpubReaderScreens, TheScrubberShowsPastAFifthOfAPageAndMovesTheChapter)
{
    QDateTime now = QDateTime::currentDateTimeUtc();
    OVClock::setTimeSource([&] { return now; });
    const std::shared_ptr<void> systemClockAgain(nullptr, [](void *) { OVClock::setTimeSource({}); });
    const auto advance = [&](int ms) {
        now = now.addMSecs(ms);
        OVClock::timeDidChange();
        QCoreApplication::processEvents();
    };
    open(liveManualPath());
    ASSERT_TRUE(showsChapter(1)) << state();
    const int chapter = longChapter();
    center()->changePage(chapter);
    ASSERT_TRUE(showsChapter(chapter)) << state();
    ScrollScrubber *scrubber = center()->scrollScrubber();
    ASSERT_TRUE(scrubber);
    BookReaderWebView *view = center()->currentReaderPage()->readerWebView();
    ASSERT_TRUE(TestWait::until([&] { return view->contentSize().height() > 3000; }));
    EXPECT_FALSE(scrubber->visible);
    EXPECT_EQ(scrubber->alpha(), 0);
    EXPECT_EQ(scrubber->slider()->parentWidget(), center());
    EXPECT_EQ(scrubber->slider()->geometry(), QRect(center()->width() - 40, 50, 40, center()->height() - 100));
    EXPECT_NEAR(scrubber->scrollRange(), view->contentSize().height() - center()->pageHeight() + 44, 0.5);
    const qreal fifth = 0.2 * center()->pageHeight();
    const auto hiddenAgain = [&] {
        scrubber->hide();
        return TestWait::until([&] { return scrubber->alpha() == 0; });
    };

    // The threshold itself does not show it; a point past it does, down or up.
    scrubber->resetScrollDelta();
    const qreal start = *scrubber->scrollStart();
    const struct
    {
        qreal by;
        bool shows;
    } distances[] = {{fifth, false}, {-fifth, false}, {fifth + 1, true}, {-fifth - 1, true}};
    for (const auto &entry : distances) {
        SCOPED_TRACE(entry.by);
        ASSERT_TRUE(hiddenAgain());
        scrubber->scrollViewDidScroll(start + entry.by);
        EXPECT_EQ(scrubber->visible, entry.shows);
        EXPECT_EQ(scrubber->targetAlpha(), entry.shows ? 1 : 0);
    }
    // Shown: the fade-out comes a second after the last use.
    ASSERT_TRUE(TestWait::until([&] { return scrubber->alpha() == 1 && scrubber->isHideScheduled(); }));
    advance(900);
    EXPECT_TRUE(scrubber->visible);
    advance(200);
    EXPECT_FALSE(scrubber->visible);
    EXPECT_EQ(scrubber->targetAlpha(), 0);

    // Held: no fade-out while scrolling, and the value stays the reader's; a drag moves the
    // chapter to its share of the range.
    ASSERT_TRUE(hiddenAgain());
    scrubber->sliderTouchDown();
    ASSERT_TRUE(TestWait::until([&] { return scrubber->alpha() == 1; }));
    advance(0);
    scrubber->setValue(0.5);
    scrubber->sliderChange();
    const qreal half = std::round(scrubber->scrollRange() * 0.5);
    ASSERT_TRUE(TestWait::until([&] { return std::abs(view->contentOffset().y() - half) <= 1; })) << view->contentOffset().y();
    EXPECT_FALSE(scrubber->isHideScheduled());
    EXPECT_DOUBLE_EQ(scrubber->value(), 0.5);
    // Pictures by day and at night, when asked for.
    if (!qEnvironmentVariableIsEmpty("ORVANTA_SCREENSHOT_DIR")) {
        epubSaveGrab(container, QStringLiteral("epub-reader-scrubber-day"), 300);
        container->bookReader()->setNightMode(true);
        epubSaveGrab(container, QStringLiteral("epub-reader-scrubber-night"), 900);
        container->bookReader()->setNightMode(false);
    }
    advance(5000);
    EXPECT_TRUE(scrubber->visible);
    scrubber->sliderTouchUp();
    EXPECT_TRUE(scrubber->isHideScheduled());
    advance(1100);
    EXPECT_FALSE(scrubber->visible);

    // After a scroll made by code: half a second in which only scrolling back shows it.
    ASSERT_TRUE(hiddenAgain());
    scrubber->resetScrollDelta();
    const qreal at = *scrubber->scrollStart();
    scrubber->scrollViewDidEndScrollingAnimation();
    scrubber->scrollViewDidScroll(at + 3 * fifth);
    EXPECT_FALSE(scrubber->visible);
    scrubber->scrollViewDidScroll(at - 2 * fifth);
    EXPECT_TRUE(scrubber->visible);
    ASSERT_TRUE(hiddenAgain());
    scrubber->scrollViewDidEndScrollingAnimation();
    advance(600);
    EXPECT_FALSE(scrubber->isScrollDeltaTimerActive());
    scrubber->scrollViewDidScroll(*scrubber->scrollStart() + 2 * fifth);
    EXPECT_TRUE(scrubber->visible);

    // Paged sideways, scrolling never shows it.
    ASSERT_TRUE(hiddenAgain());
    container->readerConfig()->scrollDirection = BookReaderScrollDirection::horizontal;
    scrubber->resetScrollDelta();
    scrubber->scrollViewDidScroll(*scrubber->scrollStart() + 10 * fifth);
    EXPECT_FALSE(scrubber->visible);
}

QStringList epubActionNames(const QList<QAction *> &actions)
{
    QStringList names;
    for (QAction *action : actions)
        names << action->objectName();
    return names;
}

// The reader's bar on a real navigation controller: the contents button on the left, the
// right items by the tablet switch and the configuration, the bookmark item following the
// bookmark file; a tap hides the bars, the next brings them back after 0.4 s, and neither a
// highlight tap nor a selection toggles them.
TEST_F(EpubReaderScreens, BarItemsFollowTheSwitchAndTheBookmarkAndTapsToggleTheBars)
{
    QDateTime now = QDateTime::currentDateTimeUtc();
    OVClock::setTimeSource([&] { return now; });
    const std::shared_ptr<void> systemClockAgain(nullptr, [](void *) {
        OVClock::setTimeSource({});
        OVTabletLayout::setNewTabletLayout(true);
    });
    const auto advance = [&](int ms) {
        now = now.addMSecs(ms);
        OVClock::timeDidChange();
        QCoreApplication::processEvents();
    };
    const QString handbook = TestPaths::dataFile(QStringLiteral("epub/handbook-epub3.epub"));
    // Made at the app's start.
    ASSERT_TRUE(QDir().mkpath(OVPathUtilities::orvantaEpubViewerFolderPath()));
    auto *root = new QWidget;
    OVNavigationController navigation(root);
    navigation.resize(480, 640);
    navigation.show();
    const auto openInBar = [&](const std::function<void(BookReaderConfig &)> &configure) {
        if (container)
            navigation.popToRootViewControllerAnimated(false);
        delete container.data();
        auto config = std::make_shared<BookReaderConfig>(QStringLiteral("book-under-test"));
        config->databaseConfiguration.filePath = appHome().path(QStringLiteral("highlights.sqlite"));
        config->databaseConfiguration.schemaVersion = 0;
        if (configure)
            configure(*config);
        container = new BookReaderContainer(config, new BookReader, handbook, appHome().path(QStringLiteral("unzip")), false);
        navigation.pushViewController(container, false);
    };
    const struct
    {
        bool newTablet;
        bool sharing;
        bool speech;
        QStringList right;
    } layouts[] = {
        {true, true, true, {"bookmarkButton", "groupButton"}},
        {false, true, true, {"fontButton", "bookmarkButton", "audioButton", "shareButton"}},
        {false, false, false, {"fontButton", "bookmarkButton"}},
    };
    for (const auto &layout : layouts) {
        SCOPED_TRACE(layout.right.join(u' ').toStdString());
        OVTabletLayout::setNewTabletLayout(layout.newTablet);
        openInBar([&](BookReaderConfig &config) {
            config.allowSharing = layout.sharing;
            config.enableTTS = layout.speech;
        });
        ASSERT_TRUE(showsChapter(1)) << state();
        OVNavigationItem *item = OVNavigationItem::navigationItemOf(container);
        EXPECT_EQ(epubActionNames(item->leftBarButtonItems()), QStringList{"tocBarButton"});
        EXPECT_EQ(epubActionNames(item->rightBarButtonItems()), layout.right);
    }

    // The bookmark of the chapter: the icon and the file follow each tap.
    center()->changePage(2);
    ASSERT_TRUE(showsChapter(2)) << state();
    const QString bookID = container->book()->uniqueIdentifier.value_or(QString());
    ASSERT_TRUE(TestWait::until([&] { return center()->bookmarkButton() && center()->bookmarkButton()->property("bookmarkIconName") == QStringLiteral("bookmarkIcon"); }));
    center()->bookmarkButton()->trigger();
    EXPECT_TRUE(center()->bookmarkManager()->hasBookmark(bookID, 2));
    EXPECT_EQ(center()->bookmarkButton()->property("bookmarkIconName"), QStringLiteral("bookmarkFilledIcon"));
    QFile file(center()->bookmarkManager()->filePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains("\"page\""));
    file.close();
    center()->changePage(1);
    ASSERT_TRUE(showsChapter(1)) << state();
    EXPECT_TRUE(TestWait::until([&] { return center()->bookmarkButton()->property("bookmarkIconName") == QStringLiteral("bookmarkIcon"); }));
    center()->changePage(2);
    ASSERT_TRUE(showsChapter(2)) << state();
    EXPECT_TRUE(TestWait::until([&] { return center()->bookmarkButton()->property("bookmarkIconName") == QStringLiteral("bookmarkFilledIcon"); }));
    center()->bookmarkButton()->trigger();
    EXPECT_FALSE(center()->bookmarkManager()->hasBookmark(bookID, 2));
    EXPECT_EQ(center()->bookmarkButton()->property("bookmarkIconName"), QStringLiteral("bookmarkIcon"));
    epubSaveGrab(&navigation, QStringLiteral("epub-reader-bars-day"), 300);

    // Taps: shown bars go at once; hidden ones come back 0.4 s after a tap.
    BookReaderPage *page = center()->currentReaderPage();
    EXPECT_FALSE(navigation.isNavigationBarHidden());
    page->handleTap();
    EXPECT_TRUE(navigation.isNavigationBarHidden());
    EXPECT_TRUE(container->shouldHideStatusBar);
    // The bar slides away: smaller on its way while the reader grows into its room, then gone.
    QWidget *bar = navigation.navigationBar();
    const int barHeight = bar->height();
    const int readerHeight = container->height();
    EXPECT_TRUE(navigation.isNavigationBarAnimating());
    EXPECT_TRUE(TestWait::until([&] { return bar->isVisible() && bar->height() > 0 && bar->height() < barHeight; }));
    EXPECT_TRUE(TestWait::until([&] { return !navigation.isNavigationBarAnimating() && bar->isHidden(); }));
    EXPECT_TRUE(TestWait::until([&] { return container->height() == readerHeight + barHeight; })) << container->height();
    page->handleTap();
    TestWait::processEventsFor(200);
    advance(300);
    EXPECT_TRUE(navigation.isNavigationBarHidden());
    advance(150);
    EXPECT_TRUE(TestWait::until([&] { advance(0); return !navigation.isNavigationBarHidden(); }));
    // And slides back to its full height.
    EXPECT_TRUE(TestWait::until([&] { return !navigation.isNavigationBarAnimating() && bar->isVisible() && bar->height() == barHeight; }));
    EXPECT_TRUE(TestWait::until([&] { return container->height() == readerHeight; })) << container->height();
    // With text selected, a tap leaves the hidden bars hidden.
    page->handleTap();
    ASSERT_TRUE(navigation.isNavigationBarHidden());
    text(QStringLiteral("var r = document.createRange(); r.selectNodeContents(document.querySelector('p')); getSelection().removeAllRanges(); getSelection().addRange(r);"));
    page->handleTap();
    TestWait::processEventsFor(300);
    advance(1000);
    EXPECT_TRUE(navigation.isNavigationBarHidden());
    text(QStringLiteral("getSelection().removeAllRanges()"));
    // After a tap on a highlight, this page never toggles them again.
    page->decideNavigation(QStringLiteral("highlight://%7B%7B10%2C20%7D%2C%7B30%2C40%7D%7D"), OVWebNavigationType::Other);
    page->readerWebView()->setMenuShown(false);
    page->menuIsVisible = false;
    page->handleTap();
    TestWait::processEventsFor(300);
    advance(1000);
    EXPECT_TRUE(navigation.isNavigationBarHidden());
    // The group button of the newer layout: Share, Font and Audio in its menu; Font opens the
    // fonts menu once the menu has gone.
    OVTabletLayout::setNewTabletLayout(true);
    openInBar({});
    ASSERT_TRUE(TestWait::until([&] { return center()->currentReaderPage() && center()->currentReaderPage()->isLoaded(); }, 60000)) << state();
    QWidget *groupWidget = nullptr;
    ASSERT_TRUE(TestWait::until([&] { return center()->groupButton() && (groupWidget = navigation.widgetForBarButtonItem(center()->groupButton())); }));
    epubMouse(groupWidget, QEvent::MouseButtonPress, groupWidget->rect().center(), Qt::LeftButton, Qt::LeftButton);
    epubMouse(groupWidget, QEvent::MouseButtonRelease, groupWidget->rect().center(), Qt::LeftButton, Qt::NoButton);
    OVPopoverMenuViewController *groupMenu = nullptr;
    ASSERT_TRUE(TestWait::until([&] { return (groupMenu = center()->groupMenu()) && groupMenu->isVisible(); }));
    QStringList groupItems;
    for (const std::shared_ptr<OVMenuItem> &entry : groupMenu->menuItems())
        groupItems << entry->itemId();
    EXPECT_EQ(groupItems, (QStringList{"122", "137", "136"}));
    bool fontsOpened = false;
    QObject::connect(center(), &BookReaderCenter::fontsMenuRequested, center(), [&] { fontsOpened = true; });
    // The fonts menu applies the night mode it shows as it opens, and the pages' refresh follows
    // the colour change 0.6 s later: it is awaited below, so that it reaches no later test.
    int refreshes = 0;
    QObject refreshWatch;
    OVNotificationCenter::defaultCenter()->addObserver(&refreshWatch, BookReader::needRefreshPageModeNotification(),
                                                       [&refreshes](const OVNotification &) { ++refreshes; });
    groupMenu->informDelegate(groupMenu->menuItems().at(1));
    EXPECT_TRUE(TestWait::until([&] { return fontsOpened && !center()->groupMenu(); }));
    // The fonts menu slides the bar away; a chapter asked for meanwhile is the one shown after.
    const int other = center()->currentPageNumber() == 1 ? 2 : 1;
    center()->changePage(other);
    EXPECT_TRUE(showsChapter(other, 20000)) << state();
    EXPECT_TRUE(TestWait::until([&] { return !navigation.isNavigationBarAnimating(); }));
    EXPECT_EQ(center()->currentPageNumber(), other);
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (widget->objectName() == QStringLiteral("bookReaderFontsMenu") || widget->inherits("BookReaderMenu"))
            widget->close();
    EXPECT_TRUE(TestWait::until([&] { return refreshes > 0; }));
    OVTabletLayout::setNewTabletLayout(false);
    navigation.popToRootViewControllerAnimated(false);
}

// A page tells its load a while after its document is complete. The reader grows (the bars
// sliding away) and the collection, taking the new height before its rows do, shows the next
// chapter in passing. Neither the page left for a chapter asked for meanwhile nor that neighbour,
// telling its load first, becomes current: the chapter in view stays the one shown and current.
TEST_F(EpubReaderScreens, APageThatTellsItsLoadOutOfViewDoesNotBecomeCurrent)
{
    for (const bool askedForTheNext : {true, false}) {
        SCOPED_TRACE(askedForTheNext ? "the next chapter asked for, the page left tells its load" : "the neighbour shown in passing tells its load first");
        HeldPageLoads held;
        // Each time at the first chapter, not where the time before left it.
        open(TestPaths::dataFile(QStringLiteral("epub/handbook-epub3.epub")), [](BookReaderConfig &config) { config.loadSavedPositionForCurrentBook = false; });
        BookReaderPage *first = nullptr;
        ASSERT_TRUE(TestWait::until([&] {
            const QList<OVCollectionViewCell *> cells = center()->collectionView()->visibleCells();
            first = cells.size() == 1 ? qobject_cast<BookReaderPage *>(cells.first()) : nullptr;
            return first && first->pageNumber == 1;
        }, 60000)) << state();
        container->resize(480, 700);
        BookReaderPage *second = nullptr;
        for (BookReaderPage *page : center()->collectionView()->viewport()->findChildren<BookReaderPage *>(Qt::FindDirectChildrenOnly))
            if (page != first && page->pageNumber == 2)
                second = page;
        ASSERT_TRUE(second) << state();
        const int shown = askedForTheNext ? 2 : 1;
        BookReaderPage *left = askedForTheNext ? first : second;
        BookReaderPage *kept = askedForTheNext ? second : first;
        if (askedForTheNext) {
            center()->changePage(2);
            ASSERT_TRUE(TestWait::until([&] { return center()->currentPageNumber() == 2 && center()->currentReaderPage() == second; })) << state();
        }
        ASSERT_TRUE(TestWait::until([&] { return left->isHidden() && kept->isVisible(); })) << state();

        // The page out of view tells its load first.
        ASSERT_TRUE(TestWait::until([&] { return held.holds(left); }, 60000)) << state();
        int told = 0;
        QObject::connect(center(), &BookReaderCenter::chapterLoaded, center(), [&](int loaded) { told += loaded == 3 - shown; });
        held.release(left);
        ASSERT_TRUE(TestWait::until([&] { return told > 0; }, 60000)) << state();
        EXPECT_NE(center()->currentPageNumber(), 3 - shown) << state();
        EXPECT_NE(center()->currentReaderPage(), left) << state();

        held.releaseAll();
        EXPECT_TRUE(showsChapter(shown, 30000)) << state();
        EXPECT_EQ(center()->currentReaderPage(), kept) << state();
        EXPECT_EQ(center()->collectionView()->visibleCells(), QList<OVCollectionViewCell *>{kept}) << state();
        delete container.data();
    }
}

// The share texts of a chapter and of a highlight: every text of the book escaped in the HTML,
// the plain text as written.
TEST_F(EpubReaderScreens, ShareTextsEscapeTheBookInTheirHTML)
{
    open(TestPaths::dataFile(QStringLiteral("epub/handbook-epub3.epub")), [](BookReaderConfig &config) {
        config.localizedShareWebLink = QUrl(QStringLiteral("https://ops.example.test/manual?a=1&b=2"));
    });
    ASSERT_TRUE(showsChapter(1)) << state();
    container->book()->metadata.titles = QStringList{QStringLiteral("<b>&")};
    container->book()->metadata.creators.clear();
    const BookReaderCenter::ShareTexts chapter = center()->shareTexts(QStringLiteral("One\n\nTwo <i>"), false);
    EXPECT_EQ(chapter.subject, container->readerConfig()->localizedShareChapterSubject + QStringLiteral(" \u201C<b>&\u201D"));
    EXPECT_EQ(chapter.html,
              QStringLiteral("<html><body><br /><hr> <p>One<br />Two &lt;i&gt;</p> <hr><br /><center><p style=\"color:gray\">%1</p><b>&lt;b&gt;&amp;</b><br />%2 <i></i><br />"
                             "<a href=\"https://ops.example.test/manual?a=1&amp;b=2\">https://ops.example.test/manual?a=1&amp;b=2</a></center></body></html>")
                  .arg(container->readerConfig()->localizedShareAllExcerptsFrom.toHtmlEscaped(), container->readerConfig()->localizedShareBy.toHtmlEscaped()));
    const QString chapterName = center()->currentChapterName().value_or(QString());
    EXPECT_EQ(chapter.text, chapterName + QStringLiteral("\n\n\u201COne\n\nTwo <i>\u201D \n\n<b>& \n") + container->readerConfig()->localizedShareBy + QStringLiteral(" "));
    const BookReaderCenter::ShareTexts passage = center()->shareTexts(QStringLiteral("a & b"), true);
    EXPECT_TRUE(passage.html.startsWith(QStringLiteral("<html><body><br /><hr> <p>%1</p><p>a &amp; b</p> <hr><br />").arg(chapterName.toHtmlEscaped())));
    EXPECT_EQ(passage.subject, container->readerConfig()->localizedShareHighlightSubject + QStringLiteral(" \u201C<b>&\u201D"));

    // The chapter's share: the sheet at the bar, Copy puts both forms on the clipboard, Save
    // writes the HTML whole or not at all.
    center()->changePage(2);
    ASSERT_TRUE(showsChapter(2)) << state();
    center()->shareChapter();
    BookReaderShareSheet *sheet = nullptr;
    ASSERT_TRUE(TestWait::until([&] { return (sheet = center()->findChild<BookReaderShareSheet *>()) && sheet->isVisible(); }));
    EXPECT_EQ(epubActionNames(sheet->actions()), (QStringList{"shareCopy", "shareSave", "shareMail"}));
    const QString body = text(QStringLiteral("getBodyText()"));
    EXPECT_EQ(sheet->texts().html, center()->shareTexts(body, false).html);
    sheet->actions().first()->trigger();
    EXPECT_EQ(QApplication::clipboard()->mimeData()->text(), sheet->texts().text);
    EXPECT_EQ(QApplication::clipboard()->mimeData()->html(), sheet->texts().html);
    const QString saved = appHome().path(QStringLiteral("chapter.html"));
    ASSERT_TRUE(sheet->saveTo(saved));
    QFile file(saved);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(file.readAll()), sheet->texts().html);
    EXPECT_FALSE(sheet->saveTo(appHome().path(QStringLiteral("missing/folder/chapter.html"))));
    EXPECT_FALSE(QFileInfo::exists(appHome().path(QStringLiteral("missing"))));

    // Mail: the desktop's mail program gets subject and text; the message file keeps the HTML as
    // the body's alternative. Without a mail program the message is kept and the crew told where.
    QList<QStringList> launched;
    bool mailProgram = true;
    OVMailComposer::setLauncher([&](const QString &program, const QStringList &arguments) {
        launched << (QStringList{program} + arguments);
        return mailProgram;
    });
    const std::shared_ptr<void> launcherAgain(nullptr, [](void *) { OVMailComposer::resetLauncher(); });
    sheet->actions().last()->trigger();
    ASSERT_EQ(launched.size(), 1);
    EXPECT_EQ(launched.first().mid(0, 6), (QStringList{"xdg-email", "--utf8", "--subject", sheet->texts().subject, "--body", sheet->texts().text}));
    const QFileInfoList messages = QDir(OVMailComposer::mailFolderPath()).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot);
    ASSERT_EQ(messages.size(), 1);
    QFile eml(QDir(messages.first().filePath()).filePath(QStringLiteral("message.eml")));
    ASSERT_TRUE(eml.open(QIODevice::ReadOnly));
    const QByteArray message = eml.readAll();
    EXPECT_TRUE(message.contains("Content-Type: multipart/alternative;"));
    const qsizetype htmlPart = message.indexOf("Content-Type: text/html; charset=UTF-8");
    ASSERT_GE(htmlPart, 0);
    const qsizetype start = message.indexOf("\r\n\r\n", htmlPart) + 4;
    const QByteArray encoded = message.mid(start, message.indexOf("--", start) - start);
    EXPECT_EQ(QString::fromUtf8(QByteArray::fromBase64(QByteArray(encoded).replace("\r\n", ""))), sheet->texts().html);
    mailProgram = false;
    EXPECT_FALSE(sheet->mail());
    EXPECT_EQ(launched.size(), 3) << "xdg-email, then xdg-open";
    OVAlertController *kept = TestScreens::alertWithMessage(QStringLiteral("The message was saved as:"));
    ASSERT_NE(kept, nullptr);
    EXPECT_TRUE(kept->message().contains(QStringLiteral("message.eml"))) << kept->message().toStdString();
    kept->close();
    sheet->close();
}

// The app's entry: the reader pushed onto the caller's navigation controller, the unzip folder
// made, and, when the document must be confirmed, Confirm in front of the reader's own items
// once they are there (here the book comes after the 1.1 s), without a back button; a tap runs
// the confirmation once and brings the back button back. Not required: no Confirm. A parent
// that is no navigation controller gets the reader as a window of its own.
TEST_F(EpubReaderScreens, TheEntryPutsConfirmBeforeTheReadersItemsOnceTheBookIsThere)
{
    QDateTime now = QDateTime::currentDateTimeUtc();
    OVClock::setTimeSource([&] { return now; });
    const std::shared_ptr<void> systemClockAgain(nullptr, [](void *) { OVClock::setTimeSource({}); });
    ASSERT_TRUE(QDir().mkpath(OVPathUtilities::orvantaEpubViewerFolderPath()));
    const QString handbook = TestPaths::dataFile(QStringLiteral("epub/handbook-epub3.epub"));
    auto *root = new QWidget;
    OVNavigationController navigation(root);
    navigation.resize(480, 640);
    navigation.show();

    auto *entry = new OVBookReader;
    int confirmations = 0;
    entry->confirmationAction = [&] { ++confirmations; };
    const QString unzip = appHome().path(QStringLiteral("work/.handbook-epub3"));
    ASSERT_TRUE(QDir().mkpath(appHome().path(QStringLiteral("work"))));
    entry->openReader(handbook, unzip, &navigation, true, false);
    EXPECT_TRUE(QFileInfo(unzip).isDir());
    container = entry->container();
    ASSERT_TRUE(container);
    EXPECT_EQ(navigation.topViewController(), container.data());
    EXPECT_FALSE(entry->configuration()->allowSharing);
    EXPECT_EQ(entry->configuration()->databaseConfiguration.filePath, OVBookReader::highlightsFilePath());
    // The 1.1 s pass before the book has been read.
    now = now.addMSecs(OVBookReader::confirmButtonDelayMs + 10);
    OVClock::timeDidChange();
    OVNavigationItem *item = OVNavigationItem::navigationItemOf(container);
    EXPECT_FALSE(item->leftBarButtonItems().contains(entry->confirmButton()));
    ASSERT_TRUE(showsChapter(1)) << state();
    ASSERT_TRUE(TestWait::until([&] { return item->leftBarButtonItems().size() == 2; }));
    EXPECT_EQ(epubActionNames(item->leftBarButtonItems()), (QStringList{"confirmButton", "tocBarButton"}));
    EXPECT_TRUE(entry->confirmButton()->isEnabled());
    EXPECT_EQ(entry->confirmButton()->text(), QStringLiteral("Confirm"));
    EXPECT_TRUE(item->hidesBackButton());
    // The bar's items stand out from the reader's bar, whatever the app's theme (its night tint
    // is near white, the reader's day bar white); Confirm in the confirm colour of the reader's
    // own mode.
    const auto contrast = [](const QColor &a, const QColor &b) {
        const auto luminance = [](const QColor &c) {
            const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
            return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
        };
        const double x = luminance(a), y = luminance(b);
        return (std::max(x, y) + 0.05) / (std::min(x, y) + 0.05);
    };
    OVThemeManager *themes = OVThemeManager::sharedThemeManager();
    const auto confirmColour = [&] {
        QWidget *button = navigation.widgetForBarButtonItem(entry->confirmButton());
        return button ? button->styleSheet() : QString();
    };
    // Night first: each switch then waits for its own page refresh, none is left for later.
    for (const bool night : {true, false}) {
        SCOPED_TRACE(night);
        entry->setNightMode(night);
        EXPECT_GE(contrast(navigation.barTintColor(), navigation.barBackgroundColor()), 3.0)
            << navigation.barTintColor().name().toStdString() << " on " << navigation.barBackgroundColor().name().toStdString();
        const QColor confirm = (night ? themes->nightTheme() : themes->dayTheme())->colorForName(QStringLiteral("confirmButtonTintColor"));
        EXPECT_TRUE(TestWait::until([&] {
            now = now.addMSecs(50);
            OVClock::timeDidChange();
            return confirmColour().contains(confirm.name(QColor::HexArgb));
        })) << confirmColour().toStdString();
        epubSaveGrab(&navigation, night ? QStringLiteral("epub-reader-confirm-night") : QStringLiteral("epub-reader-confirm-day"), 300);
    }
    // The reader's title: Lato Light of 17 pixels, black by day, white at night; the stack's own
    // once the reader has gone.
    const auto titleShows = [&](const QColor &colour) {
        const QFont font = navigation.titleLabel()->font();
        return font.family() == QLatin1String("Lato") && font.pixelSize() == 17 && font.weight() == QFont::Light
            && navigation.titleLabel()->palette().color(QPalette::WindowText) == colour;
    };
    EXPECT_TRUE(TestWait::until([&] { return titleShows(Qt::black); })) << navigation.titleLabel()->font().toString().toStdString();
    int pageRefreshes = 0;
    OVNotificationCenter::defaultCenter()->addObserver(&navigation, BookReader::needRefreshPageModeNotification(),
                                                       [&](const OVNotification &) { ++pageRefreshes; });
    entry->setNightMode(true);
    EXPECT_TRUE(TestWait::until([&] { return titleShows(Qt::white); })) << navigation.titleLabel()->styleSheet().toStdString();
    entry->setNightMode(false);
    EXPECT_TRUE(TestWait::until([&] { return titleShows(Qt::black); }));
    // The pages' refresh after each switch comes here, not in a later test.
    EXPECT_TRUE(TestWait::until([&] {
        now = now.addMSecs(50);
        OVClock::timeDidChange();
        return pageRefreshes == 2;
    }));
    OVNotificationCenter::defaultCenter()->removeObserver(&navigation, BookReader::needRefreshPageModeNotification());
    epubSaveGrab(&navigation, QStringLiteral("epub-reader-confirm"), 300);
    entry->confirmButton()->trigger();
    entry->confirmButton()->trigger();
    EXPECT_EQ(confirmations, 1);
    EXPECT_EQ(epubActionNames(item->leftBarButtonItems()), QStringList{"tocBarButton"});
    EXPECT_FALSE(item->hidesBackButton());
    navigation.popToRootViewControllerAnimated(false);
    EXPECT_NE(navigation.titleLabel()->font().pixelSize(), 17) << "the reader's title face left with it";
    // Its bar colours too: the stack's bar is the theme's again.
    EXPECT_EQ(navigation.barBackgroundColor(), themes->currentTheme()->colorForName(QStringLiteral("navigationbarColor")));
    EXPECT_EQ(navigation.barTintColor(), themes->currentTheme()->colorForName(QStringLiteral("navigationBarTextColor")));
    delete container.data();

    // Not required (the transfer area's opening): no Confirm, the back button stays.
    entry = new OVBookReader;
    entry->openReader(handbook, unzip, &navigation, false, true);
    container = entry->container();
    ASSERT_TRUE(showsChapter(1)) << state();
    EXPECT_TRUE(entry->configuration()->allowSharing);
    now = now.addMSecs(OVBookReader::confirmButtonDelayMs + 10);
    OVClock::timeDidChange();
    QCoreApplication::processEvents();
    item = OVNavigationItem::navigationItemOf(container);
    EXPECT_EQ(epubActionNames(item->leftBarButtonItems()), QStringList{"tocBarButton"});
    EXPECT_FALSE(entry->confirmButton()->isEnabled());
    EXPECT_FALSE(item->hidesBackButton());
    navigation.popToRootViewControllerAnimated(false);
    delete container.data();

    // A parent that is no navigation controller: the reader in a window over it.
    QWidget plain;
    plain.resize(480, 640);
    plain.show();
    entry = new OVBookReader;
    entry->openReader(handbook, unzip, &plain, true, true);
    container = entry->container();
    ASSERT_TRUE(showsChapter(1)) << state();
    EXPECT_TRUE(container->isWindow());
    EXPECT_TRUE(container->isVisible());
    now = now.addMSecs(OVBookReader::confirmButtonDelayMs + 10);
    OVClock::timeDidChange();
    item = OVNavigationItem::navigationItemOf(container);
    ASSERT_TRUE(TestWait::until([&] { return item->leftBarButtonItems().size() == 2; }));
    EXPECT_EQ(item->leftBarButtonItems().first(), entry->confirmButton());
}

TEST(EpubReaderSelectionMenu, RectanglesAsThePageScriptWritesThem)
{
    const struct
    {
        const char *text;
        QRect rect;
    } cases[] = {
        {"{{10,20},{30,40}}", QRect(10, 20, 30, 40)},
        {"{{10.5,20.25},{30,40}}", QRectF(10.5, 20.25, 30, 40).toAlignedRect()},
        {"{{-4,0},{8,2}}", QRect(-4, 0, 8, 2)},
        {"{{0,0},{0,0}}", QRect(0, 0, 0, 0)},
        {"{{1,2},{3}}", QRect()},
        {"{{1,2},{-3,4}}", QRect()},
        {"10,20,30,40", QRect()},
        {"", QRect()},
    };
    for (const auto &entry : cases)
        EXPECT_EQ(BookReaderWebView::rectFromString(QString::fromUtf8(entry.text)), entry.rect) << entry.text;
}


void epubType(QWidget *widget, const QString &text)
{
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &release);
    }
}

// The note editor as the selection menu's Note and a highlight's Edit Note open it: a new
// highlight closed without a note leaves the page, one saved with a note is stored with it and
// stays; an edit shows the stored note, an emptied note keeps it, a new text replaces it; a store
// that refuses the note keeps the editor open with the crew's text and says so.
TEST_F(EpubReaderScreens, TheNoteEditorStoresANoteOrTakesTheNewHighlightOffThePage)
{
    const QString handbook = TestPaths::dataFile(QStringLiteral("epub/handbook-epub3.epub"));
    const QString bookId = QStringLiteral("handbook-epub3");
    const auto selectWords = [&](int paragraph, int letters) {
        text(QStringLiteral("var t = document.createTreeWalker(document.querySelectorAll('p')[%1], NodeFilter.SHOW_TEXT).nextNode();"
                            "var r = document.createRange(); r.setStart(t, 0); r.setEnd(t, %2); getSelection().removeAllRanges(); getSelection().addRange(r);")
                 .arg(paragraph)
                 .arg(letters));
    };
    const auto chooseNoteFromTheMenu = [&]() -> BookReaderAddHighlightNote * {
        BookReaderWebView *view = center()->currentReaderPage()->readerWebView();
        for (QAction *action : view->menuItems(BookReaderWebView::Menu::selection))
            if (action->objectName() == QStringLiteral("highlightNoteItem"))
                action->trigger();
        BookReaderAddHighlightNote *editor = nullptr;
        TestWait::until([&] { return (editor = center()->highlightNoteEditor()) && editor->isVisible(); }, 15000);
        return editor;
    };
    const auto marksOnPage = [&] { return text(QStringLiteral("String(document.querySelectorAll('highlight').length)")).toInt(); };
    const auto closed = [&] { return TestWait::until([&] { return !center()->highlightNoteEditor(); }, 10000); };

    open(handbook);
    ASSERT_TRUE(showsChapter(1)) << state();
    center()->changePage(3);
    ASSERT_TRUE(showsChapter(3)) << state();
    const BookReaderConfig &config = *container->readerConfig();

    // New, closed with the close button: nothing stored, the mark leaves the page.
    selectWords(0, 12);
    BookReaderAddHighlightNote *editor = chooseNoteFromTheMenu();
    ASSERT_TRUE(editor);
    EXPECT_FALSE(editor->isEditHighlight);
    EXPECT_TRUE(editor->textView()->toPlainText().isEmpty());
    EXPECT_EQ(editor->highlightLabel()->text(), BookReaderHighlightList::displayText(*editor->highlight().content));
    EXPECT_EQ(marksOnPage(), 1);
    editor->closeButton()->trigger();
    ASSERT_TRUE(closed());
    EXPECT_TRUE(TestWait::until([&] { return marksOnPage() == 0; }));
    EXPECT_TRUE(Highlight::allByBookId(config, bookId).isEmpty());

    // New, saved with a note typed in: stored with it, the mark stays.
    selectWords(0, 12);
    editor = chooseNoteFromTheMenu();
    ASSERT_TRUE(editor);
    epubType(editor->textView(), QStringLiteral("Check with the MEL"));
    epubSaveGrab(editor->window(), QStringLiteral("epub-note-editor-day"), 300);
    editor->saveButton()->trigger();
    ASSERT_TRUE(closed());
    QList<Highlight> stored = Highlight::allByBookId(config, bookId);
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored.first().noteForHighlight, QStringLiteral("Check with the MEL"));
    TestWait::processEventsFor(200);
    EXPECT_EQ(marksOnPage(), 1);

    // Edit from the highlight's own menu: the note shows; emptied and saved, it stays.
    const QString id = *stored.first().highlightId;
    const auto editFromTheHighlight = [&]() -> BookReaderAddHighlightNote * {
        BookReaderWebView *view = center()->currentReaderPage()->readerWebView();
        // The page's answer first: where the highlight shows, the same twice running.
        const QString where = QStringLiteral("(function () { var e = document.getElementById('%1'); if (!e) return '';"
                                             " var b = e.getBoundingClientRect(); if (b.width <= 0 || b.height <= 0) return '';"
                                             " return [Math.round(b.left + b.width / 2), Math.round(b.top + b.height / 2)].join(','); })()")
                                  .arg(id);
        QString at;
        QString before;
        if (!TestWait::until([&] { before = at; at = text(where); return !at.isEmpty() && at == before; }, 30000)) {
            ADD_FAILURE() << "the highlight shows nowhere on the page: " << at.toStdString();
            return nullptr;
        }
        const QPoint point(at.section(u',', 0, 0).toInt(), at.section(u',', 1, 1).toInt());
        // The page counts the taps it has had.
        text(QStringLiteral("if (!window.tapsHad) { window.tapsHad = 0; document.addEventListener('click', function () { window.tapsHad++; }, true); }"));
        const auto tapsHad = [&] { return text(QStringLiteral("String(window.tapsHad || 0)")).toInt(); };
        QMenu *menu = nullptr;
        // Tapped again only when the page never had the tap.
        for (int tap = 0; tap < 3 && !menu; ++tap) {
            const int had = tapsHad();
            EpubWindowInput::click(view->webView()->widget(), point);
            if (!TestWait::until([&] { return tapsHad() > had; }, 30000))
                continue;
            // The page asks for the highlight's menu.
            if (!TestWait::until([&] { return (menu = view->visibleMenu()) != nullptr; }, 30000)) {
                ADD_FAILURE() << "the page had the tap at " << at.toStdString() << " and asked for no menu (menu "
                              << int(view->currentMenu()) << ")";
                return nullptr;
            }
        }
        if (!menu) {
            ADD_FAILURE() << "three taps at " << at.toStdString() << " never reached the page";
            return nullptr;
        }
        for (QAction *action : menu->actions())
            if (action->objectName() == QStringLiteral("editNoteItem"))
                action->trigger();
        BookReaderAddHighlightNote *shown = nullptr;
        TestWait::until([&] { return (shown = center()->highlightNoteEditor()) && shown->isVisible(); }, 30000);
        return shown;
    };
    editor = editFromTheHighlight();
    ASSERT_TRUE(editor);
    EXPECT_TRUE(editor->isEditHighlight);
    EXPECT_EQ(editor->textView()->toPlainText(), QStringLiteral("Check with the MEL"));
    editor->textView()->clear();
    editor->saveButton()->trigger();
    ASSERT_TRUE(closed());
    EXPECT_EQ(Highlight::findById(config, id)->noteForHighlight, QStringLiteral("Check with the MEL"));
    // A new text replaces it; closing an edit never touches the page.
    editor = editFromTheHighlight();
    ASSERT_TRUE(editor);
    editor->textView()->selectAll();
    epubType(editor->textView(), QStringLiteral("Deferred item"));
    editor->saveButton()->trigger();
    ASSERT_TRUE(closed());
    EXPECT_EQ(Highlight::findById(config, id)->noteForHighlight, QStringLiteral("Deferred item"));
    editor = editFromTheHighlight();
    ASSERT_TRUE(editor);
    int refreshes = 0;
    OVNotificationCenter::defaultCenter()->addObserver(container, BookReader::needRefreshPageModeNotification(),
                                                       [&](const OVNotification &) { ++refreshes; });
    container->bookReader()->setNightMode(true);
    editor->styleNavigationBar();
    epubSaveGrab(editor->window(), QStringLiteral("epub-note-editor-night"), 300);
    editor->closeButton()->trigger();
    ASSERT_TRUE(closed());
    TestWait::processEventsFor(200);
    EXPECT_EQ(marksOnPage(), 1);
    // Back to day, with the pages' refresh after both switches had here, not in a later test.
    container->bookReader()->setNightMode(false);
    EXPECT_TRUE(TestWait::until([&] { return refreshes >= 2; }));
    OVNotificationCenter::defaultCenter()->removeObserver(container, BookReader::needRefreshPageModeNotification());

    // A read-only highlight file: the editor stays with the text and tells why; closed then, the
    // unsaved mark leaves the page.
    open(handbook, [](BookReaderConfig &readOnly) { readOnly.databaseConfiguration.readOnly = true; });
    ASSERT_TRUE(showsChapter(3)) << state();
    ASSERT_EQ(marksOnPage(), 1);
    selectWords(1, 6);
    editor = chooseNoteFromTheMenu();
    ASSERT_TRUE(editor);
    QString told;
    QObject::connect(editor, &BookReaderAddHighlightNote::saveFailed, editor, [&](const QString &message) { told = message; });
    epubType(editor->textView(), QStringLiteral("Lost?"));
    editor->saveButton()->trigger();
    EXPECT_FALSE(told.isEmpty());
    OVAlertController *alert = nullptr;
    ASSERT_TRUE(TestWait::until([&] { return (alert = TestScreens::alertWithMessage(QStringLiteral("The note could not be saved"))) != nullptr; }));
    delete alert;
    TestWait::processEventsFor(200);
    ASSERT_EQ(center()->highlightNoteEditor(), editor);
    EXPECT_TRUE(editor->isVisible());
    EXPECT_EQ(editor->textView()->toPlainText(), QStringLiteral("Lost?"));
    EXPECT_EQ(marksOnPage(), 2);
    editor->closeButton()->trigger();
    ASSERT_TRUE(closed());
    EXPECT_TRUE(TestWait::until([&] { return marksOnPage() == 1; }));
    // Only the highlight stored before.
    EXPECT_EQ(Highlight::allByBookId(*container->readerConfig(), bookId).size(), 1);
}

// What the editor shows of the highlighted text: markup gone, the first 250 characters, then
// the line feeds taken out.
TEST_F(EpubReaderScreens, TheNoteEditorShowsTheHighlightedTextShortenedWithoutMarkup)
{
    const struct
    {
        QString content;
        QString shown;
    } cases[] = {
        {QString(300, QLatin1Char('a')), QString(250, QLatin1Char('a'))},
        {QStringLiteral("<b>bold</b> and <span class=\"sentence\">plain</span>"), QStringLiteral("bold and plain")},
        {QString(249, QLatin1Char('b')) + QStringLiteral("\n") + QString(20, QLatin1Char('c')), QString(249, QLatin1Char('b'))},
    };
    auto config = std::make_shared<BookReaderConfig>(QStringLiteral("note-label"));
    for (const auto &entry : cases) {
        Highlight highlight;
        highlight.highlightId = QStringLiteral("h");
        highlight.content = entry.content;
        BookReaderAddHighlightNote editor(highlight, nullptr, config.get());
        editor.isEditHighlight = true;
        editor.show();
        EXPECT_EQ(editor.highlightLabel()->text(), entry.shown) << entry.content.left(40).toStdString();
    }
}
} // namespace

/*
 * Drives the reader's page scripts inside a real web view and checks what they do to a chapter,
 * what they answer and what they send back. One plain test covers how script sources are built and
 * listed; the others share a fixture that opens a view on a book folder under the test's app home,
 * installs the style and bridge scripts, and points the highlight store at a database there.
 * Control goes into the page through evaluated script text and comes back two ways: as the value
 * of the evaluation, or as a message that the page posts and a recorder keeps. Messages, scroll
 * reports and image loads arrive later than the call that causes them, so the tests wait on a
 * condition before they check. A page must be loaded through the fixture before any script
 * function is called, since the functions exist only once the document is complete.
 */
#include "epub/highlights/Highlight.h"
#include "epub/page/BookReaderChapterMarkup.h"
#include "epub/page/BookReaderScript.h"
#include "platform/foundation/OVOnDemandModule.h"
#include "platform/web/OVWebView.h"
#include "support/LocalHttpServer.h"
#include "support/TestAppHome.h"
#include "support/TestScreens.h"
#include "support/TestWait.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QWidget>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace {

TEST(EpubPageScripts, StyleInjectionAndInstallingWithoutDuplicates)
{
    // The style sheet ends up inside a single-quoted JavaScript string, where a raw line break
    // would be a syntax error and a bare quote would end the string. So both kinds of break, \r\n
    // and \n, are dropped and each ' becomes \', which turns two lines of CSS into one.
    const QString source = BookReaderScript::styleInjectionSource(QStringLiteral("p{color:red}\r\nh1{content:'x'}\n"));
    EXPECT_EQ(source, QStringLiteral("var style = document.createElement('style');\nstyle.type = 'text/css'\n"
                                     "style.innerHTML = 'p{color:red}h1{content:\\'x\\'}';\ndocument.head.appendChild(style);"));
    EXPECT_FALSE(BookReaderScript::styleScript().source.contains(QLatin1Char('\r')));
    EXPECT_TRUE(BookReaderScript::styleScript().source.contains(QStringLiteral("highlight-underline")));
    EXPECT_TRUE(BookReaderScript::bridgeScript().source.contains(QStringLiteral("highlightString")));

    QList<BookReaderScript> scripts;
    // The result of install tells whether the script was added. An equal script already in the
    // list is refused, even when another stands between, as the second "scroll" shows.
    EXPECT_TRUE(BookReaderScript::styleScript().install(scripts));
    EXPECT_FALSE(BookReaderScript::styleScript().install(scripts));
    EXPECT_TRUE(BookReaderScript::overflowScript(QStringLiteral("scroll")).install(scripts));
    EXPECT_TRUE(BookReaderScript::overflowScript(QStringLiteral("-webkit-paged-x")).install(scripts));
    EXPECT_FALSE(BookReaderScript::overflowScript(QStringLiteral("scroll")).install(scripts));
    BookReaderScript atStart = BookReaderScript::styleScript();
    // The injection time counts as part of a script's identity: the same style source is accepted
    // again once it is to run at document start. The list then holds four: style, scroll, paged,
    // and style at start.
    atStart.injectionTime = BookReaderScript::InjectionTime::atDocumentStart;
    EXPECT_TRUE(atStart.install(scripts));
    EXPECT_EQ(scripts.size(), 4);
}

// Keeps the body of every message the page posts, in order of arrival and without ever clearing,
// so a test looks for an address in the list or takes the last one.
class PageScriptNavigations : public OVScriptMessageHandler
{
public:
    void didReceiveScriptMessage(const OVScriptMessage &message) override { urls << message.body.toString(); }
    QStringList urls;
};

// Gives each test its own view, book folder and highlight database. Nothing is loaded at set-up,
// so a test can still add user scripts before its first page.
class EpubPageBridge : public TestAppHomeFixture
{
protected:
    void SetUp() override
    {
        // The base set-up comes first because the book folder and the database path below are both
        // built from appHome().
        TestAppHomeFixture::SetUp();
        OVError error;
        view = OVOnDemandModule::create<OVWebView>(&error);
        ASSERT_TRUE(view) << error.text().toStdString();
        view->widget()->resize(500, 600);
        view->widget()->show();
        // The view is given the address of a fixture member, and the name is the channel the page
        // posts to.
        view->addScriptMessageHandler(&navigations, QStringLiteral("bookReaderNavigation"));
        book = appHome().path(QStringLiteral("book"));
        folder = book + QStringLiteral("/OEBPS");
        QDir().mkpath(folder);
        // The book folder is the root of what a page may load, while chapters lie one level down
        // in OEBPS. A chapter can therefore reach ../styles and still be within the book.
        view->setBookFolder(book);
        view->addUserScript(BookReaderScript::styleScript().source);
        view->addUserScript(BookReaderScript::bridgeScript().source);
        config.databaseConfiguration.filePath = appHome().path(QStringLiteral("highlights.sqlite"));
        config.databaseConfiguration.schemaVersion = 0;
    }
    void TearDown() override
    {
        // The view has to go before the recorder whose address it was given. Members are destroyed
        // in reverse order of declaration, which would take navigations first, so the view is
        // released by hand here.
        view.reset();
        TestAppHomeFixture::TearDown();
    }
    // The chapter prepared as the reader prepares it, with the stored highlights of the page,
    // and the reader's style sheet and page script run in it.
    bool show(const QString &chapter)
    {
        const QString classes = BookReaderChapterMarkup::classList(BookReaderFont::andada, MediaOverlayStyle::defaultStyle, false,
                                                                   BookReaderFontSize::m);
        // The highlights are read from the database on each call, so one persisted between two
        // calls appears in the second page. Book id "Manual" and page 1 must match what a test
        // stores.
        const QString html = BookReaderChapterMarkup::insertingHighlights(BookReaderChapterMarkup::preparedChapter(chapter, classes),
                                                                          Highlight::allByBookId(config, QStringLiteral("Manual"), 1));
        return showPage(html);
    }
    // Loads the markup as given, without the classes and highlights that show() adds, and returns
    // true only when the bridge functions can be called. The chapter name gives the page its place
    // in the book; no test writes a file there, as the content comes from html.
    bool showPage(const QString &html, const QString &chapter = QStringLiteral("chapter1.xhtml"), int page = 1)
    {
        bool finished = false;
        bool succeeded = false;
        view->setLoadFinishedHandler([&](bool ok) {
            finished = true;
            succeeded = ok;
        });
        // The conditions run in order: a refused load is not waited for, and the handler's verdict
        // is read only after it has been called. A load that fails and one that takes over 30
        // seconds both give false.
        const bool loading = view->loadBookPage(folder + QLatin1Char('/') + chapter, html, page);
        const bool loaded = loading && TestWait::until([&] { return finished; }, 30000) && succeeded;
        // The handler writes to local variables by reference, so it is removed before they go out
        // of scope, on success and failure alike.
        view->setLoadFinishedHandler(nullptr);
        if (!loaded)
            return false;
        // The page script runs once the document is complete.
        return TestWait::until([&] { return evaluate(QStringLiteral("typeof highlightString")).toString() == QStringLiteral("function"); }, 10000);
    }
    QVariant evaluate(const QString &script) { return TestScreens::evaluateInPage(view.get(), script); }
    // Answers are compared as strings, which is why scripts that yield numbers or null wrap them
    // in String().
    QString text(const QString &script) { return evaluate(script).toString(); }

    std::unique_ptr<OVWebView> view;
    PageScriptNavigations navigations;
    QString book;
    QString folder;
    BookReaderConfig config;
};

// The tests depend on details of this text. "oxygen" covers offsets 10 to 16 of the paragraph's
// single text node, the term is already percent-encoded, and the 2000px block pushes sec2 far
// below a view 600 high.
const char *kEpubBridgeChapter = R"HTML(<html xmlns="http://www.w3.org/1999/xhtml"><head><title>Safety</title></head>
<body><h1 id="top">Safety</h1><p id="p1">Check the oxygen mask. Then put on the vest!</p>
<p><a class="term" data-term="life%20vest" href="#">vest</a></p><div style="height:2000px"></div><h2 id="sec2">Doors</h2></body></html>)HTML";

TEST_F(EpubPageBridge, FontsNightModeAndASelectionThatBecomesAStoredHighlight)
{
    ASSERT_TRUE(show(QString::fromUtf8(kEpubBridgeChapter)));
    EXPECT_EQ(text(QStringLiteral("document.documentElement.className")), QStringLiteral("andada mediaOverlayStyle0 textSizeThree"));
    evaluate(QStringLiteral("setFontName('lato'); setFontSize('textSizeFive'); nightMode(true)"));
    // The setters replace the class of their own kind and append the new one, so andada and
    // textSizeThree are gone and the untouched overlay class now comes first.
    EXPECT_EQ(text(QStringLiteral("document.documentElement.className")), QStringLiteral("mediaOverlayStyle0 lato textSizeFive nightMode"));
    EXPECT_EQ(text(QStringLiteral("getComputedStyle(document.body).backgroundColor")), QStringLiteral("rgb(19, 19, 19)"));
    evaluate(QStringLiteral("nightMode(false)"));
    EXPECT_FALSE(text(QStringLiteral("document.documentElement.className")).contains(QStringLiteral("nightMode")));

    // A selection of "oxygen", as a person's drag leaves it.
    evaluate(QStringLiteral("var t = document.getElementById('p1').firstChild; var r = document.createRange(); r.setStart(t, 10);"
                            "r.setEnd(t, 16); getSelection().removeAllRanges(); getSelection().addRange(r);"));
    // "Check the " is ten characters long, so the range from 10 to 16 is exactly this word.
    EXPECT_EQ(text(QStringLiteral("getSelectedText()")), QStringLiteral("oxygen"));
    // The answer is a JSON array with one object, holding the new highlight's id, its rectangle as
    // text and its offsets. The id is made in the page and ties together the element, the stored
    // record and the later calls.
    const QJsonArray answer = QJsonDocument::fromJson(text(QStringLiteral("highlightString('highlight-blue')")).toUtf8()).array();
    ASSERT_EQ(answer.size(), 1);
    const QString id = answer.first().toObject().value(QStringLiteral("id")).toString();
    EXPECT_FALSE(id.isEmpty());
    EXPECT_TRUE(answer.first().toObject().value(QStringLiteral("rect")).toString().startsWith(QStringLiteral("{{")));
    EXPECT_EQ(text(QStringLiteral("getHighlightId()")), id);

    // The record is rebuilt from the page's whole HTML by finding the element with this id. Its
    // style comes from the class, and the text around it becomes the context, with the blanks next
    // to the word kept: "Check the " before and " mask. ..." after.
    const std::optional<Highlight> made = Highlight::fromPageHTML(
        {text(QStringLiteral("getHTML()")), id, answer.first().toObject().value(QStringLiteral("startOffset")).toString(),
         answer.first().toObject().value(QStringLiteral("endOffset")).toString(), QStringLiteral("Manual"), 1});
    ASSERT_TRUE(made);
    EXPECT_EQ(made->content, QStringLiteral("oxygen"));
    EXPECT_EQ(made->type, HighlightStyle::blue);
    EXPECT_EQ(made->contentPre, QStringLiteral("Check the "));
    EXPECT_EQ(made->contentPost, QStringLiteral(" mask. Then put on the vest!"));
    // Starts out holding an error, so the check below passes only if persist has called back,
    // before returning, with no error.
    std::optional<OVError> saved = OVError();
    made->persist(config, [&](const std::optional<OVError> &error) { saved = error; });
    ASSERT_FALSE(saved);

    // Opened again: the stored highlight stands where it was, and a tap on it is heard.
    ASSERT_TRUE(show(QString::fromUtf8(kEpubBridgeChapter)));
    EXPECT_EQ(text(QStringLiteral("document.getElementById('%1').className").arg(id)), QStringLiteral("highlight-blue"));
    EXPECT_EQ(text(QStringLiteral("document.getElementById('%1').textContent").arg(id)), QStringLiteral("oxygen"));
    evaluate(QStringLiteral("document.getElementById('%1').click()").arg(id));
    // The click reaches the recorder as a posted message, some time after the evaluation has
    // returned.
    ASSERT_TRUE(TestWait::until([&] { return !navigations.urls.isEmpty(); }));
    // %7B%7B is the percent-encoded "{{" that opens the rectangle text, so the address carries the
    // place of the tapped highlight.
    EXPECT_TRUE(navigations.urls.last().startsWith(QStringLiteral("highlight://%7B%7B"))) << navigations.urls.last().toStdString();
    // The call names no highlight; the id it returns shows that it changed the one just tapped.
    EXPECT_EQ(text(QStringLiteral("setHighlightStyle('highlight-pink')")), id);
    evaluate(QStringLiteral("removeHighlightById('%1')").arg(id));
    EXPECT_EQ(text(QStringLiteral("String(document.getElementById('%1'))").arg(id)), QStringLiteral("null"));
    // Removing a highlight takes away the element around the word but leaves the word, so the
    // paragraph reads as it did at first.
    EXPECT_EQ(text(QStringLiteral("document.getElementById('p1').textContent")), QStringLiteral("Check the oxygen mask. Then put on the vest!"));
}

TEST_F(EpubPageBridge, ListenersAnchorsReadingTimeAndSentences)
{
    ASSERT_TRUE(show(QString::fromUtf8(kEpubBridgeChapter)));
    evaluate(QStringLiteral("addClassBasedOnClickListener(\"glossary\", \"a.term\", \"data-term\", \"true\")"));
    evaluate(QStringLiteral("document.querySelector('a.term').click()"));
    // The attribute value is encoded once more on its way into the address: the % of life%20vest
    // becomes %25, giving life%2520vest. A click made by script has no pointer position, hence the
    // zeros.
    ASSERT_TRUE(TestWait::until([&] { return navigations.urls.contains(QStringLiteral("glossary://life%2520vest/clientX=0&clientY=0")); }))
        << navigations.urls.join(QLatin1Char(' ')).toStdString();
    EXPECT_GT(text(QStringLiteral("String(getAnchorOffset('sec2', false))")).toDouble(), 1000.0);
    // An unknown anchor gives offset 0, the top of the page, and not an error.
    EXPECT_EQ(text(QStringLiteral("String(getAnchorOffset('none', false))")), QStringLiteral("0"));
    EXPECT_EQ(text(QStringLiteral("getReadingTime()")), QStringLiteral("1"));
    EXPECT_TRUE(text(QStringLiteral("getBodyText()")).contains(QStringLiteral("Check the oxygen mask.")));

    // An address is no end of a sentence: only a stop before a blank or the end is.
    evaluate(QStringLiteral("document.body.insertAdjacentHTML('beforeend', '<p id=\"mail\">Write to debian-live@lists.debian.org for help. Thanks.</p>')"));
    evaluate(QStringLiteral("wrappingSentencesWithinPTags()"));
    // The blank after a stop belongs to the sentence before it, so the spans joined together give
    // the original text without loss. The dots inside the address are followed by letters and
    // split nothing.
    EXPECT_EQ(text(QStringLiteral("Array.prototype.map.call(document.querySelectorAll('#mail span.sentence'), function (s) { return s.textContent; }).join('|')")),
              QStringLiteral("Write to debian-live@lists.debian.org for help. |Thanks."));
    EXPECT_EQ(text(QStringLiteral("String(document.querySelectorAll('#p1 span.sentence').length)")), QStringLiteral("2"));
    // Each call moves on to the next sentence, marks it with the given class and returns its text,
    // so the same call gives different answers in turn. The mark is taken off the sentence before,
    // which leaves one marked element after two calls.
    EXPECT_EQ(text(QStringLiteral("getSentenceWithIndex('reading')")), QStringLiteral("Check the oxygen mask. "));
    EXPECT_EQ(text(QStringLiteral("getSentenceWithIndex('reading')")), QStringLiteral("Then put on the vest!"));
    EXPECT_EQ(text(QStringLiteral("String(document.querySelectorAll('.reading').length)")), QStringLiteral("1"));
    evaluate(QStringLiteral("resetCurrentSentenceIndex()"));
    // After the reset the walk begins again at the first sentence.
    EXPECT_EQ(text(QStringLiteral("getSentenceWithIndex('reading')")), QStringLiteral("Check the oxygen mask. "));
    // A marked sentence's context joins back to the chapter's text, as the store keeps it.
    EXPECT_EQ(Highlight::joinSentenceSpans(text(QStringLiteral("document.getElementById('p1').innerHTML"))),
              QStringLiteral("Check the oxygen mask. Then put on the vest!"));

    evaluate(QStringLiteral("audioMarkID('epub-media-overlay-playing', 'p1'); setMediaOverlayStyle('mediaOverlayStyle2');"
                            "setMediaOverlayStyleColors(\"#FF0000\", \"#FFB2B2\")"));
    // #FF0000 is rgb(255, 0, 0). The colour shows only when the playing class, the overlay style
    // and its colours are all in place, so the three calls are checked as one.
    EXPECT_EQ(text(QStringLiteral("getComputedStyle(document.getElementById('p1')).color")), QStringLiteral("rgb(255, 0, 0)"));
    evaluate(QStringLiteral("playAudio()"));
    // playAudio takes no id and sends that of the element marked above.
    ASSERT_TRUE(TestWait::until([&] { return navigations.urls.contains(QStringLiteral("play-audio://p1")); }));
}

// A book that tries everything a book should not: its own scripts and handlers, remote images,
// frames and images of files outside the book and of the app home, a link out of it. It still
// shows, with its own image, and our page script works in it.
TEST_F(EpubPageBridge, AHostileBookShowsWithNothingRunOrFetched)
{
    LocalHttpServer server;
    ASSERT_TRUE(server.isListening());
    // Any GET would be answered and counted, so the count of zero further down means that no
    // request came, not that one was turned away.
    server.onPrefix("GET", "/", LocalHttpResponse::json("{}"));
    QDir().mkpath(folder + QStringLiteral("/images"));
    QImage dot(8, 8, QImage::Format_RGB32);
    dot.fill(Qt::red);
    ASSERT_TRUE(dot.save(folder + QStringLiteral("/images/dot.png")));
    QDir().mkpath(book + QStringLiteral("/styles"));
    QFile sheet(book + QStringLiteral("/styles/book.css"));
    ASSERT_TRUE(sheet.open(QIODevice::WriteOnly));
    sheet.write("p.own { color: rgb(0, 128, 0); }");
    // Closing writes out the buffered text, so the page finds the whole style sheet on disk.
    sheet.close();
    const QString secret = appHome().path(QStringLiteral("secret.png"));
    ASSERT_TRUE(dot.save(secret));
    const QString remote = server.url(QStringLiteral("/x.png")).toString();
    // The chapter mixes what must work with what must not. ../styles/book.css leaves OEBPS but
    // stays in the book, while ../../secret.png climbs two levels into the app home, where that
    // image really exists. The two-argument arg() fills all places in one pass, so a percent sign
    // in either value is not taken for a place marker.
    const QString chapter = QStringLiteral(
        "<html xmlns=\"http://www.w3.org/1999/xhtml\"><head><title>Safety</title>"
        "<link rel=\"stylesheet\" href=\"../styles/book.css\"/>"
        "<link rel=\"stylesheet\" href=\"%1\"/>"
        "<script>document.title = 'script ran';</script></head>"
        "<body onload=\"document.title = 'onload ran'\"><p class=\"own\" id=\"p1\" onclick=\"document.title = 'click ran'\">Text</p>"
        "<img id=\"own\" src=\"images/dot.png\"/><img id=\"remote\" src=\"%1\"/>"
        "<img id=\"outside\" src=\"../../secret.png\"/><img id=\"file\" src=\"file://%2\"/>"
        "<iframe id=\"frame\" src=\"file:///etc/passwd\"></iframe><iframe src=\"%1\"></iframe>"
        "<a id=\"out\" href=\"file:///etc/passwd\">out</a></body></html>").arg(remote, secret);
    ASSERT_TRUE(show(chapter));
    const QString pageURL = view->url().toString();
    EXPECT_TRUE(pageURL.startsWith(QStringLiteral("orvanta-book:/"))) << pageURL.toStdString();
    // The page's address lies in OEBPS, which is what relative links are resolved against, and the
    // query carries the page number.
    EXPECT_TRUE(pageURL.endsWith(QStringLiteral("/OEBPS/orvantaHTMLContent.html?page=1"))) << pageURL.toStdString();
    // The image is 8 pixels wide, so a natural width of 8 means that it was loaded and decoded.
    ASSERT_TRUE(TestWait::until([&] { return text(QStringLiteral("String(document.getElementById('own').naturalWidth)")) == QStringLiteral("8"); }));
    EXPECT_EQ(text(QStringLiteral("getComputedStyle(document.getElementById('p1')).color")), QStringLiteral("rgb(0, 128, 0)"));
    evaluate(QStringLiteral("document.getElementById('p1').click()"));
    TestWait::processEventsFor(300);
    // The script, the onload and the onclick would each set a title of their own, so the untouched
    // title rules out all three at once.
    EXPECT_EQ(text(QStringLiteral("document.title")), QStringLiteral("Safety"));
    // A natural width of 0 also fits an image that is still loading. The check therefore comes
    // after the book's own image has appeared and a further 300 ms have passed.
    for (const char *id : {"remote", "outside", "file"})
        EXPECT_EQ(text(QStringLiteral("String(document.getElementById('%1').naturalWidth)").arg(QLatin1String(id))), QStringLiteral("0")) << id;
    EXPECT_EQ(server.requestCount(), 0);
    // Nothing of the book was written.
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("/orvantaHTMLContent.html")));
    // A link out of the book does not leave it.
    evaluate(QStringLiteral("document.getElementById('out').click()"));
    // A navigation would start after the click returns, so it is given time before the address is
    // compared.
    TestWait::processEventsFor(500);
    EXPECT_EQ(view->url().toString(), pageURL);
    EXPECT_EQ(server.requestCount(), 0);
}

// Paged sideways, the reader moves the page and the page takes another height before the engine
// has told of the move (its scroll event comes at the next frame, after the new layout): the
// passage the move showed at the top stays on the screen, not the one the new layout puts at the
// old offset. The page is held busy right after the move so that the new size reaches it first.
TEST_F(EpubPageBridge, APassageMovedToStaysShownWhenTheHeightChangesBeforeTheMoveIsTold)
{
    // Added before the page is loaded, because user scripts take effect with a load.
    view->addUserScript(BookReaderScript::overflowScript(QStringLiteral("-webkit-paged-x")).source);
    QString chapter = QStringLiteral("<html><body>");
    for (int i = 1; i <= 300; ++i)
        chapter += QStringLiteral("<p>Passage%1 goes on with words enough to fill a few lines of a narrow page.</p>").arg(i);
    chapter += QStringLiteral("</body></html>");
    ASSERT_TRUE(showPage(chapter));
    // The paged layout grows sideways in steps of the 500 pixel width. Waiting for more than 5000
    // makes sure that offset 1500, the fourth screen, can be reached.
    ASSERT_TRUE(TestWait::until([&] { return text(QStringLiteral("String(document.documentElement.scrollWidth)")).toInt() > 5000; }));
    // The word at the top of the fourth screen, found there and the page taken back to its start.
    const QString noteWord = QStringLiteral(
        "(function () { window.scrollTo(1500, 0); window.noted = null;"
        " for (var y = 1; y < window.innerHeight && !window.noted; y += 4) { var c = document.caretRangeFromPoint(250, y);"
        "  if (c && c.startContainer.nodeType === 3) { c.expand('word'); if (c.toString().trim()) window.noted = c; } }"
        " window.scrollTo(0, 0); return window.noted ? window.noted.toString() : ''; })()");
    const QString word = text(noteWord);
    ASSERT_FALSE(word.isEmpty());
    // Waits until the view has heard of the return to the start, so that no late report from the
    // search mixes with the move under test.
    ASSERT_TRUE(TestWait::until([&] { return view->scrollPosition().x() == 0; }));
    // Sent straight to the view and not through the evaluating helper, which waits for an answer.
    // The resize on the next line is then made while the loop still holds the page for half a
    // second.
    view->evaluateJavaScript(QStringLiteral("scrollPageTo(1500, 0); for (var until = Date.now() + 500; Date.now() < until;) {}"));
    view->widget()->resize(500, 300);
    // Answers with the page height, then whether the word overlaps the screen from side to side.
    // With a width of 500, a word from -30 to 20 counts as shown, while one starting at 620 gives
    // "gone at 620".
    const QString shown = QStringLiteral("(function () { var r = window.noted.getBoundingClientRect();"
                                         " return window.innerHeight + ' ' + (r.right > 0 && r.left < window.innerWidth ? 'shown' : 'gone at ' + Math.round(r.left))"
                                         " + ' from ' + window.scrollX; })()");
    // The height is part of the condition because the word is also visible before the new size
    // arrives, when the answer would be "600 shown".
    EXPECT_TRUE(TestWait::until([&] { return text(shown).startsWith(QStringLiteral("300 shown")); })) << word.toStdString() << ": " << text(shown).toStdString();
}

TEST_F(EpubPageBridge, OneMarkupPerPageAndALargeChapter)
{
    // Both pages use the id "t" with different text, so reading it tells which markup is on show.
    ASSERT_TRUE(showPage(QStringLiteral("<html><body><p id=\"t\">first</p></body></html>"), QStringLiteral("a.xhtml"), 1));
    QString large = QStringLiteral("<html><body><p id=\"t\">second</p>");
    const QString paragraph = QStringLiteral("<p>") + QString(1000, QLatin1Char('w')) + QStringLiteral("</p>");
    // Each paragraph adds 1007 characters, so it takes 5207 of them to pass 5,242,880. The "end"
    // paragraph behind them proves that the markup arrived uncut.
    while (large.size() < 5 * 1024 * 1024)
        large += paragraph;
    large += QStringLiteral("<p id=\"end\">end</p></body></html>");
    ASSERT_TRUE(showPage(large, QStringLiteral("b.xhtml"), 2));
    EXPECT_EQ(text(QStringLiteral("document.getElementById('t').textContent")), QStringLiteral("second"));
    EXPECT_EQ(text(QStringLiteral("document.getElementById('end').textContent")), QStringLiteral("end"));
    // The view must know the page to be tall before it is scrolled, or offset 500 might not be
    // within reach.
    ASSERT_TRUE(TestWait::until([&] { return view->contentsSize().height() > 10000; }));
    bool scrolled = false;
    view->setScrollPositionChangedHandler([&](const QPointF &position) { scrolled = position.y() >= 500; });
    evaluate(QStringLiteral("window.scrollTo(0, 500)"));
    ASSERT_TRUE(TestWait::until([&] { return scrolled; }));
    EXPECT_EQ(view->scrollPosition().y(), 500);
    // The first page, loaded again, shows its own markup.
    ASSERT_TRUE(showPage(QStringLiteral("<html><body><p id=\"t\">first</p></body></html>"), QStringLiteral("a.xhtml"), 1));
    EXPECT_EQ(text(QStringLiteral("document.getElementById('t').textContent")), QStringLiteral("first"));
    // The path lies in the app home but outside the book folder, and the load is refused at once
    // through the return value.
    EXPECT_FALSE(view->loadBookPage(appHome().path(QStringLiteral("elsewhere.xhtml")), QStringLiteral("<p/>"), 3));
}

} // namespace

/*
 * Drives the screen that turns a passage into a square picture card, once from a highlight in a
 * real book and otherwise on screens built straight from made-up metadata. Free helpers send
 * clicks, read menus and sample card pixels; the fixture supplies the configuration and keeps the
 * windows alive. Most steps trigger an action and then poll with TestWait until its result shows,
 * because menus, dialogs and the change of background come with a delay. A strip index counts the
 * photo item as 0, so strip item n shows entry n - 1 of dataSource.
 */
#include "epub/highlights/Highlight.h"
#include "epub/reader/BookReader.h"
#include "epub/reader/BookReaderConfig.h"
#include "epub/screens/BookReaderCenter.h"
#include "epub/screens/BookReaderContainer.h"
#include "epub/screens/BookReaderPage.h"
#include "epub/screens/BookReaderQuoteShare.h"
#include "epub/screens/BookReaderShareSheet.h"
#include "epub/screens/BookReaderWebView.h"
#include "platform/foundation/OVNotificationCenter.h"
#include "support/TestAppHome.h"
#include "support/TestPaths.h"
#include "support/TestScreens.h"
#include "support/TestWait.h"
#include "ui/OVAlertController.h"
#include "ui/OVNavigationController.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QtEndian>
#include <gtest/gtest.h>

namespace {

// Sends press and release straight to the widget at its centre. sendEvent delivers synchronously,
// so the widget's handlers have run when this returns; whatever they start with a delay still has
// to be waited for.
void quoteClick(QWidget *widget)
{
    const QPointF at = QRectF(widget->rect()).center();
    QMouseEvent press(QEvent::MouseButtonPress, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, {});
    QApplication::sendEvent(widget, &press);
    // On a release the button that changed is the left one, but the set of buttons still held is
    // empty.
    QMouseEvent release(QEvent::MouseButtonRelease, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, {});
    QApplication::sendEvent(widget, &release);
}

// Saves a picture only when the environment names a folder; an ordinary run returns before the
// wait and loses no time.
void quoteGrab(QWidget *widget, const QString &name)
{
    const QString folder = qEnvironmentVariable("ORVANTA_SCREENSHOT_DIR");
    if (folder.isEmpty())
        return;
    // The wait outlasts the change of background by 100 ms, so the picture shows the finished card
    // and not a blend of two.
    TestWait::processEventsFor(BookReaderQuoteCard::transitionMs + 100);
    widget->grab().save(QDir(folder).filePath(name + QStringLiteral(".png")));
}

// Gives the object names of the menu's actions in menu order, without separators. Names, unlike
// the visible texts, do not depend on wording; an action without one gives an empty string.
QStringList quoteMenuItems(QMenu *menu)
{
    QStringList names;
    for (QAction *action : menu->actions())
        if (!action->isSeparator())
            names << action->objectName();
    return names;
}

// The colour of the card's middle once the change of background has ended.
QColor quoteCardColour(BookReaderQuoteShare *quote, QPoint at = {-1, -1})
{
    // While the card dissolves its pixels mix the old and new backgrounds, so a sample taken now
    // would match neither. The filter image must already exist when this is called.
    TestWait::until([&] { return !quote->filterImage()->isDissolving(); });
    const QImage card = quote->cardImage();
    // A negative x, as in the default argument, selects the point 8 pixels below the top edge at
    // half the width. Callers pass their own point where the place in the picture matters.
    return card.pixelColor(at.x() < 0 ? QPoint(card.width() / 2, 8) : at);
}

// Compares red, green and blue with a tolerance of 3 each, which absorbs rounding from blending
// and scaling: 153 against 150 passes, against 149 it does not. Alpha is ignored.
bool quoteNear(const QColor &a, const QColor &b)
{
    return std::abs(a.red() - b.red()) <= 3 && std::abs(a.green() - b.green()) <= 3 && std::abs(a.blue() - b.blue()) <= 3;
}

// A bitmap header claiming 30,000 x 30,000 pixels of 24 bits, with no pixels behind it.
QByteArray quoteHugeBitmapHeader()
{
    // 14 bytes of file header and 40 of information header make 54, and the zero fill leaves the
    // unset fields at 0. Bitmap fields are little-endian, hence the explicit conversion on any
    // host.
    QByteArray header(54, '\0');
    auto put32 = [&](int at, quint32 value) { qToLittleEndian(value, header.data() + at); };
    header[0] = 'B';
    header[1] = 'M';
    // The file size and the offset of the pixels are both 54, so the pixel data would begin
    // exactly where the file ends.
    put32(2, 54);
    put32(10, 54);
    put32(14, 40);
    // 30,000 x 30,000 pixels at 3 bytes each are 2.7 billion bytes, claimed by a file of 54.
    put32(18, 30000);
    put32(22, 30000);
    qToLittleEndian(quint16(1), header.data() + 26);
    qToLittleEndian(quint16(24), header.data() + 28);
    return header;
}

// Each test gets a fresh application home, with the highlights database and the unzipped books
// inside it. A test uses either container, for the whole reader, or standalone(), for the quote
// screen alone.
class EpubQuoteShare : public TestAppHomeFixture
{
protected:
    void TearDown() override
    {
        // The reader goes before the base class takes down the home its files live in. The
        // QPointer is null if no container was made or it is already gone, and deleting null does
        // nothing.
        delete container.data();
        TestAppHomeFixture::TearDown();
    }
    std::shared_ptr<BookReaderConfig> makeConfig()
    {
        auto config = std::make_shared<BookReaderConfig>(QStringLiteral("quote-under-test"));
        config->databaseConfiguration.filePath = appHome().path(QStringLiteral("highlights.sqlite"));
        config->databaseConfiguration.schemaVersion = 0;
        // A fixed tint lets a test compare the border of the chosen strip item with a known
        // colour.
        config->setTintColor(QColor(0x1f, 0x3a, 0x5a));
        return config;
    }
    // A quote screen over a book of that title and author, as the reader presents it.
    BookReaderQuoteShare *standalone(const std::shared_ptr<BookReaderConfig> &config, const QStringList &titles, const QList<Author> &creators,
                                     const QString &text = QStringLiteral("A passage"))
    {
        // The book exists only in memory and carries just the metadata that the card's title and
        // author and the share texts are built from.
        auto book = std::make_shared<BRBook>();
        book->metadata.titles = titles;
        book->metadata.creators = creators;
        auto *quote = new BookReaderQuoteShare(text, config.get(), &reader, book);
        auto *navigation = new OVNavigationController(quote);
        navigation->setAttribute(Qt::WA_DeleteOnClose);
        navigation->resize(404, 620);
        navigation->show();
        // The fixture keeps the window, and the returned quote lives inside it, so the caller must
        // not delete the quote. Screens from earlier calls in the same test stay open until the
        // fixture is destroyed.
        owned.emplace_back(navigation);
        return quote;
    }

    QPointer<BookReaderContainer> container;
    BookReader reader;
    // Members are destroyed in reverse order, so the windows declared here go before reader, whose
    // address their quote screens were given.
    std::vector<std::unique_ptr<QWidget>> owned;
};

// From a highlight's Share, "Share as Image" on the handbook: the passage cleaned, the strip of
// the photo item and the eight built-in backgrounds with the first chosen, the coral card with
// white texts; the fifth background turns texts and logo "#4D5B49"; Share hands the provider and
// the card's picture to the sheet.
TEST_F(EpubQuoteShare, AHighlightsImageQuoteShowsTheCardOverTheBuiltInBackgroundsAndSharesIt)
{
    auto config = makeConfig();
    container = new BookReaderContainer(config, new BookReader, TestPaths::dataFile(QStringLiteral("epub/handbook-epub3.epub")),
                                        appHome().path(QStringLiteral("unzip")), false);
    container->resize(480, 640);
    container->show();
    BookReaderCenter *center = nullptr;
    ASSERT_TRUE(TestWait::until([&] {
        // The centre is fetched again on each poll, since it and its current page may not exist
        // yet just after show().
        center = container->center();
        return center && center->currentReaderPage() && center->currentReaderPage()->isLoaded();
    }, 60000));
    center->changePage(3);
    // Both conditions are needed: the page number must have moved to 3, and the page now current
    // must have loaded, before a script can run in it.
    ASSERT_TRUE(TestWait::until([&] { return center->currentPageNumber() == 3 && center->currentReaderPage()->isLoaded(); }, 60000));
    BookReaderWebView *view = center->currentReaderPage()->readerWebView();
    // Selects the first 12 characters of the first text node in the first paragraph. That node
    // must be at least 12 long, or setEnd throws and nothing is selected.
    TestScreens::evaluateInPage(view->webView(), QStringLiteral(
        "var t = document.createTreeWalker(document.querySelector('p'), NodeFilter.SHOW_TEXT).nextNode(); var r = document.createRange();"
        "r.setStart(t, 0); r.setEnd(t, 12); getSelection().removeAllRanges(); getSelection().addRange(r);"));
    const QString selected = TestScreens::evaluateInPage(view->webView(), QStringLiteral("getSelectedText()")).toString();
    ASSERT_FALSE(selected.isEmpty());
    view->highlight();
    QMenu *menu = nullptr;
    // The visible menu may not be the one wanted at first, so the poll also asks for the share
    // item by name.
    ASSERT_TRUE(TestWait::until([&] { return (menu = view->visibleMenu()) && quoteMenuItems(menu).contains(QStringLiteral("shareItem")); }, 15000));
    for (QAction *action : menu->actions())
        if (action->objectName() == QStringLiteral("shareItem"))
            action->trigger();
    QMenu *sheet = nullptr;
    ASSERT_TRUE(TestWait::until([&] { return (sheet = view->findChild<QMenu *>(QStringLiteral("bookReaderShareSheet"))) != nullptr; }));
    for (QAction *action : sheet->actions())
        if (action->objectName() == QStringLiteral("shareImageQuote"))
            action->trigger();
    BookReaderQuoteShare *quote = nullptr;
    ASSERT_TRUE(TestWait::until([&] { return (quote = center->quoteShare()) && quote->isVisible(); }, 15000));
    EXPECT_EQ(quote->quoteText, selected);
    EXPECT_EQ(quote->filterImage()->quoteLabel()->text(), selected);
    EXPECT_EQ(quote->filterImage()->titleLabel()->text(), container->book()->metadata.titles.first());

    // The photo item and the eight built-in ones, the first chosen in the tint, three thick.
    const QList<BookReaderQuoteStripItem *> items = quote->stripItems();
    // One photo item plus eight backgrounds.
    ASSERT_EQ(items.size(), 9);
    EXPECT_EQ(quote->selectedIndex, 1);
    EXPECT_EQ(items.at(1)->borderWidth(), 3);
    EXPECT_EQ(items.at(1)->borderColor(), config->tintColor());
    EXPECT_EQ(items.at(2)->borderWidth(), 1);
    EXPECT_TRUE(quoteNear(quoteCardColour(quote), QColor(0xFA, 0x7B, 0x67)));
    EXPECT_EQ(quote->filterImage()->textColor(), QColor(Qt::white));
    quoteGrab(quote->window(), QStringLiteral("epub-quote-day"));

    quoteClick(items.at(5));
    EXPECT_EQ(quote->selectedIndex, 5);
    EXPECT_TRUE(quoteNear(quoteCardColour(quote), QColor(0x95, 0x9D, 0x92)));
    EXPECT_EQ(quote->filterImage()->textColor(), QColor(0x4D, 0x5B, 0x49));
    // The style sheet writes the colour with its alpha first, so the opaque 4D5B49 appears as
    // ff4d5b49.
    EXPECT_TRUE(quote->filterImage()->quoteLabel()->styleSheet().contains(QStringLiteral("#ff4d5b49")));
    // The logo is drawn in the texts' colour.
    const QImage logo = quote->filterImage()->logoImageView()->pixmap().toImage();
    // One fully opaque pixel in the text colour is enough. Soft edges with partial alpha are
    // passed over, and an empty logo picture has no rows to scan, so it fails the check below.
    bool logoTinted = false;
    for (int y = 0; y < logo.height() && !logoTinted; ++y)
        for (int x = 0; x < logo.width() && !logoTinted; ++x)
            logoTinted = logo.pixelColor(x, y).alpha() == 255 && quoteNear(logo.pixelColor(x, y), QColor(0x4D, 0x5B, 0x49));
    EXPECT_TRUE(logoTinted);
    EXPECT_EQ(items.at(5)->borderWidth(), 3);
    EXPECT_EQ(items.at(1)->borderWidth(), 1);

    // Share: the provider's subject and text, the card's picture.
    BookReaderShareSheet *share = quote->shareQuote();
    ASSERT_TRUE(share);
    const QString title = container->book()->metadata.titles.first();
    EXPECT_EQ(share->texts().subject, config->localizedShareHighlightSubject + QStringLiteral(" \u201C") + title + QStringLiteral("\u201D"));
    EXPECT_EQ(share->texts().text, quote->shareText());
    EXPECT_TRUE(share->texts().html.isEmpty());
    EXPECT_EQ(share->image().size(), QSize(BookReaderQuoteShare::cardWidth, BookReaderQuoteShare::cardWidth));
    EXPECT_EQ(share->image(), quote->cardImage());
    QStringList shareItems;
    // Separators are not skipped here, so one in the sheet would add an empty name and break the
    // comparison.
    for (QAction *action : share->actions())
        shareItems << action->objectName();
    EXPECT_EQ(shareItems, (QStringList{"shareCopy", "shareSave", "shareMail"}));
    // Saved, the picture is the card.
    const QString saved = appHome().path(QStringLiteral("quote.png"));
    ASSERT_TRUE(share->saveTo(saved));
    // The loaded file may come back in another pixel format, so both pictures are brought to the
    // same one before an exact comparison.
    EXPECT_EQ(QImage(saved).convertToFormat(QImage::Format_RGB32), share->image().convertToFormat(QImage::Format_RGB32));
    share->close();

    bool refreshed = false;
    // Registered before the mode changes, so that the notification cannot be missed.
    OVNotificationCenter::defaultCenter()->addObserver(container, BookReader::needRefreshPageModeNotification(),
                                                       [&](const OVNotification &) { refreshed = true; });
    container->bookReader()->setNightMode(true);
    // Removes the first card's window. From here quote points to a deleted object until the wait
    // below assigns the newly presented screen.
    delete quote->window();
    center->presentQuoteShare(selected);
    ASSERT_TRUE(TestWait::until([&] { return (quote = center->quoteShare()) && quote->isVisible(); }, 15000));
    quoteGrab(quote->window(), QStringLiteral("epub-quote-night"));
    delete quote->window();
    // The pages' refresh after the switch comes here, not in a later test.
    EXPECT_TRUE(TestWait::until([&] { return refreshed; }));
    // The callback writes to a local variable of this test by reference, so it must not stay
    // registered once that variable is gone.
    OVNotificationCenter::defaultCenter()->removeObserver(container, BookReader::needRefreshPageModeNotification());
}

// The photo item: Choose existing (Take Photo only with a camera) takes a picked picture's centred
// square as strip item 1, at 0.6 over black with white texts, chosen; a broken picture and one
// past the allocation limit are refused with a message and change nothing.
TEST_F(EpubQuoteShare, APickedPhotoBecomesTheFirstBackgroundAndABadPictureIsRefused)
{
    auto config = makeConfig();
    BookReaderQuoteShare *quote = standalone(config, {QStringLiteral("Manual")}, {Author{QStringLiteral("Crew"), {}, {}}});
    ASSERT_TRUE(TestWait::until([&] { return quote->stripItems().size() == 9; }));
    // Goes the whole way from the photo item to the accepted file dialog, returning false at the
    // first stage that does not appear. It returns bool because gtest's fatal assertions work only
    // in functions returning void. Use it only while no camera is set: with one, the first menu
    // action would be Take Photo.
    const auto pick = [&](const QString &path) {
        quoteClick(quote->stripItems().first());
        QMenu *menu = nullptr;
        if (!TestWait::until([&] { return (menu = quote->photoMenu()) && menu->isVisible(); }))
            return false;
        EXPECT_EQ(quoteMenuItems(menu), (QStringList{"chooseExistingItem", "photoCancelItem"}));
        menu->actions().first()->trigger();
        // Triggering an action from code does not close its menu, as a click would.
        menu->close();
        QFileDialog *dialog = nullptr;
        if (!TestWait::until([&] { return (dialog = quote->window()->findChild<QFileDialog *>(QStringLiteral("quotePhotoDialog"))) && dialog->isVisible(); }))
            return false;
        // The crew types the picture's path into the name field.
        auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        if (!name)
            return false;
        name->setText(path);
        // accept() is protected in QFileDialog, so it is called by name through the meta-object.
        QMetaObject::invokeMethod(dialog, "accept");
        return true;
    };

    // A wide picture: red on its left third, green in the middle, blue on the right.
    QImage wide(300, 100, QImage::Format_RGB32);
    QPainter painter(&wide);
    painter.fillRect(0, 0, 100, 100, Qt::red);
    painter.fillRect(100, 0, 100, 100, Qt::green);
    painter.fillRect(200, 0, 100, 100, Qt::blue);
    painter.end();
    const QString photo = appHome().path(QStringLiteral("photo.png"));
    ASSERT_TRUE(wide.save(photo));
    ASSERT_TRUE(pick(photo));
    ASSERT_TRUE(TestWait::until([&] { return quote->dataSource.size() == 9; }));
    EXPECT_EQ(quote->stripItems().size(), 10);
    EXPECT_EQ(quote->selectedIndex, 1);
    EXPECT_EQ(quote->stripItems().at(1)->borderWidth(), 3);
    // This refers into the list, so it must not be read after another picture is added; the camera
    // step below calls first() anew.
    const QuoteImage &added = quote->dataSource.first();
    EXPECT_EQ(added.alpha, 0.6);
    EXPECT_EQ(added.backgroundColor, QColor(Qt::black));
    EXPECT_EQ(added.textColor, QColor(Qt::white));
    // The middle square only, over the card: green at 0.6 over black.
    EXPECT_EQ(added.image.size(), QSize(BookReaderQuoteShare::cardWidth, BookReaderQuoteShare::cardWidth));
    EXPECT_TRUE(quoteNear(added.image.pixelColor(5, 200), QColor(Qt::green)));
    // Full green is 255, and 0.6 x 255 = 153 over black.
    EXPECT_TRUE(quoteNear(quoteCardColour(quote, QPoint(5, 200)), QColor(0, 153, 0)));
    quoteGrab(quote->window(), QStringLiteral("epub-quote-photo"));

    // Garbage and a picture too large to decode: refused, told, nothing added.
    const QString broken = appHome().path(QStringLiteral("broken.png"));
    const QString huge = appHome().path(QStringLiteral("huge.bmp"));
    QFile brokenFile(broken);
    ASSERT_TRUE(brokenFile.open(QIODevice::WriteOnly));
    // The first 8 bytes are the PNG signature, so the content looks like a PNG but cannot be
    // decoded. With 21 characters of text and the literal's closing zero that makes 30.
    brokenFile.write(QByteArray("\x89PNG\r\n\x1a\n not a picture at all", 30));
    brokenFile.close();
    QFile hugeFile(huge);
    ASSERT_TRUE(hugeFile.open(QIODevice::WriteOnly));
    hugeFile.write(quoteHugeBitmapHeader());
    hugeFile.close();
    for (const QString &path : {broken, huge}) {
        SCOPED_TRACE(path.toStdString());
        QString told;
        // Connected anew for each path and disconnected after it, because the lambda writes to
        // told, which lives for one pass of the loop only.
        QMetaObject::Connection told_ = QObject::connect(quote, &BookReaderQuoteShare::photoRefused, quote, [&](const QString &message) { told = message; });
        ASSERT_TRUE(pick(path));
        ASSERT_TRUE(TestWait::until([&] { return !told.isEmpty(); }));
        QObject::disconnect(told_);
        OVAlertController *alert = nullptr;
        ASSERT_TRUE(TestWait::until([&] { return (alert = TestScreens::alertWithMessage(QStringLiteral("The picture could not be used"))) != nullptr; }));
        // Removed so that the next path's wait can only find its own alert.
        delete alert;
        // Still the eight built-in backgrounds and the photo added before.
        EXPECT_EQ(quote->dataSource.size(), 9);
        EXPECT_EQ(quote->selectedIndex, 1);
    }

    // With a camera the photo item offers Take Photo first, and its photo is added the same way.
    BookReaderQuoteShare::setCamera({[] { return true; }, [](QWidget *, std::function<void(const QImage &)> captured) {
                                         // Stands in for the device: a portrait picture is handed
                                         // over at once, before the call returns, so the count
                                         // below is checked without a wait.
                                         QImage shot(200, 400, QImage::Format_RGB32);
                                         shot.fill(Qt::yellow);
                                         captured(shot);
                                     }});
    // A shared_ptr runs its deleter even when it holds null, so the camera is reset on leaving the
    // test, also when an assertion returns early. The setting is static and would otherwise carry
    // over into other tests.
    const std::shared_ptr<void> noCamera(nullptr, [](void *) { BookReaderQuoteShare::setCamera({}); });
    quoteClick(quote->stripItems().first());
    QMenu *menu = nullptr;
    ASSERT_TRUE(TestWait::until([&] { return (menu = quote->photoMenu()) && menu->isVisible(); }));
    EXPECT_EQ(quoteMenuItems(menu), (QStringList{"takePhotoItem", "chooseExistingItem", "photoCancelItem"}));
    menu->actions().first()->trigger();
    menu->close();
    EXPECT_EQ(quote->dataSource.size(), 10);
    EXPECT_TRUE(quoteNear(quote->dataSource.first().image.pixelColor(200, 200), QColor(Qt::yellow)));
}

// The card's texts and rules by the book and the configuration.
TEST_F(EpubQuoteShare, TheCardsTextsAndLogoRowFollowTheBookAndTheConfiguration)
{
    // The passage is plain text: lines keep a blank between them and nothing of it goes.
    const QList<std::pair<QString, QString>> passages = {
        {QStringLiteral("the first line ends with one\ntwo starts the second"), QStringLiteral("the first line ends with one two starts the second")},
        {QStringLiteral("add it to <Build-Depends> in the file.\nThe next"), QStringLiteral("add it to <Build-Depends> in the file. The next")},
        {QStringLiteral("a\r\nb\rc"), QStringLiteral("a b c")},
        {QStringLiteral("x < y and y > z"), QStringLiteral("x < y and y > z")},
    };
    for (const auto &[passage, shown] : passages)
        EXPECT_EQ(BookReaderQuoteShare::cleanedQuoteText(passage), shown) << passage.toStdString();

    // A logo 40 high, and none.
    auto config = makeConfig();
    QImage logo(40, 40, QImage::Format_ARGB32);
    logo.fill(Qt::black);
    config->quoteCustomLogoImage = logo;
    config->localizedShareWebLink = QUrl(QStringLiteral("https://crew.example/manual"));
    BookReaderQuoteShare *quote = standalone(config, {QStringLiteral("T")}, {Author{QStringLiteral("A"), {}, {}}});
    ASSERT_TRUE(TestWait::until([&] { return quote->filterImage() != nullptr; }));
    EXPECT_EQ(quote->filterImage()->bottomConstraint(), QStringLiteral("V:[authorLabel]-25-[logoImageView(40)]-18-|"));
    // QRect::bottom() is the last row inside the rectangle, top + height - 1, so 1 is added to get
    // the edge that must lie 18 above the card's end.
    EXPECT_EQ(quote->filterImage()->logoImageView()->geometry().bottom() + 1, BookReaderQuoteShare::cardWidth - 18);
    EXPECT_EQ(quote->filterImage()->logoImageView()->height(), 40);
    // The title is followed by a blank before the line break, and the link takes a line of its
    // own.
    EXPECT_EQ(quote->shareText(), QStringLiteral("T \nby A\nhttps://crew.example/manual"));
    EXPECT_EQ(quote->shareSubject(), QStringLiteral("Notes from \u201CT\u201D"));

    // No title, no creators, no logo, no link: an empty title, "by " alone, a row of 0.
    config = makeConfig();
    config->quoteCustomLogoImage = QImage();
    quote = standalone(config, {}, {});
    ASSERT_TRUE(TestWait::until([&] { return quote->filterImage() != nullptr; }));
    EXPECT_EQ(quote->filterImage()->bottomConstraint(), QStringLiteral("V:[authorLabel]-25-[logoImageView(0)]-18-|"));
    EXPECT_TRUE(quote->filterImage()->titleLabel()->text().isEmpty());
    EXPECT_EQ(quote->filterImage()->authorLabel()->property("plainText").toString(), QStringLiteral("by "));
    // The blank after the missing title remains, while the link's line is left out altogether.
    EXPECT_EQ(quote->shareText(), QStringLiteral(" \nby "));
    EXPECT_EQ(quote->shareSubject(), QStringLiteral("Notes from"));

    // Without any background the card keeps its plain colour and nothing is chosen.
    config = makeConfig();
    config->quotePreserveDefaultBackgrounds = false;
    config->menuSeparatorColor = QColor(0x33, 0x66, 0x99);
    quote = standalone(config, {QStringLiteral("T")}, {});
    // Only the photo item is left, so index 0 below is that item and not a background.
    ASSERT_TRUE(TestWait::until([&] { return quote->stripItems().size() == 1; }));
    EXPECT_EQ(quote->selectedIndex, 0);
    EXPECT_TRUE(quoteNear(quoteCardColour(quote), QColor(0x33, 0x66, 0x99)));
    // A long passage shrinks to fit the card, down to three tenths of its size.
    config = makeConfig();
    // Each of the 60 blanks becomes "word ", giving 300 characters, too many for the card at full
    // size.
    quote = standalone(config, {QStringLiteral("T")}, {}, QString(60, QLatin1Char(' ')).replace(QLatin1Char(' '), QStringLiteral("word ")));
    ASSERT_TRUE(TestWait::until([&] { return quote->filterImage() != nullptr; }));
    QLabel *passage = quote->filterImage()->quoteLabel();
    EXPECT_LT(passage->font().pixelSize(), 26);
    // Three tenths of 26 is 7.8, so 8 is the smallest whole size allowed.
    EXPECT_GE(passage->font().pixelSize(), 8);
    // Measures the wrapped text at the label's width in a rectangle of practically unlimited
    // height, so the result is the height the text needs, which must fit the label.
    EXPECT_LE(QFontMetrics(passage->font()).boundingRect(QRect(0, 0, passage->width(), 1 << 20), Qt::TextWordWrap, passage->text()).height(),
              passage->height());
}

}

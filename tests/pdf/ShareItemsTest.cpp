// The reader's print, e-mail and open-in items, tapped as crew tap them: the sheets they offer,
// the flattened copies they make (read back with poppler and Python's e-mail parser) and the
// files they hand to the desktop (a recording application reached through the real xdg-open).
#include "pdf/Annotations/PVAnnotationKinds.h"
#include "pdf/PVDocument.h"
#include "pdf/Renderer/PVRenderQueue.h"
#include "pdfreader/Views/PVTransparentToolbar.h"
#include "pdfreader/Controller/PVPrintInteraction.h"
#include "pdfreader/Controller/PVShareBarButtonItems.h"
#include "pdfreader/Controller/PVReaderBars.h"
#include "pdfreader/Controller/PVViewController.h"
#include "pdfreader/PVActionSheet.h"
#include "pdfreader/PVBarButtonItems.h"
#include "preferences/OVMailComposer.h"
#include "ui/OVNavigationController.h"
#include "ui/OVNavigationItem.h"
#include "ui/OVThemeManager.h"

#include "support/PDFFixtureBuilder.h"
#include "support/TestAppHome.h"
#include "support/TestWait.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QThreadPool>
#include <QWidgetAction>

#include <gtest/gtest.h>

namespace {

// Returns what the program wrote to standard output. A program that cannot be started gives an
// empty string, which callers notice when the expected content is absent.
QString shareRun(const QString &program, const QStringList &arguments, const QByteArray &input = {})
{
    QProcess process;
    process.start(program, arguments);
    if (!input.isEmpty())
        process.write(input);
    // Closing the channel signals the end of input; a program that reads to the end would
    // otherwise wait until the time limit.
    process.closeWriteChannel();
    process.waitForFinished(60000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Page 1 of the file as poppler draws it at 24 dpi.
QImage shareRender(const QString &path, int page = 1)
{
    // With -singlefile pdftoppm adds only ".png" to the prefix and no page number, so the name is
    // known in advance. At 24 dpi a point is a third of a pixel, so a page of 612 x 792 points
    // becomes 204 x 264 pixels.
    const QString prefix = path + QStringLiteral(".render");
    shareRun(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("24"), QStringLiteral("-f"), QString::number(page),
                                          QStringLiteral("-l"), QString::number(page), QStringLiteral("-png"),
                                          QStringLiteral("-singlefile"), path, prefix});
    // If nothing was drawn the image is null, and the share functions below count that as 0.
    QImage image(prefix + QStringLiteral(".png"));
    QFile::remove(prefix + QStringLiteral(".png"));
    return image.convertToFormat(QImage::Format_RGB32);
}

// Share of the image's pixels that are clearly of the colour (red or blue).
double shareColourShare(const QImage &image, bool red)
{
    // A pixel needs a strong main channel and two weak ones. Pure red (255, 0, 0) counts as red;
    // white does not, because its green is 255.
    int hits = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            const int main = red ? qRed(p) : qBlue(p);
            const int other = red ? qBlue(p) : qRed(p);
            hits += main > 180 && qGreen(p) < 100 && other < 100;
        }
    // The null check comes first, so an image without pixels never leads to a division by zero.
    return image.isNull() ? 0 : double(hits) / (image.width() * image.height());
}

// Whether a page of the file holds annotation objects.
bool shareHasAnnotations(const QString &path)
{
    // The qdf form with object streams disabled writes the page dictionaries as plain text, so the
    // key can be found as bytes. In a compressed object stream the search would miss it. If qpdf
    // writes no file, the answer is false.
    const QString plain = path + QStringLiteral(".qdf");
    PDFFixtureBuilder::runQpdf({QStringLiteral("--qdf"), QStringLiteral("--object-streams=disable"), path, plain});
    QFile file(plain);
    const bool has = file.open(QIODevice::ReadOnly) && file.readAll().contains("/Annots");
    QFile::remove(plain);
    return has;
}

// Share of the image's pixels that are dark (the painted pages' bar and text).
double shareDarkShare(const QImage &image)
{
    // qGray weighs the channels 11, 16 and 5 out of 32. Pure red comes to 87 and is not dark, so
    // the red square is not mistaken for the page's own content.
    int hits = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            hits += qGray(image.pixel(x, y)) < 60;
    return image.isNull() ? 0 : double(hits) / (image.width() * image.height());
}

// Creates the folders above the file as needed and replaces a file already there. True only if
// every byte was accepted.
bool shareWrite(const QString &path, const QByteArray &data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

// A file that cannot be opened reads as empty, the same as a file without content.
QByteArray shareRead(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A document whose display name is not its stored file's name, as the app's documents are.
class ShareNamedDocument : public PVDocument
{
public:
    ShareNamedDocument(const QUrl &url, const QString &name) : PVDocument(url, QStringLiteral("share-named")), m_name(name) {}
    // The index is ignored: the document gives the same display name for each of its files.
    QString fileNameForIndex(quint64) override { return m_name; }

private:
    QString m_name;
};

class ShareItemsTest : public TestAppHomeFixture
{
protected:
    void SetUp() override
    {
        // The base sets up the test home first, because the search folders below are placed inside
        // it.
        TestAppHomeFixture::SetUp();
        if (!OVThemeManager::sharedThemeManager()->currentTheme())
            OVThemeManager::sharedThemeManager()->configureThemes();
        // The machine's own applications stay out of the lists.
        m_savedDataDirs = qgetenv("XDG_DATA_DIRS");
        m_savedConfigDirs = qgetenv("XDG_CONFIG_DIRS");
        // Both variables now name folders inside the test home, so the lists hold only
        // applications that a test installs there itself.
        qputenv("XDG_DATA_DIRS", QFile::encodeName(appHome().path(QStringLiteral("system-data"))));
        qputenv("XDG_CONFIG_DIRS", QFile::encodeName(appHome().path(QStringLiteral("system-config"))));
        // Notes each mail program call as one list, the program first and its arguments after it,
        // and reports success without starting anything. The function captures the fixture, so
        // TearDown has to reset the launcher before the fixture goes.
        OVMailComposer::setLauncher([this](const QString &program, const QStringList &arguments) {
            launched.append(QStringList{program} + arguments);
            return true;
        });
    }
    void TearDown() override
    {
        // A test that ends early at a failed assertion can leave sheets, alerts or panels open as
        // windows of their own, and these would be found by the next test's openSheet or
        // printPanel.
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (qobject_cast<PVActionSheet *>(widget) || qobject_cast<PVAlertView *>(widget) || qobject_cast<QDialog *>(widget))
                widget->close();
        PVBarButtonItem::dismissPopoverAnimated(false);
        // The reader goes before the render queue is emptied, so that it cannot add jobs while the
        // queue drains. Only then are launcher, environment and test home put back.
        navigation.reset();
        PVRenderQueue *queue = PVRenderQueue::sharedRenderQueue();
        queue->cancelAllJobs();
        TestWait::until([queue] { return queue->numberOfRunningJobs() == 0 && queue->numberOfQueuedJobs() == 0; }, 60000);
        QThreadPool::globalInstance()->waitForDone();
        QApplication::processEvents();
        OVMailComposer::resetLauncher();
        qputenv("XDG_DATA_DIRS", m_savedDataDirs);
        qputenv("XDG_CONFIG_DIRS", m_savedConfigDirs);
        TestAppHomeFixture::TearDown();
    }

    // A painted file of the pages ("Page n" on each) in the test home.
    QString paintedFile(const QString &name, int pages)
    {
        // The name may include folders, such as "store/4f2a9c.pdf", so they are created first.
        const QString path = appHome().path(name);
        QDir().mkpath(QFileInfo(path).absolutePath());
        EXPECT_TRUE(PDFFixtureBuilder::writePaintedPDF(path, pages));
        return path;
    }
    // A red square and a blue-bordered link on the first page, in memory only (not in the file).
    static void markUp(PVDocument &document)
    {
        auto square = std::make_shared<PVShapeAnnotation>();
        // 200 x 150 points are 30000 square points, about 6 per cent of a page of 612 x 792. The
        // tests ask for more than 3 per cent red, so a missing square is clearly told from a drawn
        // one.
        square->setBoundingBox(QRectF(100, 100, 200, 150));
        square->setColor(Qt::red);
        square->setFillColor(Qt::red);
        auto link = PVLinkAnnotation::createWithURLString(QStringLiteral("https://example.test/"));
        // The border is 800 points around and 6 wide, some 4800 square points or 1 per cent of
        // such a page. If it were drawn, it would lie well above the 0.1 per cent that the print
        // test allows.
        link->setBoundingBox(QRectF(100, 500, 300, 100));
        link->setColor(Qt::blue);
        link->setLineWidth(6);
        document.addAnnotations({square, link}, 0);
    }

    PVViewController *showReader(const std::shared_ptr<PVDocument> &document)
    {
        auto *root = new QWidget;
        navigation = std::make_unique<OVNavigationController>(root);
        navigation->resize(1024, 768);
        navigation->show();
        // The member does not keep the reader alive; it only turns null when the reader is
        // deleted.
        reader = new PVViewController(document);
        navigation->pushViewController(reader, false);
        EXPECT_TRUE(TestWait::until([&] { return reader->viewDidAppearCalled(); }));
        return reader;
    }
    // Hidden sheets may still exist after closing, so only a visible one counts. Null means that
    // no sheet is up, which several tests check for.
    PVActionSheet *openSheet() const
    {
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (auto *sheet = qobject_cast<PVActionSheet *>(widget); sheet && sheet->isVisible())
                return sheet;
        return nullptr;
    }
    // Goes through all widgets and not only the windows, so an alert placed inside another widget
    // is found as well.
    PVAlertView *openAlert() const
    {
        for (QWidget *widget : QApplication::allWidgets())
            if (auto *alert = qobject_cast<PVAlertView *>(widget); alert && alert->isVisible())
                return alert;
        return nullptr;
    }
    void tapSheetButton(const QString &title)
    {
        PVActionSheet *sheet = nullptr;
        // Looks for the sheet on each round, so the call also works while it is still being
        // prepared.
        ASSERT_TRUE(TestWait::until([&] { return (sheet = openSheet()) != nullptr; })) << title.toStdString();
        for (QPushButton *button : sheet->findChildren<QPushButton *>())
            if (button->text() == title) {
                button->click();
                QApplication::processEvents();
                // Leaves at once: the click may have closed the sheet whose buttons the loop is
                // walking through.
                return;
            }
        // Names the buttons that were there, so a changed title can be seen from the failure
        // message.
        FAIL() << "no button " << title.toStdString() << " in " << sheet->buttonTitles().join(QStringLiteral(", ")).toStdString();
    }
    // The reader with the sheets over it, in the day and the night theme.
    void grab(const QString &name)
    {
        const QString folder = qEnvironmentVariable("ORVANTA_SCREENSHOT_DIR", QDir(homePath()).filePath(QStringLiteral("png")));
        QDir().mkpath(folder);
        // The theme steps on after each of the two pictures, so with two themes the starting one
        // is current again at the end.
        for (const char *theme : {"a", "b"}) {
            TestWait::processEventsFor(50);
            QImage image = navigation->grab().toImage();
            // Sheets and alerts are windows of their own and missing from the controller's grab.
            // They are painted in afterwards at their screen position, mapped into the controller.
            QPainter painter(&image);
            for (QWidget *widget : QApplication::topLevelWidgets())
                if ((qobject_cast<PVActionSheet *>(widget) || qobject_cast<PVAlertView *>(widget)) && widget->isVisible())
                    painter.drawPixmap(navigation->mapFromGlobal(widget->pos()), widget->grab());
            // The painter has to let go of the image before it is saved.
            painter.end();
            EXPECT_TRUE(image.save(QStringLiteral("%1/%2-%3.png").arg(folder, name, QLatin1String(theme))));
            OVThemeManager::sharedThemeManager()->nextTheme();
        }
    }
    // The panel is told from other dialogs by its object name.
    QDialog *printPanel() const
    {
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (auto *dialog = qobject_cast<QDialog *>(widget); dialog && dialog->objectName() == QLatin1String("PVPrintPanel") && dialog->isVisible())
                return dialog;
        return nullptr;
    }
    // Taps the item and, when printing goes ahead, accepts the panel; the printed file's path.
    QString printWith(PVPrintBarButtonItem *item, const QString &sheetChoice)
    {
        // Each print gets its own number, printed-1.pdf, printed-2.pdf and so on, so a print that
        // fails cannot pass on the strength of an earlier file.
        const QString output = appHome().path(QStringLiteral("printed-%1.pdf").arg(++m_prints));
        item->setOutputFileName(output);
        bool finished = false;
        // Only for this print: the next one's end must not write into this call's frame.
        QObject context;
        QObject::connect(item, &PVPrintBarButtonItem::printingFinished, &context, [&finished](bool) { finished = true; });
        item->action(reader);
        // An empty choice stands for an item with a single option, which goes to the panel without
        // a sheet.
        if (!sheetChoice.isEmpty())
            tapSheetButton(sheetChoice);
        QDialog *panel = nullptr;
        EXPECT_TRUE(TestWait::until([&] { return (panel = printPanel()) != nullptr; }, 60000)) << "no print panel";
        if (!panel)
            return {};
        // Accepting starts the printing. The signal counts whatever its result, so callers judge
        // by the file itself.
        panel->accept();
        EXPECT_TRUE(TestWait::until([&] { return finished; }, 120000));
        return output;
    }
    // Writes a recording application for PDF files as the desktop's default: the path it gets
    // goes into the returned file.
    QString installRecordingApplication()
    {
        // The returned file does not exist yet; it appears once the application has been started
        // with a document.
        const QString recorded = appHome().path(QStringLiteral("opened-file.txt"));
        const QString script = appHome().path(QStringLiteral("pdf-recorder.sh"));
        // The path is written to a ".part" file and then renamed, so anyone who waits for the
        // final name finds it complete. The "%s" stays for printf, because arg() replaces only
        // numbered marks.
        EXPECT_TRUE(shareWrite(script, QStringLiteral("#!/bin/sh\nprintf '%s' \"$1\" > '%1.part' && mv '%1.part' '%1'\n").arg(recorded).toUtf8()));
        // The script needs the execute right, because the desktop entry starts it directly.
        QFile(script).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        const QString applications = QDir(appHome().dataHomePath()).filePath(QStringLiteral("applications"));
        // In the Exec line "%f" is the desktop entry's mark for one file path. It has no digit, so
        // arg() leaves it alone and fills in only the script.
        EXPECT_TRUE(shareWrite(QDir(applications).filePath(QStringLiteral("ovpdfrecorder.desktop")),
                               QStringLiteral("[Desktop Entry]\nType=Application\nName=PDF Recorder\nExec=%1 %f\nMimeType=application/pdf;\n")
                                   .arg(script)
                                   .toUtf8()));
        // Makes the recorder the default for PDF files, which is what xdg-open looks up.
        EXPECT_TRUE(shareWrite(QDir(appHome().configHomePath()).filePath(QStringLiteral("mimeapps.list")),
                               "[Default Applications]\napplication/pdf=ovpdfrecorder.desktop\n"));
        return recorded;
    }
    // The message file's parts as Python's e-mail parser reads them: content type and file name
    // of each attachment, saved beside the message as "part-N.pdf".
    QJsonArray readMessage(const QString &emlPath)
    {
        // Containers and parts without a file name, such as the message text, are skipped.
        // decode=True undoes the transfer encoding, so the saved file holds the attachment's own
        // bytes. Numbering starts again at part-0.pdf on each call, so a later message in the same
        // folder replaces the files.
        const QString script = QStringLiteral(
            "import email, json, sys, os\n"
            "path = sys.argv[1]\n"
            "message = email.message_from_binary_file(open(path, 'rb'))\n"
            "parts = []\n"
            "for part in message.walk():\n"
            "    if part.get_content_maintype() == 'multipart' or part.get_filename() is None: continue\n"
            "    out = os.path.join(os.path.dirname(path), 'part-%d.pdf' % len(parts))\n"
            "    open(out, 'wb').write(part.get_payload(decode=True))\n"
            "    parts.append({'type': part.get_content_type(), 'name': part.get_filename(), 'saved': out})\n"
            "print(json.dumps({'subject': message['Subject'], 'parts': parts}))\n");
        const QString json = shareRun(QStringLiteral("python3"), {QStringLiteral("-c"), script, emlPath});
        const QJsonObject object = QJsonDocument::fromJson(json.toUtf8()).object();
        // Kept in the fixture as a second result. If Python fails, the subject and the list are
        // both empty, and the test's check for one part reports it.
        m_subject = object.value(QStringLiteral("subject")).toString();
        return object.value(QStringLiteral("parts")).toArray();
    }

    std::unique_ptr<OVNavigationController> navigation;
    QPointer<PVViewController> reader;
    // One entry for each mail program call, in order.
    QList<QStringList> launched;
    // Set anew by each readMessage call, so it belongs to the message read last.
    QString m_subject;

private:
    QByteArray m_savedDataDirs;
    QByteArray m_savedConfigDirs;
    int m_prints = 0;
};

} // namespace

// ---- Print ----

TEST_F(ShareItemsTest, PrintOffersItsSheetOnlyForBothOptionsAndDrawsTheMarksButNoLinks)
{
    std::shared_ptr<PVDocument> document = PVDocument::documentWithURL(QUrl::fromLocalFile(paintedFile(QStringLiteral("Manual.pdf"), 2)));
    markUp(*document);
    showReader(document);
    PVPrintBarButtonItem item(reader);
    // The options are bits: 1 prints the document as stored, 2 prints it with the annotations
    // drawn in. 3 is both, and only then is there something to ask.
    EXPECT_EQ(item.printOptions(), 3u);

    // One option: straight to the panel, the document as stored (the marks are not in the file).
    item.setPrintOptions(1);
    const QString stored = printWith(&item, {});
    EXPECT_EQ(PDFFixtureBuilder::pdfinfoPageCount(stored), 2);
    // An empty page would also show no red, so this check gives the next one its meaning.
    EXPECT_GT(shareDarkShare(shareRender(stored)), 0.005) << "the page's own content was not printed";
    EXPECT_LT(shareColourShare(shareRender(stored), true), 0.005);

    // The same document with the other option must now show the square, although it is still not
    // in the file.
    item.setPrintOptions(2);
    const QString flattened = printWith(&item, {});
    EXPECT_GT(shareColourShare(shareRender(flattened), true), 0.03);

    // Both: the sheet, "Print with annotations" first.
    item.setPrintOptions(3);
    item.action(reader);
    ASSERT_TRUE(TestWait::until([&] { return openSheet() != nullptr; }));
    // The titles are compared as a list, so their order counts as well as their number.
    EXPECT_EQ(openSheet()->buttonTitles(),
              QStringList({QStringLiteral("Print with annotations"), QStringLiteral("Print document only"), QStringLiteral("Cancel")}));
    grab(QStringLiteral("share-print-sheet"));
    tapSheetButton(QStringLiteral("Cancel"));
    // Cancelling must leave the item usable: the same one now prints through its sheet.
    const QString chosen = printWith(&item, QStringLiteral("Print with annotations"));
    const QImage page = shareRender(chosen);
    EXPECT_GT(shareColourShare(page, true), 0.03);
    // The link is annotated like the square but stays out of print, so almost no blue may appear.
    EXPECT_LT(shareColourShare(page, false), 0.001) << "a link box was printed";
    EXPECT_EQ(PDFFixtureBuilder::pdfinfoPageCount(chosen), 2);
}

TEST_F(ShareItemsTest, ADocumentOfTwoFilesPrintsAsTwoItemsOnOnePrintout)
{
    paintedFile(QStringLiteral("files/a.pdf"), 2);
    paintedFile(QStringLiteral("files/b.pdf"), 3);
    std::shared_ptr<PVDocument> document = PVDocument::documentWithBaseURL(QUrl::fromLocalFile(appHome().path(QStringLiteral("files/"))),
                                                                           {QStringLiteral("a.pdf"), QStringLiteral("b.pdf")});
    showReader(document);
    PVPrintBarButtonItem item(reader);
    QList<PVPrintItem> items;
    bool prepared = false;
    // The items may be handed over later, so the callback copies them and sets a flag for the wait
    // below.
    item.preparePrintItemsWithOptions(1, [&](const QList<PVPrintItem> &made) {
        items = made;
        prepared = true;
    });
    ASSERT_TRUE(TestWait::until([&] { return prepared; }));
    ASSERT_EQ(items.size(), 2);
    // The files must keep the document's order, or the printout would begin with the second one.
    EXPECT_EQ(QFileInfo(items.at(0).fileURL.toLocalFile()).fileName(), QStringLiteral("a.pdf"));
    EXPECT_EQ(QFileInfo(items.at(1).fileURL.toLocalFile()).fileName(), QStringLiteral("b.pdf"));

    item.setPrintOptions(1);
    const QString printed = printWith(&item, {});
    // Two pages of the first file and three of the second end up in one output file.
    EXPECT_EQ(PDFFixtureBuilder::pdfinfoPageCount(printed), 5);
}

// ---- E-mail ----

TEST_F(ShareItemsTest, EmailOffersWhatDiffersAndSendsTheRestDirectly)
{
    const QString path = paintedFile(QStringLiteral("Manual.pdf"), 3);
    std::shared_ptr<PVDocument> document = PVDocument::documentWithURL(QUrl::fromLocalFile(path));
    markUp(*document);
    showReader(document);
    // The titles and the page counts below hold for a single visible page; two pages side by side
    // would change both.
    ASSERT_LE(reader->visiblePageNumbers().size(), 1);
    PVEmailBarButtonItem item(reader);

    // The defaults on one visible page of a one-file document.
    EXPECT_EQ(item.sendOptions(), 56u);
    item.action(reader);
    ASSERT_TRUE(TestWait::until([&] { return openSheet() != nullptr; }));
    EXPECT_EQ(openSheet()->buttonTitles(), QStringList({QStringLiteral("Email flattened page"), QStringLiteral("Email document"),
                                                        QStringLiteral("Email flattened document"), QStringLiteral("Cancel")}));
    grab(QStringLiteral("share-email-sheet"));
    tapSheetButton(QStringLiteral("Cancel"));

    struct Case
    {
        // Bits that come to the same thing are combined here: with one visible page 1 and 4 both
        // mean that page, and with one file 16 and 64 both mean that file. Nothing is left to
        // choose, so the mail goes out without a sheet.
        unsigned options;
        const char *name;
        int pages;         // of the attachment; 0 for the file as stored
        bool flattened;
    };
    const QList<Case> cases = {
        {1 | 4, "the visible page, directly", 1, false},
        {16 | 64, "the file, directly", 0, false},
        {32, "the flattened document", 3, true},
        {2, "the flattened page", 1, true},
    };
    for (const Case &entry : cases) {
        SCOPED_TRACE(entry.name);
        item.setSendOptions(entry.options);
        bool sent = false;
        // The item outlives each round but the flag does not, so the connection is cut before the
        // round ends.
        const QMetaObject::Connection connection =
            QObject::connect(&item, &PVEmailBarButtonItem::mailFinished, &item, [&sent](bool ok) { sent = ok; });
        item.action(reader);
        ASSERT_TRUE(TestWait::until([&] { return sent; }, 60000));
        QObject::disconnect(connection);
        // No sheet may have come up on the way, since each case leaves only one thing to send.
        EXPECT_EQ(openSheet(), nullptr);
        const QJsonArray parts = readMessage(item.lastMessagePath());
        ASSERT_EQ(parts.size(), 1);
        EXPECT_EQ(m_subject, document->title());
        const QJsonObject part = parts.at(0).toObject();
        EXPECT_EQ(part.value(QStringLiteral("type")).toString(), QStringLiteral("application/pdf"));
        // The attachment has the document's name in every case, also when it holds one page or a
        // flattened copy.
        EXPECT_EQ(part.value(QStringLiteral("name")).toString(), QStringLiteral("Manual.pdf"));
        const QString saved = part.value(QStringLiteral("saved")).toString();
        // The stored file must arrive byte for byte, so the marks that exist only in memory are
        // not in it.
        if (entry.pages == 0)
            EXPECT_EQ(shareRead(saved), shareRead(path));
        else
            EXPECT_EQ(PDFFixtureBuilder::pdfinfoPageCount(saved), entry.pages);
        // Flattened or not, the words stay text.
        EXPECT_TRUE(shareRun(QStringLiteral("pdftotext"), {saved, QStringLiteral("-")}).contains(QStringLiteral("Page 1")));
        // Flattened, the marks are drawn into the page; otherwise they travel as annotations.
        if (entry.pages > 0) {
            // An unflattened page taken from the reader still has its annotation objects, while a
            // flattened copy must have none.
            EXPECT_EQ(shareHasAnnotations(saved), !entry.flattened);
            // This holds for both kinds, because poppler draws annotations as well as page
            // content.
            EXPECT_GT(shareColourShare(shareRender(saved), true), 0.03);
        }
    }

    // Nothing chosen: nothing happens.
    item.setSendOptions(0);
    // Taken as a difference, because the cases above have already added their own calls.
    const qsizetype before = launched.size();
    item.action(reader);
    // Nothing can be waited for here, so events run for a while to give a sheet or mail the chance
    // to appear.
    TestWait::processEventsFor(200);
    EXPECT_EQ(openSheet(), nullptr);
    EXPECT_EQ(launched.size(), before);
}

// ---- Open in ----

TEST_F(ShareItemsTest, OpenInOffersTheStoredFileInPlaceAndHandsItToTheDesktopsApplication)
{
    // The application has to be installed before the tap, because the menu lists what it finds at
    // that time.
    const QString recorded = installRecordingApplication();
    const QString path = paintedFile(QStringLiteral("Manual.pdf"), 2);
    std::shared_ptr<PVDocument> document = PVDocument::documentWithURL(QUrl::fromLocalFile(path));
    showReader(document);
    PVOpenInBarButtonItem item(reader);
    // A single option skips the question of which version to open, so the first sheet is already
    // the list of applications.
    item.setOpenOptions(1);
    // xdg-open's generic path wants a display named; nothing is drawn on it.
    const QByteArray display = qgetenv("DISPLAY");
    const QByteArray desktop = qgetenv("XDG_CURRENT_DESKTOP");
    qputenv("DISPLAY", ":77");
    qunsetenv("XDG_CURRENT_DESKTOP");

    item.action(reader);
    ASSERT_TRUE(TestWait::until([&] { return openSheet() != nullptr; }));
    // The stored name and the display name agree and nothing is drawn in, so no copy is made and
    // the offered path is the file itself.
    EXPECT_EQ(item.offeredFileURL(), QUrl::fromLocalFile(path));
    EXPECT_EQ(openSheet()->buttonTitles(), QStringList({QStringLiteral("PDF Recorder"), QStringLiteral("Cancel")}));
    grab(QStringLiteral("share-open-in-menu"));
    QString sentID;
    QObject::connect(&item, &PVOpenInBarButtonItem::sentToApplication, &item, [&sentID](const QString &id, const QUrl &) { sentID = id; });
    tapSheetButton(QStringLiteral("PDF Recorder"));
    // The result is kept and asserted only after the environment is restored; a failed assertion
    // here would leave the test with the changed values in place.
    const bool reached = TestWait::until([&] { return QFile::exists(recorded); }, 20000);
    qputenv("DISPLAY", display);
    if (!desktop.isEmpty())
        qputenv("XDG_CURRENT_DESKTOP", desktop);
    ASSERT_TRUE(reached) << "the application was not started";
    EXPECT_EQ(QString::fromUtf8(shareRead(recorded)), path);
    // The application is identified by the name of its desktop file, not by the title on the
    // button.
    EXPECT_EQ(sentID, QStringLiteral("ovpdfrecorder.desktop"));
    EXPECT_FALSE(item.isMenuShowing());
}

TEST_F(ShareItemsTest, OpenInCopiesUnderTheDisplayNameIntoThePrivateFolderAndLeavesTheFileBesideAlone)
{
    installRecordingApplication();
    const QString path = paintedFile(QStringLiteral("store/4f2a9c.pdf"), 2);
    // This file has the very name the copy will get, in the stored file's folder. A copy made
    // beside the original would overwrite it, which the last check would show.
    const QString beside = appHome().path(QStringLiteral("store/Flight Manual.pdf"));
    ASSERT_TRUE(shareWrite(beside, "not to be touched"));
    auto document = std::make_shared<ShareNamedDocument>(QUrl::fromLocalFile(path), QStringLiteral("Flight Manual.pdf"));
    markUp(*document);
    showReader(document);
    PVOpenInBarButtonItem item(reader);

    struct Case
    {
        const char *sheetChoice;
        bool flattened;
    };
    // Both rounds use the same item, so the second also shows that a cancelled menu can be opened
    // again.
    for (const Case &entry : {Case{"Open original document", false}, Case{"Open flattened document", true}}) {
        SCOPED_TRACE(entry.sheetChoice);
        item.action(reader);
        tapSheetButton(QString::fromLatin1(entry.sheetChoice));
        // Preparing a copy can take time, so both are needed: the menu is up and a file has been
        // set for it.
        ASSERT_TRUE(TestWait::until([&] { return item.isMenuShowing() && !item.offeredFileURL().isEmpty(); }, 60000));
        const QString offered = item.offeredFileURL().toLocalFile();
        EXPECT_EQ(QFileInfo(offered).fileName(), QStringLiteral("Flight Manual.pdf"));
        // The added slash makes sure that the file lies inside the folder; without it a neighbour
        // whose name merely begins the same way would pass.
        EXPECT_TRUE(offered.startsWith(PVSharingFolder::path() + QLatin1Char('/'))) << offered.toStdString();
        // The user's alone: nothing for the group or others.
        const QFileDevice::Permissions permissions = QFileInfo(PVSharingFolder::path()).permissions();
        // Qt gives owner, current user, group and others one hex digit each. The mask leaves out
        // the digit of the current user, 0x0700. A folder with mode 700 reads as 0x7700, which the
        // mask turns into the 0x7000 expected here; any right for group or others would add a
        // lower digit.
        EXPECT_EQ(int(permissions & 0x7077), int(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
        if (entry.flattened)
            EXPECT_GT(shareColourShare(shareRender(offered), true), 0.03);
        else
            EXPECT_EQ(shareRead(offered), shareRead(path));
        tapSheetButton(QStringLiteral("Cancel"));
        EXPECT_FALSE(item.isMenuShowing());
    }
    EXPECT_EQ(shareRead(beside), QByteArray("not to be touched"));
}

TEST_F(ShareItemsTest, OpenInWithoutAnyApplicationSaysSo)
{
    // No recording application is installed here and SetUp hides those of the machine, so the list
    // for PDF files is empty.
    std::shared_ptr<PVDocument> document = PVDocument::documentWithURL(QUrl::fromLocalFile(paintedFile(QStringLiteral("Manual.pdf"), 1)));
    showReader(document);
    PVOpenInBarButtonItem item(reader);
    item.setOpenOptions(1);
    item.action(reader);
    PVAlertView *alert = nullptr;
    ASSERT_TRUE(TestWait::until([&] { return (alert = openAlert()) != nullptr; }));
    EXPECT_EQ(alert->title(), QStringLiteral("Open in..."));
    EXPECT_EQ(alert->message(), QStringLiteral("No Applications found"));
    grab(QStringLiteral("share-open-in-none"));
    // An empty list must not also open a sheet with nothing but Cancel in it.
    EXPECT_EQ(openSheet(), nullptr);
    EXPECT_FALSE(item.isMenuShowing());
    // A second tap tries again instead of being ignored.
    alert->close();
    item.action(reader);
    EXPECT_TRUE(TestWait::until([&] { return openAlert() != nullptr; }));
}

// ---- The Share button on the reader's bar ----

namespace {

// A press and a release at the widget's centre, sent as a mouse would, so the bar's own event
// handling takes part.
void shareClick(QWidget *widget)
{
    ASSERT_NE(widget, nullptr);
    const QPoint at = widget->rect().center();
    const QPointF global = widget->mapToGlobal(at);
    QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &release);
    QApplication::processEvents();
}

} // namespace

TEST_F(ShareItemsTest, TheShareButtonBeforeTheViewModeSwitchOffersPrintMailAndOpenInAndPrintsFromItsSheet)
{
    std::shared_ptr<PVDocument> document = PVDocument::documentWithURL(QUrl::fromLocalFile(paintedFile(QStringLiteral("Manual.pdf"), 2)));
    markUp(*document);
    showReader(document);
    PVActivityBarButtonItem *share = reader->bars()->activityButtonItem();
    // The reader's own right items end with Share, then the view-mode switch.
    const QList<QAction *> right = reader->bars()->rightToolbar()->items();
    const qsizetype at = right.indexOf(share);
    ASSERT_GE(at, 0);
    // value() gives null when Share is the last item, so a missing switch fails the comparison
    // instead of reading past the end.
    EXPECT_EQ(right.value(at + 1), static_cast<QAction *>(reader->bars()->viewModeButtonItem()->customViewAction()));
    QWidget *button = nullptr;
    // The button is only usable once the bar has laid it out, so its visibility is part of the
    // wait.
    ASSERT_TRUE(TestWait::until([&] { return (button = navigation->widgetForBarButtonItem(share)) && button->isVisible(); }));

    shareClick(button);
    // Asserted without a wait: the sheet has to be open as soon as the click has been handled.
    ASSERT_NE(openSheet(), nullptr);
    EXPECT_EQ(openSheet()->buttonTitles(),
              QStringList({QStringLiteral("Print"), QStringLiteral("Email"), QStringLiteral("Open in..."), QStringLiteral("Cancel")}));
    // The presenter is shared by all bar items and tells which of them has something open.
    EXPECT_EQ(PVBarButtonItem::currentPresenter(), share);
    // It hangs below the Share button (kept on the screen, which offscreen is narrower than the window).
    EXPECT_GT(openSheet()->geometry().top(), button->mapToGlobal(button->rect().center()).y());
    grab(QStringLiteral("share-sheet"));
    // Cancel lets the record go: the next tap opens the sheet again.
    tapSheetButton(QStringLiteral("Cancel"));
    // If the record stayed, the item would still count as open after its sheet had gone.
    EXPECT_EQ(PVBarButtonItem::currentPresenter(), nullptr);
    shareClick(button);
    ASSERT_NE(openSheet(), nullptr);

    // Print goes on from the Share button: the print item's own sheet, then the panel.
    PVPrintBarButtonItem *print = reader->bars()->printButtonItem();
    // The reader's own print item is used here and not one made by the test, so the output file is
    // set on it before Print is chosen.
    const QString output = appHome().path(QStringLiteral("shared-print.pdf"));
    print->setOutputFileName(output);
    bool finished = false;
    QObject::connect(print, &PVPrintBarButtonItem::printingFinished, print, [&finished](bool) { finished = true; });
    tapSheetButton(QStringLiteral("Print"));
    // A visible sheet is not enough, as the Share sheet may still be up. The title of the first
    // button tells the print sheet from it, and value(0) is just empty if there is none.
    ASSERT_TRUE(TestWait::until([&] { return openSheet() && openSheet()->buttonTitles().value(0) == QLatin1String("Print with annotations"); }));
    EXPECT_EQ(PVBarButtonItem::currentPresenter(), print);
    // The record has passed to the print item, but it still hangs its sheet on the button that was
    // clicked.
    EXPECT_EQ(print->senderBarButton(), button);
    tapSheetButton(QStringLiteral("Print with annotations"));
    QDialog *panel = nullptr;
    ASSERT_TRUE(TestWait::until([&] { return (panel = printPanel()) != nullptr; }, 60000)) << "no print panel";
    panel->accept();
    ASSERT_TRUE(TestWait::until([&] { return finished; }, 120000));
    EXPECT_EQ(PDFFixtureBuilder::pdfinfoPageCount(output), 2);
    EXPECT_GT(shareColourShare(shareRender(output), true), 0.03) << "the marks were not printed";
}

TEST_F(ShareItemsTest, TheShareSheetLeavesOutWhatTheDocumentOrTheOptionsForbidAndGoesWhenNothingIsLeft)
{
    // A file anyone may open but nobody may print.
    const QString open = paintedFile(QStringLiteral("Open.pdf"), 1);
    const QString noPrint = appHome().path(QStringLiteral("NoPrint.pdf"));
    // The encryption settings end at "--"; after it come the input and the output file.
    ASSERT_TRUE(PDFFixtureBuilder::runQpdf({QStringLiteral("--encrypt"), QString(), QStringLiteral("owner-secret"), QStringLiteral("256"),
                                            QStringLiteral("--print=none"), QStringLiteral("--"), open, noPrint}));
    std::shared_ptr<PVDocument> document = PVDocument::documentWithURL(QUrl::fromLocalFile(noPrint));
    showReader(document);
    // The document must open normally, or the lack of printing would only show that it could not
    // be read.
    ASSERT_TRUE(document->isValid());
    EXPECT_FALSE(document->allowsPrinting());
    PVActivityBarButtonItem *share = reader->bars()->activityButtonItem();
    // Asks the item anew on each call, so it shows the effect of every change made below.
    const auto offered = [&] {
        QStringList titles;
        for (PVBarButtonItem *item : share->activityItems())
            titles.append(item->actionName());
        return titles;
    };
    EXPECT_EQ(offered(), QStringList({QStringLiteral("Email"), QStringLiteral("Open in...")}));

    QWidget *button = nullptr;
    ASSERT_TRUE(TestWait::until([&] { return (button = navigation->widgetForBarButtonItem(share)) && button->isVisible(); }));
    shareClick(button);
    ASSERT_NE(openSheet(), nullptr);
    // The sheet on screen must agree with the list of items, with Cancel added at the end.
    EXPECT_EQ(openSheet()->buttonTitles(), QStringList({QStringLiteral("Email"), QStringLiteral("Open in..."), QStringLiteral("Cancel")}));
    tapSheetButton(QStringLiteral("Cancel"));

    // E-mail options that leave nothing to send, an excluded type.
    reader->bars()->emailButtonItem()->setSendOptions(0);
    // Share reads the other items' state, so an e-mail item with no option left drops out without
    // being excluded.
    EXPECT_EQ(offered(), QStringList({QStringLiteral("Open in...")}));
    share->setExcludedActivityTypes({PVActivityBarButtonItem::activityTypeOpenIn()});
    EXPECT_TRUE(offered().isEmpty());
    // Nothing left: no button on the bar and no empty sheet.
    reader->bars()->updateToolbarAnimated(false);
    // The bar is rebuilt by the update call above; changing the options alone is not taken as
    // enough.
    EXPECT_FALSE(reader->bars()->rightToolbar()->items().contains(share));
    // Asking for the sheet directly must also give nothing, and not a sheet that holds only
    // Cancel.
    EXPECT_EQ(share->presentAnimated(false, nullptr), nullptr);
    EXPECT_EQ(openSheet(), nullptr);
    // Choices back: the button comes back.
    reader->bars()->emailButtonItem()->setSendOptions(16);
    reader->bars()->updateToolbarAnimated(false);
    // Option 16 makes e-mail possible again. Open in stays excluded, so this one choice is enough
    // to bring the button back.
    EXPECT_TRUE(reader->bars()->rightToolbar()->items().contains(share));
}

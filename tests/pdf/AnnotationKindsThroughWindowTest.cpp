// Every kind of mark the annotation bar offers, made on the operator's manual as a crew member
// makes it: the app as app/main.cpp builds it, signed in and synchronised by clicks, the manual
// opened from the library, and every press, move, release and touch handed to the top-level
// window, so that Qt's own hit test decides which view takes it. The marks are saved by the bar's
// Done and the way back, and the saved file is read by qpdf, pypdf and pdftoppm.
#include "appcore/OVTransferAreaPresenters.h"
#include "core/OVPathUtilities.h"
#include "pdf/Annotations/PVAnnotationKinds.h"
#include "pdf/Annotations/PVSignatureStore.h"
#include "pdf/Helper/PVGeometry.h"
#include "pdf/Model/PVStyleManager.h"
#include "pdf/PVDocument.h"
#include "pdf/PVPageInfo.h"
#include "pdf/TextParser/PVGlyph.h"
#include "pdf/TextParser/PVTextParser.h"
#include "pdfreader/Annotations/PVFreeTextAnnotationView.h"
#include "pdfreader/Controller/PVNoteAnnotationController.h"
#include "pdfreader/Controller/PVPageScrollViewController.h"
#include "pdfreader/Controller/PVReaderHUD.h"
#include "pdfreader/Controller/PVViewController.h"
#include "pdfreader/Drawing/PVDrawView.h"
#include "pdfreader/PVAnnotationBarButtonItem.h"
#include "pdfreader/Toolbar/PVAnnotationToolbar.h"
#include "pdfreader/Toolbar/PVSignatureViewController.h"
#include "pdfreader/Toolbar/PVStampViewController.h"
#include "pdfreader/Views/PVPageView.h"
#include "pdfreader/Views/PVSelectionView.h"
#include "pdf/PdfRoadFixture.h"
#include "support/AssembledApp.h"
#include "support/TestScreens.h"
#include "support/TestWait.h"
#include "support/WindowInput.h"
#include "shell/SceneDelegate.h"
#include "transfer/area/OVFileItem.h"
#include "transfer/area/screens/OVTransferSplitViewController.h"
#include "transfer/area/screens/TransferViewController.h"
#include "ui/OVNavigationController.h"
#include "ui/OVTableCell.h"
#include "ui/OVTableView.h"
#include "ui/OVPhotoLibrary.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMainWindow>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

const QString kKindsManual = QStringLiteral("/usr/share/doc/texlive-doc/latex/caption/caption-light.pdf");

QByteArray kindsRun(const QString &program, const QStringList &arguments, int *exitCode = nullptr)
{
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(60000);
    if (exitCode)
        *exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return process.readAllStandardOutput() + process.readAllStandardError();
}

QByteArray kindsFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The first page's annotations as pypdf reads them: "subtype rect? ap?" each.
QStringList kindsPypdfMarks(const QString &path)
{
    static const char *script = R"PY(
import sys
from pypdf import PdfReader
page = PdfReader(sys.argv[1]).pages[0]
for ref in page.get('/Annots') or []:
    a = ref.get_object()
    rect = a.get('/Rect')
    ap = a.get('/AP')
    ok_rect = rect is not None and len(rect) == 4 and float(rect[2]) > float(rect[0]) and float(rect[3]) > float(rect[1])
    ok_ap = ap is not None and '/N' in ap
    print(a.get('/Subtype'), 'rect' if ok_rect else 'norect', 'ap' if ok_ap else 'noap')
)PY";
    return QString::fromUtf8(kindsRun(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromLatin1(script), path}))
        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// How a kind is made: a drag over a line of text, a drag over the page, or a tap on it.
enum class KindsGesture { TextDrag, Drag, Tap };

struct KindsRow
{
    const char *name;
    quint32 mode;
    const char *subtype;
    KindsGesture gesture;
    bool byTouch;
};

class AnnotationKindsThroughWindow : public PdfRoadFixture
{
protected:
    void TearDown() override
    {
        AssembledAppFixture::TearDown();
        // What these marks leave in the shared style and signature stores is not the next test's.
        PVStyleManager *styles = PVStyleManager::sharedStyleManager();
        for (const char *type : {"Ink", "Square", "Circle", "Line", "Highlight", "Underline", "StrikeOut", "Text", "FreeText", "Stamp"}) {
            styles->setLastUsedValue(QVariant(), QStringLiteral("color"), QString::fromLatin1(type));
            styles->setLastUsedValue(QVariant(), QStringLiteral("lineWidth"), QString::fromLatin1(type));
        }
        styles->setLastUsedValue(QVariant(), QStringLiteral("globalAnnotationColor"), QStringLiteral("globalAnnotationColor"));
        PVSignatureStore::sharedSignatureStore()->setSignatureSavingEnabled(m_signatureSaving);
        OVPhotoLibrary::setPickPathProvider(nullptr);
        SceneDelegate::setQuitHandler(nullptr);
    }

    bool m_signatureSaving = PVSignatureStore::sharedSignatureStore()->isSignatureSavingEnabled();

    PVViewController *openManual() { return openManualFrom(kKindsManual); }

    // The annotation bar, opened by a click on its button in the reader's navigation bar; none
    // (and a failure) when it did not show.
    PVAnnotationToolbar *openAnnotationBar(PVViewController *reader)
    {
        OVNavigationController *navigation = navigationOf(reader);
        if (!navigation) {
            ADD_FAILURE() << "the reader has no navigation bar";
            return nullptr;
        }
        windowClick(TestScreens::visibleBarButton(navigation, reader->annotationButtonItem()));
        PVAnnotationToolbar *toolbar = reader->annotationButtonItem()->annotationToolbar();
        if (!waitFor([&] { return toolbar && toolbar->isVisible(); })) {
            ADD_FAILURE() << "the annotation bar did not show";
            return nullptr;
        }
        return toolbar;
    }

    static void windowClick(QWidget *widget, std::optional<QPointF> at = std::nullopt)
    {
        ASSERT_NE(widget, nullptr);
        if (at)
            WindowInput::click(widget, *at);
        else
            WindowInput::click(widget);
    }

    // The page view's point of a point given as fractions of the page, from its top left.
    static QPointF onPage(PVPageView *page, double x, double y) { return QPointF(page->width() * x, page->height() * y); }

    // The page view's rect of a word.
    static QRectF wordRect(PVPageView *page, const PVWordRef &word)
    {
        const QRectF inView = PVConvertPDFRectToViewRect(0, word->frame(), page->pageInfo()->pageRect(), page->bounds());
        return QRectF(inView.topLeft() * page->zoomScale(), inView.size() * page->zoomScale());
    }

    // Words on separate lines of the page's upper half, long enough for a drag: one per markup.
    static QList<PVWordRef> wordsOnSeparateLines(PVViewController *reader, PVPageView *page, int count)
    {
        QList<PVWordRef> chosen;
        const auto parser = reader->document()->textParserForPage(0);
        if (!parser)
            return chosen;
        for (const PVWordRef &word : parser->words()) {
            const QRectF rect = wordRect(page, word);
            if (word->stringValue().size() < 6 || rect.width() < 30 || rect.center().y() > page->height() / 2)
                continue;
            bool apart = true;
            for (const PVWordRef &other : std::as_const(chosen))
                apart = apart && std::abs(wordRect(page, other).center().y() - rect.center().y()) > 3 * rect.height();
            if (apart)
                chosen << word;
            if (chosen.size() == count)
                break;
        }
        return chosen;
    }

    static QList<PVAnnotationRef> liveMarks(PVDocument &document)
    {
        QList<PVAnnotationRef> found;
        for (const PVAnnotationRef &annotation : document.annotationsForPage(0, PVAnnotationTypeAll).value_or(QList<PVAnnotationRef>()))
            if (!annotation->isDeleted() && annotation->type() != PVAnnotationTypeLink)
                found << annotation;
        return found;
    }

    static QWidget *barButton(PVAnnotationToolbar *toolbar, const QString &name)
    {
        for (QAction *action : toolbar->actions())
            if (action->objectName() == name)
                return toolbar->widgetForAction(action);
        return nullptr;
    }
};

}

// The table of kinds, each made through the window on the first page (the drawn kinds once by
// mouse and once by touch), the bar's Done, the way back: the saved file passes qpdf, pypdf
// lists each kind with a /Rect and an appearance, pdftoppm draws the marks, the old bytes are
// the new file's beginning and the page's text is what it was; opened again, every mark is there.
TEST_F(AnnotationKindsThroughWindow, EveryKindOfTheBarIsMadeThroughTheWindowAndSavedWhole)
{
    if (!QFile::exists(kKindsManual))
        GTEST_SKIP() << "texlive-latex-recommended-doc is not installed";
    QTemporaryDir pictures;
    const QString picture = QDir(pictures.path()).filePath(QStringLiteral("gate.png"));
    QImage gate(120, 80, QImage::Format_RGB32);
    gate.fill(QColor(20, 120, 200));
    ASSERT_TRUE(gate.save(picture));
    OVPhotoLibrary::setPickPathProvider([picture](QWidget *, const QString &) { return picture; });
    // The pad opens straight away: no store of the crew member's signatures to choose from.
    PVSignatureStore::sharedSignatureStore()->setSignatureSavingEnabled(false);

    PVViewController *reader = openManual();
    ASSERT_TRUE(reader);
    const QString path = reader->document()->fileURL().toLocalFile();
    const QByteArray original = kindsFile(path);
    ASSERT_FALSE(original.isEmpty()) << path.toStdString();
    const QByteArray originalText = kindsRun(QStringLiteral("pdftotext"), {"-f", "1", "-l", "1", path, "-"});
    PVPageView *page = reader->pageViewForPage(0);
    OVNavigationController *navigation = navigationOf(reader);
    ASSERT_NE(navigation, nullptr);
    PVAnnotationToolbar *toolbar = openAnnotationBar(reader);
    ASSERT_NE(toolbar, nullptr);
    const QList<PVWordRef> words = wordsOnSeparateLines(reader, page, 3);
    ASSERT_EQ(words.size(), 3);

    using Mode = PVAnnotationToolbar;
    const std::vector<KindsRow> rows{
        {"highlight", Mode::ModeHighlight, "/Highlight", KindsGesture::TextDrag, false},
        {"underline", Mode::ModeUnderline, "/Underline", KindsGesture::TextDrag, false},
        {"strike-out", Mode::ModeStrikeOut, "/StrikeOut", KindsGesture::TextDrag, false},
        {"ink", Mode::ModeInk, "/Ink", KindsGesture::Drag, false},
        {"rectangle", Mode::ModeRectangle, "/Square", KindsGesture::Drag, false},
        {"ellipse", Mode::ModeEllipse, "/Circle", KindsGesture::Drag, false},
        {"line", Mode::ModeLine, "/Line", KindsGesture::Drag, false},
        {"ink by touch", Mode::ModeInk, "/Ink", KindsGesture::Drag, true},
        {"rectangle by touch", Mode::ModeRectangle, "/Square", KindsGesture::Drag, true},
        {"ellipse by touch", Mode::ModeEllipse, "/Circle", KindsGesture::Drag, true},
        {"line by touch", Mode::ModeLine, "/Line", KindsGesture::Drag, true},
        {"note", Mode::ModeNote, "/Text", KindsGesture::Tap, false},
        {"free text", Mode::ModeFreeText, "/FreeText", KindsGesture::Tap, false},
        {"signature", Mode::ModeSignature, "/Ink", KindsGesture::Tap, false},
        {"stamp", Mode::ModeStamp, "/Stamp", KindsGesture::Tap, false},
        {"image", Mode::ModeImage, "/Stamp", KindsGesture::Tap, false},
    };
    int textRow = 0, drawRow = 0, tapRow = 0;
    for (const KindsRow &row : rows) {
        SCOPED_TRACE(row.name);
        const qsizetype before = liveMarks(*reader->document()).size();
        QWidget *button = toolbar->widgetForAction(toolbar->actionForMode(row.mode));
        ASSERT_TRUE(button && button->isVisible()) << toolbar->itemNames().join(' ').toStdString();
        windowClick(button);
        if (row.gesture == KindsGesture::TextDrag) {
            ASSERT_EQ(toolbar->toolbarMode(), row.mode);
            const QRectF rect = wordRect(page, words.at(textRow++));
            WindowInput::drag(page, QPointF(rect.left() + 1, rect.center().y()), QPointF(rect.right() - 1, rect.center().y()));
        } else if (row.gesture == KindsGesture::Drag) {
            ASSERT_EQ(toolbar->toolbarMode(), row.mode);
            const double top = 0.5 + 0.035 * drawRow, left = drawRow % 2 ? 0.55 : 0.1;
            ++drawRow;
            const QPointF from = onPage(page, left, top), to = onPage(page, left + 0.3, top + 0.03);
            if (row.byTouch)
                WindowInput::touchDrag(page, from, to);
            else
                WindowInput::drag(page, from, to);
            QWidget *undo = barButton(toolbar, QStringLiteral("Undo"));
            ASSERT_NE(undo, nullptr);
            EXPECT_TRUE(undo->isEnabled()) << "a stroke was drawn";
            windowClick(barButton(toolbar, QStringLiteral("DoneDrawing")));
        } else {
            const QPointF at = onPage(page, 0.15 + 0.17 * tapRow, 0.84);
            ++tapRow;
            if (row.mode == Mode::ModeStamp) {
                // The picker opens under its button; a stamp of it goes onto the page.
                PVStampCell *cell = nullptr;
                ASSERT_TRUE(waitFor([&] { return (cell = findVisible<PVStampCell>()) != nullptr; }));
                windowClick(cell);
            } else {
                ASSERT_EQ(toolbar->toolbarMode(), row.mode);
                windowClick(page, at);
            }
            if (row.mode == Mode::ModeNote || row.mode == Mode::ModeFreeText) {
                QWidget *field = nullptr;
                ASSERT_TRUE(waitFor([&] {
                    if (row.mode == Mode::ModeNote) {
                        auto *editor = qobject_cast<PVNoteAnnotationController *>(toolbar->noteController());
                        field = editor && editor->isVisible() ? editor->textView() : nullptr;
                    } else {
                        auto *box = findVisible<PVFreeTextAnnotationView>();
                        field = box ? box->textView() : nullptr;
                    }
                    return field && field->isVisible();
                })) << "marks " << liveMarks(*reader->document()).size() << " before " << before << " mode " << toolbar->toolbarMode()
                    << " views " << page->findChildren<PVFreeTextAnnotationView *>().size();
                typeInto(field, row.mode == Mode::ModeNote ? QStringLiteral("Check the flap setting") : QStringLiteral("Fuel checked"));
                // A click on the page beside it ends the typing.
                windowClick(page, onPage(page, 0.97, 0.45));
                ASSERT_TRUE(waitFor([&] { return !field->isVisible() || !field->hasFocus(); }));
                ASSERT_TRUE(waitFor([&] { return !toolbar->noteController() || !toolbar->noteController()->isVisible(); }));
            } else if (row.mode == Mode::ModeSignature) {
                PVSignatureViewController *pad = nullptr;
                ASSERT_TRUE(waitFor([&] { return (pad = findVisible<PVSignatureViewController>()) != nullptr; }));
                QWidget *drawArea = pad->drawView();
                WindowInput::drag(drawArea, QRectF(drawArea->rect()).center() - QPointF(80, 10), QRectF(drawArea->rect()).center() + QPointF(80, 20));
                QPushButton *done = nullptr;
                for (QPushButton *candidate : pad->findChildren<QPushButton *>())
                    if (candidate->text() == QStringLiteral("Done"))
                        done = candidate;
                windowClick(done);
                ASSERT_TRUE(waitFor([&] { return !findVisible<PVSignatureViewController>(); }));
            }
        }
        ASSERT_TRUE(waitFor([&] { return liveMarks(*reader->document()).size() == before + 1; }))
            << "marks " << liveMarks(*reader->document()).size() << " before " << before;
    }
    for (bool day : {true, false}) {
        useTheme(day);
        grab(day ? QStringLiteral("pdf-kinds-window-day") : QStringLiteral("pdf-kinds-window-night"));
    }
    useTheme(true);

    windowClick(barButton(toolbar, QStringLiteral("Done")));
    ASSERT_TRUE(waitFor([&] { return !toolbar->isVisible(); }));
    windowClick(backButton(navigation));
    ASSERT_TRUE(waitFor([&] { return !findVisible<PVViewController>(); }));
    ASSERT_TRUE(waitFor([&] { return QFileInfo(path).size() > original.size(); }));
    EXPECT_TRUE(visibleAlerts().isEmpty()) << visibleAlerts().join('\n').toStdString();
    OVPhotoLibrary::setPickPathProvider(nullptr);

    const QByteArray saved = kindsFile(path);
    EXPECT_TRUE(saved.startsWith(original)) << "the old bytes are the new file's beginning";
    int exitCode = -1;
    const QByteArray check = kindsRun(QStringLiteral("qpdf"), {QStringLiteral("--check"), path}, &exitCode);
    EXPECT_EQ(exitCode, 0) << check.toStdString();
    // The page's own text is what it was; the box's typed words come with it, as text.
    QByteArray savedText = kindsRun(QStringLiteral("pdftotext"), {"-f", "1", "-l", "1", path, "-"});
    EXPECT_TRUE(savedText.contains("Fuel checked"));
    EXPECT_EQ(savedText.replace("Fuel checked\n\n", ""), originalText);
    const QStringList marks = kindsPypdfMarks(path);
    for (const KindsRow &row : rows) {
        const qsizetype wanted = std::count_if(rows.begin(), rows.end(), [&](const KindsRow &other) { return qstrcmp(other.subtype, row.subtype) == 0; });
        EXPECT_EQ(marks.count(QStringLiteral("%1 rect ap").arg(QLatin1String(row.subtype))), wanted) << row.name << "\n" << marks.join('\n').toStdString();
    }
    // pdftoppm draws the marks: the page differs from the unmarked one where they were made.
    QTemporaryDir renders;
    const QString unmarkedFile = QDir(renders.path()).filePath(QStringLiteral("unmarked.pdf"));
    ASSERT_TRUE(QFile::copy(kKindsManual, unmarkedFile));
    for (const QString &source : {unmarkedFile, path})
        kindsRun(QStringLiteral("pdftoppm"), {"-r", "50", "-f", "1", "-l", "1", "-png", "-singlefile", source,
                                              QDir(renders.path()).filePath(source == path ? QStringLiteral("marked") : QStringLiteral("unmarked"))});
    const QImage unmarked(QDir(renders.path()).filePath(QStringLiteral("unmarked.png")));
    const QImage marked(QDir(renders.path()).filePath(QStringLiteral("marked.png")));
    ASSERT_FALSE(marked.isNull());
    ASSERT_EQ(marked.size(), unmarked.size());
    // Each band of the page where marks were made holds pixels the unmarked page does not.
    for (const auto &[name, top, bottom] : {std::tuple{"markup", 0.0, 0.5}, std::tuple{"drawings", 0.5, 0.79}, std::tuple{"placed", 0.8, 1.0}}) {
        int changed = 0;
        for (int y = int(marked.height() * top); y < int(marked.height() * bottom); ++y)
            for (int x = 0; x < marked.width(); ++x)
                changed += marked.pixel(x, y) != unmarked.pixel(x, y);
        EXPECT_GT(changed, 50) << name;
    }

    reader = openManualByClicks();
    ASSERT_TRUE(reader);
    EXPECT_EQ(liveMarks(*reader->document()).size(), qsizetype(rows.size()));
    for (bool day : {true, false}) {
        useTheme(day);
        grab(day ? QStringLiteral("pdf-kinds-reopened-day") : QStringLiteral("pdf-kinds-reopened-night"));
    }
    useTheme(true);
}

// Quit with each drawing or markup mode chosen, by Ctrl+Q on the window, then the app's end as
// app/main.cpp runs it once the event loop is left (SIGTERM takes the same road): the quit is
// asked for, and the reader, its bar and the window go without a crash.
TEST_F(AnnotationKindsThroughWindow, QuittingWithEachDrawingModeChosenEndsCleanly)
{
    if (!QFile::exists(kKindsManual))
        GTEST_SKIP() << "texlive-latex-recommended-doc is not installed";
    ASSERT_TRUE(openManual());
    using Mode = PVAnnotationToolbar;
    for (const quint32 mode : {quint32(Mode::ModeInk), quint32(Mode::ModeRectangle), quint32(Mode::ModeEllipse), quint32(Mode::ModeLine),
                               quint32(Mode::ModeHighlight)}) {
        SCOPED_TRACE(mode);
        if (!findVisible<PVViewController>()) {
            ASSERT_TRUE(restartApp());
            ASSERT_TRUE(openManualByClicks());
        }
        PVViewController *reader = findVisible<PVViewController>();
        ASSERT_NE(reader, nullptr);
        int quitsAsked = 0;
        SceneDelegate::setQuitHandler([&quitsAsked] { ++quitsAsked; });
        PVAnnotationToolbar *toolbar = openAnnotationBar(reader);
        ASSERT_NE(toolbar, nullptr);
        windowClick(toolbar->widgetForAction(toolbar->actionForMode(mode)));
        ASSERT_EQ(toolbar->toolbarMode(), mode);
        QWidget *top = reader->window();
        top->activateWindow();
        ASSERT_TRUE(waitFor([&] { return top->isActiveWindow(); }));
        WindowInput::key(top, Qt::Key_Q, Qt::ControlModifier, QStringLiteral("q"));
        EXPECT_TRUE(waitFor([&] { return quitsAsked == 1; })) << "Ctrl+Q asks the app to quit";
        quitApp();
        EXPECT_EQ(PVViewController::liveInstanceCount(), 0);
    }
}

// A manual that cannot be written (read-only, and for a superuser a folder where the save's copy
// goes): a stroke drawn and the bar's Done clicked through the window, and the crew is told at
// once, in one alert, that the marks were not saved; the marks stay, and the way back, once the
// file can be written, saves them.
TEST_F(AnnotationKindsThroughWindow, AFailedSaveAfterDoneShowsOneAlertAtOnceAndKeepsTheMarks)
{
    if (!QFile::exists(kKindsManual))
        GTEST_SKIP() << "texlive-latex-recommended-doc is not installed";
    PVViewController *reader = openManual();
    ASSERT_TRUE(reader);
    const QString path = reader->document()->fileURL().toLocalFile();
    const QFileInfo info(path);
    const QString blocker = info.dir().filePath(QLatin1Char('.') + info.fileName() + QStringLiteral(".saving"));
    const QFileDevice::Permissions permissions = QFile::permissions(path);
    ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));
    ASSERT_TRUE(QDir().mkpath(blocker + QStringLiteral("/kept")));
    const QByteArray original = kindsFile(path);
    PVPageView *page = reader->pageViewForPage(0);
    OVNavigationController *navigation = navigationOf(reader);
    PVAnnotationToolbar *toolbar = openAnnotationBar(reader);
    ASSERT_NE(toolbar, nullptr);
    windowClick(toolbar->widgetForAction(toolbar->actionForMode(PVAnnotationToolbar::ModeInk)));
    ASSERT_EQ(toolbar->toolbarMode(), quint32(PVAnnotationToolbar::ModeInk));
    WindowInput::drag(page, onPage(page, 0.2, 0.6), onPage(page, 0.6, 0.65));
    ASSERT_TRUE(barButton(toolbar, QStringLiteral("Undo"))->isEnabled()) << "a stroke was drawn";
    windowClick(barButton(toolbar, QStringLiteral("DoneDrawing")));

    const QString failed = QStringLiteral("Annotations Not Saved: Your annotations could not be saved. They are kept and saved again later.");
    ASSERT_TRUE(waitFor([] { return !visibleAlerts().isEmpty(); })) << "the failed save is told at once";
    // Whatever else the bar's Done and its save have queued has run.
    TestWait::processEventsFor(300);
    EXPECT_EQ(visibleAlerts(), QStringList{failed});
    EXPECT_TRUE(reader->document()->hasDirtyAnnotations()) << "the stroke is kept for the next save";
    EXPECT_EQ(liveMarks(*reader->document()).size(), 1);
    EXPECT_EQ(kindsFile(path), original);
    EXPECT_TRUE(clickAlertButton(QStringLiteral("OK")));
    ASSERT_TRUE(waitFor([] { return visibleAlerts().isEmpty(); }));

    // The file can be written again: the way back saves the stroke, and tells nothing.
    ASSERT_TRUE(QDir(blocker).removeRecursively());
    ASSERT_TRUE(QFile::setPermissions(path, permissions));
    if (toolbar->isVisible())
        windowClick(barButton(toolbar, QStringLiteral("Done")));
    windowClick(backButton(navigation));
    ASSERT_TRUE(waitFor([&] { return !findVisible<PVViewController>(); }));
    EXPECT_TRUE(visibleAlerts().isEmpty()) << visibleAlerts().join('\n').toStdString();
    EXPECT_TRUE(kindsPypdfMarks(path).contains(QStringLiteral("/Ink rect ap"))) << kindsPypdfMarks(path).join('\n').toStdString();
}

// A truncated PDF in the Transfer Area, tapped: the crew is told it cannot be opened, and no
// reader comes up.
TEST_F(AnnotationKindsThroughWindow, ATruncatedPdfFromTheTransferAreaSaysItCannotBeOpened)
{
    if (!QFile::exists(kKindsManual))
        GTEST_SKIP() << "texlive-latex-recommended-doc is not installed";
    publishDemoContent();
    ASSERT_TRUE(startApp());
    ASSERT_TRUE(signInByClicks()) << visibleAlerts().join('\n').toStdString();
    const QString area = OVPathUtilities::applicationDocumentsFolderPath();
    ASSERT_TRUE(QDir().mkpath(area));
    const QByteArray whole = kindsFile(kKindsManual);
    QFile cut(QDir(area).filePath(QStringLiteral("cut-manual.pdf")));
    ASSERT_TRUE(cut.open(QIODevice::WriteOnly));
    cut.write(whole.left(whole.size() / 3));
    cut.close();
    ASSERT_TRUE(openTransferFileByClicks(QStringLiteral("cut-manual.pdf")));
    ASSERT_TRUE(waitFor([] { return !visibleAlerts().isEmpty(); }, 20000))
        << "reader " << (findVisible<PVViewController>() != nullptr);
    EXPECT_EQ(visibleAlerts(), QStringList{QStringLiteral("Error: Document cannot be opened")});
    EXPECT_EQ(findVisible<PVViewController>(), nullptr);
    grab(QStringLiteral("pdf-transfer-truncated"));
    EXPECT_TRUE(clickAlertButton(QStringLiteral("OK")));
    EXPECT_EQ(findVisible<PVViewController>(), nullptr) << "no reader behind the alert";
}

// With two-finger scrolling allowed while the bar locks the reader, Sketch on: a second finger
// turns the stroke under way into a pan that moves to the next page and draws nothing there; one
// finger then draws on that page, and the stroke becomes a mark of it.
TEST_F(AnnotationKindsThroughWindow, TwoFingersMoveThePagesWhileOneDraws)
{
    if (!QFile::exists(kKindsManual))
        GTEST_SKIP() << "texlive-latex-recommended-doc is not installed";
    PVViewController *reader = openManual();
    ASSERT_TRUE(reader);
    ASSERT_GE(reader->document()->pageCount(), 2u);
    PVAnnotationToolbar *toolbar = openAnnotationBar(reader);
    ASSERT_NE(toolbar, nullptr);
    toolbar->setAllowTwoFingerScrollPanDuringLock(true);
    windowClick(toolbar->widgetForAction(toolbar->actionForMode(PVAnnotationToolbar::ModeInk)));
    ASSERT_EQ(toolbar->toolbarMode(), quint32(PVAnnotationToolbar::ModeInk));
    EXPECT_TRUE(reader->documentController()->isTwoFingerScrollModeEnabled());

    // The fingers move over the window, not over the page they move: points on the sliding page
    // would run ahead of the fingers by what the pages moved, and so by when they were laid out.
    PVPageView *first = reader->pageViewForPage(0);
    QWidget *window = first->window();
    const QPointF one = first->mapTo(window, onPage(first, 0.75, 0.5)), two = first->mapTo(window, onPage(first, 0.9, 0.5));
    using State = QEventPoint::State;
    WindowInput::touch(window, {{State::Pressed, one}});
    WindowInput::touch(window, {{State::Updated, one + QPointF(-5, 0)}});
    WindowInput::touch(window, {{State::Stationary, one + QPointF(-5, 0)}, {State::Pressed, two}});
    // Past half a page: the pan turns the page however slowly the fingers went. The bars go as
    // the pan begins and the pages grow under the fingers half way: the pan stays where it was.
    PVPagingScrollView *pages = reader->pagingScrollView();
    const QRect laidOut = pages->geometry();
    const double across = pages->pageLength() * 0.55;
    for (int step = 1; step <= 10; ++step) {
        if (step == 6) {
            ASSERT_TRUE(waitFor([&] { return pages->geometry() != laidOut; })) << "the bars stay over the pan";
        }
        WindowInput::touch(window, {{State::Updated, one + QPointF(-5 - across * step / 10, 0)}, {State::Updated, two + QPointF(-across * step / 10, 0)}});
    }
    WindowInput::touch(window, {{State::Released, one + QPointF(-5 - across, 0)}, {State::Released, two + QPointF(-across, 0)}});
    EXPECT_TRUE(waitFor([&] { return reader->page() == 1; })) << "page " << reader->page();
    EXPECT_FALSE(barButton(toolbar, QStringLiteral("Undo"))->isEnabled()) << "two fingers drew nothing";

    PVPageView *second = nullptr;
    ASSERT_TRUE(waitFor([&] { return (second = reader->pageViewForPage(1)) && toolbar->drawViewForPage(1); }));
    WindowInput::touchDrag(second, onPage(second, 0.2, 0.3), onPage(second, 0.7, 0.4));
    EXPECT_TRUE(barButton(toolbar, QStringLiteral("Undo"))->isEnabled());
    windowClick(barButton(toolbar, QStringLiteral("DoneDrawing")));
    const auto inks = [&](quint64 page) {
        int count = 0;
        for (const PVAnnotationRef &annotation : reader->document()->annotationsForPage(page, PVAnnotationTypeInk).value_or(QList<PVAnnotationRef>()))
            count += !annotation->isDeleted();
        return count;
    };
    EXPECT_TRUE(waitFor([&] { return inks(1) == 1; }));
    EXPECT_EQ(inks(0), 0);
    EXPECT_FALSE(reader->documentController()->isTwoFingerScrollModeEnabled()) << "the mode goes with the lock";

    // Out of every mode, a tap on the page reaches the zoom view again: it shows or hides the bars.
    windowClick(barButton(toolbar, QStringLiteral("Done")));
    ASSERT_TRUE(waitFor([&] { return !toolbar->isVisible(); }));
    const bool shown = reader->hud()->isHUDVisible();
    windowClick(second, onPage(second, 0.5, 0.6));
    EXPECT_TRUE(waitFor([&] { return reader->hud()->isHUDVisible() != shown; })) << "bars shown " << shown;
}

// Free Text by the window: a tap, nothing typed, a click beside it; then a tap and words typed.
// After Done and the way back the file holds the typed box alone: the empty one was not kept.
TEST_F(AnnotationKindsThroughWindow, AFreeTextLeftEmptyIsNotSavedAndATypedOneIs)
{
    if (!QFile::exists(kKindsManual))
        GTEST_SKIP() << "texlive-latex-recommended-doc is not installed";
    PVViewController *reader = openManual();
    ASSERT_TRUE(reader);
    const QString path = reader->document()->fileURL().toLocalFile();
    PVPageView *page = reader->pageViewForPage(0);
    OVNavigationController *navigation = navigationOf(reader);
    PVAnnotationToolbar *toolbar = openAnnotationBar(reader);
    ASSERT_NE(toolbar, nullptr);
    for (const QString &typed : {QString(), QStringLiteral("Fuel checked")}) {
        SCOPED_TRACE(typed.toStdString());
        windowClick(toolbar->widgetForAction(toolbar->actionForMode(PVAnnotationToolbar::ModeFreeText)));
        ASSERT_EQ(toolbar->toolbarMode(), quint32(PVAnnotationToolbar::ModeFreeText));
        windowClick(page, onPage(page, typed.isEmpty() ? 0.2 : 0.5, 0.8));
        QWidget *field = nullptr;
        ASSERT_TRUE(waitFor([&] {
            auto *box = findVisible<PVFreeTextAnnotationView>([](PVFreeTextAnnotationView *view) { return view->textView(); });
            field = box ? box->textView() : nullptr;
            return field && field->isVisible();
        }));
        if (!typed.isEmpty())
            typeInto(field, typed);
        windowClick(page, onPage(page, 0.97, 0.45));
        ASSERT_TRUE(waitFor([&] { return !findVisible<PVFreeTextAnnotationView>([](PVFreeTextAnnotationView *box) { return box->textView(); }); }));
    }
    const auto liveFreeTexts = [&] {
        int count = 0;
        for (const PVAnnotationRef &mark : liveMarks(*reader->document()))
            count += mark->type() == PVAnnotationTypeFreeText;
        return count;
    };
    EXPECT_EQ(liveFreeTexts(), 1);
    windowClick(barButton(toolbar, QStringLiteral("Done")));
    ASSERT_TRUE(waitFor([&] { return !toolbar->isVisible(); }));
    windowClick(backButton(navigation));
    ASSERT_TRUE(waitFor([&] { return !findVisible<PVViewController>(); }));
    const QStringList saved = kindsPypdfMarks(path);
    EXPECT_EQ(saved.filter(QStringLiteral("/FreeText")), QStringList{QStringLiteral("/FreeText rect ap")}) << saved.join('\n').toStdString();
    EXPECT_TRUE(kindsRun(QStringLiteral("pdftotext"), {"-f", "1", "-l", "1", path, "-"}).contains("Fuel checked"));
}

// A rectangle, an ellipse and a line drawn by mouse at width 3, the bar's Done, the way back:
// pypdf reads /BS /W 3 on each, and the manual opened again has them at width 3.
TEST_F(AnnotationKindsThroughWindow, BoxesAndLinesDrawnAtAWidthAreSavedWithIt)
{
    if (!QFile::exists(kKindsManual))
        GTEST_SKIP() << "texlive-latex-recommended-doc is not installed";
    PVStyleManager *styles = PVStyleManager::sharedStyleManager();
    for (const char *type : {"Square", "Circle", "Line"})
        styles->setLastUsedValue(3.0, QStringLiteral("lineWidth"), QString::fromLatin1(type));
    PVViewController *reader = openManual();
    ASSERT_TRUE(reader);
    const QString path = reader->document()->fileURL().toLocalFile();
    PVPageView *page = reader->pageViewForPage(0);
    OVNavigationController *navigation = navigationOf(reader);
    PVAnnotationToolbar *toolbar = openAnnotationBar(reader);
    ASSERT_NE(toolbar, nullptr);
    int row = 0;
    for (const quint32 mode : {quint32(PVAnnotationToolbar::ModeRectangle), quint32(PVAnnotationToolbar::ModeEllipse), quint32(PVAnnotationToolbar::ModeLine)}) {
        SCOPED_TRACE(mode);
        windowClick(toolbar->widgetForAction(toolbar->actionForMode(mode)));
        ASSERT_EQ(toolbar->toolbarMode(), mode);
        const double top = 0.5 + 0.08 * row++;
        WindowInput::drag(page, onPage(page, 0.2, top), onPage(page, 0.6, top + 0.05));
        ASSERT_TRUE(barButton(toolbar, QStringLiteral("Undo"))->isEnabled()) << "a stroke was drawn";
        windowClick(barButton(toolbar, QStringLiteral("DoneDrawing")));
    }
    ASSERT_TRUE(waitFor([&] { return liveMarks(*reader->document()).size() == 3; }));
    windowClick(barButton(toolbar, QStringLiteral("Done")));
    ASSERT_TRUE(waitFor([&] { return !toolbar->isVisible(); }));
    windowClick(backButton(navigation));
    ASSERT_TRUE(waitFor([&] { return !findVisible<PVViewController>(); }));

    static const char *script = R"PY(
import sys
from pypdf import PdfReader
for ref in PdfReader(sys.argv[1]).pages[0].get('/Annots') or []:
    a = ref.get_object()
    if a.get('/Subtype') in ('/Square', '/Circle', '/Line'):
        bs = a.get('/BS')
        print(a.get('/Subtype'), float(bs.get('/W')) if bs is not None and '/W' in bs else 'none')
)PY";
    EXPECT_EQ(QString::fromUtf8(kindsRun(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromLatin1(script), path})).toStdString(),
              "/Square 3.0\n/Circle 3.0\n/Line 3.0\n");
    reader = openManualByClicks();
    ASSERT_TRUE(reader);
    const QList<PVAnnotationRef> marks = liveMarks(*reader->document());
    ASSERT_EQ(marks.size(), 3);
    for (const PVAnnotationRef &mark : marks)
        EXPECT_EQ(mark->lineWidth(), 3) << mark->description().toStdString();
}

// The PDF reader reached as a crew member reaches it: the app as app/main.cpp builds it, signed in
// and synchronised by clicks against the fake operator server, the operator's manual opened from
// the documentation tab's library, marked with the annotation bar and saved by leaving the reader.
// The operator's manual is a real one, with links of its own on its first page.
#include "pdf/Annotations/PVAnnotationKinds.h"
#include "pdf/Annotations/PVFreeTextAnnotation.h"
#include "pdf/Helper/PVGeometry.h"
#include "pdf/PVDocument.h"
#include "pdf/PVPageInfo.h"
#include "pdfreader/Controller/PVNoteAnnotationController.h"
#include "pdfreader/Controller/PVViewController.h"
#include "pdfreader/PVAnnotationBarButtonItem.h"
#include "pdfreader/Toolbar/PVAnnotationToolbar.h"
#include "pdfreader/Views/PVPageView.h"
#include "pdfreader/Views/PVSelectionView.h"
#include "pdf/PdfRoadFixture.h"
#include "support/AssembledApp.h"
#include "support/TestScreens.h"
#include "ui/OVNavigationController.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMouseEvent>
#include <QPalette>
#include <QPlainTextEdit>
#include <QProcess>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

const QString kPdfRoadManual = QStringLiteral("/usr/share/doc/texlive-doc/latex/caption/caption-light.pdf");
const QString kPdfRoadNote = QStringLiteral("Check the caption rules before the flight");

QByteArray pdfRoadRun(const QString &program, const QStringList &arguments, int *exitCode = nullptr)
{
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(60000);
    if (exitCode)
        *exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return process.readAllStandardOutput();
}

// The /Subtype of every annotation of the first page as qpdf reads it, with the note's text.
struct PdfRoadMarks
{
    QStringList subtypes;
    QStringList contents;
};

PdfRoadMarks pdfRoadFirstPageMarks(const QString &path)
{
    PdfRoadMarks marks;
    const QJsonObject json = QJsonDocument::fromJson(pdfRoadRun(QStringLiteral("qpdf"), {QStringLiteral("--json=2"), path})).object();
    const QJsonObject objects = json.value("qpdf").toArray().at(1).toObject();
    const auto object = [&](const QString &reference) { return objects.value("obj:" + reference).toObject().value("value").toObject(); };
    const QJsonObject page = object(json.value("pages").toArray().at(0).toObject().value("object").toString());
    QJsonValue annots = page.value("/Annots");
    if (annots.isString())
        annots = objects.value("obj:" + annots.toString()).toObject().value("value");
    for (const QJsonValue &entry : annots.toArray()) {
        const QJsonObject dictionary = entry.isString() ? object(entry.toString()) : entry.toObject();
        marks.subtypes << dictionary.value("/Subtype").toString();
        // qpdf marks a text string it gives as Unicode with "u:".
        const QString contents = dictionary.value("/Contents").toString();
        if (!contents.isEmpty())
            marks.contents << (contents.startsWith("u:") ? contents.mid(2) : contents);
    }
    return marks;
}

void pdfRoadMouse(QWidget *widget, QEvent::Type type, QPointF position)
{
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, position, widget->mapToGlobal(position), Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

class PdfReaderRoad : public PdfRoadFixture
{
protected:
    PVViewController *openOperatorsManual() { return openManualFrom(kPdfRoadManual); }

    // The page view's widget point of a point in top-down page points.
    static QPointF widgetPoint(PVPageView *page, QPointF topDown)
    {
        const auto info = page->pageInfo();
        const QPointF pdf(topDown.x(), info->pageRect().height() - topDown.y());
        return PVConvertPDFPointToViewPoint(0, pdf, info->pageRect(), page->bounds()) * page->zoomScale();
    }

    static QList<PVAnnotationRef> liveMarks(PVDocument &document, quint64 type)
    {
        QList<PVAnnotationRef> found;
        for (const PVAnnotationRef &annotation : document.annotationsForPage(0, type).value_or(QList<PVAnnotationRef>()))
            if (!annotation->isDeleted())
                found << annotation;
        return found;
    }

    static void clickAction(QToolBar *bar, QAction *action)
    {
        ASSERT_NE(action, nullptr);
        TestScreens::tapBarItem(bar, action);
        QApplication::processEvents();
    }
};

}

// A highlight dragged over a line of the abstract and a note tapped beside it, typed and closed;
// the bar's Done, then the reader left. The file on disk is whole, keeps its text and lists the
// manual's own links with the two new marks; opened again from the library, the marks show.
TEST_F(PdfReaderRoad, AManualFromTheOperatorMarkedByClicksIsSavedWholeAndShowsItsMarksAgain)
{
    if (!QFile::exists(kPdfRoadManual))
        GTEST_SKIP() << "texlive-latex-recommended-doc is not installed";
    const PdfRoadMarks before = pdfRoadFirstPageMarks(kPdfRoadManual);
    ASSERT_EQ(before.subtypes, QStringList(4, QStringLiteral("/Link")));

    PVViewController *reader = openOperatorsManual();
    ASSERT_TRUE(reader);
    const QString path = reader->document()->fileURL().toLocalFile();
    ASSERT_TRUE(QFile::exists(path)) << path.toStdString();
    PVPageView *page = reader->pageViewForPage(0);
    OVNavigationController *navigation = navigationOf(reader);
    ASSERT_NE(navigation, nullptr);

    QWidget *annotate = TestScreens::visibleBarButton(navigation, reader->annotationButtonItem());
    ASSERT_NE(annotate, nullptr);
    click(annotate);
    PVAnnotationToolbar *toolbar = reader->annotationButtonItem()->annotationToolbar();
    ASSERT_NE(toolbar, nullptr);
    ASSERT_TRUE(waitFor([&] { return toolbar->isVisible(); }));

    // "The caption-light package offers (limited) customization of captions in floating", the
    // abstract's first line.
    clickAction(toolbar, toolbar->actionForMode(PVAnnotationToolbar::ModeHighlight));
    ASSERT_EQ(toolbar->toolbarMode(), quint32(PVAnnotationToolbar::ModeHighlight));
    PVSelectionView *selection = toolbar->selectionViewForPage(0);
    ASSERT_NE(selection, nullptr);
    const QPointF from = widgetPoint(page, QPointF(185, 312)), to = widgetPoint(page, QPointF(472, 313));
    pdfRoadMouse(selection, QEvent::MouseButtonPress, from);
    for (int i = 1; i <= 6; ++i)
        pdfRoadMouse(selection, QEvent::MouseMove, from + (to - from) * (i / 6.0));
    pdfRoadMouse(selection, QEvent::MouseButtonRelease, to);
    ASSERT_EQ(liveMarks(*reader->document(), PVAnnotationTypeHighlight).size(), 1);

    clickAction(toolbar, toolbar->actionForMode(PVAnnotationToolbar::ModeNote));
    ASSERT_EQ(toolbar->toolbarMode(), quint32(PVAnnotationToolbar::ModeNote));
    selection = toolbar->selectionViewForPage(0);
    ASSERT_NE(selection, nullptr);
    const QPointF noteAt = widgetPoint(page, QPointF(90, 400));
    pdfRoadMouse(selection, QEvent::MouseButtonPress, noteAt);
    pdfRoadMouse(selection, QEvent::MouseButtonRelease, noteAt);
    ASSERT_EQ(liveMarks(*reader->document(), PVAnnotationTypeNote).size(), 1);
    auto *editor = qobject_cast<PVNoteAnnotationController *>(toolbar->noteController());
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(waitFor([&] { return editor->isVisible(); }));
    click(editor->textView()->viewport());
    typeInto(editor->textView(), kPdfRoadNote);
    grab(QStringLiteral("pdf-road-note-editor"));
    // A click beside the card closes it, and the text is kept.
    clickAt(page, widgetPoint(page, QPointF(500, 700)).toPoint());
    ASSERT_TRUE(waitFor([&] { return !editor->isVisible(); }));
    ASSERT_TRUE(waitFor([&] {
        const QList<PVAnnotationRef> notes = liveMarks(*reader->document(), PVAnnotationTypeNote);
        return notes.size() == 1 && notes.first()->contents() == kPdfRoadNote;
    }));

    QAction *done = nullptr;
    for (QAction *action : toolbar->actions())
        if (action->objectName() == QStringLiteral("Done"))
            done = action;
    clickAction(toolbar, done);
    ASSERT_TRUE(waitFor([&] { return !toolbar->isVisible(); }));
    useTheme(true);
    grab(QStringLiteral("pdf-road-marked-day"));
    useTheme(false);
    grab(QStringLiteral("pdf-road-marked-night"));
    useTheme(true);

    // Leaving the reader saves the marks into the file.
    const QByteArray original = [&] {
        QFile file(kPdfRoadManual);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    QWidget *back = backButton(navigation);
    ASSERT_NE(back, nullptr);
    click(back);
    ASSERT_TRUE(waitFor([&] { return !findVisible<PVViewController>(); }));
    ASSERT_TRUE(waitFor([&] { return QFileInfo(path).size() > original.size(); }));
    EXPECT_TRUE(visibleAlerts().isEmpty()) << visibleAlerts().join('\n').toStdString();

    int exitCode = -1;
    pdfRoadRun(QStringLiteral("qpdf"), {QStringLiteral("--check"), path}, &exitCode);
    EXPECT_EQ(exitCode, 0);
    EXPECT_TRUE(QString::fromUtf8(pdfRoadRun(QStringLiteral("pdftotext"), {"-f", "1", "-l", "1", path, "-"}))
                    .contains(QStringLiteral("offers (limited) customization of captions")));
    const PdfRoadMarks after = pdfRoadFirstPageMarks(path);
    EXPECT_EQ(after.subtypes.mid(0, 4), before.subtypes);
    EXPECT_EQ(after.subtypes.count(QStringLiteral("/Highlight")), 1) << after.subtypes.join(' ').toStdString();
    EXPECT_EQ(after.subtypes.count(QStringLiteral("/Text")), 1) << after.subtypes.join(' ').toStdString();
    EXPECT_TRUE(after.contents.contains(kPdfRoadNote)) << after.contents.join('|').toStdString();

    // Opened again by clicks: the note with its text and the highlight are the file's.
    reader = openManualByClicks();
    ASSERT_TRUE(reader);
    const QList<PVAnnotationRef> notes = liveMarks(*reader->document(), PVAnnotationTypeNote);
    ASSERT_EQ(notes.size(), 1);
    EXPECT_EQ(notes.first()->contents(), kPdfRoadNote);
    EXPECT_EQ(liveMarks(*reader->document(), PVAnnotationTypeHighlight).size(), 1);
    PVPageView *shown = reader->pageViewForPage(0);
    ASSERT_TRUE(waitFor([&] { return !shown->visibleAnnotationViews().isEmpty(); }));
    // The highlighted line stays readable: dark letters under the yellow, as beside it.
    const QRect line = QRectF(widgetPoint(shown, QPointF(200, 309)), widgetPoint(shown, QPointF(470, 317))).toRect();
    const auto darkest = [&] {
        const QImage image = shown->grab().toImage();
        int value = 255;
        for (int y = line.top(); y <= line.bottom(); ++y)
            for (int x = line.left(); x <= line.right(); ++x)
                value = std::min(value, qGray(image.pixel(x, y)));
        return value;
    };
    EXPECT_TRUE(waitFor([&] { return darkest() < 100; })) << "darkest under the highlight " << darkest();
    useTheme(true);
    grab(QStringLiteral("pdf-road-reopened-day"));
    useTheme(false);
    grab(QStringLiteral("pdf-road-reopened-night"));
    useTheme(true);
}

#include "pdf/ui/Views/PVTextSelectionView.h"

#include "core/OVDeviceIdiom.h"
#include "pdf/Annotations/PVAnnotationKinds.h"
#include "pdf/Helper/PVGeometry.h"
#include "pdf/PVDocument.h"
#include "pdf/PVPageInfo.h"
#include "pdf/TextParser/PVTextParser.h"
#include "pdf/ui/Controller/PVViewController.h"
#include "pdf/ui/Views/PVLoupeView.h"
#include "pdf/ui/Views/PVMenuController.h"
#include "pdf/ui/Views/PVPageView.h"
#include "pdf/ui/Views/PVScrollView.h"
#include "platform/foundation/OVUserDefaults.h"
#include "ui/OVThemeManager.h"

#include "AnnotationTestSupport.h"
#include "ReaderScreenFixture.h"
#include "support/PDFFixtureBuilder.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

const QString kTextSelectionManual = QStringLiteral("/usr/share/doc/shared-mime-info/shared-mime-info-spec.pdf");

void textSelectionMouse(QWidget *widget, QEvent::Type type, QPointF position)
{
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, position, widget->mapToGlobal(position), Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

// The words pdftotext finds on a page (1-based), boxes in top-down page points.
QList<std::pair<QString, QRectF>> textSelectionWords(const QString &path, int page)
{
    QProcess tool;
    tool.start(QStringLiteral("pdftotext"), {"-f", QString::number(page), "-l", QString::number(page), "-bbox", path, "-"});
    tool.waitForFinished(60000);
    const QString html = QString::fromUtf8(tool.readAllStandardOutput());
    static const QRegularExpression word(
        QStringLiteral("<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\">([^<]*)</word>"));
    QList<std::pair<QString, QRectF>> words;
    for (auto it = word.globalMatch(html); it.hasNext();) {
        const auto match = it.next();
        words.append({match.captured(5), QRectF(QPointF(match.captured(1).toDouble(), match.captured(2).toDouble()),
                                                QPointF(match.captured(3).toDouble(), match.captured(4).toDouble()))});
    }
    return words;
}

QStringList textSelectionTitles(const PVMenuItemList &items)
{
    QStringList titles;
    for (const PVMenuItemRef &item : items)
        titles << item->text().remove(PVMenuItem::imageMarker());
    return titles;
}

QToolButton *textSelectionMenuButton(const QString &identifier)
{
    QFrame *bar = PVMenuController::sharedMenuController()->menuBar();
    return bar ? bar->findChild<QToolButton *>(identifier) : nullptr;
}

class TextSelectionTest : public ReaderScreenFixture
{
protected:
    void TearDown() override
    {
        PVMenuController::sharedMenuController()->setMenuVisible(false, false);
        PVMenuController::sharedMenuController()->setMenuItems({});
        if (PVLoupeView::isSharedLoupeLoaded())
            PVLoupeView::sharedLoupe()->hideLoupeAnimated(false);
        reader.reset();
        ReaderScreenFixture::TearDown();
    }

    QString copyOf(const QString &source, const QString &name)
    {
        const QString path = QDir(appHome().rootPath()).filePath(name);
        QFile::remove(path);
        EXPECT_TRUE(QFile::copy(source, path));
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        return path;
    }

    PVPageView *showReader(const QString &path, QSize size = QSize(768, 1024))
    {
        reader = std::make_unique<PVViewController>(std::shared_ptr<PVDocument>(PVDocument::documentWithURL(QUrl::fromLocalFile(path))));
        reader->resize(size);
        reader->show();
        EXPECT_TRUE(TestWait::until([&] { return reader->viewDidAppearCalled() && reader->pageViewForPage(0); }, 30000));
        return reader->pageViewForPage(0);
    }

    // The scroll view's viewport point of a point in top-down page points (unrotated pages).
    static QPointF viewportPoint(PVPageView *page, QPointF topDown)
    {
        const auto info = page->pageInfo();
        const QPointF pdf(topDown.x(), info->pageRect().height() - topDown.y());
        const QPointF inPage = PVConvertPDFPointToViewPoint(0, pdf, info->pageRect(), page->bounds()) * page->zoomScale();
        return QPointF(page->mapTo(page->scrollView()->viewport(), QPoint(0, 0))) + inPage;
    }

    void grab(const QString &name)
    {
        const QString folder = qEnvironmentVariable("ORVANTA_SCREENSHOT_DIR", QDir(homePath()).filePath(QStringLiteral("png")));
        QDir().mkpath(folder);
        TestWait::processEventsFor(30);
        QImage image = reader->grab().toImage();
        // The loupe is a window of its own: painted in at its place.
        if (PVLoupeView::isSharedLoupeLoaded() && PVLoupeView::sharedLoupe()->alpha() > 0) {
            QPainter painter(&image);
            PVLoupeView *loupe = PVLoupeView::sharedLoupe();
            painter.drawImage(reader->mapFromGlobal(loupe->pos()), loupe->renderedContent());
        }
        EXPECT_TRUE(image.save(QStringLiteral("%1/%2.png").arg(folder, name)));
    }

    std::unique_ptr<PVViewController> reader;
};

TEST_F(TextSelectionTest, ALongPressAndAHandleDragSelectTheWordsAndHighlightLandsOverThemInTheSavedFile)
{
    if (!QFile::exists(kTextSelectionManual))
        GTEST_SKIP() << "shared-mime-info is not installed";
    const QString path = copyOf(kTextSelectionManual, "spec.pdf");
    PVPageView *page = showReader(path);
    ASSERT_NE(page, nullptr);
    QWidget *viewport = page->scrollView()->viewport();

    // "version 0.21 of the Shared MIME-info Database" of the first paragraph.
    const auto words = textSelectionWords(path, 1);
    QRectF line;
    QRectF first;
    QStringList expected;
    for (const auto &[text, box] : words) {
        if (box.top() > 314 && box.bottom() < 325 && box.left() > 148 && box.right() < 342) {
            line = line.isNull() ? box : line.united(box);
            first = first.isNull() ? box : first;
            expected << text;
        }
    }
    ASSERT_EQ(expected, QStringList({"version", "0.21", "of", "the", "Shared", "MIME-info", "Database"}));

    // A long press on the first word picks it under the round loupe.
    const QPointF press = viewportPoint(page, first.center());
    textSelectionMouse(viewport, QEvent::MouseButtonPress, press);
    PVTextSelectionView *selection = nullptr;
    ASSERT_TRUE(TestWait::until([&] {
        selection = PVTextSelectionView::selectionViewForPageView(page, false);
        return selection && selection->selectedWord();
    }, 20000));
    EXPECT_EQ(PVWord(selection->selectedWord()->glyphs()).stringValue(), QStringLiteral("version"));
    ASSERT_TRUE(PVLoupeView::isSharedLoupeLoaded());
    PVLoupeView *loupe = PVLoupeView::sharedLoupe();
    EXPECT_EQ(loupe->mode(), PVLoupeView::ModeRound);
    EXPECT_EQ(loupe->alpha(), 1);
    EXPECT_EQ(loupe->referenceView(), page->scrollView());
    grab(QStringLiteral("selection-loupe-day"));
    textSelectionMouse(viewport, QEvent::MouseButtonRelease, press);
    EXPECT_EQ(selection->selectedText(), QStringLiteral("version"));
    EXPECT_EQ(loupe->alpha(), 0);
    PVMenuController *menu = PVMenuController::sharedMenuController();
    ASSERT_TRUE(menu->isMenuVisible());
    EXPECT_EQ(menu->menuItemTitles().mid(0, 2), QStringList({"Copy", "Highlight"}));

    // The end handle dragged to the end of "Database" (the finger a little below the line, as it
    // holds the handle under the text).
    const QRectF handle = selection->endHandleFrame();
    const double zoom = page->zoomScale();
    const QPointF handleAt = QPointF(page->mapTo(viewport, QPoint(0, 0))) + handle.center() * zoom;
    textSelectionMouse(viewport, QEvent::MouseButtonPress, handleAt);
    EXPECT_EQ(selection->draggingHandle(), 1);
    const QPointF to = viewportPoint(page, QPointF(line.right() + 0.5, line.bottom() + 3));
    for (int i = 1; i <= 8; ++i)
        textSelectionMouse(viewport, QEvent::MouseMove, handleAt + (to - handleAt) * (i / 8.0));
    EXPECT_EQ(loupe->mode(), PVLoupeView::ModeRangedEnd);
    grab(QStringLiteral("selection-magnifier-day"));
    textSelectionMouse(viewport, QEvent::MouseButtonRelease, to);
    EXPECT_EQ(selection->selectedText(), expected.join(QLatin1Char(' ')));
    EXPECT_FALSE(selection->isDragHandleSelected());
    EXPECT_TRUE(selection->isBodyViewHidden() && selection->isLastLineViewHidden());
    ASSERT_TRUE(menu->isMenuVisible());
    grab(QStringLiteral("selection-menu-day"));
    OVThemeManager::sharedThemeManager()->nextTheme();
    page->update();
    grab(QStringLiteral("selection-menu-night"));
    OVThemeManager::sharedThemeManager()->nextTheme();

    // "Highlight" makes one highlight over the words.
    QToolButton *highlightButton = textSelectionMenuButton(QStringLiteral("Highlight"));
    ASSERT_NE(highlightButton, nullptr);
    highlightButton->click();
    EXPECT_FALSE(selection->hasSelection());
    QList<PVAnnotationRef> highlights;
    for (const PVAnnotationRef &annotation : reader->document()->annotationsForPage(0, PVAnnotationTypeHighlight).value_or(QList<PVAnnotationRef>()))
        if (!annotation->isDeleted())
            highlights << annotation;
    ASSERT_EQ(highlights.size(), 1);
    const auto highlight = std::dynamic_pointer_cast<PVHighlightAnnotation>(highlights.first());
    ASSERT_EQ(highlight->rects().size(), 1);
    const double height = page->pageInfo()->pageRect().height();
    const QRectF quad = highlight->rects().first().normalized();
    EXPECT_NEAR(quad.left(), line.left(), 1);
    EXPECT_NEAR(quad.right(), line.right(), 1);
    EXPECT_NEAR(quad.top(), height - line.bottom(), 1.5);
    EXPECT_NEAR(quad.bottom(), height - line.top(), 1.5);

    // Saved: poppler finds it over the words and draws it there.
    ASSERT_TRUE(reader->document()->saveChangedAnnotationsWithError());
    EXPECT_TRUE(AnnotationTestSupport::qpdfCheck(path));
    const QJsonArray found = AnnotationTestSupport::popplerAnnotations(path, 0);
    bool over = false;
    for (const QJsonValue &value : found) {
        const QJsonObject entry = value.toObject();
        if (entry.value("type").toString() != QLatin1String("POPPLER_ANNOT_HIGHLIGHT"))
            continue;
        const QJsonArray area = entry.value("area").toArray();
        over = std::abs(area.at(0).toDouble() - line.left()) < 2 && std::abs(area.at(2).toDouble() - line.right()) < 2;
    }
    EXPECT_TRUE(over) << QJsonDocument(found).toJson().toStdString();
    QProcess pdftoppm;
    const QString base = QDir(appHome().rootPath()).filePath("highlighted");
    pdftoppm.start("pdftoppm", {"-r", "72", "-f", "1", "-l", "1", "-png", "-singlefile", path, base});
    ASSERT_TRUE(pdftoppm.waitForFinished(120000));
    const QImage shown(base + ".png");
    ASSERT_FALSE(shown.isNull());
    // Between the words' letters the paper is tinted: more blue lost than red.
    int tinted = 0;
    for (int x = int(line.left()) + 1; x < int(line.right()); x += 2) {
        const QColor pixel = shown.pixelColor(x, int(line.top()) + 1);
        tinted += pixel.red() > 180 && pixel.blue() < pixel.red() - 40;
    }
    EXPECT_GT(tinted, 20);
}

}

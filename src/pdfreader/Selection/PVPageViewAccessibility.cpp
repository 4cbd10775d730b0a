/*
 * Lets assistive technology read a page view and turn its pages. Once the factory is installed, Qt
 * gets an accessible interface for a page view, and that interface passes text requests and
 * page-turn actions to the static helpers. The helpers read from the text parser of the page the
 * view shows at that moment and keep nothing between calls. A line number is an index into that
 * parser's lines, so it has a meaning only while the view stays on the same page.
 */
#include "pdfreader/Selection/PVPageViewAccessibility.h"

#include "pdf/Helper/PVGeometry.h"
#include "pdf/PVDocument.h"
#include "pdf/PVPageInfo.h"
#include "pdf/TextParser/PVTextParser.h"
#include "pdfreader/Controller/PVReaderHUD.h"
#include "pdfreader/Controller/PVViewController.h"
#include "pdfreader/Views/PVPageView.h"

namespace {

// Qt calls this with an object's class name and then its base class names. A null answer leaves
// the object to other factories; an interface returned here is owned by Qt's accessibility cache.
QAccessibleInterface *pageViewAccessibleFactory(const QString &className, QObject *object)
{
    if (auto *pageView = qobject_cast<PVPageView *>(object); pageView && className.startsWith(QLatin1String("PV")))
        return new PVPageViewAccessibleInterface(pageView);
    return nullptr;
}

}

// Converts the point to PDF space, takes the first glyph found there and searches the parser's
// lines for it. Glyphs are compared by address, so the search relies on the document and the
// parser handing out the same glyph objects.
qsizetype PVPageViewAccessibility::lineNumberForPoint(PVPageView *pageView, const QPointF &viewPoint)
{
    if (!pageView || !pageView->document() || !pageView->pageInfo())
        return -1;
    const QPointF pdf = PVConvertViewPointToPDFPoint(0, viewPoint, pageView->pageInfo()->rotatedPageRect(), pageView->bounds());
    const PVPageObjects objects = pageView->document()->objectsAtPDFPoint(pdf, pageView->page(), {{kPVObjectsGlyphs, true}});
    if (!objects.glyphs || objects.glyphs->isEmpty())
        return -1;
    const PVGlyph *glyph = objects.glyphs->first().get();
    const auto parser = pageView->document()->textParserForPage(pageView->page());
    if (!parser)
        return -1;
    parser->ensureTextBlocksAreParsed();
    const QList<PVTextLineRef> lines = parser->lines();
    for (qsizetype i = 0; i < lines.size(); ++i)
        for (const PVGlyphRef &member : lines.at(i)->glyphs())
            if (member.get() == glyph)
                return i;
    return -1;
}

QString PVPageViewAccessibility::contentForLine(PVPageView *pageView, qsizetype line)
{
    const auto parser = pageView && pageView->document() ? pageView->document()->textParserForPage(pageView->page()) : nullptr;
    if (!parser)
        return QString();
    parser->ensureTextBlocksAreParsed();
    const QList<PVTextLineRef> lines = parser->lines();
    // The range check also takes the -1 of lineNumberForPoint, which gives an empty string.
    return line >= 0 && line < lines.size() ? lines.at(line)->stringValue() : QString();
}

QRect PVPageViewAccessibility::frameForLine(PVPageView *pageView, qsizetype line)
{
    const auto parser = pageView && pageView->document() ? pageView->document()->textParserForPage(pageView->page()) : nullptr;
    if (!parser || !pageView->pageInfo())
        return QRect();
    parser->ensureTextBlocksAreParsed();
    const QList<PVTextLineRef> lines = parser->lines();
    if (line < 0 || line >= lines.size())
        return QRect();
    const QRectF inView = PVConvertPDFRectToViewRect(0, lines.at(line)->frame(), pageView->pageInfo()->rotatedPageRect(), pageView->bounds());
    // The converted rectangle is still without zoom. At zoom 2, a line at (10, 20) sized 100 × 12
    // becomes (20, 40) sized 200 × 24 before it is mapped to the screen. A zoom of zero or less
    // counts as 1.
    const double zoom = pageView->zoomScale() > 0 ? pageView->zoomScale() : 1;
    const QRectF inWidget(inView.topLeft() * zoom, inView.size() * zoom);
    return QRect(pageView->mapToGlobal(inWidget.topLeft().toPoint()), inWidget.size().toSize());
}

QString PVPageViewAccessibility::pageContent(PVPageView *pageView)
{
    const auto parser = pageView && pageView->document() ? pageView->document()->textParserForPage(pageView->page()) : nullptr;
    return parser ? parser->text().replace(QLatin1Char('\n'), QLatin1Char(' ')) : QString();
}

// Returns the reader's own answer on whether it scrolled, or false without a reader. The controls
// are hidden first, even if no page turn follows.
bool PVPageViewAccessibility::scroll(PVPageView *pageView, bool next)
{
    PVViewController *reader = pageView ? pageView->pdfController() : nullptr;
    if (!reader)
        return false;
    reader->hud()->hideControlsAnimated(true);
    return next ? reader->scrollToNextPageAnimated(true) : reader->scrollToPreviousPageAnimated(true);
}

void PVPageViewAccessibility::install()
{
    // The static's initialiser runs once, so repeated calls do not register the factory again.
    static const bool installed = [] {
        QAccessible::installFactory(pageViewAccessibleFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

PVPageViewAccessibleInterface::PVPageViewAccessibleInterface(PVPageView *pageView)
    : QAccessibleWidget(pageView, QAccessible::Document)
{
}

QString PVPageViewAccessibleInterface::text(QAccessible::Text type) const
{
    auto *pageView = static_cast<PVPageView *>(widget());
    // Page indexes start at 0, so page 0 is announced as "Page 1".
    if (type == QAccessible::Name)
        return QStringLiteral("Page %1").arg(pageView->page() + 1);
    if (type == QAccessible::Value || type == QAccessible::Description)
        return PVPageViewAccessibility::pageContent(pageView);
    return QAccessibleWidget::text(type);
}

// This list replaces the one of QAccessibleWidget, and doAction answers the same two names;
// another name does nothing there.
QStringList PVPageViewAccessibleInterface::actionNames() const
{
    return {QAccessibleActionInterface::nextPageAction(), QAccessibleActionInterface::previousPageAction()};
}

void PVPageViewAccessibleInterface::doAction(const QString &actionName)
{
    auto *pageView = static_cast<PVPageView *>(widget());
    if (actionName == QAccessibleActionInterface::nextPageAction())
        PVPageViewAccessibility::scroll(pageView, true);
    else if (actionName == QAccessibleActionInterface::previousPageAction())
        PVPageViewAccessibility::scroll(pageView, false);
}

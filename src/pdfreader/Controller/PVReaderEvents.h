/*
 * Gives a reader screen one place through which its events reach the delegate, so callers need not
 * test for a delegate themselves. Questions return a permission, taps and presses return whether
 * they were handled, menus and annotation views return what to use instead of the proposal, and
 * the rest are plain reports. Nothing is queued or remembered: the answer depends on the reader's
 * current state and its delegate. A question and its matching report are not linked here, so the
 * caller asks, acts on the answer and then reports.
 */
#pragma once

#include "pdf/Annotations/PVAnnotationParser.h"
#include "pdf/TextParser/PVGlyph.h"
#include "pdf/TextParser/PVImageInfo.h"
#include "pdfreader/Views/PVMenuController.h"

#include <QObject>
#include <QPointF>
#include <QRectF>

#include <memory>

class PVDocument;
class PVLinkAnnotationBaseView;
class PVPageView;
class PVScrollView;
class PVViewController;
class QWidget;

// The events of one reader screen's page views, scroll views and annotation views, handed on to
// the reader's delegate with the reader as sender; without a delegate each gives the reader's own
// answer (allowed, not handled, the items as they are). The reader owns it. Main thread only.
class PVReaderEvents : public QObject
{
    Q_OBJECT
public:
    explicit PVReaderEvents(PVViewController *reader);
    ~PVReaderEvents() override;

    bool delegateShouldSetDocument(PVDocument *document);
    // Takes a page number where the next method takes the view; use it when only the number is at
    // hand. It ends in the same report.
    void delegateDidShowPage(quint64 page);
    void delegateDidShowPageView(PVPageView *pageView);
    void delegateDidRenderPageView(PVPageView *pageView);
    void delegateDidLoadPageView(PVPageView *pageView);
    void delegateWillUnloadPageView(PVPageView *pageView);
    void delegateDidBeginPageDragging(QWidget *scrollView);
    void delegateDidEndPageScrollingAnimation(QWidget *scrollView);
    void delegateDidBeginZooming(PVScrollView *scrollView);
    void delegateDidEndZooming(PVScrollView *scrollView, double scale);
    bool delegateDidTapOnPageView(PVPageView *pageView, const QPointF &point);
    bool delegateDidLongPressOnPageView(PVPageView *pageView, const QPointF &point);
    // The definitions write PVAnnotationRef for this parameter; both must name the same type, or
    // the definitions would not match these declarations.
    bool delegateDidTapOnAnnotation(const std::shared_ptr<PVAnnotation> &annotation, const QPointF &annotationPoint, QWidget *annotationView,
                                    PVPageView *pageView, const QPointF &viewPoint);
    bool delegateShouldDisplayAnnotation(const std::shared_ptr<PVAnnotation> &annotation, PVPageView *pageView);
    // Continue with the returned view, not with the one passed in.
    PVLinkAnnotationBaseView *delegateAnnotationViewForAnnotation(PVLinkAnnotationBaseView *view, const std::shared_ptr<PVAnnotation> &annotation,
                                                                  PVPageView *pageView);
    void delegateWillShowAnnotationView(PVLinkAnnotationBaseView *view, PVPageView *pageView);
    void delegateDidShowAnnotationView(PVLinkAnnotationBaseView *view, PVPageView *pageView);
    bool delegateShouldSelectAnnotation(const std::shared_ptr<PVAnnotation> &annotation, PVPageView *pageView);
    void delegateDidSelectAnnotation(const std::shared_ptr<PVAnnotation> &annotation, PVPageView *pageView);
    bool delegateShouldSelectText(const QString &text, const PVGlyphList &glyphs, const QRectF &rect, PVPageView *pageView);
    void delegateDidSelectText(const QString &text, const PVGlyphList &glyphs, const QRectF &rect, PVPageView *pageView);
    // The menus' items as the delegate would have them; none before the reader has appeared.
    PVMenuItemList delegateShouldShowMenuItemsForSelectedText(const PVMenuItemList &items, const QRectF &targetRect, const QString &text,
                                                              const QRectF &textRect, PVPageView *pageView);
    PVMenuItemList delegateShouldShowMenuItemsForSelectedImage(const PVMenuItemList &items, const QRectF &targetRect, const PVImageInfo &image,
                                                               const QRectF &imageRect, PVPageView *pageView);
    PVMenuItemList delegateShouldShowMenuItemsForAnnotation(const PVMenuItemList &items, const QRectF &targetRect, const PVAnnotationRef &annotation,
                                                            const QRectF &annotationRect, PVPageView *pageView);

private:
    // Not owned. Serves as the sender in the delegate calls and as the source of the delegate and
    // of the "has appeared" state.
    PVViewController *m_reader;
};

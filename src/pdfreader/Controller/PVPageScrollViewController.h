#pragma once

#include "pdfreader/Controller/PVTransitionProtocol.h"
#include "pdfreader/PVBaseScrollView.h"

#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QSet>

class PVScrollView;
class PVViewController;

// The paging scroll view: one page position per page width (or height), snapping to a position
// when a drag ends. Drags reach it from the zoom scroll views on it, which pass on what the
// zoomed page cannot take.
class PVPagingScrollView : public PVBaseScrollView
{
    Q_OBJECT
public:
    explicit PVPagingScrollView(QWidget *parent = nullptr);
    QWidget *container() const { return m_container; }
    bool isHorizontal() const { return m_horizontal; }
    void setHorizontal(bool horizontal) { m_horizontal = horizontal; }
    // The distance between two positions along the axis.
    double pageLength() const { return m_pageLength; }
    void setPageLength(double length) { m_pageLength = length; }
    void beginDrag();
    void dragBy(const QPointF &delta);
    // Snaps to the position the drag (and its speed, in points per second) points at.
    void endDrag(const QPointF &velocity);
    // After a new page length during a drag: the drag holds the same place between the positions.
    void keepDragAfterLengthChange(double previousLength);

Q_SIGNALS:
    void didScroll();
    void willBeginDragging();
    void didEndDragging(bool decelerate);
    void didEndDecelerating();
    void didEndScrollingAnimation();

protected:
    void scrollViewDidScroll() override { Q_EMIT didScroll(); }
    void scrollViewDidEndScrollingAnimation() override { Q_EMIT didEndScrollingAnimation(); }
    void scrollViewDidEndDecelerating() override { Q_EMIT didEndDecelerating(); }
    void layoutContentWidget() override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QWidget *m_container = nullptr;
    bool m_horizontal = true;
    double m_pageLength = 0;
    QPointF m_dragStartOffset;
};

// The default content controller: one zoom scroll view per visible page position on a paging
// scroll view, made for the positions that come into view and recycled when they leave it. It
// tells the reader which page is current after every scroll. Main thread only.
class PVPageScrollViewController : public QObject, public PVTransitionProtocol
{
    Q_OBJECT
public:
    explicit PVPageScrollViewController(PVViewController *pdfController);
    ~PVPageScrollViewController() override;

    PVPagingScrollView *pagingScrollView() const { return m_pagingScrollView; }
    PVViewController *pdfController() const override { return m_pdfController; }
    void setPdfController(PVViewController *controller) override;
    void setPage(quint64 page, bool animated) override;
    QList<quint64> visiblePageNumbers() const override;
    PVPageView *pageViewForPage(quint64 page) const override;
    QList<PVPageView *> visiblePageViews() const override;
    void reloadData() override;

    void tilePagesForced(bool forced);
    void updatePagingContentSize();
    void configureScrollView(PVScrollView *scrollView, quint64 index);
    void convertPageOnDualModeChange(PVScrollView *scrollView, quint64 currentPage);
    QRectF frameForPageInScrollView() const;
    QRectF frameForViewAtIndex(quint64 index) const;
    QRectF boundsForPagingScrollView() const;
    bool isHorizontal() const;
    double pagePadding() const { return m_pagePadding; }
    const QSet<PVScrollView *> &visiblePages() const { return m_visiblePages; }
    const QSet<PVScrollView *> &recycledPages() const { return m_recycledPages; }
    void recyclePage(PVScrollView *scrollView);
    PVScrollView *dequeueRecycledPage();
    bool isDisplayingPageForIndex(quint64 index) const;
    bool isRotationActive() const { return m_rotationActive; }
    void setRotationActive(bool active) override;
    void didReceiveMemoryWarning() override;
    // The view changed its frame: the positions follow the new size, the page stays.
    void viewWillLayoutSubviews() override;

private:
    QPointer<PVViewController> m_pdfController;
    QPointer<PVPagingScrollView> m_pagingScrollView;
    double m_pagePadding = 20;
    QSet<PVScrollView *> m_visiblePages;
    QSet<PVScrollView *> m_recycledPages;
    QRectF m_renderedRect;
    bool m_rotationActive = false;
    bool m_rotationAnimationActive = false;
    bool m_frameChangeActive = false;
    bool m_isTilingActive = false;
};

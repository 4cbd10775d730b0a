#pragma once

#include "pdfreader/Controller/PVTransitionProtocol.h"

#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QSet>
#include <QSizeF>

#include <map>
#include <utility>
#include <vector>

class PVContentScrollView;
class PVPageView;
class PVViewController;
class QWidget;

// The content controller of the continuous mode: every page one after another in one strip,
// down the screen (or across it when the reader scrolls horizontally), without paging. The strip
// is this controller's view inside a content scroll view, which zooms it as a whole. Page views
// exist only for the pages whose frames meet the visible part of the strip; they are reused as
// pages scroll out of sight. The page mostly in view (the first one wholly inside it, else the
// first one that shows) is reported to the reader as current.
//
// Page frames are computed for all pages at once, once per bounds size of the scroll view, and
// kept until the document, the padding or the reader changes. Main thread only.
class PVContinuousScrollViewController : public QObject, public PVTransitionProtocol
{
    Q_OBJECT
public:
    explicit PVContinuousScrollViewController(PVViewController *pdfController);
    ~PVContinuousScrollViewController() override;

    // ---- The reader's operations ----
    void setPage(quint64 page, bool animated) override;
    QList<quint64> visiblePageNumbers() const override;
    PVPageView *pageViewForPage(quint64 page) const override;
    QList<PVPageView *> visiblePageViews() const override;
    PVViewController *pdfController() const override { return m_pdfController; }
    void setPdfController(PVViewController *controller) override;
    void reloadData() override;
    void viewWillLayoutSubviews() override;
    void didReceiveMemoryWarning() override;
    void setRotationActive(bool active) override { m_rotationActive = active; }

    PVContentScrollView *scrollView() const { return m_scrollView; }
    // The strip itself.
    QWidget *view() const { return m_view; }
    double pagePadding() const { return m_pagePadding; }
    void setPagePadding(double padding);
    bool isHorizontal() const;
    quint64 targetPage() const { return m_targetPage; }
    void setTargetPage(quint64 page);
    bool isViewVisible() const { return m_viewVisible; }

    // ---- Layout ----
    // The frame of a page in the unzoomed strip; a zero rect for an index past the last page or
    // a scroll view without size.
    QRectF frameForViewAtIndex(quint64 index);
    void invalidateCache();
    // The frame blocks computed so far (one per bounds size).
    int cachedFrameBlockCount() const { return int(m_frameCache.size()); }
    void updatePagingContentSize();
    void tilePagesForced(bool forced);
    void configurePage(PVPageView *pageView, quint64 page);
    // The offset inside the current page.
    QPointF compensatedContentOffset();
    const QSet<PVPageView *> &visiblePages() const { return m_visiblePages; }
    const QSet<PVPageView *> &recycledPages() const { return m_recycledPages; }
    void recyclePage(PVPageView *pageView);
    PVPageView *dequeueRecycledPage();
    bool isDisplayingPageForIndex(quint64 page) const;
    void didBecomeVisible();
    void viewWillDisappear();

private:
    using SizeKey = std::pair<double, double>;
    double fitScale(const QSizeF &size, const QSizeF &bounds) const;
    QSizeF boundsSize() const;
    void scrollViewDidScroll();
    void scrollViewDidZoom();

    QPointer<PVViewController> m_pdfController;
    QPointer<PVContentScrollView> m_scrollView;
    QPointer<QWidget> m_view;
    double m_pagePadding = 20;
    QSet<PVPageView *> m_visiblePages;
    QSet<PVPageView *> m_recycledPages;
    quint64 m_targetPage = 0;
    bool m_targetPageSet = false;
    bool m_viewVisible = false;
    bool m_isUpdatingPagingContentSize = false;
    bool m_rotationActive = false;
    bool m_isTiling = false;
    QSizeF m_lastFrameSize;
    std::map<SizeKey, std::vector<QRectF>> m_frameCache;
    const std::vector<QRectF> *m_currentCache = nullptr;
    QSizeF m_currentCacheSize;
};

#pragma once

#include <QHash>
#include <QList>
#include <QPointer>
#include <QSizeF>
#include <QWidget>

#include "pdf/Cache/PVCache.h"

#include <QLabel>

class PVAnnotation;
class PVViewController;

// The strip at the bottom of the reader's HUD that scrubs through a long document: tiny page
// thumbnails sampled over the whole document (the first slot page 0, the last the last page,
// pages increasing), a larger marker over the current page (two in a spread), and a finger
// dragged along it turning the pages as it moves. One slot, or a bar narrower than a thumbnail,
// still reaches page 0 and the last page. Thumbnails the cache does not hold yet show a grey
// placeholder until the cache delivers them (the bar is one of its delegates). Main thread.
class PVScrobbleBar : public QWidget, public PVCacheDelegate
{
    Q_OBJECT
public:
    explicit PVScrobbleBar(QWidget *parent = nullptr);
    ~PVScrobbleBar() override;

    PVViewController *pdfController() const { return m_pdfController; }
    void setPdfController(PVViewController *controller);
    quint64 page() const { return m_page; }
    void setPage(quint64 page);

    double leftBorderMargin() const { return m_leftBorderMargin; }
    double rightBorderMargin() const { return m_rightBorderMargin; }
    double thumbnailMargin() const { return m_thumbnailMargin; }
    bool allowTapsOutsidePageArea() const { return m_allowTapsOutsidePageArea; }
    void setAllowTapsOutsidePageArea(bool allow) { m_allowTapsOutsidePageArea = allow; }

    // ---- Geometry ----
    bool isSmallToolbar() const;
    double scrobbleBarHeight() const { return isSmallToolbar() ? 32 : 44; }
    QSizeF scrobbleBarThumbSize() const { return isSmallToolbar() ? QSizeF(14, 21) : QSizeF(22, 28); }
    QSizeF scrobbleBarMarkerSize() const;
    double availableWidth() const;
    quint64 thumbCountForPageCount(quint64 pageCount) const;
    double contentWidth() const;
    double leftBorder() const;
    quint64 thumbCount() const { return m_thumbCount; }
    // The page of each slot, left to right, for the count of slots and pages.
    static QList<quint64> sampledPages(quint64 thumbCount, quint64 pageCount);
    // The marker's left edge for its width at the page.
    double leftPosForThumbSize(double width, quint64 page) const;
    // The page a touch at x in the bar selects, or -1 when the touch is outside the strip and
    // such touches are not allowed.
    qint64 pageForTouchX(double x) const;

    // Rebuilds the thumbnails on the next turn of the event loop (requests coalesce).
    void updateToolbarAnimated(bool animated);
    void rebuildNow();
    // The thumbnails shown, by slot (tests).
    QList<QWidget *> thumbnailViews() const;
    QWidget *pageMarker() const { return m_marker; }
    QWidget *secondPageMarker() const { return m_marker2; }

    // ---- PVCacheDelegate ----
    void didCacheImage(const QImage &image, const PVDocumentRef &document, quint64 page, const QSizeF &size) override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    quint64 pageCount() const;
    void updatePageMarker(bool forced);
    bool processTouch(double x, bool animated);
    QLabel *makeThumb(quint64 page, const QSizeF &size, quint64 options) const;
    void annotationChanged(const PVAnnotation &annotation, const PVAnnotation *original);

    QPointer<PVViewController> m_pdfController;
    quint64 m_page = 0;
    double m_leftBorderMargin = 2;
    double m_rightBorderMargin = 2;
    double m_thumbnailMargin = 2;
    double m_pageMarkerSizeMultiplier = 1.35;
    bool m_allowTapsOutsidePageArea = true;
    quint64 m_thumbCount = 0;
    qint64 m_pageMarkerPage = -1;
    qint64 m_lastTouchedPage = -1;
    bool m_touchInProgress = false;
    bool m_rebuildPending = false;
    QList<QPointer<QWidget>> m_thumbs;
    QLabel *m_marker = nullptr;
    QLabel *m_marker2 = nullptr;
    QMetaObject::Connection m_pageConnection;
    // The cache whose delegate the bar is (tests make the shared one afresh).
    QPointer<PVCache> m_cache;
};

#pragma once

#include "pdfreader/Views/PVThumbnailBar.h"

#include <QList>
#include <QMarginsF>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QSizeF>

#include <optional>

class PVViewController;
class QVariantAnimation;
class QWidget;

// The grid of page thumbnails of one reader screen (view mode 1) and the switch between it and
// the pages: the grid is made on first use, as the class the reader's overrides name, and shows
// over the content while the view mode is the grid; an animated switch flies the pictures of the
// pages shown between the pages and their tiles. The reader owns it and asks it to follow the
// view mode. Main thread only.
class PVReaderGrid : public QObject, public PVThumbnailViewControllerDelegate
{
    Q_OBJECT
public:
    explicit PVReaderGrid(PVViewController *reader);
    ~PVReaderGrid() override;

    // The grid, made on first use.
    PVThumbnailViewController *thumbnailController();
    // The grid (none until it was made).
    PVThumbnailViewController *gridView() const { return m_thumbnailController; }
    bool isThumbnailControllerLoaded() const { return m_thumbnailController != nullptr; }
    void destroyThumbnailController();
    // A tile chosen: the pages again, at the tile's page (of the tile's document, through the
    // container, in a grid over several documents).
    void thumbnailViewControllerDidSelectPage(PVThumbnailViewController *controller, quint64 page, PVDocument *document) override;
    // The grid's tile size and its margins round the tiles (15 on every side by default).
    QSizeF thumbnailSize() const;
    void setThumbnailSize(const QSizeF &size);
    QMarginsF thumbnailMargin() const { return m_thumbnailMargin; }
    void setThumbnailMargin(const QMarginsF &margin);
    // Hands the document, size and margins to the grid, when there is one, and reloads it.
    void updateThumbnailController();

    // Shows the grid or the pages as the reader's view mode says, with the HUD following; animated
    // (and allowed, and on screen) the pictures fly.
    void updateForViewModeAnimated(bool animated);
    // While an animated switch of the view mode runs: the page pictures flying between the
    // pages and their grid tiles (each with its start and end in the reader's view).
    bool isViewModeAnimating() const { return !m_zoomFlights.isEmpty(); }
    struct ZoomFlight
    {
        QPointer<QWidget> image;
        QRectF from;
        QRectF to;
        QPointer<QWidget> hiddenCell;
    };
    const QList<ZoomFlight> &viewModeZoomFlights() const { return m_zoomFlights; }
    static constexpr int kViewModeZoomDurationMs = 250;

Q_SIGNALS:
    // The pictures of an animated switch have landed.
    void viewModeZoomFinished();

private:
    void startViewModeZoom(bool toGrid);
    void finishViewModeZoom();

    PVViewController *m_reader;
    QPointer<PVThumbnailViewController> m_thumbnailController;
    std::optional<QSizeF> m_thumbnailSize;
    QMarginsF m_thumbnailMargin{15, 15, 15, 15};
    QList<ZoomFlight> m_zoomFlights;
    QPointer<QVariantAnimation> m_zoomAnimation;
};

#pragma once

#include "pdf/Renderer/PVRenderQueue.h"
#include "pdfreader/Annotations/PVLinkAnnotationView.h"

#include <QImage>
#include <QRectF>

class QLabel;

// A view bound to one annotation that follows the annotation's changes: a change of the
// annotation redraws it (a change of place only moves it), and a copy that replaces it (an
// edited annotation stored in the file) keeps the view. A redraw is asked for only when the size
// changed by more than half a point, so a moved view is never drawn anew. Main thread only; the
// change notifications it hears are handled on the thread that posts them.
class PVGenericAnnotationView : public PVLinkAnnotationBaseView
{
    Q_OBJECT
public:
    explicit PVGenericAnnotationView(QWidget *parent = nullptr);
    ~PVGenericAnnotationView() override;

    void setAnnotation(const PVAnnotationRef &annotation) override;
    // The frame in the container; a redraw only past 0.51 points of size change.
    virtual void setFrame(const QRectF &frame);
    QRectF frame() const { return m_frame; }
    void layoutInContainer() override;
    // Records the frame drawn for and asks for a repaint.
    virtual void setNeedsDisplay();
    // Redraw requests made so far (what a test watches).
    int displayRequestCount() const { return m_displayRequests; }

    // What a "PVAnnotationChangedNotification" means for this view.
    virtual void annotationsChanged(const PVAnnotationRef &annotation, const PVAnnotationRef &original, const QStringList &keyPaths);

private:
    QRectF m_frame;
    QRectF m_oldFrame;
    int m_displayRequests = 0;
    int m_changeObserver = 0;
};

// A generic view that shows its annotation as an image rendered alone, without the page:
// shapes, lines and polygons at zoom 1 at once, everything else on the shared render queue at
// high priority, a new request cancelling its older ones. A render that comes back for an
// annotation of another kind (the view was reused meanwhile) is dropped. The container the view
// lies in is already zoomed, so the page size and clip are its own geometry.
class PVHostingAnnotationView : public PVGenericAnnotationView, public PVRenderDelegate
{
    Q_OBJECT
public:
    explicit PVHostingAnnotationView(QWidget *parent = nullptr);
    ~PVHostingAnnotationView() override;

    void setAnnotation(const PVAnnotationRef &annotation) override;
    void setZoomScale(double zoomScale) override;
    void didChangePageFrame(const QRectF &frame) override;
    void setNeedsDisplay() override;

    // The view's frame in the page, in device pixels of the rendered image.
    QRectF clipRect() const;
    // The size of the page the view lies on.
    QSizeF pageSize() const;
    // The annotation alone, rendered now on this thread.
    QImage imageForAnnotation(const PVAnnotationRef &annotation) const;
    // Puts a rendered image into the image view unless it shows it already.
    void attachImage();
    void renderQueueJobDidFinish(PVRenderQueue *queue, const PVRenderJobRef &job) override;

    QLabel *annotationImageView() const { return m_imageView; }
    QImage cachedImage() const { return m_cachedImage; }
    QSizeF parentSize() const { return m_parentSize; }
    // Asynchronous requests made so far.
    int renderRequestCount() const { return m_renderRequests; }
    // The image view's place in the view: the bounds, or for free text the image's own size at
    // its alignment's edge.
    void updateAutoresizeMaskForAnnotation();

protected:
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showImage(const QImage &image);

private:
    std::shared_ptr<PVDocument> pageDocument() const;
    void requestAsynchronousRender();

    QLabel *m_imageView = nullptr;
    QImage m_cachedImage;
    QSizeF m_parentSize;
    QSizeF m_imageSizeAtAttach;
    int m_textAlignment = -1;
    int m_renderRequests = 0;
    bool m_renderQueued = false;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

// The icon of a note on its page: a fixed 32 × 32 points whatever the zoom, drawn in the note's
// colour with a soft shadow, at the note's opacity. A text edit does not draw it anew.
class PVNoteAnnotationView : public PVGenericAnnotationView
{
    Q_OBJECT
public:
    explicit PVNoteAnnotationView(QWidget *parent = nullptr);

    void setAnnotation(const PVAnnotationRef &annotation) override;
    // Keeps the origin; the size is always the icon's.
    void setFrame(const QRectF &frame) override;
    void layoutInContainer() override;
    void annotationsChanged(const PVAnnotationRef &annotation, const PVAnnotationRef &original, const QStringList &keyPaths) override;
    void renderNoteImage();
    QLabel *annotationImageView() const { return m_imageView; }
    int iconRenderCount() const { return m_iconRenders; }

private:
    QLabel *m_imageView = nullptr;
    int m_iconRenders = 0;
};

#include "pdfreader/Annotations/PVGenericAnnotationView.h"

#include "pdf/Annotations/PVFreeTextAnnotation.h"
#include "pdf/Helper/PVGeometry.h"
#include "pdf/PVDocument.h"
#include "pdf/Renderer/PVPageRenderer.h"
#include "pdfreader/Controller/PVViewController.h"
#include "pdfreader/Views/PVPageView.h"
#include "platform/foundation/OVDispatch.h"
#include "platform/foundation/OVMainThread.h"
#include "platform/foundation/OVNotificationCenter.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QResizeEvent>
#include <QWindow>

#include <cmath>

namespace {

// Sizes closer than this to the last one drawn keep the drawing.
constexpr double kGenericViewRedrawTolerance = 0.51;

PVAnnotationRef genericViewAnnotationOf(const QVariant &value)
{
    return value.value<PVAnnotationRef>();
}

double genericViewDeviceRatio(const QWidget *widget)
{
    return widget ? std::max(1.0, widget->devicePixelRatioF()) : 1.0;
}

}

// ---- The generic view ----

PVGenericAnnotationView::PVGenericAnnotationView(QWidget *parent) : PVLinkAnnotationBaseView(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    m_changeObserver = OVNotificationCenter::defaultCenter()->addObserver(
        this, kPVAnnotationChangedNotification, [this](const OVNotification &note) {
            const PVAnnotationRef annotation = genericViewAnnotationOf(note.value);
            const PVAnnotationRef original = genericViewAnnotationOf(note.userInfo.value(kPVAnnotationChangedNotificationOriginalAnnotationKey));
            const QStringList keyPaths = note.userInfo.value(kPVAnnotationChangedNotificationKeyPathKey).toStringList();
            if (OVDispatch::isMainThread()) {
                annotationsChanged(annotation, original, keyPaths);
                return;
            }
            // Widgets are touched on the main thread only.
            QMetaObject::invokeMethod(this, [this, annotation, original, keyPaths] { annotationsChanged(annotation, original, keyPaths); },
                                      Qt::QueuedConnection);
        });
}

PVGenericAnnotationView::~PVGenericAnnotationView()
{
    OVNotificationCenter::defaultCenter()->removeObserver(m_changeObserver);
}

void PVGenericAnnotationView::setAnnotation(const PVAnnotationRef &annotation)
{
    if (annotation == this->annotation())
        return;
    PVLinkAnnotationBaseView::setAnnotation(annotation);
    setAccessibleName(annotation ? annotation->description() : QString());
    setNeedsDisplay();
}

void PVGenericAnnotationView::setFrame(const QRectF &frame)
{
    m_frame = frame;
    setGeometry(frame.toAlignedRect());
    if (std::abs(frame.width() - m_oldFrame.width()) > kGenericViewRedrawTolerance
        || std::abs(frame.height() - m_oldFrame.height()) > kGenericViewRedrawTolerance)
        setNeedsDisplay();
}

void PVGenericAnnotationView::layoutInContainer()
{
    if (!annotation() || !parentWidget())
        return;
    setFrame(PVRoundRectToPixels(annotation()->rectForPageRect(QRectF(parentWidget()->rect())), genericViewDeviceRatio(this)));
}

void PVGenericAnnotationView::setNeedsDisplay()
{
    m_oldFrame = m_frame;
    ++m_displayRequests;
    update();
}

void PVGenericAnnotationView::annotationsChanged(const PVAnnotationRef &annotation, const PVAnnotationRef &original,
                                                 const QStringList &keyPaths)
{
    if (!annotation)
        return;
    if (annotation == this->annotation()) {
        // A move alone is the frame's business below.
        if (!keyPaths.contains(QLatin1String("boundingBox")))
            setNeedsDisplay();
    } else if (original && original == this->annotation()) {
        setAnnotation(annotation);
    }
    if (annotation == this->annotation())
        layoutInContainer();
}

// ---- The hosting view ----

PVHostingAnnotationView::PVHostingAnnotationView(QWidget *parent) : PVGenericAnnotationView(parent)
{
    setZoomScale(0);
}

PVHostingAnnotationView::~PVHostingAnnotationView()
{
    *m_alive = false;
    PVPageView::renderQueue()->cancelRenderingForDelegate(this);
}

void PVHostingAnnotationView::setAnnotation(const PVAnnotationRef &annotation)
{
    PVGenericAnnotationView::setAnnotation(annotation);
    updateAutoresizeMaskForAnnotation();
}

void PVHostingAnnotationView::setZoomScale(double zoomScale)
{
    if (zoomScale == this->zoomScale())
        return;
    PVGenericAnnotationView::setZoomScale(zoomScale);
    setNeedsDisplay();
}

void PVHostingAnnotationView::didChangePageFrame(const QRectF &frame)
{
    PVGenericAnnotationView::didChangePageFrame(frame);
    if (parentWidget() && QSizeF(parentWidget()->size()) != m_parentSize) {
        m_parentSize = QSizeF(parentWidget()->size());
        setNeedsDisplay();
    }
}

QRectF PVHostingAnnotationView::clipRect() const
{
    const double ratio = genericViewDeviceRatio(this);
    return PVRoundRectToPixels(QRectF(frame().topLeft() * ratio, frame().size() * ratio), 1);
}

QSizeF PVHostingAnnotationView::pageSize() const
{
    return parentWidget() ? QSizeF(parentWidget()->size()) * genericViewDeviceRatio(this) : QSizeF();
}

std::shared_ptr<PVDocument> PVHostingAnnotationView::pageDocument() const
{
    // The container's page view holds the document it shows.
    const auto *pageView = parentWidget() ? qobject_cast<const PVPageView *>(parentWidget()->parentWidget()) : nullptr;
    return pageView ? pageView->document() : nullptr;
}

QImage PVHostingAnnotationView::imageForAnnotation(const PVAnnotationRef &annotation) const
{
    const auto document = pageDocument();
    const QSizeF size = pageSize();
    if (!annotation || !document || size.isEmpty())
        return {};
    const QVariantMap options{{kPVDisablePageRendering, true},
                              {kPVRenderOverlayAnnotations, true},
                              {kPVBackgroundFillColor, QColor(Qt::transparent)}};
    QImage image = document->renderImageForPage(annotation->absolutePage(), size, clipRect(), QList<PVAnnotationRef>{annotation}, options);
    image.setDevicePixelRatio(genericViewDeviceRatio(this));
    return image;
}

void PVHostingAnnotationView::attachImage()
{
    if (!m_imageView || m_cachedImage.isNull())
        return;
    if (m_imageView->pixmap().cacheKey() != QPixmap::fromImage(m_cachedImage).cacheKey())
        showImage(m_cachedImage);
}

void PVHostingAnnotationView::showImage(const QImage &image)
{
    if (!m_imageView) {
        m_imageView = new QLabel(this);
        m_imageView->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_imageView->setScaledContents(true);
        m_imageView->show();
    }
    m_imageView->setPixmap(QPixmap::fromImage(image));
    m_imageSizeAtAttach = QSizeF(size());
    m_imageView->setGeometry(rect());
}

void PVHostingAnnotationView::setNeedsDisplay()
{
    PVGenericAnnotationView::setNeedsDisplay();
    if (!annotation() || !parentWidget() || !window() || !window()->isVisible())
        return;
    const quint64 type = annotation()->type();
    const bool cheap = type == PVAnnotationTypeShape || type == PVAnnotationTypeLine || type == PVAnnotationTypePolygon;
    if (cheap && zoomScale() == 1) {
        const QImage image = imageForAnnotation(annotation());
        if (!image.isNull())
            showImage(image);
        m_cachedImage = QImage();
        return;
    }
    if (m_renderQueued)
        return;
    m_renderQueued = true;
    const std::weak_ptr<bool> alive = m_alive;
    OVDispatch::async([this, alive] {
        if (alive.expired())
            return;
        m_renderQueued = false;
        requestAsynchronousRender();
    });
}

void PVHostingAnnotationView::requestAsynchronousRender()
{
    const auto document = pageDocument();
    const QSizeF size = pageSize();
    if (!annotation() || !document || !annotation()->documentProvider() || !window() || !window()->isVisible()
        || size.width() <= 0 || size.height() <= 0)
        return;
    PVRenderQueue *queue = PVPageView::renderQueue();
    queue->cancelRenderingForDelegate(this);
    const QVariantMap options{{kPVDisablePageRendering, true},
                              {kPVRenderOverlayAnnotations, true},
                              {kPVBackgroundFillColor, QColor(Qt::transparent)}};
    ++m_renderRequests;
    queue->requestRenderedImage(document, annotation()->absolutePage(), size, clipRect(),
                                QList<PVAnnotationRef>{annotation()->copyAnnotation()}, options, PVRenderQueuePriorityHigh, true, this);
}

void PVHostingAnnotationView::renderQueueJobDidFinish(PVRenderQueue *, const PVRenderJobRef &job)
{
    if (!job || job->renderedImage().isNull() || !annotation())
        return;
    const auto &annotations = job->annotations();
    if (!annotations || annotations->isEmpty() || !annotations->last() || annotations->last()->type() != annotation()->type())
        return;
    QImage image = job->renderedImage();
    image.setDevicePixelRatio(genericViewDeviceRatio(this));
    showImage(image);
    m_cachedImage = QImage();
}

void PVHostingAnnotationView::updateAutoresizeMaskForAnnotation()
{
    const auto *freeText = dynamic_cast<const PVFreeTextAnnotation *>(annotation().get());
    m_textAlignment = freeText ? freeText->textAlignment() : -1;
    if (m_imageView && (m_textAlignment < 0 || m_textAlignment > 2))
        m_imageView->setGeometry(rect());
}

bool PVHostingAnnotationView::event(QEvent *event)
{
    if (event->type() == QEvent::ParentChange) {
        if (parentWidget()) {
            m_parentSize = QSizeF(parentWidget()->size());
            if (annotation())
                setNeedsDisplay();
        } else {
            if (m_imageView)
                m_imageView->clear();
            m_cachedImage = QImage();
        }
    } else if (event->type() == QEvent::Show) {
        setNeedsDisplay();
    }
    return PVGenericAnnotationView::event(event);
}

void PVHostingAnnotationView::resizeEvent(QResizeEvent *event)
{
    PVGenericAnnotationView::resizeEvent(event);
    if (!m_imageView)
        return;
    // Free text keeps its drawn text at the edge it is aligned to until it is drawn anew.
    const QSize image = m_imageView->size();
    switch (m_textAlignment) {
    case 0: m_imageView->move(0, 0); break;
    case 1: m_imageView->move((width() - image.width()) / 2, 0); break;
    case 2: m_imageView->move(width() - image.width(), 0); break;
    default: m_imageView->setGeometry(rect()); break;
    }
}

// ---- The note view ----

PVNoteAnnotationView::PVNoteAnnotationView(QWidget *parent) : PVGenericAnnotationView(parent)
{
    resize(int(PVNoteAnnotation::kIconSize), int(PVNoteAnnotation::kIconSize));
}

void PVNoteAnnotationView::setAnnotation(const PVAnnotationRef &annotation)
{
    if (annotation == this->annotation())
        return;
    PVGenericAnnotationView::setAnnotation(annotation);
    renderNoteImage();
}

void PVNoteAnnotationView::setFrame(const QRectF &frame)
{
    PVGenericAnnotationView::setFrame(QRectF(frame.topLeft(), QSizeF(PVNoteAnnotation::kIconSize, PVNoteAnnotation::kIconSize)));
}

void PVNoteAnnotationView::layoutInContainer()
{
    if (!annotation() || !parentWidget())
        return;
    const QRectF box = annotation()->rectForPageRect(QRectF(parentWidget()->rect()));
    setFrame(QRectF(PVRoundPointToPixels(box.topLeft(), genericViewDeviceRatio(this)), QSizeF()));
}

void PVNoteAnnotationView::annotationsChanged(const PVAnnotationRef &annotation, const PVAnnotationRef &original,
                                              const QStringList &keyPaths)
{
    const PVAnnotationRef before = this->annotation();
    PVGenericAnnotationView::annotationsChanged(annotation, original, keyPaths);
    // A new text leaves the icon as it is.
    if (annotation && annotation == this->annotation() && before == annotation && keyPaths != QStringList{QStringLiteral("contents")})
        renderNoteImage();
}

void PVNoteAnnotationView::renderNoteImage()
{
    const auto *note = dynamic_cast<const PVNoteAnnotation *>(annotation().get());
    if (!m_imageView) {
        m_imageView = new QLabel(this);
        m_imageView->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_imageView->setScaledContents(true);
        m_imageView->setGeometry(rect());
        m_imageView->show();
    }
    if (!note) {
        m_imageView->clear();
        return;
    }
    ++m_iconRenders;
    const double ratio = genericViewDeviceRatio(this);
    const QSize pixels = (QSizeF(size()) * ratio).toSize();
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    image.setDevicePixelRatio(ratio);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        const QImage icon = note->noteImage(ratio);
        const QRectF bounds(QPointF(0, 0), QSizeF(size()));
        // The shadow below: the icon's shape in black, a little lower and softer.
        QImage shadow = icon.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        {
            QPainter tint(&shadow);
            tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
            tint.fillRect(shadow.rect(), QColor::fromRgbF(0, 0, 0, 0.85));
        }
        // At the note's opacity.
        const double alpha = annotation()->alpha();
        painter.setOpacity(0.5 * alpha);
        painter.drawImage(bounds.translated(0, 1).adjusted(1, 1, -1, -1), shadow);
        painter.setOpacity(alpha);
        painter.drawImage(bounds.adjusted(1, 1, -1, -1), icon);
    }
    m_imageView->setPixmap(QPixmap::fromImage(image));
    m_imageView->setGeometry(rect());
}

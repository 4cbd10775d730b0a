/*
 * Loads the picture an image link names and paints it, either as a still or as GIF frames stepped
 * by a timer, and covers highlight links with a tinted button. Setting an annotation picks the
 * content mode and hands on the URL; updateImage() resolves that to a file path, reads the frames
 * and, once the canvas exists, shows the first one and starts the timer. The canvas is made when
 * the page first shows, so frames can be loaded before there is anything to paint them on. Hiding
 * the page stops the timer; showing it again reloads the animation from its first frame.
 */
#include "pdfreader/Annotations/PVImageAnnotationView.h"

#include "core/OVBundle.h"
#include "pdf/Annotations/PVAnnotationKinds.h"
#include "pdf/Helper/PVImage.h"
#include "pdf/Model/PVAction.h"
#include "pdf/PVDocumentProvider.h"
#include "pdf/PVGlobals.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPushButton>
#include <QTimer>

#include <algorithm>

namespace {

// GIFs are read whole: a file larger than this is no image a page names.
constexpr qint64 kImageViewMaxFileSize = 64 * 1024 * 1024;

// Paints one frame into its bounds by the content mode.
class ImageViewCanvas : public QWidget
{
public:
    explicit ImageViewCanvas(QWidget *parent) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }
    void setImage(const QImage &image, int contentMode)
    {
        m_image = image;
        m_contentMode = contentMode;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (m_image.isNull() || width() <= 0 || height() <= 0)
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // Device-independent units match width() and height(): an image 200 pixels across with a
        // pixel ratio of 2 counts as 100.
        const QSizeF image = m_image.deviceIndependentSize();
        QRectF target(rect());
        // Mode 1 takes the smaller ratio so the whole image fits, mode 2 the larger so the bounds
        // are covered; other values stretch. A 100 × 100 image in a 200 × 100 view has ratios 2
        // and 1: mode 1 draws it 100 × 100 from x = 50, mode 2 draws it 200 × 200 from y = -50 and
        // the clip cuts the overhang.
        if (m_contentMode == 1 || m_contentMode == 2) {
            const double sx = width() / image.width();
            const double sy = height() / image.height();
            const double scale = m_contentMode == 1 ? std::min(sx, sy) : std::max(sx, sy);
            const QSizeF size = image * scale;
            target = QRectF(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), size);
            painter.setClipRect(rect());
        }
        painter.drawImage(target, m_image);
    }

private:
    QImage m_image;
    int m_contentMode = 1;
};

}

// ---- The image view ----

PVImageAnnotationView::PVImageAnnotationView(QWidget *parent) : PVLinkAnnotationBaseView(parent) {}

PVImageAnnotationView::~PVImageAnnotationView() = default;

void PVImageAnnotationView::setAnnotation(const PVAnnotationRef &annotation)
{
    PVLinkAnnotationBaseView::setAnnotation(annotation);
    const auto link = linkAnnotation();
    // Back to the default first, so that a view given a new annotation does not keep the mode of
    // the previous one.
    m_contentMode = 1;
    if (link && link->action()) {
        const QVariantMap options = link->action()->options();
        if (options.contains(QStringLiteral("contentMode")))
            m_contentMode = options.value(QStringLiteral("contentMode")).toInt();
    }
    setURL(link ? link->URL() : QUrl());
}

void PVImageAnnotationView::setURL(const QUrl &url)
{
    // A URL that gave no frames is tried again, since its file may have appeared meanwhile; one
    // that is already loaded is not read twice.
    if (url == m_url && !m_frames.isEmpty())
        return;
    m_url = url;
    setZIndex(10);
    updateImage();
}

QString PVImageAnnotationView::confinedLocalPath(const QUrl &url, const QString &documentFolder)
{
    if (!url.isLocalFile() || documentFolder.isEmpty())
        return {};
    // Links resolved: a file linked from inside to elsewhere is elsewhere.
    const QString folder = QFileInfo(documentFolder).canonicalFilePath();
    // canonicalFilePath() is empty for a file that does not exist, so a missing file is refused
    // below like one outside the folder.
    const QString file = QFileInfo(url.toLocalFile()).canonicalFilePath();
    // The added slash keeps out siblings that share a prefix: "/docs/ab/x.png" does not lie in
    // "/docs/a".
    if (folder.isEmpty() || file.isEmpty() || !file.startsWith(folder + QLatin1Char('/')))
        return {};
    return file;
}

QString PVImageAnnotationView::bundleFileForMissingFile(const QUrl &url, quint64 page)
{
    if (!url.isLocalFile() || QFileInfo::exists(url.toLocalFile()))
        return {};
    PVLogWarning(QStringLiteral("File not found: %1 referenced from annotation at page %2.").arg(url.toLocalFile()).arg(page));
    const QString name = QFileInfo(url.toLocalFile()).fileName();
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return {};
    // Only a file that really lies at the root of the resources (links resolved).
    const QString root = QFileInfo(OVBundle::resourcesFolderPath()).canonicalFilePath();
    const QFileInfo found(QDir(root).filePath(name));
    // An empty root has to fail here, because a QDir without a path means the current directory.
    // The last test compares the parent of the resolved file with the root, which rules out
    // subfolders and links leading elsewhere.
    if (root.isEmpty() || !found.isFile() || !found.isReadable() || found.canonicalFilePath().isEmpty()
        || QFileInfo(found.canonicalFilePath()).absolutePath() != root)
        return {};
    PVLogWarning(QStringLiteral("Found matching file at %1, using this as new URL.").arg(found.filePath()));
    return found.canonicalFilePath();
}

void PVImageAnnotationView::updateImage()
{
    // Everything of the previous image goes before the new one is read, so a failed load leaves no
    // frames and no running timer behind.
    m_frames.clear();
    m_frame = 0;
    m_duration = 0;
    if (m_animation)
        m_animation->stop();
    if (!m_url.isEmpty()) {
        const bool animated = m_url.path().endsWith(QLatin1String(".gif"));
        // Still images have no fallback; a GIF missing in place may ship with the app.
        const QString bundled = animated ? bundleFileForMissingFile(m_url, annotation() ? annotation()->page() : 0) : QString();
        // A bundled path skips the folder check: it lies in the app's resources, not beside the
        // document, and was already checked against their root.
        const QString path = bundled.isEmpty() ? confinedLocalPath(m_url, documentFolder()) : bundled;
        if (path.isEmpty()) {
            PVLogWarning(QStringLiteral("Image %1 lies outside the document's folder; not shown.").arg(m_url.toString()));
        } else if (animated) {
            QFile file(path);
            // The size is tested before readAll(), so an oversized file never gets into memory.
            if (file.size() <= kImageViewMaxFileSize && file.open(QIODevice::ReadOnly)) {
                if (const auto animated = PVImage::animatedGIFWithData(file.readAll())) {
                    m_frames = animated->frames;
                    m_duration = animated->duration;
                }
            }
        } else if (const auto image = PVImage::preloadedImageWithContentsOfFile(path)) {
            m_frames = {*image};
        }
    }
    // Called even when nothing was loaded, because showFrame() then hands the canvas a null image,
    // which wipes the old picture.
    if (m_imageView)
        showFrame(0);
    if (m_imageView && m_frames.size() > 1 && m_duration > 0) {
        if (!m_animation) {
            m_animation = new QTimer(this);
            connect(m_animation, &QTimer::timeout, this, [this] { showFrame((m_frame + 1) % std::max<qsizetype>(1, m_frames.size())); });
        }
        // The duration is shared evenly among the frames, with a floor of 20 ms: 10 frames over 1
        // s advance every 100 ms, while 100 frames over 1 s would need 10 ms and get 20.
        m_animation->start(std::max(20, int(m_duration * 1000 / m_frames.size())));
    }
}

void PVImageAnnotationView::showFrame(int index)
{
    m_frame = index;
    // The cast holds because imageView() is the one place that sets m_imageView, always to a
    // canvas. Callers make sure it exists.
    static_cast<ImageViewCanvas *>(m_imageView)->setImage(index < m_frames.size() ? m_frames.at(index) : QImage(), m_contentMode);
}

QWidget *PVImageAnnotationView::imageView()
{
    if (!m_imageView) {
        m_imageView = new ImageViewCanvas(this);
        m_imageView->setGeometry(rect());
        m_imageView->show();
        // A load made before the canvas existed showed nothing and started no timer, so it is
        // repeated now.
        updateImage();
    }
    return m_imageView;
}

bool PVImageAnnotationView::isAnimating() const
{
    return m_animation && m_animation->isActive();
}

void PVImageAnnotationView::didShowPage(quint64)
{
    imageView();
    // Only an animation stopped by willHidePage() gets here; one just started by imageView() is
    // already active and is not loaded again.
    if (m_frames.size() > 1 && m_animation && !m_animation->isActive())
        updateImage();
}

void PVImageAnnotationView::willHidePage(quint64)
{
    // A page out of sight animates nothing.
    if (m_animation)
        m_animation->stop();
}

// The canvas is in no layout, so its geometry has to follow the view by hand.
void PVImageAnnotationView::resizeEvent(QResizeEvent *event)
{
    PVLinkAnnotationBaseView::resizeEvent(event);
    if (m_imageView)
        m_imageView->setGeometry(rect());
}

// ---- The highlight view ----

PVHighlightAnnotationView::PVHighlightAnnotationView(QWidget *parent) : PVLinkAnnotationBaseView(parent)
{
    m_button = new QPushButton(this);
    m_button->setFlat(true);
}

void PVHighlightAnnotationView::setAnnotation(const PVAnnotationRef &annotation)
{
    PVLinkAnnotationBaseView::setAnnotation(annotation);
    // darker(150) divides the brightness by 1.5, so a red of 150 becomes 100 while pressed; the
    // alpha rises from 90 to 160 as well.
    const QColor color = annotation ? annotation->color() : QColor();
    // Tinted in the link's colour, darker while pressed; no tint without a colour.
    m_button->setStyleSheet(color.isValid() ? QStringLiteral("QPushButton { background: rgba(%1, %2, %3, 90); border: none; }"
                                                             "QPushButton:pressed { background: rgba(%4, %5, %6, 160); }")
                                                  .arg(color.red()).arg(color.green()).arg(color.blue())
                                                  .arg(color.darker(150).red()).arg(color.darker(150).green()).arg(color.darker(150).blue())
                                            : QStringLiteral("QPushButton { background: transparent; border: none; }"));
}

void PVHighlightAnnotationView::resizeEvent(QResizeEvent *event)
{
    PVLinkAnnotationBaseView::resizeEvent(event);
    m_button->setGeometry(rect());
}

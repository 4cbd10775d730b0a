/*
 * Resizes, crops, tints and decodes QImages, and counts the holders of the rotation lock. The
 * resizing functions meet in resizedImage, which turns a size in points into pixels and has
 * pvImageDraw paint the image through the transform from transformForOrientation. A thumbnail
 * chains two of these steps, a fill by content mode and then a crop. Decoding ahead leaves a text
 * entry in the image, and later calls look for that mark. The one piece of changing shared state
 * is the atomic lock count, which the three rotation functions use without a mutex.
 */
#include "pdf/Helper/PVImage.h"

#include "pdf/PVGlobals.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>

#include <atomic>
#include <cmath>

namespace {

// The mark is kept as text inside the QImage, so it goes along with copies of the image and needs
// no table beside it.
const QString pvImagePreloadedKey = QStringLiteral("PVPreloaded");
std::atomic<int> pvImageRotationLocks{0};

// Paints the image over the whole canvas through the transform. The target is given in the space
// before the transform, so a transposed orientation swaps its sides: a 100 × 200 canvas gets a 200
// × 100 target, which the quarter turn lays over the canvas. A canvas that cannot be made, for
// example one of zero size, comes back null before a painter is opened on it.
QImage pvImageDraw(const QImage &image, const QSize &pixels, const QTransform &transform, bool transposed,
                   bool highQuality, QImage::Format format)
{
    QImage canvas(pixels, format);
    if (canvas.isNull())
        return canvas;
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, highQuality);
    painter.setTransform(transform);
    const QRectF target = transposed ? QRectF(0, 0, pixels.height(), pixels.width()) : QRectF(QPointF(0, 0), QSizeF(pixels));
    // The ratio is reset on a copy; the caller's image keeps its own.
    QImage source = image;
    source.setDevicePixelRatio(1);
    painter.drawImage(target, source);
    painter.end();
    return canvas;
}

} // namespace

bool PVImage::isTransposed(Orientation orientation)
{
    return orientation == Left || orientation == Right || orientation == LeftMirrored || orientation == RightMirrored;
}

QTransform PVImage::transformForOrientation(Orientation orientation, const QSizeF &size)
{
    // Each step works in the space the earlier ones set up, as a painter's own calls do.
    const double w = size.width(), h = size.height();
    QTransform steps;
    // QTransform works on row vectors, so a new step put on the left acts on a point before the
    // earlier ones. With Left and a size of 100 × 200, a point (x, y) is first turned to (-y, x)
    // and then moved to (100 - y, x), which keeps a 200 × 100 drawing inside the size.
    const auto then = [&steps](const QTransform &next) { steps = next * steps; };
    switch (orientation) {
    case Down:
    case DownMirrored:
        then(QTransform::fromTranslate(w, h));
        then(QTransform().rotate(180));
        break;
    case Left:
    case LeftMirrored:
        then(QTransform::fromTranslate(w, 0));
        then(QTransform().rotate(90));
        break;
    case Right:
    case RightMirrored:
        then(QTransform::fromTranslate(0, h));
        then(QTransform().rotate(-90));
        break;
    default:
        break;
    }
    // The mirror is added last and so acts first, in the unturned drawing space. That space is h
    // wide for the transposed orientations, hence x becomes h - x there and w - x in the others.
    switch (orientation) {
    case UpMirrored:
    case DownMirrored:
        then(QTransform::fromTranslate(w, 0));
        then(QTransform::fromScale(-1, 1));
        break;
    case LeftMirrored:
    case RightMirrored:
        then(QTransform::fromTranslate(h, 0));
        then(QTransform::fromScale(-1, 1));
        break;
    default:
        break;
    }
    return steps;
}

QImage PVImage::resizedImage(const QImage &image, const QSizeF &size, bool honorScaleFactor, bool highQuality,
                             Orientation orientation)
{
    const double scale = honorScaleFactor ? image.devicePixelRatio() : 1.0;
    // Rounding up keeps a part pixel at the edge: 50.5 points take 101 pixels at ratio 2 and 51 at
    // ratio 1. The transform is built from these pixels, not from the points.
    const QSize pixels(int(std::ceil(size.width() * scale)), int(std::ceil(size.height() * scale)));
    QImage result = pvImageDraw(image, pixels, transformForOrientation(orientation, QSizeF(pixels)),
                                isTransposed(orientation), highQuality, QImage::Format_RGB32);
    result.setDevicePixelRatio(scale);
    return result;
}

std::optional<QImage> PVImage::resizedImageWithContentMode(const QImage &image, int contentMode, const QSizeF &bounds,
                                                           bool honorScaleFactor, bool highQuality, Orientation orientation)
{
    const QSizeF size = image.deviceIndependentSize();
    QSizeF target;
    switch (contentMode) {
    case ScaleToFill:
        target = bounds;
        break;
    case AspectFit:
    case AspectFill: {
        // An image of 200 × 100 points in bounds of 50 × 50 has the ratios 0.25 and 0.5: fit takes
        // 0.25 and gives 50 × 25, fill takes 0.5 and gives 100 × 50, past the bounds in width.
        const double horizontal = bounds.width() / size.width();
        const double vertical = bounds.height() / size.height();
        const double ratio = contentMode == AspectFit ? std::min(horizontal, vertical) : std::max(horizontal, vertical);
        target = QSizeF(std::round(size.width() * ratio), std::round(size.height() * ratio));
        break;
    }
    default:
        PVLogError(QStringLiteral("Unsupported content mode: %1").arg(contentMode));
        return std::nullopt;
    }
    return resizedImage(image, target, honorScaleFactor, highQuality, orientation);
}

QImage PVImage::croppedImage(const QImage &image, const QRectF &rect, Orientation orientation)
{
    QTransform map;
    const double w = image.width(), h = image.height();
    switch (orientation) {
    case Down:
    case DownMirrored:
        map = QTransform().rotate(180) * QTransform::fromTranslate(w, h);
        break;
    case Left:
    case LeftMirrored:
        map = QTransform().rotate(90) * QTransform::fromTranslate(h, 0);
        break;
    case Right:
    case RightMirrored:
        map = QTransform().rotate(270) * QTransform::fromTranslate(0, w);
        break;
    default:
        break;
    }
    const QRectF mapped = map.mapRect(rect);
    // Fractional edges grow outward to whole pixels: a span from 10.4 to 20.2 takes the pixels 10
    // to 20. Parts of the rectangle beyond the image come back as zero pixels.
    QImage cut = image.copy(mapped.toAlignedRect());
    if (mapped == rect) {
        cut.setDevicePixelRatio(1);
        return cut;
    }
    return resizedImage(cut, rect.size(), true, true, orientation);
}

// The fill makes the shorter side equal to the edge and lets the longer one overhang. At ratio 1,
// a 200 × 100 image with edge 50 becomes 100 × 50, and the cut starts at x = 25.
QImage PVImage::thumbnailImage(const QImage &image, int edge, bool highQuality)
{
    const auto filled = resizedImageWithContentMode(image, AspectFill, QSizeF(edge, edge), true, highQuality);
    if (!filled)
        return {};
    const QSizeF size = filled->deviceIndependentSize();
    return croppedImage(*filled, QRectF(std::round((size.width() - edge) / 2), std::round((size.height() - edge) / 2), edge, edge));
}

std::optional<QImage> PVImage::cropImageWithCropRect(const QImage &image, const QRectF &cropRect, const QSize &bounds,
                                                     const QColor &fillColor, Orientation orientation)
{
    const QImage cut = image.copy(transformForOrientation(orientation, QSizeF(image.size())).mapRect(cropRect).toAlignedRect());
    QImage canvas(bounds, QImage::Format_ARGB32_Premultiplied);
    // Has to come before the painter is opened and before the divisions by the cut's sides.
    if (canvas.isNull() || cut.isNull()) {
        PVLogError(QStringLiteral("NULL CONTEXT!"));
        return std::nullopt;
    }
    canvas.fill(fillColor);
    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    // The smaller ratio shows the whole cut: 200 × 100 in bounds of 100 × 100 gives 0.5 and a
    // target of 100 × 50 at (0, 25), with the fill colour above and below.
    const double v = std::min(double(bounds.width()) / cut.width(), double(bounds.height()) / cut.height());
    const QRectF target((bounds.width() - v * cut.width()) / 2, (bounds.height() - v * cut.height()) / 2,
                        v * cut.width(), v * cut.height());
    painter.drawImage(target, cut);
    painter.end();
    return canvas;
}

QImage PVImage::imageTintedWithColor(const QImage &image, const QColor &color, double fraction)
{
    if (!color.isValid())
        return image;
    QImage canvas(image.size(), QImage::Format_ARGB32_Premultiplied);
    canvas.setDevicePixelRatio(image.devicePixelRatio());
    canvas.fill(color);
    QPainter painter(&canvas);
    // DestinationIn keeps the colour only as far as the image is opaque. SourceAtop then blends
    // the image in without changing that alpha, so fraction 0 leaves a plain silhouette and 1
    // shows the image's own colours.
    painter.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    painter.drawImage(QPointF(0, 0), image);
    if (fraction > 0) {
        painter.setCompositionMode(QPainter::CompositionMode_SourceAtop);
        painter.setOpacity(fraction);
        painter.drawImage(QPointF(0, 0), image);
    }
    painter.end();
    // The preloaded mark is among these texts, so preloadedImage hands a tinted copy of a
    // preloaded image back unchanged, with its alpha.
    for (const QString &key : image.textKeys())
        canvas.setText(key, image.text(key));
    return canvas;
}

bool PVImage::isPreloaded(const QImage &image)
{
    return image.text(pvImagePreloadedKey) == QLatin1String("1");
}

QImage PVImage::preloadedImage(const QImage &image)
{
    if (image.isNull() || isPreloaded(image))
        return image;
    // RGB32 drops the alpha channel. The mark below is set on the new image alone; the one passed
    // in stays unmarked.
    QImage decoded = image.convertToFormat(QImage::Format_RGB32);
    decoded.setDevicePixelRatio(image.devicePixelRatio());
    decoded.setText(pvImagePreloadedKey, QStringLiteral("1"));
    return decoded;
}

std::optional<QImage> PVImage::preloadedImageWithContentsOfFile(const QString &path)
{
    QImageReader reader(path, path.toLower().endsWith(QLatin1String("jpg")) ? "jpeg" : "png");
    const QImage image = reader.read();
    if (image.isNull()) {
        PVLogWarning(QStringLiteral("Could not open %1!").arg(path));
        return std::nullopt;
    }
    return preloadedImage(image);
}

std::optional<QImage> PVImage::preloadedImageWithData(const QByteArray &data)
{
    QImage image;
    if (!image.loadFromData(data))
        return std::nullopt;
    return preloadedImage(image);
}

QImage PVImage::imageWithContentsOfResolutionIndependentFile(const QString &path, double screenScale)
{
    QString file = path;
    if (QFileInfo(file).suffix().isEmpty())
        file += QStringLiteral(".png");
    if (screenScale > 1) {
        const QFileInfo info(file);
        const QString retina = info.dir().filePath(QStringLiteral("%1@2x.%2").arg(info.completeBaseName(), info.suffix()));
        if (QFileInfo::exists(retina)) {
            QImage image(retina);
            image.setDevicePixelRatio(2);
            return image;
        }
    }
    return QImage(file);
}

std::optional<PVImage::AnimatedImage> PVImage::animatedGIFWithData(const QByteArray &data)
{
    // The reader works on this buffer through a pointer, so the buffer is declared first and
    // outlives it.
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "gif");
    if (!reader.canRead())
        return std::nullopt;
    AnimatedImage animated;
    int delays = 0;
    qint64 pixels = 0;
    while (true) {
        const int delay = reader.nextImageDelay();
        const QImage frame = reader.read();
        if (frame.isNull())
            break;
        // Widened before multiplying, so large frames cannot overflow an int. The test below
        // spares the first frame, however large. Of frames of 1024 × 1024 pixels, 16 just reach
        // the limit and the 17th drops all but the first.
        pixels += qint64(frame.width()) * frame.height();
        if (animated.frames.size() >= 1 && (pixels > kMaxAnimatedGIFPixels || animated.frames.size() >= kMaxAnimatedGIFFrames)) {
            PVLogWarning(QStringLiteral("An animated GIF of more than %1 frames or %2 pixels shows its first frame only.")
                             .arg(kMaxAnimatedGIFFrames)
                             .arg(kMaxAnimatedGIFPixels));
            animated.frames.resize(1);
            animated.duration = 0;
            return animated;
        }
        animated.frames.append(frame);
        delays += std::max(delay, 0);
    }
    if (animated.frames.isEmpty())
        return std::nullopt;
    // Delays are in milliseconds: 100 and 200 give 0.3 seconds. A read that fails after some
    // frames ends the loop, and the frames before it are kept.
    animated.duration = delays > 0 ? delays / 1000.0 : animated.frames.size() * double(0.1f);
    return animated;
}

void PVLockRotation()
{
    pvImageRotationLocks.fetch_add(1, std::memory_order_acq_rel);
}

void PVUnlockRotation()
{
    int current = pvImageRotationLocks.load(std::memory_order_acquire);
    // The exchange lowers the count only if it is still the value just seen; otherwise it reloads
    // current and the loop tests it again. So the count never falls below zero: of two threads
    // unlocking a count of 1, one succeeds and the other logs the error.
    while (current > 0) {
        if (pvImageRotationLocks.compare_exchange_weak(current, current - 1, std::memory_order_acq_rel))
            return;
    }
    PVLogError(QStringLiteral("Warning: rotation lock is not active."));
}

int PVRotationLockCount()
{
    return pvImageRotationLocks.load(std::memory_order_acquire);
}

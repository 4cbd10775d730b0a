#pragma once

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QTransform>

#include <optional>

// Image operations of the page-image cache, thumbnails, toolbars and annotation screens on QImage:
// resizing by content mode with an orientation, cropping, centred fitting on a fill colour,
// tinting, decoding ahead of display, @2x file lookup and animated GIFs. An image's scale is its
// device pixel ratio. Free of shared state: any thread.
namespace PVImage {

// How an image's pixels are turned to show it upright; the transposed ones (left, right and their
// mirrors) swap width and height.
enum Orientation { Up = 0, Down = 1, Left = 2, Right = 3, UpMirrored = 4, DownMirrored = 5, LeftMirrored = 6, RightMirrored = 7 };
enum ContentMode { ScaleToFill = 0, AspectFit = 1, AspectFill = 2 };

bool isTransposed(Orientation orientation);

// The image drawn into the bounds by the mode (fill: exactly the bounds; fit and fill: the size
// times the smaller or larger ratio, rounded). None for another mode.
std::optional<QImage> resizedImageWithContentMode(const QImage &image, int contentMode, const QSizeF &bounds,
                                                  bool honorScaleFactor, bool highQuality = true,
                                                  Orientation orientation = Up);
// The image drawn upright at the new size (in points; times the scale when honoured).
QImage resizedImage(const QImage &image, const QSizeF &size, bool honorScaleFactor, bool highQuality = true,
                    Orientation orientation = Up);
// The transform that draws an image of the orientation upright into a size.
QTransform transformForOrientation(Orientation orientation, const QSizeF &size);
// The region of an image as it shows upright; an upright image is cut without redrawing.
QImage croppedImage(const QImage &image, const QRectF &rect, Orientation orientation = Up);
// Filled into an n × n square and cut to its centre.
QImage thumbnailImage(const QImage &image, int edge, bool highQuality = true);
// The crop of the image fitted, centred, into a bounds-sized image on the fill colour; none when
// the image cannot be made.
std::optional<QImage> cropImageWithCropRect(const QImage &image, const QRectF &cropRect, const QSize &bounds,
                                            const QColor &fillColor, Orientation orientation = Up);
// The colour where the image is opaque, with the image drawn over it at the fraction's alpha.
QImage imageTintedWithColor(const QImage &image, const QColor &color, double fraction);

// Decoded into an opaque 32-bit bitmap so that drawing it later costs no decoding; an image that
// is already preloaded comes back as it is (the same image).
QImage preloadedImage(const QImage &image);
bool isPreloaded(const QImage &image);
// None (with a warning line) when the file cannot be read.
std::optional<QImage> preloadedImageWithContentsOfFile(const QString &path);
std::optional<QImage> preloadedImageWithData(const QByteArray &data);
// A path without extension gets ".png"; on a screen scale above 1 the "@2x" file beside it is
// taken when it exists.
QImage imageWithContentsOfResolutionIndependentFile(const QString &path, double screenScale);

struct AnimatedImage
{
    QList<QImage> frames;
    double duration = 0; // seconds
};
// The frames of a GIF; without delays the animation lasts 0.1 s per frame. Every frame is decoded
// at the GIF's full size, so a small file can ask for gigabytes: past kMaxAnimatedGIFPixels in
// all frames (64 MB decoded), or kMaxAnimatedGIFFrames frames, only the first frame is kept and shows still.
inline constexpr qint64 kMaxAnimatedGIFPixels = 16 * 1024 * 1024;
inline constexpr qsizetype kMaxAnimatedGIFFrames = 1000;
std::optional<AnimatedImage> animatedGIFWithData(const QByteArray &data);

}

// The process-wide rotation lock of the reader: while it is held, the window keeps its current
// orientation. Locks count; any thread.
void PVLockRotation();
void PVUnlockRotation();
int PVRotationLockCount();

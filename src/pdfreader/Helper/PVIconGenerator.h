#pragma once

#include <QColor>
#include <QHash>
#include <QImage>
#include <QMutex>
#include <QPointF>

// The reader's small glyphs, drawn in code: white on a transparent background, of a fixed size in
// points (at the screen's device pixel ratio). Plain glyphs are drawn once and cached; glyphs
// with a shadow are drawn on every request. Any thread.
enum PVIconType : int {
    PVIconTypeOutline = 0,
    PVIconTypePage = 1,
    PVIconTypeThumbnails = 2,
    PVIconTypeLeftTriangle = 3,
    PVIconTypeLeftTriangleSmall = 4,
    PVIconTypeDisclosure = 5,
    PVIconTypePrint = 6,
    PVIconTypeEmail = 7,
    PVIconTypeAnnotations = 8,
    PVIconTypeBookmark = 9,
    PVIconTypeBookmarkActive = 10,
};

class PVIconGenerator
{
public:
    static PVIconGenerator *sharedGenerator();

    // A null image (and a warning) for an unknown type.
    QImage iconForType(int type) { return iconForType(type, QPointF(0, 0), QColor()); }
    // Bordered bar buttons (style 1) get the etched variant.
    QImage iconForType(int type, int barButtonStyle);
    QImage iconForType(int type, const QPointF &shadowOffset, const QColor &shadowColor);
    static QSize sizeForType(int type);

    // The image one point taller: a dark copy of the glyph one point above it, the glyph below.
    static QImage etchedImage(const QImage &image);
    // The share/more glyph of bars: a tray with an arrow out of it.
    static QImage systemActionImage();

    // Times a glyph was drawn (tests).
    int drawCount() const { return m_drawCount; }

private:
    PVIconGenerator() = default;
    QImage draw(int type, const QPointF &shadowOffset, const QColor &shadowColor);

    QMutex m_mutex;
    QHash<int, QImage> m_cache;
    int m_drawCount = 0;
};

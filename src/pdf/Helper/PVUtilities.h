#pragma once

#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QTransform>
#include <QUrl>
#include <QVariant>

#include <functional>
#include <set>

// Small stateless helpers shared by the PDF framework: clamping, text cleaning, "file://localhost"
// paths, temporary file names, size and rect rules, timing. Safe on any thread.

// value kept between minimum and max(minimum, maximum); a value that is not a number gives the
// minimum.
double PVClamp(double minimum, double value, double maximum);
// Every ".pdf", in any letter case, removed.
QString PVStripPDFFileEnding(const QString &fileName);
// A selection made fit to copy or look up: punctuation and white space trimmed from the ends,
// words hyphenated across a line break joined, line breaks made spaces, possessive "'s" dropped.
QString PVTrimSelectedText(const QString &text);
QString PVTrimString(const QString &text);
bool PVHasFileLocalhostPrefix(const QString &text);
QString PVPathFromFileLocalhostURL(const QString &text);
// A new file name in the temporary folder: "<prefix>_<uuid>.<ext>" (no prefix: "<uuid>.<ext>").
// Nothing is created on disk.
QUrl PVTempFileURLWithPathExtension(const QString &prefix = {}, const QString &extension = {});
// Equal when both are null, else by value.
bool PVEqualObjects(const QVariant &a, const QVariant &b);
int PVCompareUnsigned(quint64 a, quint64 b);
std::set<quint64> PVIndexSetFromArray(const QList<qint64> &numbers);
bool PVSizeIsEmpty(const QSizeF &size);
// Whether a cached image of the candidate size serves a view of the target size.
bool PVSizeFitsInSize(const QSizeF &target, const QSizeF &candidate);
// The rect moved (and, when wider than the bounds, scaled down) to lie inside the bounds with a
// margin; a rect taller than the bounds ends above their top.
QRectF PVPositionRectInBounds(const QRectF &rect, const QRectF &bounds, double margin);
// Runs the block; with measure the time it took in nanoseconds, else 0.
double PVPerformBlockMeasured(const std::function<void()> &block, bool measure);
// The application's display name.
QString PVAppName();

// Interface orientations as the reader's bars know them.
enum class PVInterfaceOrientation { Portrait = 1, PortraitUpsideDown = 2, LandscapeLeft = 3, LandscapeRight = 4 };
// 44, or 33 in landscape on a phone-sized device (there is none here: always 44).
double PVToolbarHeightForOrientation(PVInterfaceOrientation orientation, bool phoneIdiom = false);
QTransform PVRotationTransformForOrientation(PVInterfaceOrientation orientation);

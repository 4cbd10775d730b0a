/*
 * Cleans text, builds temporary file names, compares values, fits sizes and rects, and times
 * blocks. The functions keep no state between calls and nearly all stand alone; the localhost path
 * function relies on the prefix test beside it. Results come from the arguments, apart from the
 * temporary folder, the random file name, the clock and the application name, which are asked of
 * Qt.
 */
#include "pdf/Helper/PVUtilities.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QUuid>

#include <algorithm>
#include <cmath>

double PVClamp(double minimum, double value, double maximum)
{
    // NaN compares false with everything, so it would pass through both the max and the min below
    // and come out as NaN.
    if (std::isnan(value))
        return minimum;
    // The minimum wins when the limits are reversed: (5, 7, 3) gives min(7, max(5, 3)) = 5.
    return std::min(std::max(value, minimum), std::max(minimum, maximum));
}

QString PVStripPDFFileEnding(const QString &fileName)
{
    QString text = fileName;
    return text.remove(QStringLiteral(".pdf"), Qt::CaseInsensitive);
}

QString PVTrimSelectedText(const QString &input)
{
    if (input.isNull())
        return input;
    QString text = input;
    qsizetype start = 0, end = text.size();
    while (start < end && text.at(start).isPunct())
        ++start;
    while (end > start && text.at(end - 1).isPunct())
        --end;
    text = text.mid(start, end - start).trimmed();
    // Must run before line breaks become spaces: "exam-\nple" joins to "example", whereas the
    // other order would leave "exam- ple".
    text.remove(QStringLiteral("-\n"));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    text.remove(QString(QChar(0x2019)) + QLatin1Char('s'));
    text.remove(QStringLiteral("'s"));
    text.remove(QStringLiteral("<`s"));
    return text;
}

QString PVTrimString(const QString &text)
{
    return text.isNull() ? text : text.trimmed();
}

bool PVHasFileLocalhostPrefix(const QString &text)
{
    return text.startsWith(QLatin1String("file://localhost"));
}

QString PVPathFromFileLocalhostURL(const QString &text)
{
    if (!PVHasFileLocalhostPrefix(text))
        return text;
    return QUrl(text).path();
}

QUrl PVTempFileURLWithPathExtension(const QString &prefix, const QString &extension)
{
    // The extension may come with or without its dot; "pdf" and ".pdf" both end up as ".pdf".
    const QString ext = extension.isEmpty() ? QString()
                        : extension.startsWith(QLatin1Char('.')) ? extension
                                                                 : QLatin1Char('.') + extension;
    const QString uuid = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    const QString name = (prefix.isEmpty() ? uuid : prefix + QLatin1Char('_') + uuid) + ext;
    return QUrl::fromLocalFile(QDir(QDir::tempPath()).filePath(name));
}

bool PVEqualObjects(const QVariant &a, const QVariant &b)
{
    if (!a.isValid() && !b.isValid())
        return true;
    if (!a.isValid())
        return false;
    return a == b;
}

int PVCompareUnsigned(quint64 a, quint64 b)
{
    // Compares instead of subtracting, because 1 - 2 wraps to a huge positive number in unsigned
    // arithmetic.
    return a < b ? -1 : (a > b ? 1 : 0);
}

std::set<quint64> PVIndexSetFromArray(const QList<qint64> &numbers)
{
    std::set<quint64> set;
    // Duplicates collapse, and a negative number wraps to the top of the range, so -1 sorts after
    // every non-negative one.
    for (const qint64 number : numbers)
        set.insert(quint64(number));
    return set;
}

bool PVSizeIsEmpty(const QSizeF &size)
{
    return size.width() == 0 || size.height() == 0;
}

bool PVSizeFitsInSize(const QSizeF &target, const QSizeF &candidate)
{
    const double tw = std::round(target.width()), th = std::round(target.height());
    const double cw = std::round(candidate.width()), ch = std::round(candidate.height());
    // One side must match after rounding and the other must not exceed the target, as with an
    // aspect fit. For a 100 x 200 target, 100 x 150 serves but 90 x 150 does not.
    return (tw == cw && ch <= th) || (th == ch && cw <= tw);
}

QRectF PVPositionRectInBounds(const QRectF &input, const QRectF &bounds, double margin)
{
    QRectF rect = input;
    const double scale = rect.width() == 0 && rect.height() == 0 ? 1 : bounds.width() / rect.width();
    if (scale < 1)
        rect.setSize(QSizeF(std::round(rect.width() * scale), std::round(rect.height() * scale)));
    rect.moveLeft(std::max(rect.x(), bounds.x() + margin));
    rect.moveTop(std::max(rect.y(), bounds.y() + margin));
    // The far edges are applied last, so they win over the near ones: height 120 in bounds 0 to
    // 100 with margin 10 first gets top 10, then 90 - 120 = -30.
    if (rect.x() + rect.width() > bounds.x() + bounds.width() - margin)
        rect.moveLeft(bounds.x() + bounds.width() - margin - rect.width());
    if (rect.y() + rect.height() > bounds.y() + bounds.height() - margin)
        rect.moveTop(bounds.y() + bounds.height() - margin - rect.height());
    return rect;
}

double PVPerformBlockMeasured(const std::function<void()> &block, bool measure)
{
    if (!measure) {
        if (block)
            block();
        return 0;
    }
    QElapsedTimer timer;
    timer.start();
    if (block)
        block();
    return double(timer.nsecsElapsed());
}

QString PVAppName()
{
    const QString display = QGuiApplication::applicationDisplayName();
    return display.isEmpty() ? QCoreApplication::applicationName() : display;
}

double PVToolbarHeightForOrientation(PVInterfaceOrientation orientation, bool phoneIdiom)
{
    const bool landscape = orientation == PVInterfaceOrientation::LandscapeLeft
                           || orientation == PVInterfaceOrientation::LandscapeRight;
    return landscape && phoneIdiom ? 33 : 44;
}

QTransform PVRotationTransformForOrientation(PVInterfaceOrientation)
{
    return QTransform();
}

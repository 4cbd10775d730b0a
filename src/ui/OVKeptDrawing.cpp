#include "ui/OVKeptDrawing.h"

#include "core/OVBundle.h"
#include "core/OVPathUtilities.h"
#include "platform/foundation/OVReadAhead.h"
#include "platform/logging/OVLog.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QSvgRenderer>

#include <dirent.h>
#include <sys/stat.h>

namespace {
// Larger than any drawing the app keeps: a header asking for more is not one of them.
constexpr qint32 kKeptDrawingLargestSide = 8192;

// The shipped resources as a prefix of the files in them: absolute, cleaned, ending in a slash.
QString keptDrawingResourcesPrefix()
{
    return QDir(OVBundle::resourcesFolderPath()).absolutePath() + QLatin1Char('/');
}

}

QString OVKeptDrawing::appFolder()
{
    return QDir(OVPathUtilities::applicationCachesFolderPath()).filePath(QStringLiteral("Drawings"));
}

QString OVKeptDrawing::preparedFolder()
{
    const QString folder = OVBundle::preparedFolderPath();
    return folder.isEmpty() ? QString() : QDir(folder).filePath(QStringLiteral("Drawings"));
}

QString OVKeptDrawing::preparedPath(const QString &keptPath)
{
    const QString prepared = preparedFolder();
    return prepared.isEmpty() ? QString() : QDir(prepared).filePath(QFileInfo(keptPath).fileName());
}

void OVKeptDrawing::loadRendererWhenNothingKept()
{
    // A prepared folder counts as drawings kept: a start with it draws from its files only what
    // changed since the build (or what another Qt would draw otherwise), and that one file loads
    // the library itself.
    for (const QString &path : {appFolder(), preparedFolder()}) {
        const QDir folder(path);
        if (!path.isEmpty() && folder.exists() && !folder.isEmpty())
            return;
    }
    // The library loads with the first of its functions called (docs/ondemand.md).
    const QSvgRenderer renderer;
    Q_UNUSED(renderer);
}

namespace {

// The files as readSize() and read() read them.
QSize readSizeFile(const QString &path)
{
    QFile file(path);
    qint32 size[2] = {-1, -1};
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered) || file.size() != qint64(sizeof size)
        || file.read(reinterpret_cast<char *>(size), sizeof size) != qint64(sizeof size) || size[0] < 0 || size[1] < 0)
        return QSize();
    return QSize(size[0], size[1]);
}

QImage readImageFile(const QString &path)
{
    // Unbuffered: the pixels go from the file straight into the image.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return {};
    qint32 size[2] = {0, 0};
    if (file.read(reinterpret_cast<char *>(size), sizeof size) != qint64(sizeof size))
        return {};
    if (size[0] <= 0 || size[1] <= 0 || size[0] > kKeptDrawingLargestSide || size[1] > kKeptDrawingLargestSide)
        return {};
    const qint64 line = qint64(size[0]) * 4;
    if (file.size() != qint64(sizeof size) + line * size[1])
        return {};
    QImage image(size[0], size[1], QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return {};
    if (image.bytesPerLine() == line) {
        if (file.read(reinterpret_cast<char *>(image.bits()), line * size[1]) != line * size[1])
            return {};
        return image;
    }
    for (int y = 0; y < size[1]; ++y)
        if (file.read(reinterpret_cast<char *>(image.scanLine(y)), line) != line)
            return {};
    return image;
}

// A prepared file as its reader gives it: a size, or a drawing.
std::optional<QVariant> readKeptFile(const QString &path)
{
    if (path.endsWith(QLatin1String(".size")))
        return QVariant(readSizeFile(path));
    return QVariant::fromValue(readImageFile(path));
}

OVReadAhead &preparedAhead()
{
    static OVReadAhead files(readKeptFile);
    return files;
}

}

bool OVKeptDrawing::readPreparedAhead()
{
    const QString folder = preparedFolder();
    if (folder.isEmpty())
        return false;
    // Listed with the system's own directory reading, on the GUI thread before its first screen:
    // name filters would compile and run a pattern for every name, and a file's type needs no
    // question per file where the directory tells it.
    QStringList paths;
    const QByteArray encodedFolder = QFile::encodeName(folder);
    if (DIR *directory = opendir(encodedFolder.constData())) {
        while (const dirent *entry = readdir(directory)) {
            if (entry->d_type != DT_REG && entry->d_type != DT_UNKNOWN && entry->d_type != DT_LNK)
                continue;
            const QString name = QFile::decodeName(entry->d_name);
            if (name.endsWith(QLatin1String(".argb32")) || name.endsWith(QLatin1String(".size")))
                paths.append(folder + QLatin1Char('/') + name);
        }
        closedir(directory);
    }
    // In the order of their names, as before: the worker reads them in this order.
    paths.sort();
    if (paths.isEmpty())
        return false;
    preparedAhead().start(paths);
    return true;
}

namespace {

// A shipped file goes by its path in the resources, so that the drawings the build prepared in
// its tree name the installed files too: the install keeps each file's size and modification
// time, and with them the name. (CMake's install sets the installed file's time to the source's
// in whole seconds, as tar and the packages do: the name takes the time in seconds.)
QString keptDrawingFileKey(const QFileInfo &file)
{
    const QString path = file.absoluteFilePath();
    const QString resources = keptDrawingResourcesPrefix();
    return path.startsWith(resources) ? path.mid(resources.size()) : path;
}

// The file's modification time in whole seconds since the epoch, read from the file system as
// it is: the same figure as QFileInfo's time, without turning it into local time and back (a
// question to the time zone database per drawing).
qint64 keptDrawingModificationSeconds(const QFileInfo &file)
{
    struct stat status {};
    if (::stat(QFile::encodeName(file.absoluteFilePath()).constData(), &status) == 0)
        return qint64(status.st_mtim.tv_sec);
    return file.lastModified().toSecsSinceEpoch();
}

QString keptDrawingName(const QFileInfo &file, const QString &what, const QString &folder, const QString &extension)
{
    QCryptographicHash key(QCryptographicHash::Sha256);
    key.addData(QStringLiteral("%1|%2|%3|%4|%5")
                    .arg(keptDrawingFileKey(file))
                    .arg(file.size())
                    .arg(keptDrawingModificationSeconds(file))
                    .arg(what)
                    .arg(QLatin1String(qVersion()))
                    .toUtf8());
    return QDir(folder).filePath(QString::fromLatin1(key.result().toHex().left(32)) + extension);
}

// Writes beside the name and then moves the file into place.
bool keptDrawingWrite(const QString &path, const QByteArray &header, const QImage &pixels)
{
    preparedAhead().forget(path);
    QDir().mkpath(QFileInfo(path).absolutePath());
    const QString part = path + QStringLiteral(".part");
    QFile file(part);
    const qint64 line = qint64(pixels.width()) * 4;
    bool written = file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(header) == header.size();
    for (int y = 0; written && y < pixels.height(); ++y)
        written = file.write(reinterpret_cast<const char *>(pixels.constScanLine(y)), line) == line;
    file.close();
    if (written && (!QFile::exists(path) || QFile::remove(path)) && QFile::rename(part, path))
        return true;
    QFile::remove(part);
    OVLog::warning(QStringLiteral("A drawing could not be kept in %1").arg(path));
    return false;
}

QByteArray keptDrawingHeader(qint32 width, qint32 height)
{
    const qint32 size[2] = {width, height};
    return QByteArray(reinterpret_cast<const char *>(size), sizeof size);
}

}

QString OVKeptDrawing::keptPath(const QString &svgPath, const QSize &box, const QString &folder)
{
    return keptPath(QFileInfo(svgPath), box, folder);
}

QString OVKeptDrawing::keptPath(const QFileInfo &svgFile, const QSize &box, const QString &folder)
{
    return keptDrawingName(svgFile, QStringLiteral("%1x%2").arg(box.width()).arg(box.height()), folder,
                           QStringLiteral(".argb32"));
}

QString OVKeptDrawing::keptSizePath(const QString &svgPath, const QString &folder)
{
    return keptSizePath(QFileInfo(svgPath), folder);
}

QString OVKeptDrawing::keptSizePath(const QFileInfo &svgFile, const QString &folder)
{
    return keptDrawingName(svgFile, QStringLiteral("size"), folder, QStringLiteral(".size"));
}

QSize OVKeptDrawing::readSize(const QString &path)
{
    // No path: nothing kept there (a build without a prepared folder).
    if (path.isEmpty())
        return QSize();
    if (const std::optional<QVariant> ahead = preparedAhead().take(path))
        return ahead->toSize();
    return readSizeFile(path);
}

bool OVKeptDrawing::keepSize(const QString &path, const QSize &size)
{
    if (!size.isValid())
        return false;
    return keptDrawingWrite(path, keptDrawingHeader(size.width(), size.height()), QImage());
}

QImage OVKeptDrawing::read(const QString &path)
{
    if (path.isEmpty())
        return {};
    if (const std::optional<QVariant> ahead = preparedAhead().take(path))
        return ahead->value<QImage>();
    return readImageFile(path);
}

bool OVKeptDrawing::keep(const QString &path, const QImage &image)
{
    if (image.isNull())
        return false;
    const QImage pixels = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    return keptDrawingWrite(path, keptDrawingHeader(pixels.width(), pixels.height()), pixels);
}

QImage OVKeptDrawing::readKept(const QString &keptPath)
{
    const QImage image = read(keptPath);
    return image.isNull() ? read(preparedPath(keptPath)) : image;
}

QSize OVKeptDrawing::readKeptSize(const QString &keptSizePath)
{
    const QSize size = readSize(keptSizePath);
    return size.isValid() ? size : readSize(preparedPath(keptSizePath));
}

QImage OVKeptDrawing::svgImage(const QString &svgPath, const QSize &box, const QString &folder)
{
    const QString kept = keptPath(svgPath, box, folder);
    QImage image = readKept(kept);
    if (!image.isNull())
        return image;
    QSvgRenderer renderer(svgPath);
    if (!renderer.isValid())
        return {};
    const QSize size = renderer.defaultSize().scaled(box, Qt::KeepAspectRatio);
    if (size.isEmpty())
        return {};
    image = drawnImage(renderer, size);
    keep(kept, image);
    return image;
}

QImage OVKeptDrawing::drawnImage(QSvgRenderer &renderer, const QSize &size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        renderer.render(&painter, QRectF(QPointF(), QSizeF(size)));
    }
    return image;
}

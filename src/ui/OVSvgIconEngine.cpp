#include "ui/OVSvgIconEngine.h"

#include "platform/foundation/OVFirstPaintGate.h"
#include "ui/OVKeptDrawing.h"

#include <QApplication>
#include <QFileInfo>
#include <QPainter>
#include <QPixmapCache>
#include <QPointer>
#include <QStyle>
#include <QStyleOption>
#include <QSvgRenderer>
#include <optional>
#include <utility>

namespace {

// Drawings (and sizes) made on the way to the first screen wait to be written until it has
// painted, or until the app quits when that comes first (a start that ends at its first paint
// keeps them too). GUI thread.
struct PendingDrawings
{
    struct Drawing
    {
        QString kept;
        QImage image; // null for a file's size
        QSize size;
    };
    QList<Drawing> drawings;
    QPointer<QCoreApplication> waitingIn; // the application whose first paint or quit writes them
    bool painted = false;

    static void write(const Drawing &drawing)
    {
        if (drawing.image.isNull())
            OVKeptDrawing::keepSize(drawing.kept, drawing.size);
        else
            OVKeptDrawing::keep(drawing.kept, drawing.image);
    }

    void add(const QString &kept, const QImage &image, const QSize &size)
    {
        QCoreApplication *application = QCoreApplication::instance();
        if (!application || painted) {
            write({kept, image, size});
            return;
        }
        drawings.append({kept, image, size});
        if (waitingIn == application)
            return;
        waitingIn = application;
        QObject::connect(application, &QCoreApplication::aboutToQuit, application, [this] { writeAll(); });
        OVFirstPaintGate::runAfterFirstPaint(application, [this] {
            painted = true;
            writeAll();
        });
    }

    void writeAll()
    {
        for (const Drawing &drawing : std::exchange(drawings, {}))
            write(drawing);
    }
};

PendingDrawings &pendingDrawings()
{
    static PendingDrawings pending;
    return pending;
}

}

// What the copies of one icon share: the file, read on first use, and its own size, known from
// the file or from an earlier start that kept it.
struct OVSvgIconEngine::Source
{
    QString path;
    // The file as first looked at (whether it is there, its size and time): asked whether it is
    // empty at every layout, and named after in the kept drawings. A file that changes under a
    // running app is seen by its next icons, and at the next start.
    std::optional<QFileInfo> info;
    bool read = false;
    std::unique_ptr<QSvgRenderer> renderer;
    bool sized = false;
    QSize defaultSize; // empty for a file without one: it is drawn to fill the box

    const QFileInfo &file()
    {
        if (!info) {
            info.emplace(path);
            info->isFile(); // one look, kept: the size and time come from it
        }
        return *info;
    }

    QSvgRenderer *ensureRead()
    {
        if (!read) {
            read = true;
            auto loaded = std::make_unique<QSvgRenderer>(path);
            if (loaded->isValid()) {
                defaultSize = loaded->defaultSize();
                sized = true;
                renderer = std::move(loaded);
            }
        }
        return renderer.get();
    }

    // The file's own size, for a measure: kept by an earlier start or prepared by the build, else
    // read from the file and kept once the first screen has painted. False when the file is no
    // image.
    bool ensureSized()
    {
        if (sized || read)
            return sized;
        const QString kept = OVKeptDrawing::keptSizePath(file(), OVKeptDrawing::appFolder());
        const QSize size = OVKeptDrawing::readKeptSize(kept);
        if (size.isValid()) {
            defaultSize = size;
            sized = true;
            return true;
        }
        if (!ensureRead())
            return false;
        pendingDrawings().add(kept, QImage(), defaultSize);
        return true;
    }

    // The file drawn to fit box in its own proportions: read back from the kept drawings when an
    // earlier start drew it in that box or the build prepared it, else drawn now and kept once
    // the first screen has painted (writing it is no part of a start).
    QImage drawing(const QSize &box)
    {
        const QString kept = OVKeptDrawing::keptPath(file(), box, OVKeptDrawing::appFolder());
        QImage image = OVKeptDrawing::readKept(kept);
        if (!image.isNull())
            return image;
        QSvgRenderer *svg = ensureRead();
        const QSize drawn = defaultSize.isEmpty() ? box : defaultSize.scaled(box, Qt::KeepAspectRatio);
        if (!svg || drawn.isEmpty())
            return {};
        image = OVKeptDrawing::drawnImage(*svg, drawn);
        pendingDrawings().add(kept, image, QSize());
        return image;
    }
};

OVSvgIconEngine::OVSvgIconEngine(const QString &path) : m_source(std::make_shared<Source>())
{
    m_source->path = path;
}

OVSvgIconEngine::~OVSvgIconEngine() = default;

QSize OVSvgIconEngine::actualSize(const QSize &size, QIcon::Mode, QIcon::State)
{
    if (!m_source->ensureSized() || m_source->defaultSize.isEmpty())
        return size;
    return m_source->defaultSize.scaled(size, Qt::KeepAspectRatio);
}

QPixmap OVSvgIconEngine::pixmap(const QSize &size, QIcon::Mode mode, QIcon::State)
{
    if (size.isEmpty())
        return QPixmap();
    const QString cacheKey = QStringLiteral("OVSvgIcon:%1:%2x%3:%4").arg(m_source->path).arg(size.width()).arg(size.height()).arg(int(mode));
    QPixmap result;
    if (QPixmapCache::find(cacheKey, &result))
        return result;
    QImage image = m_source->drawing(size);
    if (image.isNull())
        return QPixmap();
    result = QPixmap::fromImage(std::move(image));
    if (mode != QIcon::Normal && mode != QIcon::Active && qobject_cast<QApplication *>(QCoreApplication::instance())) {
        QStyleOption option;
        option.palette = QApplication::palette();
        const QPixmap generated = QApplication::style()->generatedIconPixmap(mode, result, &option);
        if (!generated.isNull())
            result = generated;
    }
    QPixmapCache::insert(cacheKey, result);
    return result;
}

void OVSvgIconEngine::paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state)
{
    const qreal scale = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    QPixmap drawn = pixmap(rect.size() * scale, mode, state);
    if (drawn.isNull())
        return;
    drawn.setDevicePixelRatio(scale);
    const QSize logical = drawn.deviceIndependentSize().toSize();
    painter->drawPixmap(QRect(rect.topLeft() + QPoint((rect.width() - logical.width()) / 2, (rect.height() - logical.height()) / 2), logical), drawn);
}

QString OVSvgIconEngine::key() const
{
    return QStringLiteral("OVSvgIconEngine");
}

QIconEngine *OVSvgIconEngine::clone() const
{
    auto *copy = new OVSvgIconEngine(QString());
    copy->m_source = m_source;
    return copy;
}

bool OVSvgIconEngine::isNull()
{
    // Asked as soon as an icon is made: the file is not read for that. One that turns out not to
    // be an SVG image draws nothing.
    return m_source->read ? !m_source->renderer : !m_source->file().isFile();
}

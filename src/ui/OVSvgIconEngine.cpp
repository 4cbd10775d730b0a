#include "ui/OVSvgIconEngine.h"

#include <QApplication>
#include <QFileInfo>
#include <QPainter>
#include <QPixmapCache>
#include <QStyle>
#include <QStyleOption>
#include <QSvgRenderer>

// What the copies of one icon share: the file, read on first use.
struct OVSvgIconEngine::Source
{
    QString path;
    bool read = false;
    std::unique_ptr<QSvgRenderer> renderer;
    QSize defaultSize;

    QSvgRenderer *ensureRead()
    {
        if (!read) {
            read = true;
            auto loaded = std::make_unique<QSvgRenderer>(path);
            if (loaded->isValid()) {
                defaultSize = loaded->defaultSize();
                renderer = std::move(loaded);
            }
        }
        return renderer.get();
    }
};

OVSvgIconEngine::OVSvgIconEngine(const QString &path) : m_source(std::make_shared<Source>())
{
    m_source->path = path;
}

OVSvgIconEngine::~OVSvgIconEngine() = default;

QSize OVSvgIconEngine::actualSize(const QSize &size, QIcon::Mode, QIcon::State)
{
    if (!m_source->ensureRead() || m_source->defaultSize.isEmpty())
        return size;
    return m_source->defaultSize.scaled(size, Qt::KeepAspectRatio);
}

QPixmap OVSvgIconEngine::pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state)
{
    QSvgRenderer *renderer = m_source->ensureRead();
    const QSize drawn = actualSize(size, mode, state);
    if (!renderer || drawn.isEmpty())
        return QPixmap();
    const QString cacheKey = QStringLiteral("OVSvgIcon:%1:%2x%3:%4").arg(m_source->path).arg(drawn.width()).arg(drawn.height()).arg(int(mode));
    QPixmap result;
    if (QPixmapCache::find(cacheKey, &result))
        return result;
    QImage image(drawn, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        renderer->render(&painter, QRectF(QPointF(), QSizeF(drawn)));
    }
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
    return m_source->read ? !m_source->renderer : !QFileInfo(m_source->path).isFile();
}

#include "ui/OVTemplateImage.h"

#include <QColor>
#include <QGuiApplication>
#include <QHash>
#include <QIconEngine>
#include <QImage>
#include <QPainter>
#include <mutex>
#include <optional>

namespace {
QList<QSize> iconSizes(const QIcon &icon)
{
    QList<QSize> sizes = icon.availableSizes();
    if (sizes.isEmpty())
        sizes = {QSize(16, 16), QSize(24, 24), QSize(32, 32), QSize(64, 64)};
    return sizes;
}
}

QImage OVTemplateImage::tinted(const QImage &image, const QColor &tint)
{
    if (image.isNull() || !tint.isValid())
        return image;
    // The tint in the image's shape: what a painter's "source in" fill gives, pixel by pixel.
    // (The painter fills images of 96 rows and more on the GUI thread pool and waits for it:
    // the first such fill started that pool's threads on the way to the first screen.)
    QImage result = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QRgb color = tint.rgba();
    const quint64 spread = (quint64(qPremultiply(color)) | (quint64(qPremultiply(color)) << 24)) & 0x00ff00ff00ff00ffULL;
    for (int y = 0; y < result.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(result.scanLine(y));
        for (int x = 0; x < result.width(); ++x) {
            // The tint times the pixel's alpha, rounded as the painter rounds it.
            quint64 t = spread * qAlpha(line[x]);
            t = ((t + ((t >> 8) & 0x00ff00ff00ff00ffULL) + 0x0080008000800080ULL) >> 8) & 0x00ff00ff00ff00ffULL;
            line[x] = QRgb(t) | QRgb(t >> 24);
        }
    }
    return result;
}

QPixmap OVTemplateImage::tinted(const QPixmap &pixmap, const QColor &tint)
{
    if (pixmap.isNull() || !tint.isValid())
        return pixmap;
    QPixmap result = QPixmap::fromImage(tinted(pixmap.toImage(), tint));
    result.setDevicePixelRatio(pixmap.devicePixelRatio());
    return result;
}

namespace {

// A tinted icon made when it is first drawn or measured: the sizes of an icon set on a control
// that is never shown (a button of a screen not yet opened, a state not yet reached) cost no
// drawing. Once made it is the icon the eager tinting gave, and every question goes to it; what
// it offers before (its sizes, whether it is empty) is answered without making it.
// A source that offers no sizes of its own (an SVG icon, drawn at any size) is drawn only in the
// size each question needs: of the sizes the made icon would hold, the one it would pick, the
// smallest at least as large as asked (by area, in the source's proportions) or else the largest.
// It holds those then, and picks among them what it would have picked among all. A question that
// needs them all (its sizes, a pixmap added, a screen of another pixel ratio) makes the rest.
class OVTintedIconEngine : public QIconEngine
{
public:
    OVTintedIconEngine(const QIcon &source, const QColor &offTint, const QColor &onTint, bool forStates)
        : m_source(source), m_offTint(offTint), m_onTint(onTint), m_forStates(forStates)
    {
    }
    // A copy (the icon detached) is an icon of its own, not the one made.
    OVTintedIconEngine(const OVTintedIconEngine &other)
        : QIconEngine(other), m_source(other.m_source), m_offTint(other.m_offTint), m_onTint(other.m_onTint),
          m_forStates(other.m_forStates), m_made(other.m_made), m_drawn(other.m_drawn), m_whole(other.m_whole)
    {
    }
    ~OVTintedIconEngine() override;

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return madeFor(size, 1.0).pixmap(size, 1.0, mode, state);
    }

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        // The made icon measures the rectangle, then draws its measure at the painter's ratio.
        const qreal scale = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        QIcon &icon = madeFor(rect.size(), scale);
        madeFor(icon.actualSize(rect.size(), mode, state), scale).paint(painter, rect, Qt::AlignCenter, mode, state);
    }

    QSize actualSize(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return madeFor(size, 1.0).actualSize(size, mode, state);
    }

    void addPixmap(const QPixmap &pixmap, QIcon::Mode mode, QIcon::State state) override
    {
        made().addPixmap(pixmap, mode, state);
    }

    void addFile(const QString &fileName, const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        made().addFile(fileName, size, mode, state);
    }

    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        if (m_made)
            return made().availableSizes(mode, state);
        // The modes and states the made icon holds pixmaps for.
        const bool held = mode == QIcon::Normal
            || (m_forStates && ((mode == QIcon::Active) || (mode == QIcon::Selected && state == QIcon::On)));
        return held ? iconSizes(m_source) : QList<QSize>();
    }

    bool isNull() override { return m_made ? m_made->isNull() : m_source.isNull(); }
    QString key() const override { return QStringLiteral("OVTintedIconEngine"); }
    QIconEngine *clone() const override { return new OVTintedIconEngine(*this); }

    void virtual_hook(int id, void *data) override
    {
        if (id == QIconEngine::ScaledPixmapHook) {
            auto *argument = static_cast<QIconEngine::ScaledPixmapArgument *>(data);
            const qreal scale = argument->scale > 0 ? argument->scale : 1.0;
            const QSize logical(qRound(argument->size.width() / scale), qRound(argument->size.height() / scale));
            argument->pixmap = madeFor(argument->size, scale).pixmap(logical, scale, argument->mode, argument->state);
            return;
        }
        QIconEngine::virtual_hook(id, data);
    }

private:
    static qint64 area(const QSize &size) { return qint64(size.width()) * size.height(); }

    // The made icon, with every size.
    QIcon &made()
    {
        if (m_whole)
            return *m_made;
        // In the order of the sizes, as made at once; the sizes drawn already are not drawn again.
        QIcon result;
        for (const QSize &size : iconSizes(m_source))
            addTinted(result, drawnSource(size));
        m_made = result;
        m_whole = true;
        return *m_made;
    }

    // The made icon, holding what a question about the size asked needs.
    QIcon &madeFor(const QSize &asked, qreal scale)
    {
        if (m_whole)
            return *m_made;
        if (scale != 1.0 || !qGuiApp || qGuiApp->devicePixelRatio() != 1.0 || !m_source.availableSizes().isEmpty())
            return made();
        const QList<QSize> sizes = iconSizes(m_source);
        qsizetype picked = -1;
        QSize pickedSize;
        for (qsizetype index = 0; index < sizes.size(); ++index) {
            // As the icon compares its pixmaps: of two alike, the later one.
            const QSize drawn = m_source.actualSize(sizes.at(index));
            const bool fits = area(drawn) >= area(asked);
            const bool pickedFits = picked >= 0 && area(pickedSize) >= area(asked);
            if (picked < 0 || (fits && (!pickedFits || area(drawn) <= area(pickedSize)))
                || (!fits && !pickedFits && area(drawn) >= area(pickedSize))) {
                picked = index;
                pickedSize = drawn;
            }
        }
        if (picked < 0)
            return made();
        const QSize size = sizes.at(picked);
        for (const auto &[done, pixmap] : m_drawn)
            if (done == size)
                return *m_made;
        const QPixmap source = drawnSource(size);
        // Drawn in another size than measured: which size the made icon picks is not known
        // without all of them.
        if (!source.isNull() && source.size() != pickedSize)
            return made();
        if (!m_made)
            m_made = QIcon();
        addTinted(*m_made, source);
        return *m_made;
    }

    QPixmap drawnSource(const QSize &size)
    {
        for (const auto &[done, pixmap] : m_drawn)
            if (done == size)
                return pixmap;
        const QPixmap pixmap = m_source.pixmap(size, QIcon::Normal, QIcon::Off);
        m_drawn.append({size, pixmap});
        return pixmap;
    }

    void addTinted(QIcon &result, const QPixmap &source) const
    {
        if (!m_forStates) {
            const QPixmap drawn = OVTemplateImage::tinted(source, m_offTint);
            result.addPixmap(drawn, QIcon::Normal, QIcon::Off);
            result.addPixmap(drawn, QIcon::Normal, QIcon::On);
            return;
        }
        const QPixmap off = OVTemplateImage::tinted(source, m_offTint);
        const QPixmap on = OVTemplateImage::tinted(source, m_onTint);
        result.addPixmap(off, QIcon::Normal, QIcon::Off);
        result.addPixmap(on, QIcon::Normal, QIcon::On);
        result.addPixmap(on, QIcon::Selected, QIcon::On);
        result.addPixmap(on, QIcon::Active, QIcon::On);
        result.addPixmap(off, QIcon::Active, QIcon::Off);
    }

    QIcon m_source;
    QColor m_offTint;
    QColor m_onTint;
    bool m_forStates;
    std::optional<QIcon> m_made;
    QList<std::pair<QSize, QPixmap>> m_drawn; // the source's drawings made so far, by size asked
    bool m_whole = false;                     // the made icon holds every size
    qint64 m_registeredKey = 0;

    friend QIcon makeTinted(const QIcon &icon, const QColor &offTint, const QColor &onTint, bool forStates);
    friend std::optional<QIcon> untintedSource(const QIcon &icon);
};

// The tinted icons made here, by their icon's cache key, so that tinting one again tints its
// source instead: a control re-tinted at every theme switch would otherwise hold a chain of
// icons that grows with every switch. Any thread.
std::mutex tintedIconsMutex;
QHash<qint64, OVTintedIconEngine *> &tintedIcons()
{
    static QHash<qint64, OVTintedIconEngine *> icons;
    return icons;
}

// The icon a tinted icon was made from, when tinting that instead gives the same pixels: its
// untinted ("off") look has an opaque tint, which keeps every pixel's alpha as it was.
std::optional<QIcon> untintedSource(const QIcon &icon)
{
    const std::lock_guard lock(tintedIconsMutex);
    OVTintedIconEngine *engine = tintedIcons().value(icon.cacheKey());
    if (!engine || engine->m_offTint.alpha() != 255)
        return std::nullopt;
    return engine->m_source;
}

QIcon makeTinted(const QIcon &icon, const QColor &offTint, const QColor &onTint, bool forStates)
{
    auto *engine = new OVTintedIconEngine(untintedSource(icon).value_or(icon), offTint, onTint, forStates);
    QIcon result(engine);
    const std::lock_guard lock(tintedIconsMutex);
    engine->m_registeredKey = result.cacheKey();
    tintedIcons().insert(engine->m_registeredKey, engine);
    return result;
}

OVTintedIconEngine::~OVTintedIconEngine()
{
    if (!m_registeredKey)
        return;
    const std::lock_guard lock(tintedIconsMutex);
    if (tintedIcons().value(m_registeredKey) == this)
        tintedIcons().remove(m_registeredKey);
}

}

QIcon OVTemplateImage::tinted(const QIcon &icon, const QColor &tint)
{
    if (icon.isNull() || !tint.isValid())
        return icon;
    return makeTinted(icon, tint, tint, false);
}

QIcon OVTemplateImage::tintedForStates(const QIcon &icon, const QColor &offTint, const QColor &onTint)
{
    if (icon.isNull())
        return icon;
    return makeTinted(icon, offTint, onTint, true);
}

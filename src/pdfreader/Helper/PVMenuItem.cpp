/*
 * Makes a menu action that runs its own block when triggered; the selector name is taken from the
 * bare title before setImage can put the marker in front of the text, so it does not depend on the
 * image.
 */
#include "pdfreader/Helper/PVMenuItem.h"

#include <QPainter>
#include <QPixmap>

PVMenuItem::PVMenuItem(const QString &title, const QImage &image, std::function<void()> block, const QString &identifier,
                       bool allowImageColors, QObject *parent)
    : QAction(title, parent)
    , m_identifier(identifier)
    , m_selector(selectorNameForTitle(title))
    , m_block(std::move(block))
{
    // Each item is its own action: the trigger reaches this item's block alone.
    connect(this, &QAction::triggered, this, [this] { performBlock(); });
    setImage(image, allowImageColors);
}

QString PVMenuItem::selectorNameForTitle(const QString &title)
{
    // "Copy!" and "copy" both give pv_performMenuItem_copy:, so the name alone does not tell two
    // items apart.
    QString name;
    for (const QChar character : title)
        if (character.isLetterOrNumber())
            name.append(character.toLower());
    return QStringLiteral("pv_performMenuItem_%1:").arg(name);
}

void PVMenuItem::setImage(const QImage &image, bool allowImageColors)
{
    m_image = image;
    if (image.isNull()) {
        setIcon(QIcon());
        return;
    }
    if (!allowImageColors) {
        m_image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        QPainter tint(&m_image);
        // SourceIn keeps each pixel's alpha and replaces its colour, so the glyph's shape survives
        // in white.
        tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
        tint.fillRect(m_image.rect(), Qt::white);
    }
    setIcon(QIcon(QPixmap::fromImage(m_image)));
    // Setting a second image must not stack a second marker.
    if (!text().startsWith(imageMarker()))
        setText(imageMarker() + text());
}

QString PVMenuItem::description() const
{
    return QStringLiteral("<PVMenuItem: %1 identifier:%2>").arg(quintptr(this), 0, 16).arg(m_identifier);
}

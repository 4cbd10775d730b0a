/*
 * Builds one table row from labels in a horizontal layout and paints its background and separator
 * itself. Background, separator and selection setters only ask for a repaint, while image,
 * accessory and tint go through refreshImages, which fixes the tint in the pixmaps. A palette
 * change has to take the same way, or the pictures would keep the old text colour.
 */
#include "ui/OVTableCell.h"

#include "ui/OVAppearance.h"

#include "ui/OVKitIcons.h"
#include "ui/OVTemplateImage.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

OVTableCell::OVTableCell(const QString &reuseIdentifier, QWidget *parent)
    : QWidget(parent)
    , m_reuseIdentifier(reuseIdentifier)
{
    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_contentView = new QWidget(this);
    m_contentView->setObjectName(QStringLiteral("contentView"));
    outer->addWidget(m_contentView);

    m_layout = new QHBoxLayout(m_contentView);
    m_layout->setContentsMargins(16, 6, 12, 6);
    m_layout->setSpacing(10);
    m_imageView = new QLabel(m_contentView);
    m_imageView->setObjectName(QStringLiteral("imageView"));
    // Matches the 22 by 22 pixmap that refreshImages asks for; change both together.
    m_imageView->setFixedSize(22, 22);
    m_imageView->hide();
    m_textLabel = new QLabel(m_contentView);
    m_textLabel->setObjectName(QStringLiteral("textLabel"));
    m_detailTextLabel = new QLabel(m_contentView);
    m_detailTextLabel->setObjectName(QStringLiteral("detailTextLabel"));
    m_detailTextLabel->hide();
    m_accessoryView = new QLabel(m_contentView);
    m_accessoryView->setObjectName(QStringLiteral("accessoryView"));
    // This label stays in the layout without a check mark too, so the title keeps its width when
    // the mark comes and goes.
    m_accessoryView->setFixedSize(20, 20);
    m_layout->addWidget(m_imageView);
    m_layout->addWidget(m_textLabel, 1);
    m_layout->addWidget(m_detailTextLabel);
    m_layout->addWidget(m_accessoryView);
    // The children let the mouse through, so a press on the title or the image is not caught by a
    // label on its way to the table.
    for (QWidget *child : {static_cast<QWidget *>(m_contentView), static_cast<QWidget *>(m_imageView),
                           static_cast<QWidget *>(m_textLabel), static_cast<QWidget *>(m_detailTextLabel),
                           static_cast<QWidget *>(m_accessoryView)})
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The shared appearance is read once, here: a later change to it does not reach this cell, and
    // an invalid colour leaves the member unset.
    if (const QColor separator = OVAppearance::shared().tableViewSeparatorColor; separator.isValid())
        m_separatorColor = separator;
    if (const QColor selected = OVAppearance::shared().tableViewCellSelectedBackgroundColor; selected.isValid())
        m_selectedBackgroundColor = selected;
}

void OVTableCell::setText(const QString &text) { m_textLabel->setText(text); }

QString OVTableCell::text() const { return m_textLabel->text(); }

void OVTableCell::setImage(const QIcon &image)
{
    m_image = image;
    // A hidden label takes no room, so a row without an image starts its title at the left margin.
    m_imageView->setVisible(!image.isNull());
    refreshImages();
}

void OVTableCell::setAccessoryType(AccessoryType type)
{
    m_accessoryType = type;
    refreshImages();
}

void OVTableCell::setSelected(bool selected, bool animated)
{
    Q_UNUSED(animated);
    m_selected = selected;
    update();
}

void OVTableCell::setBackgroundColor(const QColor &color)
{
    m_backgroundColor = color;
    update();
}

void OVTableCell::setSelectedBackgroundColor(const QColor &color)
{
    m_selectedBackgroundColor = color;
    update();
}

void OVTableCell::setSeparatorColor(const QColor &color)
{
    m_separatorColor = color;
    update();
}

void OVTableCell::setTintColor(const QColor &color)
{
    m_tintColor = color;
    refreshImages();
}

QSize OVTableCell::sizeHint() const
{
    const QSize hint = QWidget::sizeHint();
    // A row asks for at least 44: a hint of 30 becomes 44, one of 60 stays 60.
    return QSize(hint.width(), qMax(44, hint.height()));
}

void OVTableCell::refreshImages()
{
    const QColor tint = m_tintColor.isValid() ? m_tintColor : m_textLabel->palette().color(QPalette::WindowText);
    if (m_image.isNull())
        m_imageView->clear();
    else
        m_imageView->setPixmap(OVTemplateImage::tinted(m_image.pixmap(QSize(22, 22)), tint));
    if (m_accessoryType == AccessoryCheckmark)
        m_accessoryView->setPixmap(
            OVTemplateImage::tinted(OVKitIcons::iconImageWithName(QStringLiteral("checkmark")).pixmap(QSize(20, 20)), tint));
    else
        m_accessoryView->clear();
}

void OVTableCell::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event);
    QPainter painter(this);
    // A selected cell without a valid selected colour keeps its normal background; without that
    // one either, nothing is filled and the table shows through.
    const QColor background = (m_selected && m_selectedBackgroundColor.isValid()) ? m_selectedBackgroundColor : m_backgroundColor;
    if (background.isValid())
        painter.fillRect(rect(), background);
    // The line starts at the layout's left margin, 16 unless changed, and what runs past the right
    // edge is clipped.
    if (m_separatorColor.isValid())
        painter.fillRect(QRect(m_layout->contentsMargins().left(), height() - 1, width(), 1), m_separatorColor);
}

void OVTableCell::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        refreshImages();
}

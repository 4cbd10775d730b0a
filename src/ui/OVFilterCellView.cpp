/*
 * Builds an option row from three labels laid into the base cell's content area and keeps their
 * colours in step with the theme. The setters store the icons untinted and showImages() paints
 * them in m_foregroundColor, so a theme change can tint again from the originals.
 * updateColorScheme() is where the colours meet: it runs at construction, on the colour-schema
 * notification and after each selection change, picks the foreground, redraws the images and then
 * sets the backgrounds.
 */
#include "ui/OVFilterCellView.h"

#include "platform/foundation/OVNotificationCenter.h"
#include "ui/OVTemplateImage.h"
#include "ui/OVThemeManager.h"

#include <QHBoxLayout>
#include <QLabel>

OVFilterCellView::OVFilterCellView(const QString &reuseIdentifier, QWidget *parent)
    : OVTableCell(QStringLiteral("cell"), parent)
{
    Q_UNUSED(reuseIdentifier);
    // The three views replace the standard ones of the row.
    textLabel()->hide();
    accessoryView()->hide();
    imageView()->hide();
    m_checkmarkImageView = new QLabel(contentView());
    m_checkmarkImageView->setObjectName(QStringLiteral("checkmarkImageView"));
    m_checkmarkImageView->setFixedSize(24, 24);
    m_checkmarkImageView->setScaledContents(true);
    m_titleLabel = new QLabel(contentView());
    m_titleLabel->setObjectName(QStringLiteral("titleLabel"));
    QFont font = m_titleLabel->font();
    font.setPixelSize(14);
    m_titleLabel->setFont(font);
    m_sortDirectionImageView = new QLabel(contentView());
    m_sortDirectionImageView->setObjectName(QStringLiteral("sortDirectionImageView"));
    m_sortDirectionImageView->setFixedSize(30, 30);
    m_sortDirectionImageView->setScaledContents(true);
    // Clicks pass through the labels to the row beneath, which handles the selection.
    for (QLabel *label : {m_checkmarkImageView, m_titleLabel, m_sortDirectionImageView})
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
    QHBoxLayout *row = contentLayout();
    row->setSpacing(4);
    // The mark and the title go in front of whatever the content layout already holds; the stretch
    // of 1 gives the title the spare width and so pushes the direction image to the far end.
    row->insertWidget(0, m_checkmarkImageView);
    row->insertWidget(1, m_titleLabel, 1);
    row->addWidget(m_sortDirectionImageView);

    m_observerToken = OVNotificationCenter::defaultCenter()->addObserver(
        this, OVThemeManager::colorSchemaChangedNotification(), [this](const OVNotification &) { updateColorScheme(); });
    // Has to follow the creation of the labels, which it writes to. Called from a constructor, it
    // runs this class's version even when a subclass overrides it.
    updateColorScheme();
}

OVFilterCellView::~OVFilterCellView()
{
    // The callback captures this, so its registration must not outlive the cell.
    if (m_observerToken)
        OVNotificationCenter::defaultCenter()->removeObserver(m_observerToken);
}

void OVFilterCellView::setCheckmarkImage(const QIcon &image)
{
    m_checkmarkImage = image;
    showImages();
}

void OVFilterCellView::setSortDirectionImage(const QIcon &image)
{
    m_sortDirectionImage = image;
    showImages();
}

void OVFilterCellView::showImages()
{
    // Asks for 48 pixels for a 24-pixel label, and below 60 for 30, so the scaled contents keep
    // detail on dense screens. A null icon clears the label, which matters when a cell is reused.
    m_checkmarkImageView->setPixmap(m_checkmarkImage.isNull() ? QPixmap()
                                    : OVTemplateImage::tinted(m_checkmarkImage.pixmap(QSize(48, 48)), m_foregroundColor));
    m_sortDirectionImageView->setPixmap(m_sortDirectionImage.isNull() ? QPixmap()
                                        : OVTemplateImage::tinted(m_sortDirectionImage.pixmap(QSize(60, 60)), m_foregroundColor));
}

// Sets the theme's document background again through updateColorScheme(), so a caller that wants
// another background has to set it after this call.
void OVFilterCellView::setSelected(bool selected, bool animated)
{
    OVTableCell::setSelected(selected, animated);
    updateColorScheme();
}

void OVFilterCellView::updateColorScheme()
{
    OVThemeManager *manager = OVThemeManager::sharedThemeManager();
    OVUITheme *theme = manager->currentTheme();
    // With no theme at all the foreground is white, as it is for any theme but the day one.
    m_foregroundColor = (theme && theme == manager->dayTheme()) ? QColor(Qt::black) : QColor(Qt::white);
    // Inside a list a label writes in the text role, elsewhere in the window-text role: both.
    QPalette palette = m_titleLabel->palette();
    palette.setColor(QPalette::WindowText, m_foregroundColor);
    palette.setColor(QPalette::Text, m_foregroundColor);
    m_titleLabel->setPalette(palette);
    m_titleLabel->setForegroundRole(QPalette::WindowText);
    setTintColor(m_foregroundColor);
    // The colour is painted into the pixmaps, so they have to be made again once m_foregroundColor
    // has changed.
    showImages();
    updateBackgroundConfiguration();
}

// Without a theme the row keeps the backgrounds it had.
void OVFilterCellView::updateBackgroundConfiguration()
{
    OVUITheme *theme = OVThemeManager::sharedThemeManager()->currentTheme();
    if (!theme)
        return;
    setBackgroundColor(theme->colorForName(QStringLiteral("tableDocumentBackgroundColor")));
    setSelectedBackgroundColor(theme->colorForName(QStringLiteral("tableDocumentSelectedItemColor")));
}

/*
 * Places a folder header's title and buttons at fixed positions and paints the rest in the current
 * theme's colours. Button clicks and mouse releases on the header meet in touchAction, which only
 * reports to the delegate. The open look changes when setOpened is called from outside. The text
 * colour and caret tint are compared with the theme during painting, so a new theme takes effect
 * at the next repaint.
 */
#include "ui/SectionHeaderView.h"

#include "ui/OVKitIcons.h"
#include "ui/OVTemplateImage.h"
#include "ui/OVThemeManager.h"
#include "ui/SectionHeaderViewDelegate.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>

SectionHeaderView::SectionHeaderView(const QRect &frame, const QString &title, int section, bool disclosureDisplay,
                                     SectionHeaderViewDelegate *delegate, QWidget *parent)
    : QWidget(parent)
    , m_sectionIndex(section)
    , m_delegate(delegate)
{
    setGeometry(frame);
    setCursor(Qt::PointingHandCursor);
    m_titleLabel = new QLabel(title, this);
    m_titleLabel->setObjectName(QStringLiteral("titleLabel"));
    // The title starts 6 pixels right of the folder button, which spans 20 to 50.
    m_titleLabel->setGeometry(56, 0, 165, frame.height());
    m_titleLabel->setWordWrap(true);
    QFont font = m_titleLabel->font();
    font.setBold(true);
    font.setPixelSize(15);
    m_titleLabel->setFont(font);
    // Lets clicks on the name go to the header, whose mouseReleaseEvent handles them.
    m_titleLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Long names shrink down to six tenths of the size before they wrap onto the second line.
    const QFontMetrics metrics(font);
    // A title 220 wide at 15 pixels is set to 15 * 165 / 220 = 11.25, rounded to 11. One 330 wide
    // would come to 8 and is held at 9.
    if (metrics.horizontalAdvance(title) > 165) {
        font.setPixelSize(qMax(9, qRound(15.0 * 165 / metrics.horizontalAdvance(title))));
        m_titleLabel->setFont(font);
    }
    // Makes a checkable button whose icon holds a picture for each state, so setChecked alone
    // switches between closed and open.
    auto makeButton = [this](const QString &name, const QRect &geometry, const QString &normal, const QString &selected) {
        auto *button = new QToolButton(this);
        button->setObjectName(name);
        button->setGeometry(geometry);
        button->setAutoRaise(true);
        button->setCheckable(true);
        QIcon icon;
        icon.addPixmap(OVKitIcons::iconImageWithName(normal).pixmap(geometry.size()), QIcon::Normal, QIcon::Off);
        icon.addPixmap(OVKitIcons::iconImageWithName(selected).pixmap(geometry.size()), QIcon::Normal, QIcon::On);
        button->setIcon(icon);
        button->setIconSize(geometry.size());
        connect(button, &QToolButton::clicked, this, [this]() { touchAction(); });
        return button;
    };
    // Without disclosure the pointer stays null, so each use of it is guarded; the folder button
    // is made in either case.
    if (disclosureDisplay)
        m_disclosureButton = makeButton(QStringLiteral("disclosureButton"), QRect(5, 20, 11, 11), QStringLiteral("carat"), QStringLiteral("carat-open"));
    m_disclosureFolderButton = makeButton(QStringLiteral("disclosureFolderButton"), QRect(20, 10, 30, 30), QStringLiteral("folderClosed"),
                                          QStringLiteral("folderOpen"));
}

void SectionHeaderView::setOpened(bool opened)
{
    if (opened == m_opened)
        return;
    // setChecked does not emit clicked, so this does not lead back into touchAction.
    if (m_disclosureButton)
        m_disclosureButton->setChecked(opened);
    m_disclosureFolderButton->setChecked(opened);
    m_opened = opened;
    update();
}

void SectionHeaderView::touchAction()
{
    // The buttons are switches only in look: the delegate opens or closes the section.
    if (m_disclosureButton)
        m_disclosureButton->setChecked(m_opened);
    m_disclosureFolderButton->setChecked(m_opened);
    touchActionWithUserAction(true);
}

void SectionHeaderView::touchActionWithUserAction(bool userAction)
{
    Q_UNUSED(userAction);
    if (m_delegate)
        m_delegate->sectionHeaderView(this, m_sectionIndex);
}

void SectionHeaderView::mouseReleaseEvent(QMouseEvent *event)
{
    // Dragging off the header before letting go cancels the tap. The buttons take their own left
    // clicks, so one click is not reported twice.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        touchAction();
}

void SectionHeaderView::paintEvent(QPaintEvent *event)
{
    // Without a theme nothing is painted, and the title keeps its colour.
    OVUITheme *theme = OVThemeManager::sharedThemeManager()->currentTheme();
    if (!theme)
        return;
    QPainter painter(this);
    painter.fillRect(event->rect(), theme->colorForName(m_opened ? QStringLiteral("tableFolderSelectedItemColor")
                                                               : QStringLiteral("tableFolderItemColor")));
    const QColor text = theme->colorForName(QStringLiteral("textColor"));
    QPalette palette = m_titleLabel->palette();
    // The label's own colour serves as the record of the text colour last applied, so the palette
    // and the caret icon are not rebuilt at each paint.
    if (palette.color(QPalette::WindowText) != text) {
        palette.setColor(QPalette::WindowText, text);
        m_titleLabel->setPalette(palette);
        if (m_disclosureButton)
            m_disclosureButton->setIcon(OVTemplateImage::tintedForStates(m_disclosureButton->icon(), text, text));
    }
    // The pen is 2 wide and centred on the edge, so the inner half, 1 pixel, is visible. The same
    // holds for the bottom line.
    painter.setPen(QPen(theme->colorForName(QStringLiteral("tableFolderSectionTopColor")), 2));
    painter.drawLine(QPointF(0, 0), QPointF(width(), 0));
    painter.setPen(QPen(theme->colorForName(QStringLiteral("tableFolderSectionBottomColor")), 2));
    painter.drawLine(QPointF(0, height()), QPointF(width(), height()));
}

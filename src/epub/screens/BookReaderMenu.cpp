/*
 * Provides the shared shell of the bottom menus: a see-through widget as large as its parent, with
 * a panel at its foot that a subclass asks for through makeMenuView. A press and its release are
 * each tested against the transparent area, and only when both land there does tapGesture run.
 * Closing is put off to a later turn, where the widget hides, emits dismissed, schedules its own
 * deletion and then has the centre bring its bars back. The reader is held through a guarded
 * pointer, so the colour and centre lookups cope with a reader that has gone.
 */
#include "epub/screens/BookReaderMenu.h"

#include "epub/reader/BookReader.h"
#include "epub/reader/BookReaderConfig.h"
#include "epub/screens/BookReaderMenuCenterHost.h"
#include "platform/foundation/OVDispatch.h"
#include "ui/OVTemplateImage.h"
#include "ui/OVUIUtilities.h"

#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QMouseEvent>
#include <QPalette>

QColor BookReaderMenu::normalColor()
{
    return QColor::fromRgbF(0.5f, 0.5f, 0.5f, 0.7f);
}

QFont BookReaderMenu::menuFont(int pixelSize)
{
    QFont font(QStringLiteral("Lato"));
    font.setPixelSize(pixelSize);
    font.setWeight(QFont::Light);
    return font;
}

QImage BookReaderMenu::namedImage(const QString &name)
{
    const QImage image = BookReaderConfig::bundleImage(name);
    if (!image.isNull())
        return image;
    // The icon is drawn for 30 by 30 points at a pixel ratio of 2, so up to 60 pixels a side,
    // which keeps it sharp on dense screens.
    const QIcon icon = OVUIUtilities::iconImageWithName(name);
    return icon.isNull() ? QImage() : icon.pixmap(QSize(30, 30), 2.0).toImage();
}

QImage BookReaderMenu::tinted(const QImage &image, const QColor &color)
{
    return image.isNull() ? QImage() : OVTemplateImage::tinted(image, color);
}

BookReaderMenu::BookReaderMenu(BookReader *bookReader, BookReaderConfig *readerConfig, QWidget *parent)
    : QWidget(parent), m_bookReader(bookReader), m_readerConfig(readerConfig)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAutoFillBackground(false);
    coverParent();
}

QColor BookReaderMenu::selectedColor() const
{
    if (!m_readerConfig)
        return {};
    const bool night = m_bookReader && m_bookReader->nightMode();
    return m_readerConfig->tintColorOn(night ? m_readerConfig->nightModeMenuBackground : QColor(Qt::white));
}

void BookReaderMenu::coverParent()
{
    if (QWidget *over = parentWidget()) {
        // A child's geometry is measured from its parent's top left corner, which is where rect
        // starts. Nothing resizes a free child along with its parent, so the event filter has to
        // follow later changes.
        setGeometry(over->rect());
        over->installEventFilter(this);
    }
}

bool BookReaderMenu::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, event);
}

// In a menu 600 high, a panel height of 200 puts the top at y 400, while the widget itself stays
// 600 high and so runs 400 past the visible edge. Size and position come from the menu as it is
// now, so coverParent must have run before, as it does in the constructor.
QWidget *BookReaderMenu::makeMenuView(qreal height, const QColor &background)
{
    m_menuView = new QWidget(this);
    m_menuView->setObjectName(QStringLiteral("menuView"));
    // The panel reaches below the bottom edge, so rotations and bounces never show a gap.
    m_menuView->setGeometry(0, int(this->height() - height), width(), this->height());
    m_menuView->setAutoFillBackground(true);
    QPalette palette = m_menuView->palette();
    palette.setColor(QPalette::Window, background);
    m_menuView->setPalette(palette);
    auto *shadow = new QGraphicsDropShadowEffect(m_menuView);
    shadow->setColor(QColor::fromRgbF(0, 0, 0, 0.3f));
    shadow->setOffset(0, 0);
    shadow->setBlurRadius(12);
    m_menuView->setGraphicsEffect(shadow);
    return m_menuView;
}

QWidget *BookReaderMenu::makeSeparator(const QRectF &frame, QWidget *parent) const
{
    auto *line = new QWidget(parent);
    line->setObjectName(QStringLiteral("separator"));
    line->setGeometry(frame.toRect());
    line->setAutoFillBackground(true);
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, m_readerConfig ? m_readerConfig->nightModeSeparatorColor : QColor());
    line->setPalette(palette);
    return line;
}

BookReaderCenterHost *BookReaderMenu::readerCenter() const
{
    return m_bookReader ? m_bookReader->readerCenter() : nullptr;
}

bool BookReaderMenu::gestureRecognizerShouldReceiveTouch(const QWidget *touchedView) const
{
    return touchedView == this;
}

bool BookReaderMenu::prefersStatusBarHidden() const
{
    return m_readerConfig && m_readerConfig->shouldHideNavigationOnTap;
}

QWidget *BookReaderMenu::touchedView(const QPoint &position)
{
    QWidget *child = childAt(position);
    return child ? child : this;
}

// A tap counts where it begins and ends on the transparent part; presses inside the panel that
// no control takes arrive here too and close nothing.
void BookReaderMenu::mousePressEvent(QMouseEvent *event)
{
    m_pressedOutside = gestureRecognizerShouldReceiveTouch(touchedView(event->position().toPoint()));
    event->accept();
}

void BookReaderMenu::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_pressedOutside && gestureRecognizerShouldReceiveTouch(touchedView(event->position().toPoint())))
        tapGesture();
    m_pressedOutside = false;
    event->accept();
}

void BookReaderMenu::tapGesture()
{
    // A second tap before the queued block has run is dropped, so dismissed goes out once for a
    // closing.
    if (m_closing)
        return;
    m_closing = true;
    const QPointer<BookReaderMenu> self(this);
    OVDispatch::async([self] {
        if (!self)
            return;
        const bool showBars = !self->prefersStatusBarHidden();
        // The cast goes across to the centre's other interface; a centre without it gives null,
        // and the bars then stay as they are.
        auto *center = dynamic_cast<BookReaderMenuCenterHost *>(self->readerCenter());
        self->hide();
        Q_EMIT self->dismissed();
        self->deleteLater();
        if (showBars && center) {
            center->configureNavBar();
            center->setBarsHidden(false);
        }
    });
}

/*
 * Shows progress, a spinner or a short image notice in one shared window created on first use. The
 * show calls store state, updatePosition() turns the status into a box and a label frame in the
 * window's coordinates, and paintEvent() draws from those fields alone. An image notice starts the
 * timer, whose timeout ends in dismissHUD(), as does popActivity() when the activity count falls
 * to zero.
 */
#include "pdfreader/Views/PVProgressHUD.h"

#include "platform/foundation/OVClockTimer.h"
#include "platform/foundation/OVNotificationCenter.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>

#include <cmath>

PVProgressHUD *PVProgressHUD::sharedView()
{
    // The QPointer becomes null if the window is deleted, so the next call makes a new one instead
    // of returning a dead pointer.
    static QPointer<PVProgressHUD> shared;
    if (!shared)
        shared = new PVProgressHUD;
    return shared;
}

PVProgressHUD::PVProgressHUD() : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("PVProgressHUD"));
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    m_font = font();
    m_font.setBold(true);
    m_font.setPointSizeF(16 * 0.75);
    m_fadeOut = new OVClockTimer(this);
    connect(m_fadeOut, &OVClockTimer::timeout, this, [this] { dismissHUD(); });
}

PVProgressHUD::Layout PVProgressHUD::layoutForStatus(const QString &status, bool withImage, const QFont &font)
{
    Layout layout;
    if (status.isEmpty()) {
        layout.box = QSizeF(100, 100);
        return layout;
    }
    const QRectF measured = QFontMetricsF(font).boundingRect(QRectF(0, 0, 200, 300), Qt::TextWordWrap | Qt::AlignCenter, status);
    const double sw = measured.width(), sh = measured.height();
    const double height = withImage ? sh + 80 : sh + 20;
    // Rounded up to an even width, so half of it is whole. A status 130.5 wide and 40 high with an
    // image gives a text width of 132, a box of 156 by 120 and a label at (12, 66). At 20 high the
    // box is just 100 high, and the label takes its full width from x = 0.
    const double textWidth = sw > 100 ? std::ceil(sw / 2) * 2 : 100;
    layout.box = QSizeF(textWidth + 24, height);
    const double y = withImage ? 66 : 9;
    layout.label = height > 100 ? QRectF(12, y, textWidth, sh) : QRectF(0, y, textWidth + 24, sh);
    return layout;
}

void PVProgressHUD::showProgress(double progress, const QString &status, unsigned maskType)
{
    // A close still pending from an image notice would otherwise hide the progress shown now.
    m_fadeOut->stop();
    m_fadeOutMs = 0;
    m_image = QImage();
    m_maskType = maskType;
    m_progress = progress;
    m_status = status;
    if (progress >= 0) {
        // Exactly 0 starts an activity, as a negative value does; 0.4 after it just moves the
        // ring. Each start needs its own popActivity().
        if (progress == 0)
            ++m_activityCount;
    } else {
        ++m_activityCount;
    }
    // Mask 1 lets touches reach the app below.
    setAttribute(Qt::WA_TransparentForMouseEvents, maskType == MaskNone);
    updatePosition();
    QWidget::show();
    raise();
    update();
}

void PVProgressHUD::showImage(const QImage &image, const QString &status, double seconds)
{
    // Must come before the image is set, because showProgress() clears it. A box already on screen
    // keeps its mask and activity count.
    if (!isVisible())
        showProgress(-1, QString(), MaskNone);
    m_progress = -1;
    // A null image would make paintEvent() draw the spinner, so a white square takes its place.
    m_image = image.isNull() ? QImage(28, 28, QImage::Format_ARGB32_Premultiplied) : image;
    if (image.isNull())
        m_image.fill(Qt::white);
    m_status = status;
    updatePosition();
    m_fadeOutMs = qint64(std::llround(seconds * 1000));
    m_fadeOut->start(m_fadeOutMs);
    update();
}

void PVProgressHUD::showSuccessWithStatus(const QString &status)
{
    QImage tick(28, 28, QImage::Format_ARGB32_Premultiplied);
    tick.fill(Qt::transparent);
    QPainter painter(&tick);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::white, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPolyline(QPolygonF({QPointF(5, 15), QPointF(11, 21), QPointF(23, 7)}));
    painter.end();
    showImage(tick, status);
}

void PVProgressHUD::showErrorWithStatus(const QString &status)
{
    QImage cross(28, 28, QImage::Format_ARGB32_Premultiplied);
    cross.fill(Qt::transparent);
    QPainter painter(&cross);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::white, 3, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(7, 7), QPointF(21, 21));
    painter.drawLine(QPointF(21, 7), QPointF(7, 21));
    painter.end();
    showImage(cross, status);
}

void PVProgressHUD::setStatus(const QString &status)
{
    PVProgressHUD *hud = sharedView();
    hud->m_status = status;
    hud->updatePosition();
    hud->update();
}

void PVProgressHUD::popActivity()
{
    PVProgressHUD *hud = sharedView();
    // The count is unsigned: taking one from zero would wrap to a huge number.
    if (hud->m_activityCount == 0)
        return;
    if (--hud->m_activityCount == 0)
        hud->dismissHUD();
}

bool PVProgressHUD::isVisibleHUD()
{
    return sharedView()->isVisible();
}

void PVProgressHUD::dismissHUD()
{
    if (!isVisible())
        return;
    // Built before any observer runs, so both notifications carry the same status even if an
    // observer sets another.
    const QVariantMap info = m_status.isEmpty() ? QVariantMap() : QVariantMap{{QStringLiteral("PVProgressHUDStatusUserInfoKey"), m_status}};
    OVNotificationCenter::defaultCenter()->postNotification(willDisappearNotification(), nullptr, info);
    // A dismissal ends all the activities at once, however many were counted.
    m_activityCount = 0;
    m_fadeOut->stop();
    m_fadeOutMs = 0;
    hide();
    OVNotificationCenter::defaultCenter()->postNotification(didDisappearNotification(), nullptr, info);
}

void PVProgressHUD::updatePosition()
{
    // The spinner and the ring stand above the text as an image does (laid out as without one,
    // the text would be drawn over them).
    const Layout layout = layoutForStatus(m_status, true, m_font);
    // Over the whole active window (or screen), the box a little above the middle.
    QRect area;
    if (QWidget *window = QApplication::activeWindow(); window && window != this)
        area = QRect(window->mapToGlobal(QPoint(0, 0)), window->size());
    else if (QScreen *screen = QGuiApplication::primaryScreen())
        area = screen->geometry();
    setGeometry(area);
    // An area 800 wide and 610 high puts the centre at (400, 274). The window itself starts at the
    // area's corner, so the box needs no further offset.
    const QPointF centre(area.width() / 2.0, std::floor(area.height() * 0.45f));
    m_box = QRectF(centre - QPointF(layout.box.width() / 2, layout.box.height() / 2), layout.box);
    m_labelFrame = layout.label.translated(m_box.topLeft());
}

void PVProgressHUD::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_maskType == MaskBlack)
        painter.fillRect(rect(), QColor(0, 0, 0, 128));
    QPainterPath box;
    box.addRoundedRect(m_box, 10, 10);
    painter.fillPath(box, QColor(0, 0, 0, 204));
    // The text starts 66 below the top of the box. Centred at 36, the largest symbol, the spinner
    // with radius 18 and half its pen, ends at 56.
    const QPointF symbol = m_status.isEmpty() ? m_box.center() : QPointF(m_box.center().x(), m_box.top() + 36);
    if (!m_image.isNull()) {
        painter.drawImage(QRectF(symbol - QPointF(14, 14), QSizeF(28, 28)), m_image);
    } else if (m_progress >= 0) {
        painter.setPen(QPen(QColor(Qt::darkGray), 6));
        painter.drawEllipse(symbol, 14, 14);
        painter.setPen(QPen(Qt::white, 6));
        // Qt counts arcs in sixteenths of a degree, counterclockwise from three o'clock. Starting
        // at 90 * 16 is the top, and the minus runs clockwise: progress 0.25 gives -1440, a
        // quarter turn.
        painter.drawArc(QRectF(symbol - QPointF(14, 14), QSizeF(28, 28)), 90 * 16, -int(std::clamp(m_progress, 0.0, 1.0) * 360 * 16));
    } else {
        painter.setPen(QPen(Qt::white, 4, Qt::SolidLine, Qt::RoundCap));
        painter.drawArc(QRectF(symbol - QPointF(18, 18), QSizeF(36, 36)), 90 * 16, 270 * 16);
    }
    if (!m_status.isEmpty()) {
        painter.setFont(m_font);
        painter.setPen(Qt::white);
        painter.drawText(m_labelFrame, Qt::TextWordWrap | Qt::AlignCenter, m_status);
    }
}

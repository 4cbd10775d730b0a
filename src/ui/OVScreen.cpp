/*
 * Dims the app by keeping a translucent black child widget on top of each visible window.
 * setBrightness() stores the level and updates the windows, and an application-wide event filter
 * repeats this when a window is shown or resized while the level is below 1. The layers are not
 * stored here but found again by object name.
 */
#include "ui/OVScreen.h"

#include "platform/foundation/OVSharedInstance.h"

#include <QApplication>
#include <QEvent>
#include <QPainter>
#include <QWidget>
#include <cmath>

namespace {

const char *const dimmerName = "ovBrightnessDimmer";

class OVDimmingLayer : public QWidget
{
public:
    explicit OVDimmingLayer(QWidget *window)
        : QWidget(window)
    {
        setObjectName(QString::fromLatin1(dimmerName));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
    }
    qreal opacity = 0;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), QColor::fromRgbF(0, 0, 0, opacity));
    }
};

// Only direct children are searched, since a dialog parented to this window carries its own layer
// deeper in the tree. The cast relies on no other direct child using this name.
OVDimmingLayer *dimmerOf(QWidget *window)
{
    return static_cast<OVDimmingLayer *>(
        window->findChild<QWidget *>(QString::fromLatin1(dimmerName), Qt::FindDirectChildrenOnly));
}

} // namespace

OVScreen *OVScreen::mainScreen()
{
    return OVSharedInstance<OVScreen>::get([] { return new OVScreen; });
}

OVScreen::OVScreen()
    : QObject(qApp)
{
    if (qApp)
        qApp->installEventFilter(this);
}

qreal OVScreen::dimmingOpacityForBrightness(float brightness)
{
    if (!std::isfinite(brightness))
        return 0;
    // Brightness 1 gives 0, 0.5 gives 0.375 and 0 gives 0.75; values outside 0 to 1 are clamped
    // first.
    return 0.75 * (1.0 - qBound(0.0, double(brightness), 1.0));
}

void OVScreen::setBrightness(float brightness)
{
    // NaN would pass through the clamp unpredictably, so a non-finite value keeps the old level
    // and sends no signal.
    if (!std::isfinite(brightness))
        return;
    m_brightness = qBound(0.0f, brightness, 1.0f);
    applyToWindows();
    Q_EMIT brightnessChanged(m_brightness);
}

void OVScreen::applyToWindows()
{
    const qreal opacity = dimmingOpacityForBrightness(m_brightness);
    for (QWidget *window : QApplication::topLevelWidgets()) {
        OVDimmingLayer *layer = dimmerOf(window);
        // Comes before the visibility test so that hidden windows lose their layer too; deleting
        // null does nothing.
        if (opacity <= 0) {
            delete layer;
            continue;
        }
        // A hidden window is handled by the event filter when it is shown.
        if (!window->isVisible())
            continue;
        if (!layer)
            layer = new OVDimmingLayer(window);
        layer->opacity = opacity;
        layer->setGeometry(window->rect());
        layer->show();
        layer->raise();
        layer->update();
    }
}

bool OVScreen::eventFilter(QObject *watched, QEvent *event)
{
    if (m_brightness < 1.0f && watched->isWidgetType()) {
        auto *widget = static_cast<QWidget *>(watched);
        const QEvent::Type type = event->type();
        // The layer's own show and resize events pass through here as well; isWindow() is false
        // for it, which prevents a loop.
        if (widget->isWindow() && (type == QEvent::Show || type == QEvent::Resize)) {
            applyToWindows();
        } else if (widget->isWindow() && type == QEvent::ChildAdded) {
            // Keep the layer above whatever the window adds later.
            if (OVDimmingLayer *layer = dimmerOf(widget))
                layer->raise();
        }
    }
    return QObject::eventFilter(watched, event);
}

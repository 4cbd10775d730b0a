/*
 * Colours the bar of the navigation controller around a screen, and styles section headers and
 * list backgrounds. A zero-size child widget sits in the host and filters the host's events; each
 * layout request, resize or show makes it look up the enclosing navigation controller and run the
 * stored action on it. The lookup is repeated each time, so the host may be created first and
 * placed in a navigation controller later.
 */
#include "ui/NavigationConfigurator.h"

#include "ui/OVNavigationController.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QPointer>
#include <QTimer>

NavigationConfigurationViewController::NavigationConfigurationViewController(std::function<void(OVNavigationController *)> configure,
                                                                             QWidget *parent)
    : QWidget(parent), m_configure(std::move(configure))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedSize(0, 0);
    // Virtual calls made while the QWidget base is being built do not reach event() below, so the
    // first parent is watched from here.
    watchParent();
}

OVNavigationController *NavigationConfigurationViewController::navigationController() const
{
    // Starts at the parent and stops at the nearest navigation controller, so the inner of two
    // nested ones is taken.
    for (QWidget *up = parentWidget(); up; up = up->parentWidget()) {
        if (auto *navigation = qobject_cast<OVNavigationController *>(up))
            return navigation;
    }
    return nullptr;
}

void NavigationConfigurationViewController::viewDidLayoutSubviews()
{
    // Runs again at every pass, so the action must bear being repeated.
    if (OVNavigationController *navigation = navigationController(); navigation && m_configure)
        m_configure(navigation);
}

// Moves the event filter to the current parent. Leaving it on the old one would let that widget's
// layout passes trigger the action too.
void NavigationConfigurationViewController::watchParent()
{
    if (m_watched == parentWidget())
        return;
    if (m_watched)
        m_watched->removeEventFilter(this);
    m_watched = parentWidget();
    if (m_watched)
        m_watched->installEventFilter(this);
}

bool NavigationConfigurationViewController::event(QEvent *event)
{
    // Qt sends this event after the change, so parentWidget() is already the new parent.
    if (event->type() == QEvent::ParentChange)
        watchParent();
    if (event->type() == QEvent::Show) {
        // Once the host is in its navigation controller's stack.
        QPointer<NavigationConfigurationViewController> self(this);
        // Waits for the next turn of the event loop. With this object as context, the call is
        // dropped if the widget is destroyed first.
        QTimer::singleShot(0, this, [self] {
            if (self)
                self->viewDidLayoutSubviews();
        });
    }
    return QWidget::event(event);
}

bool NavigationConfigurationViewController::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_watched && (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Resize || event->type() == QEvent::Show))
        viewDidLayoutSubviews();
    // The base returns false, so the host still receives its own events.
    return QWidget::eventFilter(watched, event);
}

NavigationConfigurationViewController *NavigationConfigurator::makeUIViewController(QWidget *host) const
{
    // Copied into the action, which may outlive this configurator. The new widget belongs to the
    // host as its child.
    const QColor tint = tintColor;
    const QColor background = backgroundColor;
    return new NavigationConfigurationViewController(
        [tint, background](OVNavigationController *navigation) { applyNavigationBarColors(navigation, tint, background); }, host);
}

void NavigationConfigurator::updateUIViewController(NavigationConfigurationViewController *controller) const
{
    if (controller)
        applyNavigationBarColors(controller->navigationController(), tintColor, backgroundColor);
}

void NavigationConfigurator::applyNavigationBarColors(OVNavigationController *navigationController, const QColor &tintColor,
                                                      const QColor &backgroundColor)
{
    // Null is expected here: navigationController() returns it for a screen outside any navigation
    // controller.
    if (navigationController)
        navigationController->setBarColors(tintColor, backgroundColor);
}

void SectionHeaderStyle::apply(QWidget *header) const
{
    if (!header)
        return;
    // Changing a copy of the header's own palette keeps the roles not named here.
    QPalette palette = header->palette();
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(role, tintColor);
    for (QPalette::ColorRole role : {QPalette::Window, QPalette::Base})
        palette.setColor(role, backgroundColor);
    header->setPalette(palette);
    // A plain QWidget does not paint its Window colour by itself; without this the background
    // would not show.
    header->setAutoFillBackground(true);
}

void ListBackgroundModifier::apply(QAbstractScrollArea *list)
{
    if (!list)
        return;
    // The viewport is a widget of its own inside the list, so both have to stop filling.
    list->viewport()->setAutoFillBackground(false);
    list->setAutoFillBackground(false);
    list->setFrameShape(QFrame::NoFrame);
}

/*
 * Turns a held button of a bar into a long press by filtering the events of the bar and the
 * widgets below it. A left press asks the owner's function for the button's item and starts the
 * timer; the timeout marks the hold as fired and emits the signal; the release stops the timer and
 * is swallowed if the hold fired. A button released after 200 ms still clicks, one released after
 * 400 ms doesn't.
 */
#include "pdfreader/Views/PVBarLongPressRecognizer.h"

#include "platform/foundation/OVClockTimer.h"

#include <QAbstractButton>
#include <QAction>
#include <QChildEvent>
#include <QMouseEvent>

PVBarLongPressRecognizer::PVBarLongPressRecognizer(QWidget *bar, QObject *owner, ItemForButton itemForButton)
    : QObject(bar)
    , m_bar(bar)
    , m_owner(owner)
    , m_itemForButton(std::move(itemForButton))
    , m_timer(new OVClockTimer(this))
{
    setObjectName(QStringLiteral("PVBarLongPressRecognizer"));
    connect(m_timer, &OVClockTimer::timeout, this, [this] {
        // Both pointers turn null if their object is destroyed during the hold; then, or with the
        // button hidden, nothing fires and the release stays an ordinary one.
        if (!m_heldButton || !m_heldItem || !m_heldButton->isVisible())
            return;
        // Set before the signal, since a slot that opens a menu may run its own event loop and let
        // the release in before the emit returns.
        m_fired = true;
        Q_EMIT longPressBegan(m_heldItem, m_heldButton);
    });
    watch(bar);
}

PVBarLongPressRecognizer *PVBarLongPressRecognizer::recognizerOf(const QWidget *bar, const QObject *owner)
{
    if (!bar)
        return nullptr;
    for (auto *recognizer : bar->findChildren<PVBarLongPressRecognizer *>(Qt::FindDirectChildrenOnly))
        if (recognizer->owner() == owner)
            return recognizer;
    return nullptr;
}

void PVBarLongPressRecognizer::watch(QObject *object)
{
    // The bar itself (to hear of buttons joining it) and every button below it.
    object->removeEventFilter(this);
    object->installEventFilter(this);
    for (QObject *child : object->children())
        if (child->isWidgetType())
            watch(child);
}

bool PVBarLongPressRecognizer::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::ChildAdded:
        // The child may still be under construction here, so only its widget flag is tested;
        // whether it is a button is asked at press time.
        if (QObject *child = static_cast<QChildEvent *>(event)->child(); child && child->isWidgetType())
            watch(child);
        break;
    case QEvent::MouseButtonPress: {
        auto *button = qobject_cast<QAbstractButton *>(watched);
        if (!button || static_cast<QMouseEvent *>(event)->button() != Qt::LeftButton)
            break;
        m_fired = false;
        m_heldButton = nullptr;
        m_heldItem = m_itemForButton ? m_itemForButton(button) : nullptr;
        if (!m_heldItem) {
            m_timer->stop();
            break;
        }
        m_heldButton = button;
        m_timer->start(kMinimumPressDurationMs);
        break;
    }
    case QEvent::MouseButtonRelease:
        if (watched != m_heldButton)
            break;
        m_timer->stop();
        m_heldButton = nullptr;
        if (m_fired) {
            // The hold was the press: the button lets go without a click.
            m_fired = false;
            // The swallowed release never reaches the button, which would otherwise stay drawn as
            // pressed.
            if (auto *button = qobject_cast<QAbstractButton *>(watched))
                button->setDown(false);
            return true;
        }
        break;
    default:
        break;
    }
    return false;
}

/*
 * Keeps, on each ancestor widget itself, a count of the open passages that need it hit-testable,
 * so overlays sharing ancestors need not know of one another. Events of the overlay drive open()
 * and close(), and m_isOpen makes a repeated call do nothing. open() walks up to the window and
 * records what it took hold of in m_opened; close() works from that list alone.
 */
#include "pdfreader/Views/PVPointerPassage.h"

#include <QEvent>
#include <QVariant>
#include <QWidget>

namespace {

// How many shown overlays hold an ancestor open; the ancestor lets presses through again at zero.
const char *const kPointerPassageHolds = "PVPointerPassageHolds";

}

PVPointerPassage::PVPointerPassage(QWidget *overlay) : QObject(overlay), m_overlay(overlay)
{
    overlay->installEventFilter(this);
    if (overlay->isVisible())
        open();
}

PVPointerPassage::~PVPointerPassage()
{
    // Works from m_opened, not from the overlay, which may already be half destroyed when it
    // deletes this child.
    close();
}

QList<QWidget *> PVPointerPassage::openedAncestors() const
{
    QList<QWidget *> ancestors;
    for (const QPointer<QWidget> &ancestor : m_opened)
        if (ancestor)
            ancestors << ancestor;
    return ancestors;
}

bool PVPointerPassage::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_overlay) {
        switch (event->type()) {
        case QEvent::Show: open(); break;
        case QEvent::Hide:
        case QEvent::ParentAboutToChange: close(); break;
        case QEvent::ParentChange:
            if (m_overlay->isVisible())
                open();
            break;
        default: break;
        }
    }
    return QObject::eventFilter(watched, event);
}

void PVPointerPassage::open()
{
    if (m_isOpen)
        return;
    m_isOpen = true;
    for (QWidget *ancestor = m_overlay->parentWidget(); ancestor; ancestor = ancestor->parentWidget()) {
        const int holds = ancestor->property(kPointerPassageHolds).toInt();
        // A count above zero means another passage already cleared the attribute, so the ancestor
        // is counted although it no longer looks transparent. Two overlays take it to 1, 2, then
        // back to 1 and 0, where the pass-through returns.
        if (holds > 0 || ancestor->testAttribute(Qt::WA_TransparentForMouseEvents)) {
            ancestor->setProperty(kPointerPassageHolds, holds + 1);
            ancestor->setAttribute(Qt::WA_TransparentForMouseEvents, false);
            m_opened << ancestor;
        }
        if (ancestor->isWindow())
            break;
    }
}

void PVPointerPassage::close()
{
    if (!m_isOpen)
        return;
    m_isOpen = false;
    for (const QPointer<QWidget> &ancestor : std::as_const(m_opened)) {
        if (!ancestor)
            continue;
        const int holds = ancestor->property(kPointerPassageHolds).toInt() - 1;
        // An invalid QVariant removes the dynamic property.
        ancestor->setProperty(kPointerPassageHolds, holds > 0 ? QVariant(holds) : QVariant());
        if (holds <= 0)
            ancestor->setAttribute(Qt::WA_TransparentForMouseEvents, true);
    }
    m_opened.clear();
}

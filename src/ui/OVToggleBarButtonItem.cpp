/*
 * Steps or jumps a toggle through its state items: the constructor builds one per descriptor and
 * becomes the delegate of each, and both action() and performAction() go through selectState()
 * before the base action runs.
 */
#include "ui/OVToggleBarButtonItem.h"

OVToggleBarButtonItem::OVToggleBarButtonItem(const QList<OVBarButtonDescriptor> &descriptors, QObject *parent)
    : OVBarButtonItem(descriptors.isEmpty() ? OVBarButtonDescriptor() : descriptors.first(), parent)
{
    for (qsizetype i = 0; i < descriptors.size(); ++i) {
        auto *item = new OVBarButtonItem(descriptors.at(i), this);
        item->setTag(i);
        item->setBarButtonItemDelegate(this);
        m_items.append(item);
    }
    setTag(0);
}

OVBarButtonItem *OVToggleBarButtonItem::currentBarButtonItem() const { return m_items.value(tag()); }

OVBarButtonItem *OVToggleBarButtonItem::nextBarButtonItem() const
{
    // The remainder wraps the last state round to the first: with three states and tag 2, (2 + 1)
    // % 3 gives 0. The empty list is tested first because a remainder by zero is undefined.
    return m_items.isEmpty() ? nullptr : m_items.value((tag() + 1) % m_items.size());
}

void OVToggleBarButtonItem::selectState(qint64 index)
{
    OVBarButtonItem *state = m_items.value(index);
    if (!state)
        return;
    setTag(index);
    setIcon(state->icon());
    setText(state->text());
}

void OVToggleBarButtonItem::action()
{
    if (OVBarButtonItem *next = nextBarButtonItem())
        selectState(next->tag());
    OVBarButtonItem::action();
}

void OVToggleBarButtonItem::performAction(OVBarButtonItem *item)
{
    if (!item || !m_items.contains(item))
        return;
    selectState(item->tag());
    OVBarButtonItem::action();
}

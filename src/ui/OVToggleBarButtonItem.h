#pragma once

#include "ui/OVBarButtonItem.h"
#include "ui/OVBarButtonItemDelegate.h"

#include <QList>

// A bar item with several states, one showing at a time (the reader's page modes, say). Each
// state is an item of its own, made from a descriptor and numbered by its position as its tag;
// the toggle's tag names the state in force and the toggle shows that state's image and title.
// Triggering the toggle moves on to the next state; choosing a state (from the toggle popover)
// moves straight to it. Either way the toggle's delegate is told.
class OVToggleBarButtonItem : public OVBarButtonItem, public OVBarButtonItemDelegate
{
    Q_OBJECT
public:
    explicit OVToggleBarButtonItem(const QList<OVBarButtonDescriptor> &descriptors, QObject *parent = nullptr);

    QList<OVBarButtonItem *> ovBarButtonItems() const { return m_items; }
    OVBarButtonItem *currentBarButtonItem() const;
    // The state a trigger switches to: the one after the state in force, the first after the last.
    OVBarButtonItem *nextBarButtonItem() const;
    // Puts the state with that number in force; a number outside the states is ignored.
    void selectState(qint64 index);

    void action() override;
    // A state item was triggered.
    void performAction(OVBarButtonItem *item) override;

private:
    QList<OVBarButtonItem *> m_items;
};

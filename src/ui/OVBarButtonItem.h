#pragma once

#include "ui/OVBarButtonDescriptor.h"

#include <QAction>

class OVBarButtonItemDelegate;

// A bar item that hands its action to a delegate instead of a target of its own.
class OVBarButtonItem : public QAction
{
    Q_OBJECT
public:
    explicit OVBarButtonItem(const QString &title, QObject *parent = nullptr);
    OVBarButtonItem(const QIcon &image, const QString &title, QObject *parent = nullptr);
    // An item showing the descriptor's image, with its title as the text.
    explicit OVBarButtonItem(const OVBarButtonDescriptor &descriptor, QObject *parent = nullptr);

    OVBarButtonItemDelegate *barButtonItemDelegate() const { return m_delegate; }
    void setBarButtonItemDelegate(OVBarButtonItemDelegate *delegate) { m_delegate = delegate; }

    // A number the owner gives the item (a toggle numbers its states with it).
    qint64 tag() const { return m_tag; }
    void setTag(qint64 tag) { m_tag = tag; }

    virtual void action();

private:
    OVBarButtonItemDelegate *m_delegate = nullptr;
    qint64 m_tag = 0;
};

#pragma once

#include <QAction>

class OVBarButtonItemDelegate;

// A bar item that hands its action to a delegate instead of a target of its own.
class OVBarButtonItem : public QAction
{
    Q_OBJECT
public:
    explicit OVBarButtonItem(const QString &title, QObject *parent = nullptr);
    OVBarButtonItem(const QIcon &image, const QString &title, QObject *parent = nullptr);

    OVBarButtonItemDelegate *barButtonItemDelegate() const { return m_delegate; }
    void setBarButtonItemDelegate(OVBarButtonItemDelegate *delegate) { m_delegate = delegate; }

    void action();

private:
    OVBarButtonItemDelegate *m_delegate = nullptr;
};

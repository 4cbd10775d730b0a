#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>

class OVClockTimer;
class QAction;

// The long press of one bar (a tool bar or a navigation bar): a button of the bar held for the
// minimum press (0.3 s, on OVClock) begins a long press of the item the button shows, when the
// bar's owner says that item takes one; the release that ends it is then no tap. Presses on
// other buttons and on items that take no hold pass untouched. Buttons that join the bar later
// are watched as they come. Main thread only.
class PVBarLongPressRecognizer : public QObject
{
    Q_OBJECT
public:
    static constexpr qint64 kMinimumPressDurationMs = 300;
    // The item a press on the button is to hold (none: the press is left alone).
    using ItemForButton = std::function<QAction *(QWidget *button)>;

    PVBarLongPressRecognizer(QWidget *bar, QObject *owner, ItemForButton itemForButton);

    QWidget *bar() const { return m_bar; }
    QObject *owner() const { return m_owner; }
    // The recogniser of the bar whose owner is the given object, if any.
    static PVBarLongPressRecognizer *recognizerOf(const QWidget *bar, const QObject *owner);

Q_SIGNALS:
    // The hold began: the item and the button held.
    void longPressBegan(QAction *item, QWidget *button);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void watch(QObject *object);

    QPointer<QWidget> m_bar;
    QPointer<QObject> m_owner;
    ItemForButton m_itemForButton;
    OVClockTimer *m_timer;
    QPointer<QWidget> m_heldButton;
    QPointer<QAction> m_heldItem;
    bool m_fired = false;
};

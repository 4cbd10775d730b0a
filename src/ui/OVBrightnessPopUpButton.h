#pragma once

#include <QAction>
#include <QPointer>
#include <QWidget>

class OVBrightnessPopUpViewController;

// A toolbar item that opens the brightness popover over its screen, anchored at the item's
// button. It keeps one popover for its life and shows it again on each tap.
class OVBrightnessPopUpButton : public QAction
{
    Q_OBJECT
public:
    explicit OVBrightnessPopUpButton(QWidget *controller = nullptr, QObject *parent = nullptr);
    ~OVBrightnessPopUpButton() override;

    QWidget *controller() const { return m_controller; }
    void setController(QWidget *controller) { m_controller = controller; }
    OVBrightnessPopUpViewController *brightnessPopUpViewController();

    // Does nothing once the screen it belongs to is gone.
    void brightnessPopoverAction();

    // The icon "brightnessSmallIcon": the shipped image when there is one, else a drawn sun.
    static QIcon brightnessIcon();

private:
    QPointer<QWidget> m_controller;
    QPointer<OVBrightnessPopUpViewController> m_brightnessPopUpViewController;
};

#pragma once

#include <QWidget>

class QPushButton;

// The popover of the split screens' bar that tells which device this one is connected to and
// ends the connection: one button "Disconnect from: " and the peer's name. A tap ends the radio
// session's connections, or else closes the TCP connection with a close message first, forgets
// the last connected peer and closes the popover. The title is taken once, when it opens.
// Main thread.
class OVPopoverTitelViewController : public QWidget
{
    Q_OBJECT
public:
    explicit OVPopoverTitelViewController(QWidget *parent = nullptr);
    ~OVPopoverTitelViewController() override;

    QPushButton *disconnectButton() const { return m_disconnectButton; }
    static QSize preferredContentSize() { return {370, 75}; }

    void updateDisconnectButtonTitle();
    void disconnectCurrentPeer();
    void disconnectButtonAction();

private:
    void applyTheme();

    QPushButton *m_disconnectButton = nullptr;
};

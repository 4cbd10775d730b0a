#pragma once

#include <QObject>
#include <QString>

// The one peer-to-peer radio-session handler: the local peer named with the generated device
// name, and whether it advertises itself.
class OVMultiPeerHandler : public QObject
{
    Q_OBJECT
public:
    static OVMultiPeerHandler *shared();
    static void resetShared();

    // Sets up the peer and session and, when the radio switch is on, starts advertising.
    void start();
    // A new peer identity named with the generated device name, a new session, advertiser and
    // browser.
    void setupPeerAndSession();
    void startAdvertising();
    void stopAdvertising();
    // Stops advertising and browsing and clears the peer tables.
    void stop();

    bool isStarted() const { return m_started; }
    bool isAdvertising() const { return m_advertising; }
    QString peerDisplayName() const { return m_peerDisplayName; }
    int sessionGeneration() const { return m_sessionGeneration; }

Q_SIGNALS:
    void advertisingChanged(bool advertising);

private:
    OVMultiPeerHandler();
    void setAdvertising(bool advertising);

    bool m_started = false;
    bool m_advertising = false;
    QString m_peerDisplayName;
    int m_sessionGeneration = 0;
};

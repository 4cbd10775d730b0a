#pragma once

#include "OVBriefingTransferHandler.h"

#include <QVariantMap>
#include <optional>

// Moves the active briefing as a file of the device-to-device protocol: sends over an accepted
// TCP connection and receives every file message of module "briefing" that the protocol handler
// or the radio session delivers. The descriptor's "MessageType" tells a package ("0") from the
// replies: accepted ("1") or refused ("2", with the reason in "Error"). A reply carries the
// sender's own descriptor back.
//
// Outcomes of a radio-session exchange are posted as "DidFinishSendingProtocolMessageFileNotification"
// ("briefing" or "errorMessage") and "DidFinishReceivingProtocolMessageFileNotification"
// ("briefing" or "error"); "briefing" is a map with the briefing's "ovID", "displayName" and
// "comment", since the briefing object itself belongs to the receipt's context.
class OVBriefingInterDeviceCommunication : public OVBriefingTransferHandler
{
    Q_OBJECT
public:
    // What a briefing message carries, by its descriptor's "MessageType".
    enum class MessageType { Package, Accepted, Refused };
    // The texts on the wire ("0", "1", "2"): the one conversion each way; none for another text.
    static QString messageTypeText(MessageType type);
    static std::optional<MessageType> messageTypeFromText(const QString &text);

    explicit OVBriefingInterDeviceCommunication(QObject *parent = nullptr);
    ~OVBriefingInterDeviceCommunication() override;

    void sendBriefing(Briefing *briefing) override;
    // One hand-over at a time: while the active briefing is on its way, another start (the
    // list's activation and the connection's notice, one heard after the other) sends nothing.
    void sendActiveBriefing() override;
    void didReceiveBriefing(const Descriptor &customProperties, Briefing *briefing) override;
    void didFailReceivingBriefing(const Descriptor &customProperties, const OVError &error, Briefing *briefing) override;

    void didReceiveProtocolMessageFileNotification(const QVariantMap &userInfo);
    void handleBriefingMessage(const std::optional<QByteArray> &data, const Descriptor &customProperties);

    // The app's own receiver of hand-overs (TCP mode and protocol messages over the radio
    // session): made on the first call, lives until the process ends (main thread). Start-up
    // makes it together with the transfer mode it starts. It also sends this device's active
    // briefing whenever a TCP connection is accepted.
    static OVBriefingInterDeviceCommunication *sharedReceiver();
    static bool hasSharedReceiver();

    // An accepted TCP connection; otherwise the radio session is used.
    static bool isTCPMode();
    static bool hasRadioPeers();

private:
    void sendActiveBriefingOnAcceptedConnections();
    void reply(Descriptor customProperties, MessageType messageType, const std::optional<QString> &error);
    void didAcceptOwnBriefing();
    void didRefuseOwnBriefing(const QString &error);
    // The active briefing could not be packed or read for sending: the crew is told why.
    void didFailSendingBriefing(const QString &reason);
};

#pragma once

#include "support/FixtureBuilders.h"
#include "transfer/devices/OVDeviceTransferPresenter.h"

class Briefing;
class OVManagedObjectContext;

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QPair>
#include <QMutex>
#include <QStringList>
#include <QTcpSocket>
#include <nlohmann/json.hpp>
#include <functional>
#include <optional>

// Records what the transfer mode shows and answers connection requests as told.
class TransferRecordingPresenter : public OVDeviceTransferPresenter
{
public:
    TransferRecordingPresenter() { setCurrent(this); }
    ~TransferRecordingPresenter() override { setCurrent(nullptr); }

    void showConnectionRequest(const QString &deviceName, std::function<void(bool)> answer) override
    {
        requests << deviceName;
        if (autoAnswer)
            answer(*autoAnswer);
        else
            pendingAnswer = std::move(answer);
    }
    void showAlert(const QString &title, const QString &message) override { alerts << title + " / " + message; }
    void showSnackbar(const QString &text, const QString &) override { snackbars << text; }
    void setActivityIndicatorVisible(bool) override {}

    std::optional<bool> autoAnswer = true;
    std::function<void(bool)> pendingAnswer;
    QStringList requests;
    QStringList alerts;
    QStringList snackbars;
};

// A hand-driven peer on a plain socket: sends whatever bytes a test likes and reads the
// manager's messages.
class TransferRawPeer
{
public:
    // from: the loopback address the socket is sent from (any, when empty).
    bool connectTo(quint16 port, const QString &address = QStringLiteral("127.0.0.1"), const QString &from = QString());
    void send(const QByteArray &bytes);
    void sendMessage(int status, const nlohmann::json &customProperties = nlohmann::json::object(), qint64 size = 0,
                     int version = 2);
    // The next complete message, or an empty object when none came in time.
    nlohmann::json nextMessage(int timeoutMs = 5000);
    // Waits for a message with this status, skipping others (pings).
    nlohmann::json waitForStatus(int status, int timeoutMs = 5000);
    bool waitForDisconnect(int timeoutMs = 5000);
    // The next size bytes as they come (a raw payload); fewer when the time ran out.
    QByteArray readRaw(qint64 size, int timeoutMs = 20000);
    // Bytes that arrived after the last message read and are not yet taken.
    qint64 bufferedBytes() { m_buffer += m_socket.readAll(); return m_buffer.size(); }
    void close() { m_socket.abort(); }
    // Waits until everything sent has been handed to the system.
    bool waitForSent(int timeoutMs = 20000);
    bool isConnected() const { return m_socket.state() == QAbstractSocket::ConnectedState; }

private:
    QTcpSocket m_socket;
    QByteArray m_buffer;
};

// A briefing package as the unpacker expects it, built from real files: the flight folder (path ->
// content) zipped into "eff.dat", its digests in "eff.lst", both in the outer zip, with any extra
// entries beside them. Scratch files go below folder. Empty on failure.
QByteArray transferBriefingPackage(const QString &folder, const QMap<QString, QByteArray> &flightFolder,
                                   const QList<FixtureBuilders::ZipEntry> &extraEntries = {});
// A flight folder's eff.xml with one text document per name (file = name), registered under the
// topic "MET".
QByteArray transferBriefingEffXml(const QStringList &documents);

// Every briefing of the descriptions with this OV id, in the given context.
QList<Briefing *> transferBriefingsOf(const QString &ovID, OVManagedObjectContext *context);
// The packages stored in the briefings folder (file names).
QStringList transferStoredPackages();

// A port the system hands out as free this moment. A test's devices meet on one of these, never
// on a fixed or guessed port: copies of the tests that run side by side would hear each other.
quint16 transferFreeTcpPort();
quint16 transferFreeUdpPort();
// The TCP mode's broadcast and the radio session's discovery on free ports of this test, for a
// test that starts either mode without a peer of its own to meet.
void transferUseFreeDiscoveryPorts();

// Signs user in with the radio session switched on, discovering over a random multicast group of
// the given block and a free port, every 200 ms; group and port come back for the peer process.
void transferConfigureRadio(const QString &user, int groupBlock, QString *group, QString *port);

// The store manager opens its store in folder, discovering on the given loopback port; a positive
// announce interval replaces the store's own.
void transferUseLocalPeerStore(const QString &folder, quint16 port, int announceIntervalMs = 0);

#pragma once

#include <QDateTime>
#include <atomic>
#include <QObject>
#include <QStringList>
#include <functional>
#include <memory>

class OVBriefingIOSDeviceCommunication;
class OVBriefingInterDeviceCommunication;
class QElapsedTimer;
class QSocketNotifier;
class QTimer;
class TestAppHome;
class TransferViewController;

// The second device of the transfer tests: one TCP-mode instance in a process of its own, with
// its own app home. Reads one command a line on stdin and writes one event a line on stdout, so a
// test drives it like a person on the other device would.
//
// Options: --local ADDRESS, --broadcast ADDRESS, --udp-port N, --tcp-port N, --user NAME,
// --fake-clock (its timers then run only when told "clock MS"), --real-network (the protocol's own
// defaults instead of the loopback ones), --version-guid GUID (the server's version guid that
// briefing-store gives the briefing it stores); for the radio session --radio-discovery-port N,
// --radio-targets HOST:PORT,..., --radio-group ADDRESS, --radio-interval MS, --radio-device-id ID.
// Commands: advertise, look, connect ADDRESS, accept, refuse, send PATH, custom TEXT, clock MS,
// close, quit; for the briefing hand-over briefing-handler (starts the protocol-message hand-over),
// briefing-radio (starts the radio session's edit hand-over), briefing-list, briefing-import PATH
// OVID STATE (a briefing held here), briefing-recent OVID (a recent one), briefing-send (hands the
// active briefing over the TCP session, after briefing-handler), app-start (the app's own start-up
// in TCP mode); main-watch (starts timing the turns of the main thread's event loop) and
// main-watch-report (the longest turn since, in milliseconds, and how many there were);
// transfer-area (the transfer area's file list, which takes in files sent to this device; event
// transfer-area ROOT) and transfer-files (event transfer-files NAME:MD5:BYTES ..., the root's
// entries, hidden ones too); briefing-activate, briefing-rows and briefing-open (those of
// TransferPeerBriefingRows.h).
// Events: ready, heard ADDRESS NAME, request NAME, status N, raw REQUEST BYTES, file MD5 BYTES,
// session 0|1, connected NAME, lost, error TEXT; briefing-receipt (a received package was handled)
// followed by the list, one briefing OVID STATE a briefing, and briefing-list-end;
// briefing-finished TEXT (the edit hand-over's closing message); briefing-imported; briefing-sending;
// app-started PORT; main-watch LONGEST_MS TURNS. The chat's commands and events (chat-...) are
// those of TransferPeerChatCommands.h.
class TransferPeer : public QObject
{
    Q_OBJECT
public:
    explicit TransferPeer(const QStringList &arguments, QObject *parent = nullptr);
    ~TransferPeer() override;

    void start();

private:
    void readCommands();
    void runCommand(const QString &line);
    // The radio session's commands (radio-start, radio-reconnect KEY, radio-browse, radio-found,
    // radio-invite KEY, radio-text TEXT, radio-message TEXT, radio-resource PATH, radio-resource-as
// NAME PATH (the file under another name; event radio-resource-sent-as NAME [ERROR]),
    // radio-bytes PATH (the file's bytes as one data message; event radio-bytes-sent BYTES [ERROR]),
    // radio-disconnect); events radio-started KEY NAME, radio-state N KEY, radio-data TEXT,
    // radio-resource-start NAME, radio-resource-finish NAME MD5 [ERROR], radio-resource-sent [ERROR].
    void runRadioCommand(const QString &command, const QString &argument);
    void emitEvent(const QString &line);
    void listBriefings();

    std::unique_ptr<TestAppHome> m_home;
    QSocketNotifier *m_stdin = nullptr;
    QByteArray m_pending;
    bool m_fakeClock = false;
    QString m_versionGuid;
    // Read by the clock from the transfer queue: milliseconds since the epoch.
    std::atomic<qint64> m_nowMs{0};
    std::function<void(bool)> m_answer;
    std::unique_ptr<OVBriefingInterDeviceCommunication> m_briefings;
    std::unique_ptr<OVBriefingIOSDeviceCommunication> m_editHandOver;
    std::unique_ptr<TransferViewController> m_transferList;
    // The main loop's watch: a timer that fires on every turn, and the longest gap between two.
    QTimer *m_mainWatch = nullptr;
    std::unique_ptr<QElapsedTimer> m_mainWatchClock;
    qint64 m_mainWatchLast = 0;
    qint64 m_mainWatchLongest = 0;
    qint64 m_mainWatchTurns = 0;
};

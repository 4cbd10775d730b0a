/*
 * Plays one device in a transfer test, driven by text: each line read from standard input is a
 * command, and what happens is written to standard output as event lines. The constructor turns
 * command-line options into preferences, then start() hooks the connection manager, the message
 * handler and the notifications to emitEvent() and begins reading input. readCommands() cuts the
 * input into lines and runCommand() carries each out or hands it to a helper. Results that come
 * later arrive as events of their own, so a test waits for the matching event line after a
 * command.
 */
#include "support/peer/TransferPeer.h"
#include "shell/OVAppRoot.h"
#include "support/peer/TransferPeerDocuments.h"
#include "support/peer/TransferPeerForms.h"

#include "appcore/OVOrvantaAppCore.h"
#include "briefings/OVBriefingImporter.h"
#include "briefings/OVBriefingWorkflow.h"
#include "core/OVPathUtilities.h"
#include "core/OVUtilities.h"
#include "model/Briefing.h"
#include "model/BriefingDescription.h"
#include "model/CoreDataHelper.h"
#include "model/OVPersistency.h"
#include "platform/store/OVManagedObjectContext.h"
#include "transfer/devices/OVBriefingIOSDeviceCommunication.h"
#include "transfer/devices/OVBriefingInterDeviceCommunication.h"
#include "platform/foundation/OVClock.h"
#include "platform/logging/OVLog.h"
#include "platform/foundation/OVNotificationCenter.h"
#include "preferences/OVPreferences.h"
#include "support/TestAppHome.h"
#include "transfer/area/screens/TransferViewController.h"
#include "support/peer/TransferPeerBriefingRows.h"
#include "support/peer/TransferPeerChatCommands.h"
#include "support/peer/TransferPeerStoreCommands.h"
#include "support/peer/TransferPeerTransfersCommands.h"
#include "transfer/devices/OVDeviceConnectionManager.h"
#include "transfer/devices/OVDeviceTransferPresenter.h"
#include "transfer/devices/OVDeviceTransferSettings.h"
#include "transfer/devices/OVMultiPeerHandler.h"
#include "transfer/devices/OVPeerSessionSettings.h"
#include "platform/peersession/OVPeerSession.h"
#include "platform/peersession/OVPeerSessionProgress.h"
#include "transfer/devices/OVProtocolMessageHandlerImpl.h"
#include "ui/OVActivityIndicatorView.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QElapsedTimer>
#include <QLabel>
#include <QSocketNotifier>
#include <QTimer>
#include <cstdio>
#include <algorithm>
#include <utility>
#include <unistd.h>

namespace {

// Answers connection requests when the test says so.
class TransferPeerPresenter : public OVDeviceTransferPresenter
{
public:
    // start() fills all three callbacks before it registers the presenter. The overrides call them
    // without a check, and calling an empty std::function throws std::bad_function_call.
    std::function<void(const QString &, std::function<void(bool)>)> onRequest;
    std::function<void()> onWithdraw;
    std::function<void(const QString &)> onEvent;
    void showConnectionRequest(const QString &deviceName, std::function<void(bool)> answer) override
    {
        // The request is not answered here. The answer function is handed on, to be called later
        // by an "accept" or "refuse" command.
        onRequest(deviceName, std::move(answer));
    }
    void withdrawConnectionRequest() override { onWithdraw(); }
    // Only the title of an alert and the text of a snackbar become events; the second string of
    // each is dropped.
    void showAlert(const QString &title, const QString &) override { onEvent(QStringLiteral("alert ") + title); }
    void showSnackbar(const QString &text, const QString &) override { onEvent(QStringLiteral("snackbar ") + text); }
    void setActivityIndicatorVisible(bool) override {}
};

// One presenter serves the whole process, made on the first call. It outlives any TransferPeer,
// while its callbacks hold a pointer to one, which is why the destructor takes it out of use.
TransferPeerPresenter &transferPeerPresenter()
{
    static TransferPeerPresenter presenter;
    return presenter;
}

// Gives the argument that follows the option's name. An option that is absent and one that stands
// last with no value both give an empty string, which the callers treat as "not set". With "--user
// crew --fake-clock", asking for "--user" gives "crew".
QString transferPeerOption(const QStringList &arguments, const QString &name)
{
    const int index = arguments.indexOf(name);
    return index >= 0 && index + 1 < arguments.size() ? arguments.at(index + 1) : QString();
}

}

TransferPeer::TransferPeer(const QStringList &arguments, QObject *parent) : QObject(parent)
{
    // Made before the first call to OVPreferences::sharedInstance(), so that everything set below
    // is set with the test's home already in place. The member is released only after the
    // destructor's body has run, so the home is still there while the objects reset in that body
    // go away.
    m_home = std::make_unique<TestAppHome>();
    // The protocol's own defaults (255.255.255.255, ports 15000 and 1027): only where the network
    // is a closed one, such as a namespace of the test.
    if (arguments.contains(QStringLiteral("--real-network")))
        qunsetenv("ORVANTA_TRANSFER_LOOPBACK");
    OVPreferences *preferences = OVPreferences::sharedInstance();
    const QString user = transferPeerOption(arguments, QStringLiteral("--user"));
    if (!user.isEmpty())
        preferences->setSignedInUser(user);
    // Pairs each option with the preference it overrides. The values are passed on as the strings
    // they came as, ports and interval included: "--udp-port 15001" stores "15001" under
    // udpPortKey(). To add another such option, a row here is enough.
    const std::pair<const char *, QString> keys[] = {
        {"--local", OVDeviceTransferSettings::localAddressKey()},
        {"--broadcast", OVDeviceTransferSettings::broadcastAddressKey()},
        {"--udp-port", OVDeviceTransferSettings::udpPortKey()},
        {"--tcp-port", OVDeviceTransferSettings::tcpPortKey()},
        {"--radio-discovery-port", OVPeerSessionSettings::discoveryPortKey()},
        {"--radio-targets", OVPeerSessionSettings::discoveryTargetsKey()},
        {"--radio-group", OVPeerSessionSettings::multicastGroupKey()},
        {"--radio-interval", OVPeerSessionSettings::discoveryIntervalKey()},
        {"--radio-device-id", QStringLiteral("deviceID")},
    };
    for (const auto &[option, key] : keys) {
        const QString value = transferPeerOption(arguments, QString::fromLatin1(option));
        // An option that was not given leaves its preference as it is, rather than overwriting it
        // with an empty string.
        if (!value.isEmpty())
            preferences->setString(value, key);
    }
    // --log PATH: the log's lines go to that file as well (for looking into a failed test).
    const QString logPath = transferPeerOption(arguments, QStringLiteral("--log"));
    if (!logPath.isEmpty()) {
        // The observer below holds a share of the file, which keeps it open after the constructor
        // returns. If the file cannot be opened, no observer is added and the last share goes with
        // this block.
        auto file = std::make_shared<QFile>(logPath);
        if (file->open(QIODevice::WriteOnly | QIODevice::Append))
            OVLog::addObserver([file](OVLog::Level, const QDateTime &, const QString &message) {
                // Flushed after each line, so the file already holds everything logged so far if
                // the process is killed in the middle of a test.
                file->write(message.toUtf8() + '\n');
                file->flush();
            });
    }
    m_versionGuid = transferPeerOption(arguments, QStringLiteral("--version-guid"));
    m_fakeClock = arguments.contains(QStringLiteral("--fake-clock"));
    // The fake clock starts at the real time and then stands still; only the "clock" command moves
    // it. The time source reads m_nowMs through this object, so the destructor has to take it out
    // again.
    if (m_fakeClock) {
        m_nowMs = QDateTime::currentMSecsSinceEpoch();
        OVClock::setTimeSource([this] { return QDateTime::fromMSecsSinceEpoch(m_nowMs.load(), Qt::UTC); });
    }
}

TransferPeer::~TransferPeer()
{
    // The objects that take part in transfers go first, while the presenter and the time source
    // are still set. The last two steps then cut the links from process-wide state back to this
    // object, since both the presenter's callbacks and the fake time source capture it.
    m_briefings.reset();
    m_editHandOver.reset();
    m_transferList.reset();
    OVDeviceTransferPresenter::setCurrent(nullptr);
    OVClock::setTimeSource({});
}

// Writes one event as one UTF-8 line. The length is given explicitly, so a zero byte in received
// text does not cut the line short. The flush is needed because standard output is block buffered
// when it is a pipe, and a test waiting for the event would otherwise wait until the buffer
// filled.
void TransferPeer::emitEvent(const QString &line)
{
    const QByteArray bytes = line.toUtf8() + '\n';
    fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    fflush(stdout);
}

// Everything that can produce an event is connected before "ready" is written, so a test that
// waits for "ready" before its first command misses none of the events that command causes.
void TransferPeer::start()
{
    TransferPeerPresenter &presenter = transferPeerPresenter();
    presenter.onEvent = [this](const QString &line) { emitEvent(line); };
    // Keeps the answer until a command uses it. A second request that arrives before the first is
    // answered replaces it, so "accept" and "refuse" apply to the latest one.
    presenter.onRequest = [this](const QString &name, std::function<void(bool)> answer) {
        m_answer = std::move(answer);
        emitEvent(QStringLiteral("request ") + name);
    };
    presenter.onWithdraw = [this] {
        // Taking the answer out also clears it, so the event appears only if a request was still
        // open. A withdrawal after "accept" or "refuse" writes nothing, and an "accept" after a
        // withdrawal finds no request.
        if (std::exchange(m_answer, {}))
            emitEvent(QStringLiteral("request-withdrawn"));
    };
    OVDeviceTransferPresenter::setCurrent(&presenter);

    OVDeviceConnectionManager *manager = OVDeviceConnectionManager::shared();
    OVProtocolMessageHandlerImpl *handler = manager->protocolMessageHandler();
    // The device's name comes last in the line because it may contain spaces; a test reads the
    // address up to the second space and takes the rest as the name.
    connect(manager, &OVDeviceConnectionManager::discoveryHeard, this,
            [this](const QString &address, const QString &name) { emitEvent(QStringLiteral("heard %1 %2").arg(address, name)); });
    connect(manager, &OVDeviceConnectionManager::sessionConnectionChanged, this,
            [this](bool has) { emitEvent(QStringLiteral("session %1").arg(has ? 1 : 0)); });
    connect(handler, &OVProtocolMessageHandlerImpl::messageReceived, this,
            [this](int status, const QVariantMap &) { emitEvent(QStringLiteral("status %1").arg(status)); });
    connect(handler, &OVProtocolMessageHandlerImpl::rawPayloadReceived, this, [this](const QString &requestID, qint64 bytes) {
        // An empty request ID is written as "-", so the line keeps its three fields and the byte
        // count stays in the same place.
        emitEvent(QStringLiteral("raw %1 %2").arg(requestID.isEmpty() ? QStringLiteral("-") : requestID).arg(bytes));
    });
    OVNotificationCenter *center = OVNotificationCenter::defaultCenter();
    // A received file comes in one of two forms, and both give the same event, "file MD5 SIZE". A
    // test can thus compare hash and size with what it sent without knowing which way the file was
    // held on arrival.
    center->addMainQueueObserver(this, QStringLiteral("DidReceiveProtocolMessageFileNotification"), [this](const OVNotification &n) {
        const QVariantMap message = n.userInfo.value(QStringLiteral("protocolMessage")).toMap();
        if (message.contains(QStringLiteral("DataFile"))) {
            // A large file lies on disk, hashed as it arrived.
            emitEvent(QStringLiteral("file %1 %2")
                          .arg(message.value(QStringLiteral("DataFileMD5")).toString())
                          .arg(message.value(QStringLiteral("DataFileSize")).toLongLong()));
            return;
        }
        // A message without "DataFile" carries the whole content in memory, so hash and size are
        // worked out here.
        const QByteArray data = message.value(QStringLiteral("Data")).toByteArray();
        emitEvent(QStringLiteral("file %1 %2").arg(OVUtilities::md5FromData(data)).arg(data.size()));
    });
    center->addMainQueueObserver(this, QStringLiteral("TCPDidConnectedNotification"), [this](const OVNotification &n) {
        emitEvent(QStringLiteral("connected ") + n.userInfo.value(QStringLiteral("DeviceName")).toString());
    });
    center->addMainQueueObserver(this, QStringLiteral("TCPLostConnectionNotification"),
                                 [this](const OVNotification &) { emitEvent(QStringLiteral("lost")); });

    center->addObserver(this, QStringLiteral("MCDidChangeStateNotification"), [this](const OVNotification &n) {
        const OVPeerSessionPeerID peer = n.userInfo.value(QStringLiteral("peerID")).value<OVPeerSessionPeerID>();
        emitEvent(QStringLiteral("radio-state %1 %2").arg(n.userInfo.value(QStringLiteral("state")).toInt()).arg(peer.peerKey()));
    });
    center->addObserver(this, QStringLiteral("MCDidReceiveDataNotification"), [this](const OVNotification &n) {
        emitEvent(QStringLiteral("radio-data ") + QString::fromUtf8(n.userInfo.value(QStringLiteral("data")).toByteArray()));
    });
    center->addObserver(this, QStringLiteral("MCDidStartReceivingResourceNotification"), [this](const OVNotification &n) {
        emitEvent(QStringLiteral("radio-resource-start ") + n.userInfo.value(QStringLiteral("resourceName")).toString());
    });
    center->addObserver(this, QStringLiteral("MCdidFinishReceivingResourceNotification"), [this](const OVNotification &n) {
        // The content is read while the notification is handled, and only its hash goes into the
        // event. A file that cannot be opened is reported with the hash of empty data, so a test
        // should look at the error text at the end of the line too.
        QFile file(n.userInfo.value(QStringLiteral("localURL")).toUrl().toLocalFile());
        const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        emitEvent(QStringLiteral("radio-resource-finish %1 %2 %3")
                      .arg(n.userInfo.value(QStringLiteral("resourceName")).toString(), OVUtilities::md5FromData(bytes))
                      .arg(n.userInfo.value(QStringLiteral("error")).toString()));
    });
    center->addObserver(this, QStringLiteral("MCdidFinishSendingResourceNotification"), [this](const OVNotification &n) {
        emitEvent(QStringLiteral("radio-resource-sent ") + n.userInfo.value(QStringLiteral("error")).toString());
    });

    // Commands are read from the event loop, on the same thread as this object. Nothing is read
    // until the loop runs, and a command that blocks also holds back the ones after it.
    m_stdin = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, this);
    connect(m_stdin, &QSocketNotifier::activated, this, &TransferPeer::readCommands);
    emitEvent(QStringLiteral("ready"));
}

void TransferPeer::readCommands()
{
    char buffer[4096];
    // Reads the descriptor directly and not through stdio: the notifier watches the descriptor, so
    // lines that stdio had already taken into its own buffer would wake nobody.
    const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
    // End of input and a read error both end the process, so the peer does not outlive the test
    // that holds the other end of the pipe. The notifier is switched off first because a
    // descriptor at end of file stays readable and would fire again and again until the loop
    // stops.
    if (n <= 0) {
        m_stdin->setEnabled(false);
        QCoreApplication::quit();
        return;
    }
    // A read can end in the middle of a line, so the bytes are collected here. "look" and "acc"
    // from one read and "ept" from the next give the commands "look" and "accept". Decoding waits
    // for the full line, which also keeps a multi-byte character whole when it is split between
    // two reads.
    m_pending.append(buffer, qsizetype(n));
    qsizetype end;
    while ((end = m_pending.indexOf('\n')) >= 0) {
        const QString line = QString::fromUtf8(m_pending.left(end)).trimmed();
        // The line leaves the buffer before it is run, so if a command lets the event loop turn
        // and more input arrives, the same line is not run twice.
        m_pending.remove(0, end + 1);
        if (!line.isEmpty())
            runCommand(line);
    }
}

// The forms and documents helpers see each command first and return true for the ones they take.
// The others go down the chain below in order, and a name that nobody takes ends as "error unknown
// command".
void TransferPeer::runCommand(const QString &line)
{
    const QString command = line.section(QLatin1Char(' '), 0, 0);
    // The argument is everything after the first space, so a path with spaces survives: "send
    // /tmp/a b.eff" gives "send" and "/tmp/a b.eff". Commands with several parameters split it
    // further, which limits spaces to their last one.
    const QString argument = line.section(QLatin1Char(' '), 1);
    if (runTransferPeerFormsCommand(command, argument, [this](const QString &event) { emitEvent(event); }))
        return;
    if (runTransferPeerDocumentsCommand(command, argument, [this](const QString &event) { emitEvent(event); }))
        return;
    OVDeviceConnectionManager *manager = OVDeviceConnectionManager::shared();
    if (command == QLatin1String("advertise")) {
        manager->startSendingBroadcastMessagesAndCreateTCPServer();
        // The port goes into the event only after waitForQueue() has returned, because a test
        // passes that number on to the other peer.
        manager->waitForQueue();
        emitEvent(QStringLiteral("advertising %1").arg(manager->serverPort()));
    } else if (command == QLatin1String("look")) {
        manager->startConnection();
        manager->waitForQueue();
        emitEvent(QStringLiteral("looking"));
    } else if (command == QLatin1String("connect")) {
        // Writes no event of its own; the outcome shows through the events set up in start(), such
        // as "connected" and "session 1".
        manager->connectTCPClient(argument);
    } else if (command == QLatin1String("accept") || command == QLatin1String("refuse")) {
        // The answer is taken out before it is called, so each request is answered at most once. A
        // second "accept" without a new request gives "error no request".
        if (auto answer = std::exchange(m_answer, {}))
            answer(command == QLatin1String("accept"));
        else
            emitEvent(QStringLiteral("error no request"));
    } else if (command == QLatin1String("send") || command == QLatin1String("send-transfer")) {
        // "send" as a briefing file, "send-transfer" into the other device's transfer area.
        QFile file(argument);
        if (!file.open(QIODevice::ReadOnly)) {
            emitEvent(QStringLiteral("error cannot read ") + argument);
            return;
        }
        const QString module = command == QLatin1String("send") ? QStringLiteral("briefing") : QStringLiteral("transfer");
        manager->protocolMessageHandler()->sendFile(file.readAll(), QFileInfo(argument).fileName(), module);
    } else if (command == QLatin1String("custom")) {
        manager->protocolMessageHandler()->sendCustomMessage(QStringLiteral("briefing"),
                                                             {{QStringLiteral("MessageType"), QStringLiteral("1")},
                                                              {QStringLiteral("Text"), argument}});
    } else if (command == QLatin1String("clock")) {
        if (!m_fakeClock) {
            emitEvent(QStringLiteral("error no fake clock"));
            return;
        }
        // The argument is a step in milliseconds and not a time of day: "clock 60000" moves the
        // clock one minute on. The time is moved before timeDidChange() is called, so whoever
        // reacts to the change already reads the new time. Text that is not a number counts as 0.
        m_nowMs += argument.toLongLong();
        OVClock::timeDidChange();
        emitEvent(QStringLiteral("clock ") + argument);
    } else if (command == QLatin1String("briefing-handler")) {
        m_briefings = std::make_unique<OVBriefingInterDeviceCommunication>();
        // The receipt ends on a worker thread; the list is read on the main thread.
        connect(m_briefings.get(), &OVBriefingInterDeviceCommunication::receiptDidEnd, this, [this] {
            emitEvent(QStringLiteral("briefing-receipt"));
            listBriefings();
        }, Qt::QueuedConnection);
        emitEvent(QStringLiteral("briefing-handler"));
    } else if (command == QLatin1String("briefing-send")) {
        if (!m_briefings) {
            emitEvent(QStringLiteral("error no briefing-handler"));
            return;
        }
        m_briefings->sendActiveBriefing();
        emitEvent(QStringLiteral("briefing-sending"));
    } else if (command == QLatin1String("main-watch")) {
        // Measures how long the main thread is kept from its event loop. A timer set to 1 ms notes
        // the time between its turns and keeps the longest gap: turns at 1, 2 and 40 ms give gaps
        // of 1, 1 and 38, reported as "main-watch 38 3". The timer is made once; giving the
        // command again only starts the count anew.
        if (!m_mainWatch) {
            m_mainWatch = new QTimer(this);
            m_mainWatch->setInterval(1);
            m_mainWatchClock = std::make_unique<QElapsedTimer>();
            connect(m_mainWatch, &QTimer::timeout, this, [this] {
                const qint64 now = m_mainWatchClock->elapsed();
                m_mainWatchLongest = std::max(m_mainWatchLongest, now - m_mainWatchLast);
                m_mainWatchLast = now;
                ++m_mainWatchTurns;
            });
        }
        m_mainWatchClock->start();
        m_mainWatchLast = 0;
        m_mainWatchLongest = 0;
        m_mainWatchTurns = 0;
        m_mainWatch->start();
        emitEvent(QStringLiteral("main-watch 0 0"));
    } else if (command == QLatin1String("main-watch-report")) {
        emitEvent(QStringLiteral("main-watch %1 %2").arg(m_mainWatchLongest).arg(m_mainWatchTurns));
    } else if (command == QLatin1String("briefing-radio")) {
        m_editHandOver = std::make_unique<OVBriefingIOSDeviceCommunication>();
        connect(m_editHandOver.get(), &OVBriefingIOSDeviceCommunication::workflowDidFinishWithMessage, this, [this](const QString &text) {
            emitEvent(QStringLiteral("briefing-finished ") + text);
            listBriefings();
        });
        emitEvent(QStringLiteral("briefing-radio"));
    } else if (command == QLatin1String("briefing-list")) {
        listBriefings();
    } else if (command == QLatin1String("briefing-folders")) {
        // Where received packages are stored, where they arrive, and the whole home.
        emitEvent(QStringLiteral("briefing-folders %1 %2 %3")
                      .arg(OVPathUtilities::orvantaBriefingsFolderPath(), OVPathUtilities::orvantaTmpBriefingsFolderPath(),
                           m_home->rootPath()));
    } else if (command == QLatin1String("app-start")) {
        // The app's own start-up in TCP mode: whatever receives a hand-over is made there.
        OVPreferences *preferences = OVPreferences::sharedInstance();
        // The mode is set before startCoreTasks(), and the shared receiver is looked for only
        // after it and waitForQueue(), since it is the start-up that makes the receiver.
        preferences->setMultiPeerModeEnabled(false);
        preferences->setTcpModeEnabled(true);
        OVAppRoot::fillSeams();
        OVOrvantaAppCore::shared()->startCoreTasks();
        manager->waitForQueue();
        if (OVBriefingInterDeviceCommunication::hasSharedReceiver())
            connect(OVBriefingInterDeviceCommunication::sharedReceiver(), &OVBriefingInterDeviceCommunication::receiptDidEnd, this,
                    [this] {
                        emitEvent(QStringLiteral("briefing-receipt"));
                        listBriefings();
                    }, Qt::QueuedConnection);
        emitEvent(QStringLiteral("app-started %1").arg(manager->serverPort()));
    } else if (command == QLatin1String("briefing-overlay")) {
        // What the overlay of the app's own TCP-mode receiver says (its last hand-over), "-" when
        // it shows nothing.
        OVBriefingWorkflow *workflow = OVBriefingInterDeviceCommunication::hasSharedReceiver()
                                           ? OVBriefingInterDeviceCommunication::sharedReceiver()->activeBriefingWorkflow()
                                           : nullptr;
        const QString text = workflow && workflow->activityIndicator() ? workflow->activityIndicator()->loadingLabel()->text() : QString();
        // An event is one line, so line breaks in the overlay's text become spaces. The copy is
        // needed because replace() changes the string it is called on.
        emitEvent(QStringLiteral("briefing-overlay ") + (text.isEmpty() ? QStringLiteral("-") : QString(text).replace(QLatin1Char('\n'), QLatin1Char(' '))));
    } else if (command == QLatin1String("briefing-recent")) {
        // briefing-recent OVID: a recent briefing of another flight, so the device holds one.
        OVManagedObjectContext *context = OVPersistency::sharedPersistency()->managedObjectContext();
        Briefing *recent = Briefing::insertNewObjectInContext(context);
        recent->setOvID(argument);
        recent->setServerPath(argument + QStringLiteral(".eff"));
        recent->setState(BriefingState::Ready);
        recent->setIsUUpdate(false);
        BriefingDescription *description = BriefingDescription::insertNewObjectInContext(context);
        description->setOvID(argument);
        // The link is set from both sides, so the description can be reached from the briefing and
        // the briefing from its description. The event reports success only when the save went
        // through.
        recent->setBriefingDescription(description);
        description->setCurrentBriefing(recent);
        emitEvent(context->save() ? QStringLiteral("briefing-recent ") + argument : QStringLiteral("error briefing-recent"));
    } else if (command == QLatin1String("briefing-import")) {
        // briefing-import PATH OVID STATE: a briefing this device already holds, stored the way
        // a received package is.
        const QString path = argument.section(QLatin1Char(' '), 0, 0);
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            emitEvent(QStringLiteral("error cannot read ") + path);
            return;
        }
        // The handler works on after this command returns, so it belongs to this object and is
        // deleted once its end is reported. The signal is connected before the data is handed
        // over, so an end reported at once is not missed. Being queued, the slot runs from the
        // event loop and not inside the handler's own call.
        auto *importer = new OVBriefingTransferHandler(this);
        connect(importer, &OVBriefingTransferHandler::receiptDidEnd, this, [this, importer] {
            importer->deleteLater();
            emitEvent(QStringLiteral("briefing-imported"));
            listBriefings();
        }, Qt::QueuedConnection);
        // The parameters are split at spaces: "/tmp/a.eff 42 3" gives the path, "42" as the server
        // guid and "3" as the status. The path therefore must not contain a space.
        importer->receiveBriefingData(file.readAll(),
                                      {{QStringLiteral("BriefingServerGuid"), argument.section(QLatin1Char(' '), 1, 1)},
                                       {QStringLiteral("BriefingStatus"), argument.section(QLatin1Char(' '), 2, 2)},
                                       {QStringLiteral("MasterUserName"), OVPreferences::sharedInstance()->signedInUser()},
                                       {QStringLiteral("DeviceName"), QStringLiteral("ground")},
                                       {QStringLiteral("DisplayName"), QStringLiteral("held here")},
                                       {QStringLiteral("SourceFileName"), QFileInfo(path).fileName()}});
    } else if (command == QLatin1String("briefing-store")) {
        // briefing-store PATH OVID SERVERPATH [MASTER USER]: the package stored as this device's
        // own download of that server briefing ("1"), with the master user the server names, the
        // way a synchronisation leaves one; the file offered stays where it is.
        const QString path = argument.section(QLatin1Char(' '), 0, 0);
        const QString copy = QDir(m_home->rootPath()).filePath(QStringLiteral("offered-") + QFileInfo(path).fileName());
        // QFile::copy() does not overwrite, so a copy left by an earlier "briefing-store" of the
        // same file name has to go first, or the second one would fail.
        QFile::remove(copy);
        OVError error;
        OVManagedObjectContext *context = OVPersistency::sharedPersistency()->managedObjectContext();
        Briefing *stored = QFile::copy(path, copy) ? OVBriefingImporter::importEFFFromPath(copy, std::nullopt, context, &error) : nullptr;
        if (stored) {
            // The server's list names the briefing; the package itself does not.
            OVBriefingImporter::configureBriefingWithEFFAttributes(stored);
            stored->setOvID(argument.section(QLatin1Char(' '), 1, 1));
            stored->setServerPath(argument.section(QLatin1Char(' '), 2, 2));
            stored->setOrigin_(QStringLiteral("service"));
            // The version's guid the server lists it under, when the test names it.
            if (!m_versionGuid.isEmpty())
                stored->setGuid(m_versionGuid);
            if (BriefingDescription *description = stored->briefingDescription()) {
                description->setOvID(stored->ovID());
                // The master user is the last parameter and takes the rest of the line, so a name
                // with spaces works: "/tmp/a.eff 42 /plans/42.eff Crew One" gives "Crew One". This
                // device counts as master when that name equals the signed-in user, whatever the
                // case of the letters. Without a name it does not, even if no user is signed in.
                const QString master = argument.section(QLatin1Char(' '), 3);
                description->setMasterUser(master);
                description->setIsMaster(!master.isEmpty() && master.compare(OVPreferences::sharedInstance()->signedInUser(), Qt::CaseInsensitive) == 0);
            }
        }
        if (!stored || !context->save(&error)) {
            emitEvent(QStringLiteral("error briefing-store ") + error.description());
            return;
        }
        emitEvent(QStringLiteral("briefing-stored %1 %2").arg(stored->ovID(), briefingStateText(stored->state())));
    } else if (command == QLatin1String("close")) {
        manager->protocolMessageHandler()->closeConnection();
    } else if (command == QLatin1String("transfer-area")) {
        // The transfer area's file list, as the Transfer Area tab holds it: it takes in the files
        // other devices send.
        // The app makes its Documents folder as it starts.
        QDir().mkpath(OVPathUtilities::applicationDocumentsFolderPath());
        // Made on first use and then kept, so "transfer-area" and "area-send" work on the same
        // list whichever comes first.
        if (!m_transferList) {
            m_transferList = std::make_unique<TransferViewController>();
            m_transferList->resize(800, 600);
        }
        emitEvent(QStringLiteral("transfer-area ") + OVPathUtilities::applicationDocumentsFolderPath());
    } else if (command == QLatin1String("area-send")) {
        // area-send PATH: the file sent as the transfer area's list sends one (its row's "send to
        // another device"), read from disk as the connection takes it.
        QDir().mkpath(OVPathUtilities::applicationDocumentsFolderPath());
        if (!m_transferList) {
            m_transferList = std::make_unique<TransferViewController>();
            m_transferList->resize(800, 600);
        }
        const bool sending = m_transferList->sendFileTransferViaTCP(OVFileItem(QFileInfo(argument)));
        emitEvent(sending ? QStringLiteral("area-sending") : QStringLiteral("error area-send ") + argument);
    } else if (command == QLatin1String("transfer-files")) {
        // Every entry of the transfer area's root, hidden ones too, with its MD5 and size.
        QStringList entries;
        const QDir root(OVPathUtilities::applicationDocumentsFolderPath());
        // Sorted by name, so the event's order does not depend on the file system. Hidden entries
        // are included so that a test also sees leftovers that a plain listing would not show.
        for (const QFileInfo &info : root.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name)) {
            QFile file(info.filePath());
            // Folders and files that cannot be read are listed as well, with the hash of empty
            // data.
            const QByteArray bytes = info.isFile() && file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
            entries << QStringLiteral("%1:%2:%3").arg(info.fileName(), OVUtilities::md5FromData(bytes)).arg(info.size());
        }
        emitEvent(QStringLiteral("transfer-files ") + entries.join(QLatin1Char(' ')));
    } else if (command.startsWith(QLatin1String("store-"))) {
        TransferPeerStoreCommands::run(command, argument, [this](const QString &event) { emitEvent(event); });
    } else if (command.startsWith(QLatin1String("radio-"))) {
        // The three branches below that have empty bodies do their work in the condition: each
        // helper runs the command if it is its own and returns true, which ends the chain. A
        // command added after them is reached only if none of the helpers takes it.
        runRadioCommand(command, argument);
    } else if (transferPeerTransfersCommand(command, argument, [this](const QString &event) { emitEvent(event); })) {
    } else if (transferPeerBriefingRowsCommand(command, argument, [this](const QString &event) { emitEvent(event); })) {
    } else if (TransferPeerChatCommands::run(command, argument, [this](const QString &event) { emitEvent(event); })) {
    } else if (command == QLatin1String("quit")) {
        QCoreApplication::quit();
    } else {
        emitEvent(QStringLiteral("error unknown command ") + command);
    }
}

// Lists the stored briefings state by state, from 1 to 7, with the number in the line being the
// state. The end line is written even when there are none, so a test knows when the list is
// complete and can tell an empty one from one still on its way.
void TransferPeer::listBriefings()
{
    OVManagedObjectContext *context = OVPersistency::sharedPersistency()->managedObjectContext();
    for (int state = 1; state <= 7; ++state)
        for (Briefing *briefing : CoreDataHelper::briefingsWithState(static_cast<BriefingState>(state), context))
            emitEvent(QStringLiteral("briefing %1 %2").arg(briefing->ovID()).arg(state));
    emitEvent(QStringLiteral("briefing-list-end"));
}

void TransferPeer::runRadioCommand(const QString &command, const QString &argument)
{
    OVMultiPeerHandler *radio = OVMultiPeerHandler::shared();
    if (command == QLatin1String("radio-start")) {
        radio->start();
        emitEvent(QStringLiteral("radio-started %1 %2").arg(radio->myPeerId().peerKey(), radio->myPeerId().displayName()));
    } else if (command == QLatin1String("radio-reconnect")) {
        // Both preferences are written before start(), so that they are in place when the radio
        // starts; the argument is the key of the peer to reconnect to.
        OVPreferences::sharedInstance()->setShouldReconnectOnStart(true);
        OVPreferences::sharedInstance()->setLastConnectedPeerID(argument);
        radio->start();
        emitEvent(QStringLiteral("radio-started %1 %2").arg(radio->myPeerId().peerKey(), radio->myPeerId().displayName()));
    } else if (command == QLatin1String("radio-browse")) {
        radio->startBrowsingForPeers();
        emitEvent(QStringLiteral("radio-browsing"));
    } else if (command == QLatin1String("radio-found")) {
        // The keys written here are the ones "radio-invite" takes. With no peer found, the line
        // holds only the event's name.
        emitEvent(QStringLiteral("radio-found ") + radio->foundedPeerDict().keys().join(QLatin1Char(',')));
    } else if (command == QLatin1String("radio-invite")) {
        const auto found = radio->foundedPeerDict();
        if (!found.contains(argument)) {
            emitEvent(QStringLiteral("error not found ") + argument);
            return;
        }
        radio->invitePeer(found.value(argument));
    } else if (command == QLatin1String("radio-text")) {
        radio->sendControlMessageWithMessage(argument, radio->connectedPeersDict().values());
    } else if (command == QLatin1String("radio-bytes")) {
        // radio-bytes PATH: the file's bytes as one data message, as they are (binary included).
        QFile file(argument);
        const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        QList<OVPeerSessionPeerID> peers;
        for (const OVPeer &peer : radio->connectedPeersDict().values())
            peers << peer.peerID;
        QString why;
        // An empty or unreadable file is not sent, and the event then gives -1 with no reason. A
        // refused send gives -1 followed by the session's reason, and a 300-byte file that went
        // out gives 300.
        const bool sent = !bytes.isEmpty() && radio->session()->sendData(bytes, peers, &why);
        emitEvent(QStringLiteral("radio-bytes-sent %1 %2").arg(sent ? bytes.size() : -1).arg(why));
    } else if (command == QLatin1String("radio-message")) {
        radio->sendCustomProtocolMessage(QStringLiteral("briefing"), {{QStringLiteral("Text"), argument}});
    } else if (command == QLatin1String("radio-resource")) {
        radio->transferFileWithFileURL(QUrl::fromLocalFile(argument), QFileInfo(argument).fileName(), QString(),
                                       radio->connectedPeersDict().values());
    } else if (command == QLatin1String("radio-resource-as")) {
        // radio-resource-as NAME PATH: the file's content under a name of the sender's choosing.
        const QString name = argument.section(QLatin1Char(' '), 0, 0);
        const QString path = argument.section(QLatin1Char(' '), 1);
        // Calls the session directly, because the name is to differ from the file's own. Each
        // connected peer gets its own send and its own "radio-resource-sent-as" event; with no
        // peer connected, nothing is written. The path comes last in the command and may contain
        // spaces, the name may not.
        for (const OVPeer &peer : radio->connectedPeersDict().values())
            radio->session()->sendResource(path, name, peer.peerID, [this, name](const QString &error) {
                emitEvent(QStringLiteral("radio-resource-sent-as %1 %2").arg(name, error));
            });
    } else if (command == QLatin1String("radio-disconnect")) {
        radio->disconnect();
    } else {
        emitEvent(QStringLiteral("error unknown command ") + command);
    }
}

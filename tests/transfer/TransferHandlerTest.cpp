#include "TransferTestSupport.h"

#include "platform/foundation/OVNotificationCenter.h"
#include "support/TestAppHome.h"
#include "support/TestWait.h"
#include "transfer/devices/OVProtocolJson.h"
#include "transfer/devices/OVProtocolMessageHandlerDelegate.h"
#include "transfer/devices/OVProtocolMessageHandlerImpl.h"
#include "transfer/devices/OVProtocolMessageManager.h"
#include "transfer/devices/OVTCPOutgoingFile.h"
#include "core/OVUtilities.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

// The transport as the handler sees it, recorded; everything runs at once on the test's thread
// and delayed work waits until the test runs it.
class TransferFakeTransport : public OVProtocolMessageHandlerDelegate
{
public:
    void sendData(const QByteArray &data) override { sent << OVProtocolJson::parse(data).value_or(nlohmann::json()); }
    void sendRawData(const QByteArray &data) override { raw << data; }
    void setReceivingRawTransferData(bool on, qint64 size) override { rawMode << qMakePair(on, size); }
    void setRequestID(const QString &id) override { requestIDs << id; }
    void startPingTimer() override { pingTimerRunning = true; ++pingStarts; }
    void restartPingListener() override { ++listenerRestarts; }
    void stopPingSendingTimer() override { pingTimerRunning = false; }
    bool isTCPConnected() const override { return session && accepted && accepted(); }
    bool hasTCPSession() const override { return session; }
    void disconnect() override { ++disconnects; }
    void setConnectedDeviceName(const QString &name) override { connectedName = name; }
    bool isOnConnectionQueue() const override { return true; }
    void runOnConnectionQueue(std::function<void()> work) override { work(); }
    void runOnConnectionQueueAfter(int ms, std::function<void()> work) override { delayed << qMakePair(ms, work); }

    int lastStatus() const { return sent.isEmpty() ? -1 : sent.last().value("Status", -1); }

    std::function<bool()> accepted;
    bool session = true;
    QList<nlohmann::json> sent;
    QList<QByteArray> raw;
    QList<QPair<bool, qint64>> rawMode;
    QStringList requestIDs;
    bool pingTimerRunning = false;
    int pingStarts = 0;
    int listenerRestarts = 0;
    int disconnects = 0;
    QString connectedName;
    QList<QPair<int, std::function<void()>>> delayed;
};

class TransferHandler : public TestAppHomeFixture
{
protected:
    void SetUp() override
    {
        TestAppHomeFixture::SetUp();
        handler = std::make_unique<OVProtocolMessageHandlerImpl>();
        transport.accepted = [this] { return handler->connectionAccepted(); };
        handler->setDelegate(&transport);
        OVNotificationCenter::defaultCenter()->addObserver(&owner, QStringLiteral("DidReceiveProtocolMessageFileNotification"),
                                                           [this](const OVNotification &n) {
                                                               delivered << n.userInfo.value("protocolMessage").toMap();
                                                           });
    }
    void TearDown() override
    {
        handler.reset();
        TestAppHomeFixture::TearDown();
    }
    void receive(int status, nlohmann::json properties = nlohmann::json::object(), std::optional<QByteArray> data = {},
                 int version = 2, qint64 size = 0)
    {
        nlohmann::json message = OVProtocolMessageManager::shared()->createProtocolMessage(
            status, data, QStringLiteral("briefing"), std::nullopt, size, properties);
        message["Version"] = version;
        handler->didReceiveMessageData(OVProtocolJson::serialize(message));
    }
    int deliveredCount()
    {
        TestWait::processEventsFor(50);
        return int(delivered.size());
    }

    TransferFakeTransport transport;
    TransferRecordingPresenter presenter;
    std::unique_ptr<OVProtocolMessageHandlerImpl> handler;
    QObject owner;
    QList<QVariantMap> delivered;
};

TEST_F(TransferHandler, CustomMessagesAreDeliveredFilesSwitchToRawMode)
{
    handler->setConnectionAccepted(true);
    receive(1, {{"MessageType", "1"}});
    EXPECT_EQ(deliveredCount(), 1);
    EXPECT_TRUE(transport.rawMode.isEmpty());
    EXPECT_TRUE(transport.sent.isEmpty()) << "a custom message is not acknowledged";
    receive(1, nlohmann::json::object(), QByteArray("abc"), 2, 3);
    ASSERT_EQ(transport.rawMode.size(), 1);
    EXPECT_EQ(transport.rawMode.first(), qMakePair(true, qint64(3)));
    EXPECT_EQ(deliveredCount(), 1) << "the file itself comes as raw bytes";
}

TEST_F(TransferHandler, VersionOneDataNeedsAnOfferOnlyWhenItCarriesData)
{
    handler->setConnectionAccepted(true);
    receive(1, nlohmann::json::object(), std::nullopt, 1);
    EXPECT_EQ(deliveredCount(), 1);
    EXPECT_EQ(transport.lastStatus(), 8);
    receive(1, nlohmann::json::object(), QByteArray("x"), 1, 1);
    EXPECT_EQ(deliveredCount(), 1);
    EXPECT_EQ(transport.disconnects, 1) << "data without an offer closes the connection";
}

TEST_F(TransferHandler, AnOfferIsAnsweredReadyAndItsPayloadDelivered)
{
    handler->setConnectionAccepted(true);
    receive(7, {{"RequestId", "R1"}, {"FileName", "a b.zip"}}, std::nullopt, 2, 3);
    ASSERT_EQ(transport.lastStatus(), 5);
    EXPECT_EQ(transport.sent.last()["CustomProperties"]["RequestId"], "R1");
    EXPECT_EQ(transport.sent.last()["CustomProperties"]["RawPayloadOnly"], "1") << "this receiver cuts payloads apart";
    EXPECT_EQ(transport.requestIDs, QStringList({"R1"}));
    handler->didReceiveFileData("R1", "abc");
    ASSERT_EQ(deliveredCount(), 1);
    EXPECT_EQ(delivered.first().value("Data").toByteArray(), QByteArray("abc"));
    EXPECT_EQ(delivered.first().value("FileName").toString(), "ab.zip");
    EXPECT_EQ(transport.lastStatus(), 8);
    EXPECT_EQ(handler->pendingFileCount(), 0);

    handler->didReceiveFileData("unknown", "zzz");
    EXPECT_EQ(deliveredCount(), 1);
    receive(7, {{"FileName", "x.zip"}});
    EXPECT_EQ(transport.lastStatus(), 8) << "an offer without a request id gets no ready answer";
    EXPECT_EQ(handler->pendingFileCount(), 1);
}

TEST_F(TransferHandler, SendingAFileWaitsForReadyAndSendsRawBytesOnlyToVersionTwo)
{
    handler->setConnectionAccepted(true);
    transport.pingTimerRunning = true;
    handler->sendFile("payload", "my file.pdf", "briefing", {{"Extra", "1"}});
    ASSERT_EQ(transport.lastStatus(), 7);
    const nlohmann::json offer = transport.sent.last();
    EXPECT_EQ(offer["CustomProperties"]["FileName"], "myfile.pdf");
    EXPECT_EQ(offer["CustomProperties"]["OriginFileType"], "application/pdf");
    EXPECT_EQ(offer["CustomProperties"]["Extra"], "1");
    EXPECT_EQ(offer["Size"], 7);
    const std::string requestID = offer["CustomProperties"]["RequestId"];

    receive(5, {{"RequestId", "nobody"}});
    EXPECT_FALSE(transport.pingTimerRunning) << "an unknown ready answer leaves pinging stopped";
    EXPECT_EQ(transport.lastStatus(), 7);

    receive(5, {{"RequestId", requestID}}, std::nullopt, 2);
    ASSERT_EQ(transport.lastStatus(), 1);
    EXPECT_EQ(transport.sent.last()["CustomProperties"]["FileName"], "myfile");
    ASSERT_EQ(transport.delayed.size(), 1);
    EXPECT_EQ(transport.delayed.first().first, 1000);
    EXPECT_TRUE(transport.raw.isEmpty());
    transport.delayed.first().second();
    EXPECT_EQ(transport.raw, QList<QByteArray>({"payload"}));

    handler->sendFile("old", "a.zip", "briefing");
    const std::string second = transport.sent.last()["CustomProperties"]["RequestId"];
    receive(5, {{"RequestId", second}}, std::nullopt, 1);
    transport.delayed.last().second();
    EXPECT_EQ(transport.raw.size(), 1) << "a version-1 peer gets the JSON copy only";
}

// A file offered from disk: a peer that does not ask for the raw bytes alone gets the protocol's
// two copies (the Base64 text inside the status-1 message, the raw bytes 1.0 s later), one that
// asks gets the raw bytes alone at once. The snapshot goes once the handler lets go of it.
TEST_F(TransferHandler, AFileOnDiskGoesInBothCopiesOrRawAloneAsTheReceiverAsks)
{
    handler->setConnectionAccepted(true);
    QByteArray bytes(300 * 1024 + 1, Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bytes[i] = char((i * 131) % 251);
    const QString source = appHome().path("package.zip");
    QFile out(source);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size());
    out.close();
    const QString spool = appHome().path("spool");

    for (const bool rawAlone : {false, true}) {
        SCOPED_TRACE(rawAlone ? "raw alone" : "both copies");
        std::shared_ptr<const OVTCPOutgoingFile> file = OVTCPOutgoingFile::snapshot(source, spool);
        ASSERT_TRUE(file);
        const QString snapshot = file->path();
        EXPECT_EQ(file->md5(), OVUtilities::md5FromData(bytes));
        handler->sendFileAtPath(std::move(file), "DM 101.zip", "briefing");
        ASSERT_EQ(transport.lastStatus(), 7);
        EXPECT_EQ(transport.sent.last()["Size"], bytes.size());
        const std::string requestID = transport.sent.last()["CustomProperties"]["RequestId"];
        transport.raw.clear();
        transport.delayed.clear();
        nlohmann::json ready = {{"RequestId", requestID}};
        if (rawAlone)
            ready["RawPayloadOnly"] = "1";
        receive(5, ready);
        ASSERT_EQ(transport.lastStatus(), 1);
        const nlohmann::json message = transport.sent.last();
        EXPECT_EQ(message["DataHash"], OVUtilities::md5FromData(bytes).toStdString());
        EXPECT_EQ(message["Size"], bytes.size());
        if (rawAlone) {
            EXPECT_TRUE(message["Data"].is_null());
            EXPECT_TRUE(transport.delayed.isEmpty());
            EXPECT_EQ(transport.raw, QList<QByteArray>({bytes}));
        } else {
            ASSERT_TRUE(message["Data"].is_string());
            EXPECT_EQ(QByteArray::fromBase64(QByteArray::fromStdString(message["Data"].get<std::string>())), bytes);
            EXPECT_TRUE(transport.raw.isEmpty());
            ASSERT_EQ(transport.delayed.size(), 1);
            EXPECT_EQ(transport.delayed.first().first, 1000);
            EXPECT_TRUE(QFileInfo::exists(snapshot)) << "the raw bytes still need it";
            transport.delayed.first().second();
            EXPECT_EQ(transport.raw, QList<QByteArray>({bytes}));
            transport.delayed.clear();
        }
        EXPECT_FALSE(QFileInfo::exists(snapshot));
    }
    EXPECT_TRUE(QFileInfo::exists(source)) << "the package itself stays";
}

// A payload received on disk reaches the observers as a path with its size and MD5; what no
// observer took is removed after them, and a payload for no offer goes at once.
TEST_F(TransferHandler, APayloadOnDiskIsOfferedToTheObserversAndRemovedWhenNoneTakesIt)
{
    handler->setConnectionAccepted(true);
    const QString folder = appHome().path("incoming");
    auto payloadOnDisk = [&](const QByteArray &bytes) {
        OVTCPPayloadSpool spool(folder, 16);
        spool.append(bytes);
        return spool.finish();
    };
    receive(7, {{"RequestId", "R1"}, {"FileName", "big.zip"}}, std::nullopt, 2, 64);
    const OVTCPPayload payload = payloadOnDisk(QByteArray(64, 'p'));
    ASSERT_TRUE(payload.isOnDisk());
    handler->didReceiveFileData("R1", payload);
    ASSERT_EQ(deliveredCount(), 1);
    EXPECT_FALSE(delivered.first().contains("Data"));
    EXPECT_EQ(delivered.first().value("DataFile").toString(), payload.filePath);
    EXPECT_EQ(delivered.first().value("DataFileSize").toLongLong(), 64);
    EXPECT_EQ(delivered.first().value("DataFileMD5").toString(), OVUtilities::md5FromData(QByteArray(64, 'p')));
    EXPECT_FALSE(QFileInfo::exists(payload.filePath));

    const OVTCPPayload stray = payloadOnDisk(QByteArray(64, 's'));
    handler->didReceiveFileData("nobody", stray);
    EXPECT_FALSE(QFileInfo::exists(stray.filePath));
    EXPECT_EQ(deliveredCount(), 1);
}

TEST_F(TransferHandler, StatusReactions)
{
    receive(3, {{"DeviceName", "bravo (1)"}});
    EXPECT_TRUE(handler->connectionAccepted());
    EXPECT_EQ(transport.connectedName, "bravo (1)");
    EXPECT_GE(transport.pingStarts, 1);
    const int restarts = transport.listenerRestarts;
    receive(9);
    EXPECT_EQ(transport.listenerRestarts, restarts + 1);
    receive(6, {{"RequestId", "R"}});
    EXPECT_TRUE(TestWait::until([this] { return presenter.alerts.contains("File rejected / Please try again."); }));
    receive(2);
    receive(10);
    EXPECT_EQ(transport.disconnects, 1);
    EXPECT_FALSE(handler->connectionAccepted()) << "the session's acceptance ends with it";
    EXPECT_TRUE(TestWait::until([this] { return presenter.snackbars.contains("Connection lost"); }));
}

TEST_F(TransferHandler, AcceptingAnswersWithStatusThree)
{
    receive(0, {{"DeviceName", "eve"}});
    ASSERT_TRUE(TestWait::until([this] { return !presenter.requests.isEmpty(); }));
    EXPECT_EQ(presenter.requests.first(), "eve");
    ASSERT_TRUE(TestWait::until([this] { return transport.lastStatus() == 3; }));
    EXPECT_TRUE(handler->connectionAccepted());
    EXPECT_EQ(transport.sent.last()["CustomProperties"]["acceptedMessageId"].get<std::string>().size(), 36u);
    EXPECT_EQ(transport.connectedName, "eve");
}

}

// A briefing handed over by another device carries the server version's guid but a package of its
// own, the crew's edits packed in. The next synchronisation matches it by that guid: it must still
// name the package the device holds, and open.
#include "BriefingSyncFixture.h"

#include "briefings/model/BriefingPackage.h"
#include "transfer/devices/OVBriefingTransferHandler.h"

#include <QFileInfo>

namespace {

class ReceivedCopyStore : public OVBriefingTransferHandler
{
public:
    ReceivedCopyStore()
    {
        connect(this, &OVBriefingTransferHandler::receiptDidEnd, this, [this] { ended = true; }, Qt::DirectConnection);
    }
    ~ReceivedCopyStore() override { waitForReceipts(); }
    void didFailReceivingBriefing(const Descriptor &, const OVError &error, Briefing *) override { failure = error.description(); }
    QString failure;
    std::atomic_bool ended{false};
};

using BriefingReceivedCopySync = BriefingSyncFixture;

// Every briefing of the flight names a package on this device, or none while it waits for its
// download; never one the device lacks.
QStringList receivedCopyMissingPackages(BriefingDescription *description)
{
    QStringList missing;
    for (Briefing *briefing : description->briefings()) {
        if (briefing->localURL_().isEmpty())
            continue;
        if (!QFileInfo::exists(BriefingPackage::localPath(briefing)))
            missing << briefing->guid() + QLatin1Char(' ') + briefing->packageHash();
    }
    return missing;
}

TEST_F(BriefingReceivedCopySync, TheActiveBriefingReceivedFromADeviceKeepsItsPackageThroughTheNextSynchronisation)
{
    serveDefinition20();
    // What the server holds of the version, and what the other device handed over of it.
    const Package onServer = makePackage();
    QMap<QString, QByteArray> edited = flightFolderFiles();
    edited.insert(QStringLiteral("Attachments/notes.txt"), QByteArray("crew notes"));
    const Package handedOver = makePackage(edited);
    ASSERT_NE(onServer.md5, handedOver.md5);

    // This device was signed in but never synchronised: the briefing comes over the connection.
    {
        ReceivedCopyStore store;
        store.receiveBriefingData(handedOver.bytes, {{"BriefingServerGuid", "brf-1"},
                                                     {"BriefingVersionGuid", "brf-1-v1"},
                                                     {"BriefingStatus", "2"},
                                                     {"MasterUserName", "Jo Doe"},
                                                     {"DeviceName", "ground"},
                                                     {"DisplayName", "FRA - JFK"},
                                                     {"SourceFileName", "brf-1-v1_F260301080000.zip"}});
        ASSERT_TRUE(TestWait::until([&] { return store.ended.load(); }, 20000));
        ASSERT_TRUE(store.failure.isEmpty()) << store.failure.toStdString();
    }
    TestWait::processEventsFor(30);
    Briefing *received = briefing(QStringLiteral("brf-1-v1"));
    ASSERT_NE(received, nullptr);
    ASSERT_EQ(received->packageHash(), handedOver.md5);
    ASSERT_EQ(received->origin_(), "device");

    serveBriefings(nlohmann::json::array(
        {briefingRecord(QStringLiteral("brf-1"), versionRecord(QStringLiteral("brf-1-v1"), QStringLiteral("brf-1"), onServer.md5,
                                                                QStringLiteral("2026-03-01T08:00:00Z")))}));
    service().setPackage(QStringLiteral("brf-1-v1"), LocalHttpResponse::bytes(onServer.bytes));
    OVBriefingSynchronizer synchronizer;
    EXPECT_FALSE(readMetadata(synchronizer).has_value());

    Briefing *after = briefing(QStringLiteral("brf-1-v1"));
    ASSERT_NE(after, nullptr);
    // The server's descriptive values arrive; the package and its origin stay those of the device.
    EXPECT_EQ(after->flightID().toStdString(), "XY123");
    EXPECT_EQ(after->packageHash().toStdString(), handedOver.md5.toStdString());
    EXPECT_EQ(after->packageSize(), handedOver.bytes.size());
    EXPECT_EQ(after->serverPath().toStdString(), "brf-1-v1_F260301080000.zip");
    EXPECT_EQ(after->origin_().toStdString(), "device");
    EXPECT_EQ(after->state(), BriefingState::ActiveMaster);
    ASSERT_NE(after->briefingDescription(), nullptr);
    EXPECT_EQ(receivedCopyMissingPackages(after->briefingDescription()), QStringList());
    // It opens: its package unpacks, the crew's notes in it.
    OVError error;
    EXPECT_TRUE(BriefingPackage::expandArchiveWithError(after, &error)) << error.description().toStdString();
    EXPECT_TRUE(QFileInfo::exists(BriefingPackage::workingFolderPath(after) + QStringLiteral("/eff/Attachments/notes.txt")))
        << BriefingPackage::workingFolderPath(after).toStdString();
}

} // namespace

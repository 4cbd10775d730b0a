/*
 * Checks both directions of the descriptor that one device sends another about a briefing:
 * building a map of keys and texts from a stored briefing, and applying such a map to one. Each
 * fixture test works on a real SQLite store, with a coordinator and a context built for it, and
 * makes its briefings through one helper. The cases concentrate on bad or absent values, which
 * must either leave the briefing as it was or give a fixed fallback. The last test covers the
 * texts of the message kinds and needs no store.
 */
#include "core/OVPathUtilities.h"
#include "model/Briefing.h"
#include "model/BriefingDefinition.h"
#include "model/BriefingDescription.h"
#include "model/OVDatastoreModel.h"
#include "platform/store/OVManagedObjectContext.h"
#include "platform/store/OVPersistentStoreCoordinator.h"
#include "preferences/OVPreferences.h"
#include "support/TestAppHome.h"
#include "transfer/devices/OVBriefingInterDeviceCommunication.h"
#include "transfer/devices/OVProtocolMessageManager.h"

#include <gtest/gtest.h>
#include <limits>

namespace {

// A real store file and a briefing in it, described and described back.
class TransferDescriptor : public TestAppHomeFixture
{
protected:
    void SetUp() override
    {
        // The base comes first because the path of the store file below is taken from the app
        // home.
        TestAppHomeFixture::SetUp();
        OVPathUtilities::createOrvantaFolders();
        coordinator = std::make_shared<OVPersistentStoreCoordinator>(OVDatastoreModel::currentModel());
        OVError error;
        ASSERT_TRUE(coordinator->addSQLiteStore(appHome().path(QStringLiteral("store.sqlite")),
                                                OVPersistentStoreCoordinator::JournalMode::WAL, false, &error));
        context = std::make_unique<OVManagedObjectContext>(OVManagedObjectContext::MainQueueConcurrencyType);
        context->setPersistentStoreCoordinator(coordinator);
    }
    void TearDown() override
    {
        // Taken down in the reverse order of SetUp: the context works on the coordinator, so it
        // goes first, and both are gone before the base cleans up.
        context.reset();
        coordinator.reset();
        TestAppHomeFixture::TearDown();
    }
    // Links the two objects from both sides, as several tests read or set the master user through
    // the briefing's description. The objects are inserted into the context, and the tests do not
    // delete the returned pointer.
    Briefing *briefingWithDescription()
    {
        Briefing *briefing = Briefing::insertNewObjectInContext(context.get());
        BriefingDescription *description = BriefingDescription::insertNewObjectInContext(context.get());
        description->addBriefingsObject(briefing);
        briefing->setBriefingDescription(description);
        return briefing;
    }
    void apply(const QVariantMap &descriptor, Briefing *briefing)
    {
        OVProtocolMessageManager::shared()->assignCustomPropertiesDictionaryValues(descriptor, briefing);
    }

    std::shared_ptr<OVPersistentStoreCoordinator> coordinator;
    std::unique_ptr<OVManagedObjectContext> context;
};

TEST_F(TransferDescriptor, LeavesOutWhatTheBriefingLacksAndDiffersOnlyInTheResolveKey)
{
    Briefing *briefing = briefingWithDescription();
    briefing->setPackageHash(QStringLiteral("abc"));
    briefing->setPackageSize(1234);
    briefing->setDisplayName(QStringLiteral("XY123 FRA-JFK"));
    briefing->setState(BriefingState::ActiveMaster);
    briefing->briefingDescription()->setMasterUser(QStringLiteral("Pilot"));
    const QMap<QString, QString> first = OVProtocolMessageManager::shared()->customPropertiesDictionary(briefing);
    const QMap<QString, QString> second = OVProtocolMessageManager::shared()->customPropertiesDictionary(briefing);
    // A value that the briefing lacks leaves its key out altogether, which differs from sending an
    // empty text.
    for (const char *missing : {"FlightNumber", "DepartureAt", "CreatedAt", "DownloadedAt"})
        EXPECT_FALSE(first.contains(QString::fromLatin1(missing))) << missing;
    EXPECT_EQ(first.value("BriefingVersionSize"), "1234");
    // The path is the package hash with ".eff" added, so "abc" becomes "abc.eff".
    EXPECT_EQ(first.value("FileServerPath"), "abc.eff");
    EXPECT_EQ(first.value("DepartureAirportIcao"), "XY123 FRA-JFK");
    EXPECT_EQ(first.value("MasterUserName"), "Pilot");
    EXPECT_EQ(first.value("BriefingResolveKey").size(), 36);
    QMap<QString, QString> a = first, b = second;
    // The resolve key is made anew on each call, even for an unchanged briefing. take() also
    // removes it from both maps, so the comparison below covers everything else.
    EXPECT_NE(a.take("BriefingResolveKey"), b.take("BriefingResolveKey"));
    EXPECT_EQ(a, b);
}

struct SizeCase
{
    const char *text;
    qint64 size;
};

TEST_F(TransferDescriptor, SizesAreSignedDecimalsOrZero)
{
    // The whole text must be a number that fits: "4a2" does not count as 4, and the text of twenty
    // nines is above the qint64 maximum of 9223372036854775807, so both give 0. The last case is
    // the lowest value that still fits.
    const SizeCase cases[] = {{"42", 42}, {"+42", 42}, {"-42", -42}, {"4a2", 0}, {"", 0}, {"99999999999999999999", 0},
                              {"-9223372036854775808", std::numeric_limits<qint64>::min()}};
    for (const SizeCase &c : cases) {
        Briefing *briefing = briefingWithDescription();
        // Starts at 7, so a 0 afterwards shows that a bad text overwrites the old size instead of
        // leaving it.
        briefing->setPackageSize(7);
        apply({{"BriefingVersionSize", QString::fromLatin1(c.text)}}, briefing);
        EXPECT_EQ(briefing->packageSize(), c.size) << c.text;
    }
    // A key that is absent altogether is not the same as an empty text: the size stays 7 here,
    // while "" gave 0 above.
    Briefing *untouched = briefingWithDescription();
    untouched->setPackageSize(7);
    apply({}, untouched);
    EXPECT_EQ(untouched->packageSize(), 7);
}

TEST_F(TransferDescriptor, ApplyingSetsCommentAndDatesOnlyFromTexts)
{
    Briefing *briefing = briefingWithDescription();
    const QDateTime departure = QDateTime(QDate(2026, 3, 1), QTime(8, 0), Qt::UTC);
    briefing->setScheduledTimeOfDeparture(departure);
    briefing->setComment(QStringLiteral("old"));
    apply({{"DepartureAt", ""}, {"FlightNumber", 123}, {"DisplayName", "New"}, {"PeerStoreID", "P1"}}, briefing);
    EXPECT_EQ(briefing->scheduledTimeOfDeparture(), departure) << "an empty date changes nothing";
    // The old comment is overwritten with an empty text, unlike the departure time, which survives
    // its empty value.
    EXPECT_EQ(briefing->comment(), "");
    // The number 123 is not turned into the text "123"; a value of the wrong type is passed over.
    EXPECT_TRUE(briefing->flightID().isEmpty()) << "a number is no text";
    EXPECT_EQ(briefing->displayName(), "New");
    EXPECT_EQ(briefing->peerStoreID(), "P1");
    EXPECT_FALSE(briefing->peerStoreOutOfSync());
    EXPECT_TRUE(briefing->modificationDate().isValid());
}

TEST_F(TransferDescriptor, TheSendersStateIsTakenOnlyWhenItIsOneOfTheEight)
{
    // Each: what the peer sent, the state the briefing holds afterwards (it held Ready).
    const QList<std::pair<QString, BriefingState>> cases = {
        {QStringLiteral("5"), BriefingState::Finalized}, {QStringLiteral("0"), BriefingState::Info},
        {QStringLiteral("7"), BriefingState::Archived},  {QStringLiteral("9"), BriefingState::Ready},
        {QStringLiteral(""), BriefingState::Ready},      {QStringLiteral("2);x"), BriefingState::Ready},
        {QStringLiteral("12"), BriefingState::Ready},
    };
    for (const auto &[sent, held] : cases) {
        SCOPED_TRACE(sent.toStdString());
        Briefing *briefing = briefingWithDescription();
        // A known state that none of the accepted cases sends, so a refused text shows as Ready.
        // "2);x" begins with a valid digit, but the text is matched as a whole and refused; "9"
        // and "12" are numbers outside the eight states.
        briefing->setState(BriefingState::Ready);
        apply({{"BriefingStatus", sent}}, briefing);
        EXPECT_EQ(briefing->state(), held);
        // Also reads the stored value by its key, so that the typed getter cannot hide a raw text
        // that was taken over from the sender.
        EXPECT_EQ(briefing->valueForKey(QStringLiteral("state")).toString(), briefingStateText(held));
        // What goes back over the wire is the stored text.
        EXPECT_EQ(OVProtocolMessageManager::shared()->customPropertiesDictionary(briefing).value(QStringLiteral("BriefingStatus")),
                  briefingStateText(held));
    }
}

TEST_F(TransferDescriptor, MasterUserInOtherCaseMakesThisDeviceTheMaster)
{
    // Set before the descriptor is applied, because applying compares the sent name with the
    // signed-in user and stores the outcome in the description.
    OVPreferences::sharedInstance()->setSignedInUser(QStringLiteral("pilot"));
    Briefing *mine = briefingWithDescription();
    apply({{"MasterUserName", "PILOT"}}, mine);
    // Case is ignored for the comparison only; the name is kept as it was sent, "PILOT".
    EXPECT_EQ(mine->briefingDescription()->masterUser(), "PILOT");
    EXPECT_TRUE(mine->briefingDescription()->isMaster().toBool());
    Briefing *theirs = briefingWithDescription();
    apply({{"MasterUserName", "copilot"}}, theirs);
    EXPECT_FALSE(theirs->briefingDescription()->isMaster().toBool());
}

TEST_F(TransferDescriptor, DefinitionByGuidOrFallbackIdentifier)
{
    BriefingDefinition *definition = BriefingDefinition::insertNewObjectInContext(context.get());
    // The descriptor's guid is matched against this id, so the definition must be in the same
    // context before the map is applied.
    definition->setOvID(QStringLiteral("DEF-1"));
    Briefing *known = briefingWithDescription();
    apply({{"BriefingDefinitionGuid", "DEF-1"}}, known);
    EXPECT_EQ(known->briefingDefinition(), definition);
    Briefing *unknown = briefingWithDescription();
    // No definition has the id "DEF-X", so the briefing takes the identifier from the second key,
    // "DEF-1".
    apply({{"BriefingDefinitionGuid", "DEF-X"}, {"BriefingDefinitionID", "DEF-1"}}, unknown);
    EXPECT_EQ(unknown->briefingDefinitionId(), "DEF-1");
}

}

// A briefing message's kind goes on the wire as the texts older peers send and read.
TEST(TransferBriefingMessageType, TheWireTextsStayZeroOneTwo)
{
    using Type = OVBriefingInterDeviceCommunication::MessageType;
    // Each pair is checked in both directions, so a reordering of the enum that changed a text
    // would fail here.
    const std::pair<Type, const char *> wire[] = {{Type::Package, "0"}, {Type::Accepted, "1"}, {Type::Refused, "2"}};
    for (const auto &[type, text] : wire) {
        EXPECT_EQ(OVBriefingInterDeviceCommunication::messageTypeText(type), QString::fromLatin1(text));
        EXPECT_EQ(OVBriefingInterDeviceCommunication::messageTypeFromText(QString::fromLatin1(text)), type);
    }
    // The text is compared exactly, not parsed: "01" and " 1" would both count as 1 if read as
    // numbers, yet they give no type.
    for (const char *other : {"", "3", "01", " 1", "one"})
        EXPECT_FALSE(OVBriefingInterDeviceCommunication::messageTypeFromText(QString::fromLatin1(other))) << other;
}

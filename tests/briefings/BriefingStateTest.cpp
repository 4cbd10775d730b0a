/*
 * Checks the rules around a briefing's state: which stored text means which state, what the list
 * shows for it, what a state change writes, how finalising renames the server path, and what goes
 * into BriefingState.xml. A flight is a BriefingDescription that points at its current briefing,
 * and several results depend on whether a briefing is that current one. State texts are often
 * written straight into the store by key, so that values outside the known ones can be tried as
 * well.
 */
#include "BriefingStoreFixture.h"

#include "briefings/model/BriefingOperations.h"
#include "briefings/model/BriefingStateOperations.h"
#include "briefings/model/OVBriefingStates.h"
#include "briefings/model/OVBriefingUtilities.h"
#include "model/BriefingDefinition.h"
#include "model/BriefingDescription.h"
#include "model/CoreDataHelper.h"
#include "model/arinc/ArincDocument.h"
#include "model/arinc/ArincSubFolder.h"
#include "platform/xml/OVXMLDocument.h"
#include "preferences/OVPreferences.h"
#include "ui/OVThemeManager.h"

#include <QTimeZone>

namespace {

// Fixed dates are given in UTC, so the expected texts do not depend on the time zone of the
// machine.
QDateTime utc(int y, int mo, int d, int h, int mi)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi), Qt::UTC);
}

// Parsed and written again: white space between elements and the declaration's form no longer count.
QByteArray canonical(const QByteArray &xml)
{
    const OVXMLDocument document(xml);
    return document.isNull() ? QByteArray("<unparsable>") : document.rootElement().XMLString().toUtf8();
}

} // namespace

class BriefingStateTest : public BriefingStoreFixture
{
protected:
    // A flight whose current version is the returned briefing, its state stored as that text.
    Briefing *currentBriefing(const QString &storedState)
    {
        // The counter gives the keys H1, H2 and so on, so a test can call this repeatedly and get
        // separate briefings.
        Briefing *briefing = insertBriefing(QStringLiteral("H%1").arg(++m_count));
        // Written by key because the typed setter takes a state, and a text such as "9" has none.
        briefing->setValueForKey(storedState, QStringLiteral("state"));
        BriefingDescription *description = BriefingDescription::insertNewObjectInContext(context.get());
        briefing->setBriefingDescription(description);
        // The second half of the link. Without it the briefing would belong to the flight but not
        // count as its current version, and would get no state word.
        description->setCurrentBriefing(briefing);
        return briefing;
    }

    // Reads the theme in use, so the expected colours follow the theme and are not fixed values.
    // There must be a current theme, which the table test asserts first.
    QColor themeColor(const char *name) const
    {
        return OVThemeManager::sharedThemeManager()->currentTheme()->colorForName(QString::fromLatin1(name));
    }

    int m_count = 0;
};

TEST_F(BriefingStateTest, StateTableHolds)
{
    ASSERT_NE(OVThemeManager::sharedThemeManager()->currentTheme(), nullptr);
    // The word for a finalised briefing has a fixed amber, 252, 194, 0 on the scale to 255, and
    // not a colour from the theme.
    const QColor amber = QColor::fromRgbF(252.0f / 255.0f, 194.0f / 255.0f, 0.0f, 1.0f);
    struct Row
    {
        const char *state;
        const char *group;
        unsigned sortOrder;
        const char *word;
        QColor wordColor;
        QColor iconColor;
    };
    const QColor text = themeColor("textColor"), ready = themeColor("readyColor"), active = themeColor("activeColor");
    ASSERT_TRUE(text.isValid() && ready.isValid() && active.isValid());
    // States 2 and 3 look the same and are the only ones that colour the icon. State 4 has its own
    // title but shares sort order 0 with them. The last two rows are no state: empty texts,
    // invalid colours and again order 0, so the order alone cannot tell "no state" from "active".
    const Row rows[] = {
        {"0", "Recent Briefings", 1, "info", text, text},
        {"1", "Recent Briefings", 1, "ready", ready, text},
        {"2", "Active Briefing", 0, "active", active, active},
        {"3", "Active Briefing", 0, "active", active, active},
        {"4", "Active Briefing Backup", 0, "failover copy", active, text},
        {"5", "Finalized Briefings", 2, "finalized", amber, text},
        {"6", "Closed copies", 3, "", text, text},
        {"7", "Archived Briefings", 4, "archived", text, text},
        {"9", "", 0, "", QColor(), QColor()},
        {"", "", 0, "", QColor(), QColor()},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.state);
        Briefing *briefing = currentBriefing(QString::fromLatin1(row.state));
        // Empty for the last two rows; the title and sort order functions accept that as well.
        const std::optional<BriefingState> state = briefing->state();
        EXPECT_EQ(OVBriefingStates::titleForState(state), QString::fromLatin1(row.group));
        EXPECT_EQ(OVBriefingStates::sortOrderForState(state), row.sortOrder);
        EXPECT_EQ(OVBriefingUtilities::stateTitleForBriefing(briefing), QString::fromLatin1(row.word));
        EXPECT_EQ(OVBriefingUtilities::stateTitleColorForBriefing(briefing), row.wordColor);
        EXPECT_EQ(OVBriefingUtilities::stateIconColorForBriefing(briefing), row.iconColor);

        // Not the current version: no word, the same colours.
        Briefing *older = insertBriefing(QStringLiteral("OLD%1").arg(m_count));
        // Takes the optional as it is, so the older version also has no state in the last two
        // rows.
        older->setState(state);
        // Belongs to the same flight, but the flight's current briefing remains the other one.
        older->setBriefingDescription(briefing->briefingDescription());
        EXPECT_EQ(OVBriefingUtilities::stateTitleForBriefing(older), QString());
        EXPECT_EQ(OVBriefingUtilities::stateTitleColorForBriefing(older), row.wordColor);

        // Stored but the flight folder did not load: "error" whatever the state.
        briefing->setLocalURL_(QStringLiteral("/somewhere.zip"));
        EXPECT_EQ(OVBriefingUtilities::stateTitleForBriefing(briefing), QStringLiteral("error"));
        EXPECT_EQ(OVBriefingUtilities::stateTitleColorForBriefing(briefing), themeColor("errorColor"));
        EXPECT_EQ(OVBriefingUtilities::stateIconColorForBriefing(briefing), themeColor("errorColor"));
    }
    // The numbers the store keeps for the groups, as stores written before hold them.
    const std::pair<BriefingListGroup, unsigned> stored[] = {{BriefingListGroup::Active, 0}, {BriefingListGroup::Recent, 1},
                                                             {BriefingListGroup::Finalized, 2}, {BriefingListGroup::ClosedCopies, 3},
                                                             {BriefingListGroup::Archived, 4}};
    // The numbers are written to the store, so giving a group another one would sort flights that
    // are already stored into the wrong group.
    for (const auto &[group, order] : stored) {
        EXPECT_EQ(OVBriefingStates::toSortOrder(group), order);
        EXPECT_FALSE(OVBriefingStates::titleForGroup(group).isEmpty()) << order;
    }

    // Comes after the table, whose row for state 4 expects the default word. The title from the
    // preferences then replaces that word.
    OVPreferences::sharedInstance()->setFailoverCopyTitle(QStringLiteral("Backup of the captain"));
    EXPECT_EQ(OVBriefingUtilities::stateTitleForBriefing(currentBriefing(QStringLiteral("4"))), QStringLiteral("Backup of the captain"));
}

TEST_F(BriefingStateTest, TextsOutsideTheEightAreNoState)
{
    // The eight texts and their states, both ways.
    const QList<std::pair<const char *, BriefingState>> known = {
        {"0", BriefingState::Info},         {"1", BriefingState::Ready},          {"2", BriefingState::ActiveMaster},
        {"3", BriefingState::ActiveNotMaster}, {"4", BriefingState::ActiveBackup}, {"5", BriefingState::Finalized},
        {"6", BriefingState::ClosedCopy},   {"7", BriefingState::Archived},
    };
    // Each text is converted to its state and back, so the two functions cannot drift apart.
    for (const auto &[text, state] : known) {
        EXPECT_EQ(briefingStateFromText(QString::fromLatin1(text)), state) << text;
        EXPECT_EQ(briefingStateText(state), QString::fromLatin1(text));
    }
    // The whole text has to match and is not read as a number: "01", " 1" and "-1" are refused,
    // although a number parser would accept them. The last one is the Arabic-Indic digit one,
    // which Unicode also counts as a digit.
    for (const QString &text : {QString(), QStringLiteral(""), QStringLiteral("8"), QStringLiteral("9"), QStringLiteral("01"),
                                QStringLiteral(" 1"), QStringLiteral("-1"), QStringLiteral("a"), QStringLiteral("\u0661")})
        EXPECT_EQ(briefingStateFromText(text), std::nullopt) << text.toStdString();

    // A stored "9": never active, nothing to activate or finalise, and no state in the record a
    // package or a peer gets; the text stays in the store until a state change replaces it.
    Briefing *stored = currentBriefing(QStringLiteral("9"));
    // A date in the past, so that the new stamp after the state change below is clearly later.
    stored->setStateChangeDate(utc(2024, 1, 1, 0, 0));
    EXPECT_EQ(stored->state(), std::nullopt);
    EXPECT_EQ(CoreDataHelper::activeBriefingInContext(context.get()), nullptr);
    EXPECT_EQ(BriefingStateOperations::activeBriefingInContext(context.get()), nullptr);
    EXPECT_FALSE(CoreDataHelper::canActivateBriefing(stored));
    EXPECT_FALSE(CoreDataHelper::canFinalizeBriefing(stored));
    // The two outputs differ: the dictionary has no entry for the state, while the XML keeps the
    // element and leaves it empty.
    EXPECT_FALSE(BriefingStateOperations::generateBriefingDictionary(stored).contains(QStringLiteral("State")));
    EXPECT_TRUE(BriefingStateOperations::briefingStateData(stored).contains("<State/>"));
    ASSERT_TRUE(context->save());
    // Saving does not tidy up the unknown text; only a state change overwrites it.
    EXPECT_EQ(stored->valueForKey(QStringLiteral("state")).toString(), QStringLiteral("9"));
    // Going from no state to Ready counts as a change, so the text becomes "1" and the date is
    // stamped.
    BriefingStateOperations::changeBriefingState(stored, BriefingState::Ready);
    EXPECT_EQ(stored->valueForKey(QStringLiteral("state")).toString(), QStringLiteral("1"));
    EXPECT_GT(stored->stateChangeDate(), utc(2024, 1, 1, 0, 0));

    // A server record with a text outside the eight stores no state.
    Briefing *fromServer = currentBriefing(QStringLiteral("1"));
    // The briefing had state "1" before, so finding none afterwards shows that reading the record
    // cleared the old state and did not just skip the unknown one.
    BriefingOperations::readAttributesFromXMLElement(
        fromServer, OVXMLElement::elementWithXMLString(QStringLiteral("<Briefing><OV_ID>B-9</OV_ID><State>9</State></Briefing>")));
    EXPECT_EQ(fromServer->state(), std::nullopt);
    // Unlike the "9" placed in the store above, the text from the server is not kept either.
    EXPECT_TRUE(fromServer->valueForKey(QStringLiteral("state")).toString().isEmpty());
}

TEST_F(BriefingStateTest, StateChangesStampTheDateAndKeepTheFlightsOrder)
{
    Briefing *briefing = currentBriefing(QStringLiteral("1"));
    BriefingDescription *description = briefing->briefingDescription();
    const QDateTime earlier = utc(2024, 1, 1, 0, 0);
    briefing->setStateChangeDate(earlier);

    // The same state: the date stays, the sort order is written all the same.
    BriefingStateOperations::changeBriefingState(briefing, BriefingState::Ready);
    // Writing the state it already has is no change, so the date must not move.
    EXPECT_EQ(briefing->stateChangeDate(), earlier);
    // Ready belongs to the recent briefings, which have sort order 1.
    EXPECT_EQ(description->sortOrder().toUInt(), 1u);

    const QDateTime before = QDateTime::currentDateTimeUtc();
    EXPECT_TRUE(BriefingStateOperations::activate(briefing));
    EXPECT_EQ(briefing->state(), BriefingState::ActiveMaster);
    // A second of slack allows for a date stored without milliseconds: with a start at
    // 12:00:05.700, a stored 12:00:05.000 is still later than 12:00:04.700.
    EXPECT_GE(briefing->stateChangeDate(), before.addMSecs(-1000));
    // The current version became active, so its flight moves from order 1 to 0.
    EXPECT_EQ(description->sortOrder().toUInt(), 0u);

    // A version that is not the current one leaves the flight's order alone.
    Briefing *older = insertBriefing(QStringLiteral("OLDER"));
    older->setBriefingDescription(description);
    BriefingStateOperations::changeBriefingState(older, BriefingState::Archived);
    EXPECT_EQ(older->state(), BriefingState::Archived);
    // Archived would be order 4. The 0 that remains is from the current version, which is still
    // active.
    EXPECT_EQ(description->sortOrder().toUInt(), 0u);

    // One briefing in "2" is the active one; two are none.
    EXPECT_EQ(BriefingStateOperations::activeBriefingInContext(context.get()), briefing);
    // Activating does not change the other active briefing, so now two have state "2". The lookup
    // then returns null and does not pick one of them.
    BriefingStateOperations::activate(older);
    EXPECT_EQ(BriefingStateOperations::activeBriefingInContext(context.get()), nullptr);
}

TEST_F(BriefingStateTest, FinalisationGivesTheServerPathANewTimestamp)
{
    // As a timestamp this is 261217180500: year 26, month 12, day 17, then 18:05:00.
    const QDateTime now = utc(2026, 12, 17, 18, 5);
    struct Case { const char *serverPath; const char *expected; };
    // The folder is dropped, the twelve digits at the end of the name give way to the new ones,
    // and the ending becomes eff even for a zip. The letter before the digits, U or F, stays. A
    // name without a timestamp such as "short" gets one appended, and an empty path becomes just
    // timestamp and ending.
    const Case cases[] = {
        {"uploads/2024/D-AXYZ_XY123_240305_FRA_JFK_U240305061500.zip", "D-AXYZ_XY123_240305_FRA_JFK_U261217180500.eff"},
        {"D-AXYZ_XY123_240305_FRA_JFK_F240305061500.eff", "D-AXYZ_XY123_240305_FRA_JFK_F261217180500.eff"},
        {"short.eff", "short261217180500.eff"},
        {"", "261217180500.eff"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(BriefingStateOperations::serverPathWithTimestamp(QString::fromLatin1(c.serverPath), now), QString::fromLatin1(c.expected)) << c.serverPath;

    Briefing *briefing = currentBriefing(QStringLiteral("2"));
    briefing->setServerPath(QStringLiteral("dir/D-AXYZ_XY123_240305_FRA_JFK_F240305061500.eff"));
    // Uses the current time, which the test cannot know exactly, so only the parts around the
    // timestamp are compared, and that the old one is gone.
    EXPECT_TRUE(BriefingStateOperations::finalize(briefing));
    EXPECT_EQ(briefing->state(), BriefingState::Finalized);
    EXPECT_TRUE(briefing->serverPath().startsWith(QStringLiteral("D-AXYZ_XY123_240305_FRA_JFK_F")));
    EXPECT_TRUE(briefing->serverPath().endsWith(QStringLiteral(".eff")));
    EXPECT_NE(briefing->serverPath(), QStringLiteral("D-AXYZ_XY123_240305_FRA_JFK_F240305061500.eff"));
}

TEST_F(BriefingStateTest, BriefingStateFileMatchesTheGoldenFile)
{
    Briefing *briefing = briefingWithFlightFolder(QStringLiteral("STATE"));
    // These values have to agree with the golden file; changing one here means changing it there
    // too.
    briefing->setOvID(QStringLiteral("XY123_2024-03-05 08:30"));
    briefing->setFlightID(QStringLiteral("XY123"));
    briefing->setScheduledTimeOfDeparture(utc(2024, 3, 5, 8, 30));
    briefing->setDisplayName(QStringLiteral("FRA - JFK"));
    briefing->setCreationDate(utc(2024, 3, 5, 6, 15));
    briefing->setServerPath(QStringLiteral("D-AXYZ_XY123_240305_FRA_JFK_F240305061500.eff"));
    briefing->setRevision(QStringLiteral("3"));
    // Contains characters that XML has to escape, so the comparison also covers the escaping.
    briefing->setComment(QStringLiteral("crew & ops <note>"));
    briefing->setState(BriefingState::ActiveMaster);
    BriefingDefinition *definition = BriefingDefinition::insertNewObjectInContext(context.get());
    definition->setServerPath(QStringLiteral("definition-7.zip"));
    briefing->setBriefingDefinition(definition);
    BriefingDescription *description = BriefingDescription::insertNewObjectInContext(context.get());
    description->setMasterUser(QStringLiteral("captain"));
    briefing->setBriefingDescription(description);

    const QString effFile = BriefingPackage::effWorkingFolderPath(briefing) + QStringLiteral("/BriefingState.xml");
    const QString temporary = BriefingPackage::temporaryFolderPath(briefing);
    // The state file is also written to the temporary folder, which has to exist for the
    // comparison of the two copies below.
    ASSERT_TRUE(QDir().mkpath(temporary));

    // Not registered in the flight folder: nothing is written.
    BriefingStateOperations::saveBriefingState(briefing);
    // Saving needs a document of this name in the flight folder; without one it leaves no file.
    EXPECT_FALSE(QFileInfo::exists(effFile));

    ArincDocument *document = ArincDocument::insertNewObjectInContext(context.get());
    document->setFile(QStringLiteral("BriefingState.xml"));
    // Takes the first sub-folder below the root, or the root itself if it has none.
    document->setSubFolder(briefing->arincEFF()->subFolder()->subFolders().value(0, briefing->arincEFF()->subFolder()));
    // Makes sure the registration took effect; otherwise the save would again write nothing and
    // the failure would show up only in the file comparison.
    ASSERT_FALSE(briefing->arincEFF()->allArincDocuments().isEmpty());
    BriefingStateOperations::saveBriefingState(briefing);
    const QByteArray written = FixtureBuilders::readFile(effFile);
    const QByteArray golden = FixtureBuilders::readFile(TestPaths::dataFile(QStringLiteral("briefings/BriefingState.xml")));
    // Checked on the raw bytes, because the comparison with the golden file drops the declaration
    // and the white space.
    EXPECT_TRUE(written.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Briefing><OV_ID>")) << written.toStdString();
    EXPECT_EQ(canonical(written), canonical(golden));
    // Both folders get exactly the same bytes.
    EXPECT_EQ(FixtureBuilders::readFile(temporary + QStringLiteral("/BriefingState.xml")), written);

    const QVariantMap dictionary = BriefingStateOperations::generateBriefingDictionary(briefing);
    // The date is written with seconds and with the offset as +0000, without a colon and not as Z.
    EXPECT_EQ(dictionary.value(QStringLiteral("ScheduledTimeOfDeparture")).toString(), QStringLiteral("2024-03-05T08:30:00+0000"));
    // A date that was never set is left out of the dictionary and not entered as an empty text.
    EXPECT_FALSE(dictionary.contains(QStringLiteral("ModificationDate")));
    // With both relations gone the dictionary must still be built.
    briefing->setBriefingDefinition(nullptr);
    briefing->setBriefingDescription(nullptr);
    const QVariantMap bare = BriefingStateOperations::generateBriefingDictionary(briefing);
    // Here the key stays, with an empty text as its value, and MasterUser is also still present
    // without a flight. Whoever reads the dictionary can count on both keys.
    EXPECT_EQ(bare.value(QStringLiteral("BriefingDefinition")), QVariant(QString(QLatin1String(""))));
    EXPECT_TRUE(bare.contains(QStringLiteral("MasterUser")));
}

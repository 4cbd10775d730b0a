// The briefing page bridge: its names and replies, notes and favourites, activation and
// finalisation, form file changes and flight-folder entries, against fixture briefings in a real
// store, and one real page.

#include "briefings/BriefingSectionFixture.h"

#include "briefings/OVBriefingScreenProtocols.h"
#include "briefings/bridge/OVBriefingOrvantaHandlerJS20.h"
#include "briefings/model/BriefingDocumentOperations.h"
#include "model/BriefingDescription.h"
#include "model/CoreDataHelper.h"
#include "model/arinc/ArincTopic.h"
#include "platform/foundation/OVNotificationCenter.h"
#include "platform/foundation/OVOnDemandModule.h"
#include "platform/network/OVNetworkPathMonitor.h"
#include "platform/store/OVContextSaveInfo.h"
#include "platform/web/OVWebView.h"
#include "store/OVPeerStoreManager.h"
#include "support/RecordingBriefingBridge.h"
#include "support/TestScreens.h"
#include "support/TestWait.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>
#include <QWidget>

namespace {

// Takes the place of the real activation and finalisation. It notes which request arrived and
// answers with the success and cancelled flags a test has set; with answer switched off it keeps
// the completion for the test to call later.
class RecordingActionManager : public OVBriefingActionManagerProtocol
{
public:
    QStringList calls;
    bool success = true;
    bool cancelled = false;
    bool answer = true;
    // Holds the last completion that was not answered; a further unanswered request replaces it.
    Completion pending;

    void activateMasterBriefing(Briefing *, Completion completion) override { record(QStringLiteral("master"), completion); }
    void activateSecondaryBriefing(Briefing *, Completion completion) override { record(QStringLiteral("copy"), completion); }
    void finalizeBriefing(Briefing *, Completion completion) override { record(QStringLiteral("finalize"), completion); }

private:
    void record(const QString &what, const Completion &completion)
    {
        // The completion runs inside the call, so the bridge's reply is already recorded when the
        // page message returns.
        calls << what;
        if (answer)
            completion(success, cancelled);
        else
            pending = completion;
    }
};

class RecordingContents : public OVBriefingContentsViewControllerProtocol
{
public:
    QList<QPair<QString, QString>> jumps;
    void activateSection(const QString &sectionName, const QString &anchorName) override { jumps.append({sectionName, anchorName}); }
};

// Counts finished transformations and hands the bridge a contents controller that only records
// jumps. The controller is a member, so the pointer stays valid as long as this delegate lives.
class RecordingPageDelegate : public BriefingOrvantaHandlerJS20Delegate
{
public:
    RecordingContents contents;
    int finished = 0;
    void briefingHandlerDidFinishTransformation() override { ++finished; }
    OVBriefingContentsViewControllerProtocol *briefingContentsViewController() override { return &contents; }
};

} // namespace

// Builds one briefing with extra form documents, makes it the current briefing of a master
// description, saves it and points a recording bridge at its Notams section. Tests then send page
// messages through send() and check the reply scripts, the managed objects and the files in the
// temporary folder.
class BriefingBridgeTest : public BriefingSectionFixture
{
protected:
    void SetUp() override
    {
        BriefingSectionFixture::SetUp();
        QList<Doc> docs = standardDocs();
        // Each extra document serves one case of the form file test: F1 is an XML form with a
        // briefing document, P1 has another type although its file is named .xml, L1 has no
        // briefing document, and A1 and A2 share one file.
        docs << Doc{QStringLiteral("F1"), QStringLiteral("text/xml"), QStringLiteral("form.xml"), QStringLiteral("Form"), QStringLiteral("NOTAM_FORM")}
             << Doc{QStringLiteral("P1"), QStringLiteral("application/pdf"), QStringLiteral("plan.xml"), QStringLiteral("Plan form"), QStringLiteral("NOTAM_PLAN")}
             << Doc{QStringLiteral("L1"), QStringLiteral("text/xml"), QStringLiteral("loose.xml"), QStringLiteral("Loose"), QStringLiteral("LOOSE")}
             << Doc{QStringLiteral("A1"), QStringLiteral("text/xml"), QStringLiteral("dup.xml"), QStringLiteral("Dup one"), QStringLiteral("NOTAM_DUP")}
             << Doc{QStringLiteral("A2"), QStringLiteral("text/xml"), QStringLiteral("dup.xml"), QStringLiteral("Dup two"), QStringLiteral("NOTAM_DUP")};
        QMap<QString, QByteArray> files = standardFiles();
        // This replaces the standard eff.xml, so that the extra documents are listed in it.
        files.insert(QStringLiteral("eff.xml"), effXml(docs));
        // The form files all start with the same text; the tests that send changed data compare
        // against exactly these bytes.
        for (const QString &name : {QStringLiteral("form.xml"), QStringLiteral("plan.xml"), QStringLiteral("loose.xml"), QStringLiteral("dup.xml")})
            files.insert(name, QByteArray("<form><a>1</a></form>"));
        definition = expandedDefinition();
        briefing = briefingWithSections(QStringLiteral("H1"), definition, files);
        // The server path becomes part of the peer store ids that the form file test expects.
        briefing->setServerPath(QStringLiteral("S/B.eff"));
        briefing->setPeerStoreID(QStringLiteral("BP1"));
        description = BriefingDescription::insertNewObjectInContext(context.get());
        description->setOvID(QStringLiteral("D-1"));
        description->setIsMaster(true);
        briefing->setOvID(QStringLiteral("B-1"));
        briefing->setBriefingDescription(description);
        // Activation is refused unless the description names this very briefing as its current
        // one.
        description->setCurrentBriefing(briefing);
        section = sectionNamed(briefing, QStringLiteral("Notams"));
        // A fatal failure here skips the test body, but TearDown still runs, with no bridge made
        // yet.
        ASSERT_TRUE(section);
        // Saving puts the fixture into the store, where a second context can find the briefing by
        // its object id.
        ASSERT_TRUE(context->save());
        temporary = BriefingPackage::temporaryFolderPath(briefing);

        bridge = std::make_unique<RecordingBriefingBridge>();
        bridge->setBriefingSection(section);
        bridge->setDelegate(&page);
        bridge->setBriefingActionManager(&manager);
    }
    void TearDown() override
    {
        // The bridge refers to the section, so it goes before the base fixture clears up.
        bridge.reset();
        BriefingSectionFixture::TearDown();
    }

    // Sends a message as the page would; the replies it produced.
    QStringList send(const QString &name, const QVariant &body)
    {
        // Replies from earlier messages are cut off, so only those sent during this call are
        // returned. An answer that arrives later has to be looked up in bridge->replies.
        const qsizetype before = bridge->replies.size();
        bridge->didReceiveScriptMessage(OVScriptMessage{name, body, QUrl()});
        return bridge->replies.mid(before);
    }
    QStringList send(const QString &name, QVariantMap body, const QString &promise)
    {
        body.insert(QStringLiteral("promiseId"), promise);
        // The explicit QVariant selects the overload above, which sends the body as it is.
        return send(name, QVariant(body));
    }

    // Searches by way of the sections' briefing documents, so an ARINC document without one, such
    // as L1, gives null.
    BriefingDocument *documentFor(const QString &arincID) const
    {
        for (BriefingSection *s : briefing->sections())
            for (BriefingDocument *d : s->documents())
                if (d->arincDocument() && d->arincDocument()->id() == arincID)
                    return d;
        return nullptr;
    }
    // Looks through all ARINC documents of the briefing, linked to a section or not. An empty
    // title accepts any title.
    ArincDocument *arincDocument(const QString &id, const QString &title = {}) const
    {
        for (ArincDocument *d : CoreDataHelper::arincDocumentsForBriefing(briefing, context.get()))
            if (d->id() == id && (title.isEmpty() || d->title() == title))
                return d;
        return nullptr;
    }
    // The file built for the section. Its presence after being deleted is how the notes test
    // detects a rebuild.
    QString sectionFile() const { return BriefingSectionOperations::documentFilePath(section); }

    BriefingDefinition *definition = nullptr;
    Briefing *briefing = nullptr;
    BriefingDescription *description = nullptr;
    BriefingSection *section = nullptr;
    QString temporary;
    // The delegate and the manager are declared before the bridge, which is given their addresses,
    // so they outlive it.
    RecordingPageDelegate page;
    RecordingActionManager manager;
    std::unique_ptr<RecordingBriefingBridge> bridge;
};

TEST_F(BriefingBridgeTest, NamesAndTheMessagesThatAreNotAnswered)
{
    const QStringList base = OVOrvantaHandlerJS().exposedFunctionsNames();
    const QStringList names = bridge->exposedFunctionsNames();
    // The 28 names of the base come first and in unchanged order, followed by the 11 briefing
    // names, which makes 39.
    ASSERT_EQ(names.size(), 39);
    EXPECT_EQ(names.mid(0, 28), base);
    EXPECT_EQ(names.mid(28), (QStringList{"setBriefingNote", "setBriefingFavorite", "setBriefingAnchorFavorite", "setBriefingAnchorNote",
                                          "activateSection", "stateForBriefing", "generateEFFEntry", "getWebControlSize", "activateBriefing",
                                          "finalizeBriefing", "uploadBriefing"}));

    // No object body, no text promise id, a missing or mistyped required key: no answer, no change.
    EXPECT_TRUE(send(QStringLiteral("getEnvironment"), QVariant(QVariantMap{})).isEmpty());
    EXPECT_TRUE(send(QStringLiteral("stateForBriefing"), QVariant(QStringLiteral("p"))).isEmpty());
    // Numbers from the page arrive as doubles. A numeric promise id is not turned into text, so
    // there is nothing to answer to.
    EXPECT_TRUE(send(QStringLiteral("stateForBriefing"), QVariant(QVariantMap{{"promiseId", 7.0}})).isEmpty());
    BriefingDocument *document = documentFor(QStringLiteral("F1"));
    ASSERT_TRUE(document);
    // The value is missing here, and in the next message it is the text "true" where a boolean is
    // required. Such a message is dropped whole, even though its promise id is good.
    EXPECT_TRUE(send(QStringLiteral("setBriefingNote"), {{"id", document->ovUIID()}}, QStringLiteral("n")).isEmpty());
    EXPECT_TRUE(send(QStringLiteral("setBriefingFavorite"), {{"id", document->ovUIID()}, {"value", QStringLiteral("true")}}, QStringLiteral("n")).isEmpty());
    EXPECT_TRUE(send(QStringLiteral("activateSection"), {{"sectionName", 3.0}}, QStringLiteral("n")).isEmpty());
    // The subfolder is the missing key; the entries that are accepted further down all carry one.
    EXPECT_TRUE(send(QStringLiteral("generateEFFEntry"), {{"fileName", "x.xml"}, {"topic", "T"}, {"title", "X"}}, QStringLiteral("n")).isEmpty());
    EXPECT_TRUE(document->documentFavorite()->note().isEmpty());
    // A dropped message must not cause a rebuild of the section file either.
    EXPECT_EQ(bridge->rebuilds, 0);

    // Names taken over from the base are answered here.
    EXPECT_EQ(send(QStringLiteral("willSaveXmlNodeIntoFile"), {{"fileName", "form.xml"}, {"data", "<form><a>1</a></form>"}}, QStringLiteral("w")),
              QStringList{"resolvePromise('w',null, null);"});
    // Unlike the messages above, this one is answered although it names neither a file nor data.
    EXPECT_EQ(send(QStringLiteral("willChangeValuesInFile"), {}, QStringLiteral("w2")), QStringList{"resolvePromise('w2',null, null);"});
    // Uploads are the briefing bridge's own (BriefingPageUploadTest); without a network path
    // they are refused here.
    OVNetworkPathMonitor::shared()->setFollowsSystem(false);
    // The monitor no longer follows the system, so the machine's real network cannot change the
    // result. The path is down for this one upload and is set up again right after, before the
    // checks, so that a failing check cannot leave it down.
    OVNetworkPathMonitor::shared()->updatePath({false, false});
    const QStringList upload = send(QStringLiteral("uploadFile"), {{"fileName", "form.xml"}, {"content", "x"}}, QStringLiteral("u"));
    OVNetworkPathMonitor::shared()->updatePath({true, false});
    ASSERT_EQ(upload.size(), 1);
    EXPECT_TRUE(upload.first().contains(QStringLiteral("No Internet connectivity")));
    // Replies are compared as exact script text, spacing included. A text value is quoted and
    // followed by a flag and the error, while the plain null replies have one argument fewer.
    EXPECT_EQ(send(QStringLiteral("getModule"), {}, QStringLiteral("m")), QStringList{"resolvePromise('m','briefing', false, null);"});
    EXPECT_EQ(send(QStringLiteral("submitFormData"), {{"formData", "a=1"}}, QStringLiteral("f")).size(), 1);
}

TEST_F(BriefingBridgeTest, StateWordsStateNumberAndSectionJumps)
{
    struct Case
    {
        QString state;
        QString word;      // empty: no answer
        QString number;    // what "stateForBriefing" puts in
    };
    // The stored text selects both the word and the number. State 0 is a known number without a
    // word. The number stands unquoted in the reply script, so a stored text may reach it only
    // when it is one of the eight; "2);alert(1);//" becomes null instead of being run as code.
    const QList<Case> cases{
        {"0", "", "0"},
        {"1", "new", "1"},
        {"2", "activatedmaster", "2"},
        {"3", "activatedsecondary", "3"},
        {"4", "activatedcopy", "4"},
        {"5", "finalizedmaster", "5"},
        {"6", "finalizedsecondary", "6"},
        {"7", "archived", "7"},
        // Texts outside the eight are no state.
        {"9", "", "null"},
        {"2);alert(1);//", "", "null"},
        {"", "", "null"},
    };
    for (const Case &c : cases) {
        // The stored text, as the store may hold it.
        briefing->setValueForKey(c.state, QStringLiteral("state"));
        QStringList words;
        // For a state without a word the callback is not called at all, so the list stays empty
        // rather than holding an empty text.
        bridge->getState([&](const QString &word) { words << word; });
        EXPECT_EQ(words, c.word.isEmpty() ? QStringList() : QStringList{c.word}) << c.state.toStdString();
        EXPECT_EQ(send(QStringLiteral("stateForBriefing"), {}, QStringLiteral("s")),
                  QStringList{QStringLiteral("resolvePromise('s',%1, null);").arg(c.number)})
            << c.state.toStdString();
    }
    // Setting the enumerator instead of the text gives the word of stored state 4.
    briefing->setState(BriefingState::ActiveBackup);
    EXPECT_EQ(send(QStringLiteral("getState"), {}, QStringLiteral("g")), QStringList{"resolvePromise('g','activatedcopy', false, null);"});

    // Section jumps: a numeric anchor goes on as none; without a delegate the page is only answered.
    EXPECT_EQ(send(QStringLiteral("activateSection"), {{"sectionName", "Weather"}, {"anchorName", 12.0}}, QStringLiteral("a")),
              QStringList{"resolvePromise('a',null, null);"});
    send(QStringLiteral("activateSection"), {{"sectionName", "Plans"}, {"anchorName", "wx1"}}, QStringLiteral("b"));
    // The anchor 12.0 was recorded as an empty name, while the text "wx1" went through unchanged.
    EXPECT_EQ(page.contents.jumps, (QList<QPair<QString, QString>>{{"Weather", ""}, {"Plans", "wx1"}}));
    bridge->setDelegate(nullptr);
    EXPECT_EQ(send(QStringLiteral("activateSection"), {{"sectionName", "Plans"}}, QStringLiteral("c")), QStringList{"resolvePromise('c',null, null);"});
    // The page got its answer, but no third jump was recorded.
    EXPECT_EQ(page.contents.jumps.size(), 2);

    // A released section: null.
    bridge->setBriefingSection(nullptr);
    EXPECT_EQ(send(QStringLiteral("stateForBriefing"), {}, QStringLiteral("s")), QStringList{"resolvePromise('s',null, null);"});
}

TEST_F(BriefingBridgeTest, NotesAndFavourites)
{
    BriefingDocument *document = documentFor(QStringLiteral("F1"));
    ASSERT_TRUE(document);
    const QString id = document->ovUIID();
    int saves = 0;
    OVContextSaveInfo lastSave;
    // The lambda keeps only the newest save, so a check on lastSave has to follow the message it
    // belongs to.
    QObject::connect(context.get(), &OVManagedObjectContext::didSave, [&](const OVContextSaveInfo &info) {
        ++saves;
        lastSave = info;
    });
    // Counts the records instead of looking one up, because favoriteByName would not show that
    // there are two of the same name.
    const auto anchorsNamed = [&](const QString &name) {
        int n = 0;
        for (BriefingDocumentFavorite *f : document->briefingDocumentFavorites())
            n += f->name() == name ? 1 : 0;
        return n;
    };
    // Deletes the file after finding it, so that each later check needs a new build and cannot
    // pass on the result of an earlier step.
    const auto expectRebuilt = [&](const char *step) {
        EXPECT_TRUE(QFileInfo::exists(sectionFile())) << step;
        QFile::remove(sectionFile());
    };
    // A file left over from the set-up would otherwise satisfy the first check.
    QFile::remove(sectionFile());

    // Document note and flag.
    EXPECT_EQ(send(QStringLiteral("setBriefingNote"), {{"id", id}, {"value", "check fuel"}}, QStringLiteral("1")), QStringList{"resolvePromise('1',null, null);"});
    EXPECT_EQ(document->documentFavorite()->note(), QStringLiteral("check fuel"));
    expectRebuilt("note");
    // The same text again still marks the briefing and its description changed.
    saves = 0;
    send(QStringLiteral("setBriefingNote"), {{"id", id}, {"value", "check fuel"}}, QStringLiteral("2"));
    // One message leads to exactly one save, even when the text it brings is already there.
    EXPECT_EQ(saves, 1);
    EXPECT_TRUE(lastSave.updatedObjects.contains(briefing->objectID()));
    // The description counts as changed along with its briefing, although the note belongs to
    // neither of them directly.
    EXPECT_TRUE(lastSave.updatedObjects.contains(description->objectID()));
    expectRebuilt("same note");
    send(QStringLiteral("setBriefingFavorite"), {{"id", id}, {"value", true}}, QStringLiteral("3"));
    EXPECT_TRUE(document->documentFavorite()->isFavorite().toBool());
    expectRebuilt("favourite");

    // Anchor mark, unmark with a note (kept), unmark without (removed), mark again (new record).
    send(QStringLiteral("setBriefingAnchorFavorite"), {{"id", id}, {"anchorName", "a1"}, {"displayName", "Alpha"}, {"value", true}}, QStringLiteral("4"));
    BriefingDocumentFavorite *a1 = BriefingDocumentOperations::favoriteByName(document, QStringLiteral("a1"));
    ASSERT_TRUE(a1);
    EXPECT_EQ(a1->displayName(), QStringLiteral("Alpha"));
    EXPECT_TRUE(a1->isFavorite().toBool());
    expectRebuilt("anchor mark");
    send(QStringLiteral("setBriefingAnchorNote"), {{"id", id}, {"anchorName", "a1"}, {"displayName", "Alpha"}, {"value", "gusts"}}, QStringLiteral("5"));
    send(QStringLiteral("setBriefingAnchorFavorite"), {{"id", id}, {"anchorName", "a1"}, {"displayName", "Alpha"}, {"value", false}}, QStringLiteral("6"));
    // The note keeps the record alive: it is the same object as before, with only its flag turned
    // off.
    EXPECT_EQ(BriefingDocumentOperations::favoriteByName(document, QStringLiteral("a1")), a1);
    EXPECT_FALSE(a1->isFavorite().toBool());
    EXPECT_EQ(a1->note(), QStringLiteral("gusts"));
    expectRebuilt("unmark with note");

    send(QStringLiteral("setBriefingAnchorFavorite"), {{"id", id}, {"anchorName", "a2"}, {"displayName", "Bravo"}, {"value", true}}, QStringLiteral("7"));
    BriefingDocumentFavorite *a2 = BriefingDocumentOperations::favoriteByName(document, QStringLiteral("a2"));
    ASSERT_TRUE(a2);
    send(QStringLiteral("setBriefingAnchorFavorite"), {{"id", id}, {"anchorName", "a2"}, {"displayName", "Bravo"}, {"value", false}}, QStringLiteral("8"));
    // With neither flag nor note left the record is deleted, so a2 must not be used from here on.
    EXPECT_EQ(anchorsNamed(QStringLiteral("a2")), 0);
    expectRebuilt("unmark without note");
    send(QStringLiteral("setBriefingAnchorFavorite"), {{"id", id}, {"anchorName", "a2"}, {"displayName", "Bravo"}, {"value", true}}, QStringLiteral("9"));
    BriefingDocumentFavorite *again = BriefingDocumentOperations::favoriteByName(document, QStringLiteral("a2"));
    ASSERT_TRUE(again);
    // Marking again creates one fresh record; the deleted one does not come back beside it.
    EXPECT_EQ(anchorsNamed(QStringLiteral("a2")), 1);
    EXPECT_TRUE(again->isFavorite().toBool());

    // Never marked: nothing changes, the file is still rebuilt.
    const int before = int(document->briefingDocumentFavorites().size());
    saves = 0;
    send(QStringLiteral("setBriefingAnchorFavorite"), {{"id", id}, {"anchorName", "zz"}, {"displayName", "Z"}, {"value", false}}, QStringLiteral("10"));
    EXPECT_EQ(int(document->briefingDocumentFavorites().size()), before);
    // Removing a mark that was never set creates no record and saves nothing, yet the section file
    // is built again.
    EXPECT_EQ(saves, 0);
    expectRebuilt("never marked");

    // A note on a new anchor: display name and note, no flag.
    send(QStringLiteral("setBriefingAnchorNote"), {{"id", id}, {"anchorName", "n1"}, {"displayName", "November"}, {"value", "note"}}, QStringLiteral("11"));
    BriefingDocumentFavorite *n1 = BriefingDocumentOperations::favoriteByName(document, QStringLiteral("n1"));
    ASSERT_TRUE(n1);
    EXPECT_EQ(n1->displayName(), QStringLiteral("November"));
    EXPECT_EQ(n1->note(), QStringLiteral("note"));
    // The flag was never set, so it is an invalid value. That differs from a1 above, whose flag
    // was explicitly turned off.
    EXPECT_FALSE(n1->isFavorite().isValid());
    expectRebuilt("anchor note");

    // Unknown document: answered; the anchor note neither saves nor rebuilds, the others rebuild.
    const int rebuilds = bridge->rebuilds;
    EXPECT_EQ(send(QStringLiteral("setBriefingAnchorNote"), {{"id", "nope"}, {"anchorName", "x"}, {"displayName", "X"}, {"value", "v"}}, QStringLiteral("12")).size(), 1);
    // An anchor note for an unknown document stops before the rebuild. The document note in the
    // next message does not: it changes nothing but still rebuilds once.
    EXPECT_EQ(bridge->rebuilds, rebuilds);
    EXPECT_EQ(send(QStringLiteral("setBriefingNote"), {{"id", "nope"}, {"value", "v"}}, QStringLiteral("13")).size(), 1);
    EXPECT_EQ(bridge->rebuilds, rebuilds + 1);

    // An archived briefing takes notes like an active one.
    briefing->setState(BriefingState::Archived);
    send(QStringLiteral("setBriefingNote"), {{"id", id}, {"value", "archived note"}}, QStringLiteral("14"));
    EXPECT_EQ(document->documentFavorite()->note(), QStringLiteral("archived note"));
}

TEST_F(BriefingBridgeTest, ActivationAndFinalisation)
{
    // The two refusals differ in their value: activation answers null and finalisation false, each
    // with an error text.
    const QString cannotActivate = QStringLiteral("resolvePromise('a',null,false, 'Cannot activate briefing');");
    const QString cannotFinalize = QStringLiteral("resolvePromise('f',false,false, 'Cannot finalize briefing');");
    const QString yes = QStringLiteral("resolvePromise('%1', true, false, null);");
    const QString no = QStringLiteral("resolvePromise('%1', false, false, null);");

    // Not the description's current briefing; a U update; no manager.
    description->setCurrentBriefing(nullptr);
    EXPECT_EQ(send(QStringLiteral("activateBriefing"), {}, QStringLiteral("a")), QStringList{cannotActivate});
    description->setCurrentBriefing(briefing);
    briefing->setIsUUpdate(true);
    EXPECT_EQ(send(QStringLiteral("activateBriefing"), {}, QStringLiteral("a")), QStringList{cannotActivate});
    briefing->setIsUUpdate(false);
    bridge->setBriefingActionManager(nullptr);
    EXPECT_EQ(send(QStringLiteral("activateBriefing"), {}, QStringLiteral("a")), QStringList{cannotActivate});
    bridge->setBriefingActionManager(&manager);
    // None of the three refusals reached the manager. The conditions are checked before any
    // request is made.
    EXPECT_TRUE(manager.calls.isEmpty());

    struct Case
    {
        bool master, success, cancelled;
        QString expected;
    };
    // A cancelled request answers false without an error, while a failure that was not cancelled
    // brings an error text. The master and copy failures differ in the spacing around the commas,
    // and since whole scripts are compared, both spellings matter.
    const QList<Case> cases{
        {true, true, false, yes.arg("a")},
        {true, false, true, no.arg("a")},
        {true, false, false, "resolvePromise('a',false ,false, 'Error occured on briefing activation');"},
        {false, false, true, no.arg("a")},
        {false, true, false, yes.arg("a")},
        {false, false, false, "resolvePromise('a',false, false, 'Error occured on briefing activation');"},
    };
    for (const Case &c : cases) {
        description->setIsMaster(c.master);
        manager.success = c.success;
        manager.cancelled = c.cancelled;
        // Clearing per case makes the check below prove that exactly one request was made.
        manager.calls.clear();
        EXPECT_EQ(send(QStringLiteral("activateBriefing"), {}, QStringLiteral("a")), QStringList{c.expected}) << c.expected.toStdString();
        // The description's master flag alone decides whether the master or the secondary
        // activation is requested; the briefing itself stays the same in all six cases.
        EXPECT_EQ(manager.calls, QStringList{c.master ? "master" : "copy"});
    }

    // Finalisation: state 2 of a master with documents.
    description->setIsMaster(true);
    // The briefing is still the current one of a master description here, so the state is what
    // causes the refusal.
    briefing->setState(BriefingState::Archived);
    EXPECT_EQ(send(QStringLiteral("finalizeBriefing"), {}, QStringLiteral("f")), QStringList{cannotFinalize});
    briefing->setState(BriefingState::ActiveMaster);
    bridge->setBriefingActionManager(nullptr);
    EXPECT_EQ(send(QStringLiteral("finalizeBriefing"), {}, QStringLiteral("f")), QStringList{cannotFinalize});
    bridge->setBriefingActionManager(&manager);
    manager.calls.clear();
    // Only the success and cancelled flags and the expected text are read from these cases. The
    // master flag was set on the description beforehand.
    const QList<Case> finals{
        {true, true, false, yes.arg("f")},
        {true, false, true, no.arg("f")},
        {true, false, false, "resolvePromise('f',false, false, 'Error occured on briefing finalization');"},
    };
    for (const Case &c : finals) {
        manager.success = c.success;
        manager.cancelled = c.cancelled;
        EXPECT_EQ(send(QStringLiteral("finalizeBriefing"), {}, QStringLiteral("f")), QStringList{c.expected});
    }
    // The list was cleared before the loop, so three entries mean one request per case.
    EXPECT_EQ(manager.calls.size(), 3);

    // A completion after the bridge went answers nothing and does not crash.
    manager.answer = false;
    // The manager now holds on to the completion, which leaves the request open while the bridge
    // is destroyed.
    send(QStringLiteral("finalizeBriefing"), {}, QStringLiteral("late"));
    ASSERT_TRUE(manager.pending);
    bridge.reset();
    // The completion has to notice by itself that its bridge is gone; reaching the end of the test
    // is the check.
    manager.pending(true, false);
}

TEST_F(BriefingBridgeTest, FormFileChanges)
{
    QList<QVariantMap> posted;
    // The observer writes into the local list, so it has to be removed before the test ends. The
    // token is what identifies it for that.
    const int token = OVNotificationCenter::defaultCenter()->addObserver(nullptr, OVPeerStoreManager::peerStoreUpdatedArincDocument(),
                                                                         [&](const OVNotification &n) { posted << n.userInfo; });
    const QString unchanged = QStringLiteral("<form><a>1</a></form>");
    const QString changed = QStringLiteral("<form><a>2</a></form>");
    const QVariantMap form{{"a", "2"}};

    // Equal data, no data, an unreadable file: nothing.
    send(QStringLiteral("willChangeValuesInFile"), {{"fileName", "form.xml"}, {"data", unchanged}}, QStringLiteral("1"));
    // A message without data cannot be compared with the file and counts as no change. The same
    // goes for missing.xml in the next message, which has data but no file to compare with.
    send(QStringLiteral("willChangeValuesInFile"), {{"fileName", "form.xml"}}, QStringLiteral("2"));
    send(QStringLiteral("willChangeValuesInFile"), {{"fileName", "missing.xml"}, {"data", changed}}, QStringLiteral("3"));
    EXPECT_TRUE(posted.isEmpty());

    // An XML form with briefing documents: announced to the store, nothing saved.
    EXPECT_EQ(send(QStringLiteral("willSaveXmlNodeIntoFile"), {{"fileName", "form.xml"}, {"data", changed}, {"templateFileName", "t.xsl"}, {"formDataArray", form}},
                   QStringLiteral("4")),
              QStringList{"resolvePromise('4',null, null);"});
    ASSERT_EQ(posted.size(), 1);
    // The id is put together from the document id F1, the server path S/B.eff, the topic
    // NOTAM_FORM and the file name form.xml, with nothing between them.
    EXPECT_EQ(posted[0].value("peerStoreID").toString(), QStringLiteral("F1S/B.effNOTAM_FORMform.xml"));
    EXPECT_EQ(posted[0].value("briefingPeerStoreID").toString(), QStringLiteral("BP1"));
    EXPECT_EQ(posted[0].value("fileName").toString(), QStringLiteral("form.xml"));
    EXPECT_EQ(posted[0].value("templateFileName").toString(), QStringLiteral("t.xsl"));
    // Template name and form data are handed on exactly as the page sent them.
    EXPECT_EQ(posted[0].value("formDataArray").toMap(), form);

    // Two documents with one file: only the first in fetch order.
    ArincDocument *first = nullptr;
    // The test does not assume whether A1 or A2 comes first. It runs the same fetch and takes the
    // first match, then expects that document's id.
    for (ArincDocument *d : CoreDataHelper::arincDocumentsForBriefing(briefing, context.get()))
        if (!first && d->file() == QLatin1String("dup.xml"))
            first = d;
    ASSERT_TRUE(first);
    posted.clear();
    send(QStringLiteral("willChangeValuesInFile"), {{"fileName", "dup.xml"}, {"data", changed}}, QStringLiteral("5"));
    // One file yields one notification, even though two documents share it.
    ASSERT_EQ(posted.size(), 1);
    EXPECT_EQ(posted[0].value("peerStoreID").toString(), first->id() + QStringLiteral("S/B.effNOTAM_DUPdup.xml"));

    // No briefing documents: a new sync date, no notification.
    posted.clear();
    ArincDocument *loose = arincDocument(QStringLiteral("L1"));
    ASSERT_TRUE(loose);
    ASSERT_TRUE(loose->briefingDocuments().isEmpty());
    // One second is taken off so that a date stored with less precision than the clock still
    // counts as later.
    const QDateTime start = QDateTime::currentDateTimeUtc().addSecs(-1);
    send(QStringLiteral("willChangeValuesInFile"), {{"fileName", "loose.xml"}, {"data", changed}}, QStringLiteral("6"));
    EXPECT_TRUE(posted.isEmpty());
    EXPECT_GE(loose->syncModificationDate(), start);
    // The new sync date has already been saved, so the context holds no pending changes.
    EXPECT_FALSE(context->hasChanges());

    // Another type with briefing documents: a never-opened document gets only lastOpenDate.
    BriefingDocument *plan = documentFor(QStringLiteral("P1"));
    ASSERT_TRUE(plan);
    // The first change is expected to behave differently from later ones, so the document must not
    // have been opened before.
    ASSERT_FALSE(plan->lastOpenDate().isValid());
    send(QStringLiteral("willChangeValuesInFile"), {{"fileName", "plan.xml"}, {"data", changed}}, QStringLiteral("7"));
    EXPECT_GE(plan->lastOpenDate(), start);
    EXPECT_FALSE(plan->modifiedDate().isValid());
    // The same data is sent again and still differs from the file, since the message does not
    // write it. This time the document has a lastOpenDate, so modifiedDate is set.
    send(QStringLiteral("willChangeValuesInFile"), {{"fileName", "plan.xml"}, {"data", changed}}, QStringLiteral("8"));
    EXPECT_GE(plan->modifiedDate(), start);

    // Out of step with the store: nothing, in any state.
    briefing->setPeerStoreOutOfSync(true);
    briefing->setState(BriefingState::Finalized);
    posted.clear();
    send(QStringLiteral("willChangeValuesInFile"), {{"fileName", "form.xml"}, {"data", changed}}, QStringLiteral("9"));
    EXPECT_TRUE(posted.isEmpty());
    // Only the out-of-step flag is lifted while the briefing stays finalised. The change is then
    // announced, which shows that the flag held it back and not the state.
    briefing->setPeerStoreOutOfSync(false);
    send(QStringLiteral("willChangeValuesInFile"), {{"fileName", "form.xml"}, {"data", changed}}, QStringLiteral("10"));
    EXPECT_EQ(posted.size(), 1);
    OVNotificationCenter::defaultCenter()->removeObserver(token);
}

TEST_F(BriefingBridgeTest, HostileNamesAndHugeData)
{
    QList<QVariantMap> posted;
    // As in the form file test, the observer fills a local list and is removed at the end.
    const int token = OVNotificationCenter::defaultCenter()->addObserver(nullptr, OVPeerStoreManager::peerStoreUpdatedArincDocument(),
                                                                         [&](const OVNotification &n) { posted << n.userInfo; });
    // A form file outside the folder, reached by a relative path, an absolute one and a link.
    const QString outside = scratch(QStringLiteral("outside.xml"));
    ASSERT_TRUE(FixtureBuilders::writeTree(scratch(QString()), {{QStringLiteral("outside.xml"), QByteArray("<form><a>1</a></form>")}}));
    // The link has an ordinary name within the folder, but its target lies outside. Checking the
    // name alone would not catch it.
    ASSERT_TRUE(QFile::link(outside, QDir(temporary).filePath(QStringLiteral("link.xml"))));
    const QString relative = QDir(temporary).relativeFilePath(outside);
    // These are 52,428,800 characters, which take up twice as many bytes in memory as UTF-16.
    const QString huge(50 * 1024 * 1024, QLatin1Char('x'));
    for (const QString &name : {relative, outside, QStringLiteral("link.xml"), QStringLiteral("../x")}) {
        // The page gets the same null answer as for an accepted file, so it learns nothing about
        // the path from the reply.
        EXPECT_EQ(send(QStringLiteral("willChangeValuesInFile"), {{"fileName", name}, {"data", "<changed/>"}}, QStringLiteral("h")),
                  QStringList{"resolvePromise('h',null, null);"})
            << name.toStdString();
        // The refusal is answered within the call, whereas an entry that is accepted is answered
        // later, when it has been written.
        EXPECT_EQ(send(QStringLiteral("generateEFFEntry"), {{"fileName", name}, {"topic", "EVIL"}, {"title", "Evil"}, {"subfolder", "Briefing"}}, QStringLiteral("g")),
                  QStringList{"resolvePromise('g',null, null);"});
    }
    EXPECT_EQ(send(QStringLiteral("willChangeValuesInFile"), {{"fileName", "form.xml"}, {"data", huge}}, QStringLiteral("big")),
              QStringList{"resolvePromise('big',null, null);"});
    // Work that was queued behind the answers gets a chance to run first; without this the checks
    // below could pass simply by coming too early.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(FixtureBuilders::readFile(outside), QByteArray("<form><a>1</a></form>"));
    EXPECT_TRUE(CoreDataHelper::arincDocumentsByTopicName(QStringLiteral("EVIL"), briefing, context.get()).isEmpty());
    EXPECT_EQ(posted.size(), 1); // the huge data differs from form.xml: announced, nothing written
    OVNotificationCenter::defaultCenter()->removeObserver(token);
}

TEST_F(BriefingBridgeTest, FlightFolderEntryIsWrittenOffTheWindowAndAnsweredWhenDoneSavedOnce)
{
    const QString effXml = QDir(BriefingPackage::temporaryFolderPath(briefing)).filePath(QStringLiteral("eff.xml"));
    const QVariantMap body{{"fileName", "mine.xml"}, {"topic", "MINE"}, {"title", "Mine"}, {"subfolder", "Forms"}};
    // What another context reads from the store file, not what the window's context holds.
    const auto stored = [&] {
        // A new context for each reading holds no objects from before, so the count shows what was
        // really saved. A result of -1 means that the briefing itself was not found, which cannot
        // be mistaken for a briefing with no entries.
        OVManagedObjectContext reader;
        reader.setPersistentStoreCoordinator(context->persistentStoreCoordinator());
        auto *again = dynamic_cast<Briefing *>(reader.existingObjectWithID(briefing->objectID()));
        return again ? CoreDataHelper::arincDocumentsByTopicName(QStringLiteral("MINE"), again, &reader).size() : -1;
    };
    // Not answered at once: the page hears of it once eff.xml holds the entry.
    EXPECT_TRUE(send(QStringLiteral("generateEFFEntry"), body, QStringLiteral("e")).isEmpty());
    ASSERT_TRUE(TestWait::until([&] { return bridge->replies.contains(QStringLiteral("resolvePromise('e',null, null);")); }, 20000));
    // Nothing is waited for between the answer and these checks. The file and the store must
    // therefore both be complete by the time the page is told.
    EXPECT_TRUE(FixtureBuilders::readFile(effXml).contains("file=\"mine.xml\"")) << "written before the answer";
    EXPECT_EQ(stored(), 1) << "saved before the answer";
    const auto made = CoreDataHelper::arincDocumentsByTopicName(QStringLiteral("MINE"), briefing, context.get());
    ASSERT_EQ(made.size(), 1) << "the window's context takes the entry in";
    EXPECT_EQ(made.first()->file(), QStringLiteral("mine.xml"));
    // The page named no type; the entry for mine.xml is made as XML.
    EXPECT_EQ(made.first()->type(), QStringLiteral("text/xml"));

    // The same entry again: answered, nothing added.
    send(QStringLiteral("generateEFFEntry"), body, QStringLiteral("e2"));
    ASSERT_TRUE(TestWait::until([&] { return bridge->replies.contains(QStringLiteral("resolvePromise('e2',null, null);")); }, 20000));
    // Both the store and the window's context are counted, because a duplicate could appear in one
    // of them without the other.
    EXPECT_EQ(stored(), 1);
    EXPECT_EQ(CoreDataHelper::arincDocumentsByTopicName(QStringLiteral("MINE"), briefing, context.get()).size(), 1);
}

TEST_F(BriefingBridgeTest, AnEntryInALargeFlightFolderLeavesTheWindowTurning)
{
    // Twenty thousand documents in the folder the entry goes to: looking through them and writing
    // eff.xml take long enough that the window would stop if either ran on it.
    QList<Doc> docs = standardDocs();
    // The documents are listed in eff.xml under the subfolder Forms, the same one the new entry
    // names. Their files are not created.
    for (int i = 0; i < 20000; ++i)
        docs << Doc{QStringLiteral("G%1").arg(i), QStringLiteral("text/xml"), QStringLiteral("g%1.xml").arg(i), QStringLiteral("Form %1").arg(i),
                    QStringLiteral("BULK"), QStringLiteral("Forms")};
    QMap<QString, QByteArray> files = standardFiles();
    files.insert(QStringLiteral("eff.xml"), effXml(docs));
    // Only the object id is kept, because the briefing is read again through another context
    // below.
    const OVManagedObjectID largeID = briefingWithSections(QStringLiteral("H2"), definition, files)->objectID();
    ASSERT_TRUE(context->save());
    // As after a start: the window's context has read none of the folder's documents yet.
    OVManagedObjectContext window;
    window.setPersistentStoreCoordinator(context->persistentStoreCoordinator());
    auto *large = dynamic_cast<Briefing *>(window.existingObjectWithID(largeID));
    ASSERT_TRUE(large);
    // The bridge has to work on the objects of the new context, so it gets the section found
    // through that one.
    bridge->setBriefingSection(sectionNamed(large, QStringLiteral("Notams")));

    QElapsedTimer clock;
    qint64 last = 0, longest = 0;
    QTimer ticker;
    // The timer can fire only while the event loop turns. The gap between two ticks is therefore
    // the time for which the window was held up, and the largest gap is kept.
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        longest = std::max(longest, clock.elapsed() - last);
        last = clock.elapsed();
    });
    ticker.start(5);
    // No event is handled between starting the timer and starting the clock, so the first tick
    // already finds the clock running.
    clock.start();
    // The time spent in the call itself counts as well, because it falls into the gap before the
    // first tick.
    EXPECT_TRUE(send(QStringLiteral("generateEFFEntry"), {{"fileName", "mine.xml"}, {"topic", "MINE"}, {"title", "Mine"}, {"subfolder", "Forms"}},
                     QStringLiteral("big"))
                    .isEmpty());
    ASSERT_TRUE(TestWait::until([&] { return bridge->replies.contains(QStringLiteral("resolvePromise('big',null, null);")); }, 120000));
    // This is the time from the message to its answer, which the longest gap is measured against.
    // With 724 ms in all, the limit would be 241 ms, and a gap of 36 ms passes.
    const qint64 whole = clock.elapsed();
    ticker.stop();
    // Had the looking through and the writing run on the window, it would have stood still for
    // nearly all of the work. What it may still wait for is its own share (taking in the one saved
    // entry, the answer) and the scheduler of a loaded machine, which held it for 36 ms of 724
    // once: a third of the work tells the two apart with room on either side.
    EXPECT_LT(longest, whole / 3) << "the window stood still " << longest << " ms of " << whole << " ms";
    const QString effPath = QDir(BriefingPackage::temporaryFolderPath(large)).filePath(QStringLiteral("eff.xml"));
    const QByteArray written = FixtureBuilders::readFile(effPath);
    EXPECT_TRUE(written.contains("file=\"mine.xml\""));
    // The last of the generated documents is still listed, so the entry was added to the list and
    // did not replace it.
    EXPECT_TRUE(written.contains("file=\"g19999.xml\""));
    EXPECT_EQ(CoreDataHelper::arincDocumentsByTopicName(QStringLiteral("MINE"), large, &window).size(), 1);
    // The large briefing belongs to the local context, which ends with this test, while the bridge
    // lives until TearDown. It is therefore put back on the fixture's section.
    bridge->setBriefingSection(section);
}

TEST_F(BriefingBridgeTest, RealPageGetsSizeAndState)
{
    OVError error;
    std::unique_ptr<OVWebView> view = OVOnDemandModule::create<OVWebView>(&error);
    ASSERT_TRUE(view) << error.text().toStdString();
    // The size is fixed because the page later asks for it and the reply is compared with these
    // numbers.
    view->widget()->resize(1024, 768);
    view->widget()->show();
    // The handlers are in place before the page is loaded, so its script finds them under
    // window.webkit.messageHandlers.
    bridge->addScriptMessageHandlerForWebView(view.get());
    const QString pagePath = QDir(temporary).filePath(QStringLiteral("page.html"));
    // The page collects what it receives in a list of its own. That way the test sees whether a
    // reply really ran in the page, and not only that the bridge sent it.
    ASSERT_TRUE(FixtureBuilders::writeTree(temporary, {{QStringLiteral("page.html"), QByteArray(R"HTML(<!DOCTYPE html><html><head><script>
window.__replies = [];
function resolvePromise(id, value, isBase64, error) { window.__replies.push({ id: id, value: value, error: error }); }
function call(name, body) { window.webkit.messageHandlers[name].postMessage(body); return true; }
</script></head><body>page</body></html>)HTML")}}));
    bool finished = false;
    view->setLoadFinishedHandler([&](bool) { finished = true; });
    view->loadURL(QUrl::fromLocalFile(pagePath));
    ASSERT_TRUE(TestWait::until([&] { return finished; }, 20000));
    // The handler refers to a local flag that is destroyed before the view, so it is taken off as
    // soon as it has served.
    view->setLoadFinishedHandler(nullptr);
    briefing->setState(BriefingState::ActiveMaster);

    const auto evaluateNow = [&](const QString &script) { return TestScreens::evaluateInPage(view.get(), script); };
    // Four messages are sent, but the second stateForBriefing has no promise id. Three replies are
    // expected.
    evaluateNow(QStringLiteral("call('getWebControlSize', {promiseId: 'p1'}); call('stateForBriefing', {promiseId: 'p2'}); "
                               "call('stateForBriefing', {}); call('willSaveXmlNodeIntoFile', {promiseId: 'p3', fileName: 'form.xml'});"));
    QJsonArray replies;
    // The replies reach the page some time after the calls, so its list is fetched as JSON again
    // and again until three are there or ten seconds have passed.
    ASSERT_TRUE(TestWait::until([&] {
        replies = QJsonDocument::fromJson(evaluateNow(QStringLiteral("JSON.stringify(window.__replies)")).toString().toUtf8()).array();
        return replies.size() >= 3;
    }, 10000));
    // Width and height are written with six decimals; the page reads them back as plain numbers.
    EXPECT_TRUE(bridge->replies.contains(QStringLiteral("resolvePromise('p1',{width: 1024.000000, height: 768.000000}, null);")));
    // Sorting by promise id keeps the checks independent of the order in which the replies
    // arrived.
    QMap<QString, QJsonObject> byId;
    for (const QJsonValue &reply : replies)
        byId.insert(reply.toObject().value("id").toString(), reply.toObject());
    EXPECT_EQ(byId.value("p1").value("value").toObject().value("width").toDouble(), 1024.0);
    // The number 2 belongs to the ActiveMaster state that was set before the calls.
    EXPECT_EQ(byId.value("p2").value("value").toDouble(), 2.0);
    EXPECT_TRUE(byId.contains("p3"));
    EXPECT_EQ(replies.size(), 3);
    // The bridge outlives the local view, so the connection between them is taken down first.
    bridge->removeScriptMessageHandlerForWebView(view.get());
}

TEST_F(BriefingBridgeTest, PreparedSectionPageAndNoSection)
{
    // The section file and its stylesheet have to exist before the page can be prepared from them,
    // so both are made sure of here.
    ASSERT_FALSE(BriefingSectionOperations::createFileInWorkingFolder(section, temporary).isEmpty());
    ASSERT_TRUE(QFileInfo::exists(BriefingSectionOperations::documentXslFilePath(section)));
    bridge->prepareDocument();
    // The delegate has been told by the time prepareDocument returns; no event loop turn is needed
    // in between.
    EXPECT_EQ(page.finished, 1);
    const QString html = bridge->url().toLocalFile();
    EXPECT_TRUE(html.endsWith(QStringLiteral(".html")));
    // The page lies in the same folder as the section file it was made from.
    EXPECT_EQ(QFileInfo(html).absolutePath(), QFileInfo(sectionFile()).absolutePath());
    EXPECT_TRUE(FixtureBuilders::readFile(html).contains("<html"));

    // Without a section nothing is prepared and the url stays.
    bridge->setBriefingSection(nullptr);
    bridge->prepareDocument();
    // The count stays at one, so the delegate was not told of a transformation that did not
    // happen.
    EXPECT_EQ(page.finished, 1);
    EXPECT_EQ(bridge->url().toLocalFile(), html);
}

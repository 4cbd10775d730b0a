// The conditions that the query layer puts to the store, run against the real model: each must
// parse, name only existing properties and give the expected answer on a small data set.
#include "model/Briefing.h"
#include "model/BriefingDescription.h"
#include "model/Document.h"
#include "model/DocumentVersion.h"
#include "model/EReport.h"
#include "model/Folder.h"
#include "model/OVDatastoreModel.h"
#include "model/arinc/ArincDocument.h"
#include "model/arinc/ArincEFF.h"
#include "model/arinc/ArincSubFolder.h"
#include "platform/store/OVManagedObjectContext.h"
#include "platform/store/OVPersistentStoreCoordinator.h"
#include "support/TestAppHome.h"

#include <QDateTime>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
// Runs condition formats against a fresh SQLite store with a small data set and compares the
// number of matching rows with one worked out by hand. SetUp creates the store in a temporary
// directory, seeds it and saves; the tests then hand formats to count(), which parses them, binds
// their arguments and asks the store for both a count and the rows. The expected numbers follow
// from the seeded rows, so a change to the seed means working them out again. For an entity
// without rows, an expected 0 still shows that the format parses and its names resolve.
class ModelQueryFormatsTest : public TestAppHomeFixture
{
protected:
    void SetUp() override
    {
        TestAppHomeFixture::SetUp();
        coordinator = std::make_shared<OVPersistentStoreCoordinator>(OVDatastoreModel::currentModel());
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no query runs without a
        // store.
        ASSERT_TRUE(coordinator->addSQLiteStore(dir.filePath(QStringLiteral("q.sqlite")), OVPersistentStoreCoordinator::JournalMode::WAL, true));
        context = std::make_unique<OVManagedObjectContext>();
        context->setPersistentStoreCoordinator(coordinator);
        OVManagedObjectContext *c = context.get();
        const QDateTime now = QDateTime::currentDateTimeUtc();

        Folder *notices = Folder::insertNewObjectInContext(c);
        notices->setFolderID(QStringLiteral("N"));
        notices->setNoticesFolder(true);
        notices->setIsNoticesSubfolder(true);
        // visible and unconfirmed; hidden by a future validity; in the notices folder; confirmed
        struct D { const char *id; QDateTime validity; bool inNotices; QDateTime confirmed; };
        // Each row differs from "visible" in one respect that a query can single out. "future" is
        // the one validity date after now, "notice" the one document with a parent folder, and
        // "confirmed" the one with a confirmation date.
        const QList<D> docs{{"visible", QDateTime(), false, QDateTime()},
                            {"future", now.addDays(3), false, QDateTime()},
                            {"notice", QDateTime(), true, QDateTime()},
                            {"confirmed", now.addDays(-3), false, now.addDays(-1)}};
        for (const D &d : docs) {
            Document *doc = Document::insertNewObjectInContext(c);
            doc->setFileID(QString::fromLatin1(d.id));
            doc->setConfirmationRequired(1);
            doc->setValidityDate(d.validity);
            if (d.inNotices)
                doc->setParentFolder(notices);
            DocumentVersion *v = DocumentVersion::insertNewObjectInContext(c);
            v->setConfirmationDate(d.confirmed);
            v->setIsDownloaded(true);
            // The hash is the same for all four versions, so that the distinct fetch in
            // DocumentRules has duplicates to fold into one row.
            v->setFileHash(QStringLiteral("same"));
            doc->addVersionsObject(v);
            // The conditions reach the version through lastVersion, which is set here in addition
            // to the entry in the document's versions.
            doc->setLastVersion(v);
        }
        BriefingDescription *description = BriefingDescription::insertNewObjectInContext(c);
        for (const char *state : {"2", "7", "1"}) {
            Briefing *b = Briefing::insertNewObjectInContext(c);
            b->setState(briefingStateFromText(QString::fromLatin1(state)));
            b->setPackageHash(QStringLiteral("h"));
            b->setBriefingDescription(description);
        }
        // All three briefings share this description, but one alone is its current briefing. The
        // tests count on that being a briefing in a state other than "7".
        description->setCurrentBriefing(description->briefings().first());
        EReport *report = EReport::insertNewObjectInContext(c);
        // The mixed case is deliberate: the case-insensitive comparison later looks for the same
        // path in lower case.
        report->setServerPath(QStringLiteral("Forms/Report.XML"));
        ASSERT_TRUE(c->save());
    }

    // Returns how many rows of the entity match. The checks in here are non-fatal, so a bad format
    // is reported with its text and the remaining queries of the test still run.
    qint64 count(const char *entity, const char *format, const QVariantList &args = {}, const QVariantMap &variables = {})
    {
        OVError error;
        OVPredicate p = OVPredicate::predicateWithFormat(QString::fromLatin1(format), args, &error);
        EXPECT_FALSE(p.isNull()) << format << ": " << error.description().toStdString();
        // Substitution returns a new predicate and leaves the parsed one as it was, hence the
        // assignment. Only formats with a $NAME placeholder pass variables.
        if (!variables.isEmpty())
            p = p.predicateWithSubstitutionVariables(variables);
        OVFetchRequest request{QString::fromLatin1(entity)};
        request.setPredicate(p);
        const qint64 n = context->countForFetchRequest(request, &error);
        EXPECT_TRUE(error.title().isEmpty()) << format << ": " << error.description().toStdString();
        // Counting and fetching are separate requests to the store, so they are checked against
        // each other; a condition that counts 3 but fetches 2 rows fails here, whatever number the
        // caller expects.
        EXPECT_EQ(context->executeFetchRequest(request).size(), n) << format;
        return n;
    }

    // Members are destroyed in reverse order, so the context and then the coordinator go before
    // the directory that holds their store file is removed.
    QTemporaryDir dir;
    std::shared_ptr<OVPersistentStoreCoordinator> coordinator;
    std::unique_ptr<OVManagedObjectContext> context;
};

// Argument values spelled like the words inside the formats. An invalid QVariant stands for a
// missing value, so "x == %@" with nil asks for rows where x isn't set.
const QVariant YES = true, NO = false, nil = QVariant();
}

TEST_F(ModelQueryFormatsTest, DocumentRules)
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // The variable has to be present with a null value: $DATE then compares like nil.
    const QVariantMap nullDate{{QStringLiteral("DATE"), QVariant()}};
    const char *visible = "((validityDate <= %@) OR (validityDate==nil)) AND ((expirationDate >= %@) OR (expirationDate==nil)) AND ((showInMenu == %@) || (showInMenu == %@))";
    // "future" is dropped because its validity lies three days ahead; the other three have no
    // validity date or one in the past. No expiration date is seeded, so that part passes through
    // its nil branch.
    EXPECT_EQ(count("Document", visible, {now, now, nil, YES}), 3);
    EXPECT_EQ(count("Document", "(confirmationRequired == 1) && (lastVersion.confirmationDate == $DATE) && (lastVersion.localConfirmationDate == nil)", {}, nullDate), 3);
    // Three documents pass because they have no folder. "notice" has one, but its
    // isNoticesSubfolder is true, so neither branch holds.
    EXPECT_EQ(count("Document", "((parentFolder == nil) || (parentFolder.isNoticesSubfolder == %@))", {NO}), 3);
    // The counterpart of the count of 3 above: "confirmed" is the one document with a confirmation
    // date, and 3 + 1 makes up the four seeded.
    EXPECT_EQ(count("Document", "(confirmationRequired == 1) && ((lastVersion.confirmationDate != $DATE) || (lastVersion.localConfirmationDate != nil)) && ((lastVersion.confirmationPending == %@) || (lastVersion.confirmationPending == NULL) )", {NO}, nullDate), 1);
    EXPECT_EQ(count("Document", "((parentFolder.noticesFolder == %@) || (parentFolder.isNoticesSubfolder == %@))", {YES, YES}), 1);
    EXPECT_EQ(count("Document", "(lastVersion.isDownloaded==%@) || (lastVersion.isDownloaded==nil)", {NO}), 0);
    EXPECT_EQ(count("Document", "lastVersion!=nil"), 4);
    // The argument stands on the left here. No confirmBy is seeded, and an ordering comparison
    // with a missing value matches nothing.
    EXPECT_EQ(count("Document", "%@ > confirmBy", {now}), 0);
    EXPECT_EQ(count("Document", "(lastVersion.isIndexed==%@) || (lastVersion.isIndexed==%@)", {NO, nil}), 4);
    EXPECT_EQ(count("Document", "parentFolder.memoFolder != nil && parentFolder.memoFolder == %@", {QStringLiteral("Memo")}), 0);
    EXPECT_EQ(count("DocumentVersion", "fileHash!=%@ && fileHash!=%@", {QString(QLatin1String("")), nil}), 4);
    EXPECT_EQ(count("Folder", "parentFolder==%@", {nil}), 1);
    EXPECT_EQ(count("Folder", "noticesFolder == %@", {YES}), 1);

    // The property to fetch is a key path through a relationship, and the same path is the key in
    // the result rows. Four versions with the hash "same" give one row.
    OVFetchRequest distinct(QStringLiteral("Document"));
    distinct.setPredicate(OVPredicate::predicateWithFormat(QStringLiteral("lastVersion.isDownloaded==%@"), {YES}));
    distinct.setPropertiesToFetch({QStringLiteral("lastVersion.fileHash")});
    distinct.setReturnsDistinctResults(true);
    const auto rows = context->executeDictionaryFetchRequest(distinct);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows.first().value(QStringLiteral("lastVersion.fileHash")).toString(), QStringLiteral("same"));
}

TEST_F(ModelQueryFormatsTest, BriefingAndOtherQueries)
{
    EXPECT_EQ(count("Briefing", "(state==%@) || (state==%@)", {QStringLiteral("2"), QStringLiteral("3")}), 1);
    // The first half looks at the shared description's current briefing, not at the row itself, so
    // the briefing in state "7" is counted as well and all three match.
    EXPECT_EQ(count("Briefing", "(briefingDescription.currentBriefing.state != %@) && (state != %@)", {QStringLiteral("7"), nil}), 3);
    // All package hashes are "h", so the state alone narrows the three briefings to one.
    EXPECT_EQ(count("Briefing", "(state == %@) && (packageHash == briefingDescription.currentBriefing.packageHash)", {QStringLiteral("7")}), 1);
    EXPECT_EQ(count("Briefing", "(downloadConfirmed==%@) && (updateDate_!=%@) && (mergedFromBriefings.@count==0)", {nil, nil}), 0);
    // SELF compares the row itself with the object at the end of the path. One briefing is the
    // current one here, and the next condition finds the other two.
    EXPECT_EQ(count("Briefing", "(localURL_==nil || arincEFF==nil) && (SELF.briefingDescription != nil) && (SELF.briefingDescription.currentBriefing == SELF)"), 1);
    EXPECT_EQ(count("Briefing", "(localURL_==nil || arincEFF==nil) && (SELF.briefingDescription != nil) && (SELF.briefingDescription.currentBriefing != SELF)"), 2);
    EXPECT_EQ(count("Briefing", "(localURL_!= %@) && (arincEFF != %@) && (sections.@count == 0) && (briefingDescription.currentBriefing.state != %@)", {nil, nil, QStringLiteral("7")}), 0);
    EXPECT_EQ(count("Briefing", "(isUUpdate == %@) && (mergedBriefing == %@)", {YES, nil}), 0);
    EXPECT_EQ(count("BriefingDescription", "currentBriefing.state==%@ && ((currentBriefing.stateChangeDate != nil) && (currentBriefing.stateChangeDate < %@))",
                    {QStringLiteral("2"), QDateTime::currentDateTimeUtc()}), 0);
    EXPECT_EQ(count("BriefingDocument", "(arincDocument.subFolder.eff_.briefing_.state != %@) && (arincDocument.subFolder.eff_.briefing_.state != %@)", {QStringLiteral("7"), QStringLiteral("5")}), 0);
    EXPECT_EQ(count("BriefingDocumentFavorite", "((note!=%@ AND note!='') AND (briefingDocument.section.briefing == %@))", {nil, nil}), 0);
    EXPECT_EQ(count("BriefingDocumentFavorite", "(isFavorite==YES && briefingDocument.section.briefing == %@)", {nil}), 0);
    EXPECT_EQ(count("ArincDocument", "(briefingDocuments.@count == 0)"), 0);
    EXPECT_EQ(count("ArincSubFolder", "title==%@ && (eff_== %@ || eff== %@)", {QStringLiteral("t"), nil, nil}), 0);
    EXPECT_EQ(count("EReport", "(serverPath == [c]%@)", {QStringLiteral("forms/report.xml")}), 1);
    EXPECT_EQ(count("EReport", "(isIndexed==%@) || (isIndexed==%@)", {NO, nil}), 1);
    EXPECT_EQ(count("LinkListItem", "homeTabURL !=nil && homeTabURL != %@", {QString(QLatin1String(""))}), 0);
    EXPECT_EQ(count("OVNews", "(lastVersion.downloadedAt==nil)"), 0);
    EXPECT_EQ(count("SystemFileVersion", "(systemFile==%@) AND (fileGuid==%@)", {nil, QStringLiteral("g")}), 0);
    EXPECT_EQ(count("Favorite", "refEntity == nil AND (isFavorite == YES OR lastOpened != nil)"), 0);
    EXPECT_EQ(count("BaseItem", "downloadConfirmed==%@ && downloadedAt!=%@", {nil, nil}), 0);
    // No row is inserted as a plain BaseItem, so the five come from entities derived from it. The
    // seed never sets ovUIID either; the rows have it from their insertion.
    EXPECT_EQ(count("BaseItem", "ovUIID != nil"), 5);

    // The flight-folder topic query names a property the documents don't have: a clear error.
    OVError error;
    OVFetchRequest topic(QStringLiteral("ArincDocument"));
    // Parsing doesn't know the entity, so the unknown name shows up when the request runs. This
    // goes round count(), which expects a query without errors.
    topic.setPredicate(OVPredicate::predicateWithFormat(QStringLiteral("(name==%@ && subFolder.eff_.briefing_== %@)"), {QStringLiteral("x"), nil}));
    EXPECT_TRUE(context->executeFetchRequest(topic, &error).isEmpty());
    EXPECT_TRUE(error.text().contains(QStringLiteral("name")));
}

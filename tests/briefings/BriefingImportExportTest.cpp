/*
 * Runs the briefing importer and exporter on package files written into the Documents folder, then
 * checks the stored records, the briefings folder and whether the offered file is still there. The
 * transfer import works on the shared persistency's context (main) and answers through a
 * completion, while the direct import by path is given the base fixture's context and returns the
 * briefing itself. A transfer import needs at least one stored definition. With one it completes
 * before returning, with several it waits for a chooser. The presenter and the chooser are global
 * to the program, so the fixture swaps or saves them in SetUp and puts them right in TearDown.
 */
#include "BriefingStoreFixture.h"

#include "briefings/OVBriefingExporter.h"
#include "briefings/OVBriefingImporter.h"
#include "briefings/model/BriefingOperations.h"
#include "core/OVAlertPresenter.h"
#include "model/BriefingDefinition.h"
#include "model/BriefingDescription.h"
#include "model/CoreDataHelper.h"
#include "model/OVPersistency.h"
#include "platform/crypto/OVCrypto.h"
#include "support/TestWait.h"
#include "ui/OVAlertController.h"

#include <QAbstractButton>
#include <QApplication>

namespace {

// Records each alert as "title: message", so a test can compare the whole text, such as "Success:
// Briefing ...". The confirm override drops its callback: code that waits for a confirmation gets
// no answer under this presenter.
class BriefingImportAlerts : public OVAlertPresenter
{
public:
    void showAlertWithTitle(const QString &title, const QString &message) override { alerts << title + QStringLiteral(": ") + message; }
    void confirmWithTitle(const QString &, const QString &, const QString &, const QString &, std::function<void(bool)>) override {}
    void showMessageAlertOnTop() override {}
    QStringList alerts;
};

// Packages offered in the transfer area (the Documents folder), imported into the app's store.
class BriefingImportExportTest : public BriefingStoreFixture
{
protected:
    void SetUp() override
    {
        BriefingStoreFixture::SetUp();
        // Saved before a test can replace it. The chooser is static and would otherwise stay set
        // to a lambda holding references to a finished test's locals.
        installedChooser = OVBriefingImporter::definitionChooser();
        OVAlertPresenter::setCurrent(&alerts);
        main = OVPersistency::sharedPersistency()->managedObjectContext();
        QDir().mkpath(OVPathUtilities::applicationDocumentsFolderPath());
    }
    void TearDown() override
    {
        // A test that fails before it clicks a button leaves its alert open, and the next test
        // searching the top-level widgets could pick up that one. topLevelWidgets() returns its
        // list by value, so closing alerts does not alter the list being walked.
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (auto *alert = qobject_cast<OVAlertController *>(widget))
                alert->close();
        OVBriefingImporter::setDefinitionChooser(installedChooser);
        // The presenter points at a member of this fixture, so it has to be cleared before the
        // fixture is destroyed.
        OVAlertPresenter::setCurrent(nullptr);
        BriefingStoreFixture::TearDown();
    }

    // A package file in the transfer area; its bytes.
    QByteArray offer(const QString &name, const PackageParts &parts)
    {
        // The bytes are read back from disk, so the hashes and sizes that tests derive from them
        // belong to the very file the importer sees. The check is an EXPECT because gtest's ASSERT
        // macros work only in functions returning void.
        const QString path = transferPath(name);
        EXPECT_TRUE(writePackage(path, parts));
        return FixtureBuilders::readFile(path);
    }
    static QString transferPath(const QString &name) { return QDir(OVPathUtilities::applicationDocumentsFolderPath()).filePath(name); }

    void addDefinitions(const QStringList &names)
    {
        // The name doubles as the package hash, which keeps definitions with different names
        // distinct in both fields.
        for (const QString &name : names) {
            BriefingDefinition *definition = BriefingDefinition::insertNewObjectInContext(main);
            definition->setDisplayName(name);
            definition->setPackageHash(name);
        }
        ASSERT_TRUE(main->save());
    }

    struct Outcome
    {
        // Tells a completion that has not run yet from one that ran with a null briefing.
        bool called = false;
        Briefing *briefing = nullptr;
        std::optional<OVError> error;
    };
    static Outcome importFromTransfer(const QString &path)
    {
        // The completion writes into this local by reference, so the helper suits only imports
        // that complete before the call returns, as with one definition or an early refusal. With
        // several definitions the completion comes after the choice, when this local is gone;
        // those tests keep an Outcome of their own.
        Outcome outcome;
        OVBriefingImporter::importBriefingFromTransferAtPath(path, [&outcome](Briefing *briefing, std::optional<OVError> error) {
            EXPECT_FALSE(outcome.called) << "completion called twice";
            outcome = {true, briefing, error};
        });
        return outcome;
    }

    static QStringList briefingsFolderEntries()
    {
        // Hidden files are listed too, so a leftover whose name starts with a dot also counts as
        // something kept.
        return QDir(OVPathUtilities::orvantaBriefingsFolderPath()).entryList(QDir::Files | QDir::Hidden);
    }

    BriefingImportAlerts alerts;
    // Borrowed from the shared persistency and not deleted here. Definitions must be inserted into
    // this context for the transfer import to find them; it is not the base fixture's context.
    OVManagedObjectContext *main = nullptr;
    OVBriefingImporter::DefinitionChooser installedChooser;
};

TEST_F(BriefingImportExportTest, ImportThenExportRoundTrip)
{
    addDefinitions({QStringLiteral("Standard")});
    // The hash is the MD5 of the whole zip in lower-case hex. It is expected both as the record's
    // package hash and, with ".zip" added, as the name of the stored file.
    const QByteArray bytes = offer(QStringLiteral("XY123_F240305.zip"), packageParts());
    const QString hash = QString::fromLatin1(OVCrypto::md5(bytes).toHex());

    const Outcome outcome = importFromTransfer(transferPath(QStringLiteral("XY123_F240305.zip")));
    ASSERT_TRUE(outcome.called);
    ASSERT_FALSE(outcome.error.has_value()) << outcome.error->description().toStdString();
    Briefing *briefing = outcome.briefing;
    ASSERT_NE(briefing, nullptr);
    EXPECT_EQ(briefing->packageHash(), hash);
    EXPECT_EQ(briefing->origin_(), QStringLiteral("import"));
    EXPECT_EQ(briefing->state(), BriefingState::Ready);
    EXPECT_EQ(briefing->serverPath(), QStringLiteral("XY123_F240305.zip")) << "the transfer file's own name";
    EXPECT_EQ(briefing->packageSize(), bytes.size());
    EXPECT_EQ(briefing->downloadedBytes_(), bytes.size());
    EXPECT_FALSE(BriefingOperations::isDownloading(briefing));
    EXPECT_EQ(briefing->localURL_(), BriefingPackage::localPath(briefing));
    EXPECT_NE(briefing->arincEFF(), nullptr);
    ASSERT_NE(briefing->briefingDescription(), nullptr);
    // The link is checked from both ends: the briefing has its description, and the description
    // names this briefing as its current one under the same OV id.
    EXPECT_EQ(briefing->briefingDescription()->currentBriefing(), briefing);
    EXPECT_EQ(briefing->briefingDescription()->ovID(), briefing->ovID());
    ASSERT_NE(briefing->briefingDefinition(), nullptr);
    EXPECT_EQ(briefing->briefingDefinition()->displayName(), QStringLiteral("Standard"));
    EXPECT_FALSE(QFileInfo::exists(transferPath(QStringLiteral("XY123_F240305.zip")))) << "the file moved into the app";
    EXPECT_EQ(briefingsFolderEntries(), QStringList{hash + QStringLiteral(".zip")});

    // The same package again, now that it is downloaded.
    ASSERT_TRUE(FixtureBuilders::writeFile(transferPath(QStringLiteral("again.zip")), bytes));
    // The name differs but the bytes are the same, so the refusal cannot come from comparing file
    // names.
    const Outcome again = importFromTransfer(transferPath(QStringLiteral("again.zip")));
    ASSERT_TRUE(again.error.has_value());
    EXPECT_EQ(again.error->code(), int(OVBriefingImporter::ErrorAlreadyExists));
    EXPECT_EQ(again.error->text(), QStringLiteral("Briefing %1 already exists!").arg(briefing->displayName()));
    EXPECT_TRUE(QFileInfo::exists(transferPath(QStringLiteral("again.zip")))) << "a refused file stays offered";

    // Export: packed anew under its server path in the transfer area, and readable as a package.
    ASSERT_TRUE(OVBriefingExporter::exportBriefingIntoTransfer(briefing));
    // The import moved the file away from this same path, as checked above, so a file found here
    // can only come from the export.
    const QString exported = transferPath(QStringLiteral("XY123_F240305.zip"));
    ASSERT_TRUE(QFileInfo(exported).isFile());
    EXPECT_EQ(alerts.alerts.last(), QStringLiteral("Success: Briefing %1 has been successfully exported into file XY123_F240305.zip")
                                        .arg(briefing->displayName()));
    // A throwaway record pointed at the exported file. Its hash is deliberately not the file's
    // MD5: what counts is that the archive expands and yields its content, not that it equals the
    // imported zip byte for byte.
    Briefing *check = Briefing::insertNewObjectInContext(context.get());
    check->setPackageHash(QStringLiteral("EXPORTCHECK"));
    check->setLocalURL_(exported);
    EXPECT_TRUE(BriefingPackage::expandArchive(check));
    EXPECT_NE(check->arincEFF(), nullptr);
}

TEST_F(BriefingImportExportTest, TamperedPackageIsRefusedWithNothingKept)
{
    // With a definition present, the refusal can only come from the package and not from the
    // missing-definition check.
    addDefinitions({QStringLiteral("Standard")});
    // XOR with 0x20 flips exactly one bit, so the byte is sure to differ whatever it was (0x41
    // becomes 0x61, 0x61 becomes 0x41) and the length stays the same.
    PackageParts parts = packageParts();
    // One byte of the inner zip changed after the hash list was made.
    parts.dat[parts.dat.size() / 2] = char(parts.dat[parts.dat.size() / 2] ^ 0x20);
    offer(QStringLiteral("tampered.zip"), parts);
    const int before = int(main->executeFetchRequest(Briefing::fetchRequest()).size());

    const Outcome outcome = importFromTransfer(transferPath(QStringLiteral("tampered.zip")));
    ASSERT_TRUE(outcome.called);
    EXPECT_EQ(outcome.briefing, nullptr);
    ASSERT_TRUE(outcome.error.has_value());
    EXPECT_EQ(outcome.error->text(), QStringLiteral("Failed to expand briefing"));
    EXPECT_EQ(int(main->executeFetchRequest(Briefing::fetchRequest()).size()), before);
    EXPECT_TRUE(briefingsFolderEntries().isEmpty()) << briefingsFolderEntries().join(QLatin1Char(',')).toStdString();
    EXPECT_TRUE(QDir(OVPathUtilities::orvantaTmpBriefingsFolderPath()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)
                    .filter(QStringLiteral("expand"))
                    .isEmpty());
    EXPECT_TRUE(QFileInfo::exists(transferPath(QStringLiteral("tampered.zip")))) << "the user's file is not lost";
}

TEST_F(BriefingImportExportTest, AnnouncedHashIsCheckedAgainstTheBytes)
{
    const QByteArray bytes = offer(QStringLiteral("peer.zip"), packageParts());
    const QString hash = QString::fromLatin1(OVCrypto::md5(bytes).toHex());
    OVError error;
    // The announced value is a well-formed MD5 of 32 hex digits that does not match the bytes, so
    // it is the comparison that fails and not the format. The refused file must stay where it is,
    // because the calls below import the same peer.zip.
    EXPECT_EQ(OVBriefingImporter::importEFFFromPath(transferPath(QStringLiteral("peer.zip")), QStringLiteral("0123456789abcdef0123456789abcdef"),
                                                    context.get(), &error),
              nullptr);
    EXPECT_EQ(error.text(), QStringLiteral("The briefing package is damaged"));
    EXPECT_TRUE(briefingsFolderEntries().isEmpty());

    // A hash that names no file at all is never used as a path either.
    EXPECT_EQ(OVBriefingImporter::importEFFFromPath(transferPath(QStringLiteral("peer.zip")), QStringLiteral("../../escape"),
                                                    context.get(), &error),
              nullptr);
    EXPECT_TRUE(briefingsFolderEntries().isEmpty());

    // The announced hash in capitals (as a server spells it) fills the record that waits for it.
    Briefing *waiting = insertBriefing(hash.toUpper());
    ASSERT_TRUE(context->save());
    Briefing *briefing = OVBriefingImporter::importEFFFromPath(transferPath(QStringLiteral("peer.zip")), hash.toUpper(), context.get(), &error);
    // The same pointer comes back: the import completes the waiting record instead of adding a
    // second one. Case is ignored when matching, yet the record keeps its hash in capitals.
    EXPECT_EQ(briefing, waiting);
    ASSERT_NE(briefing, nullptr) << error.description().toStdString();
    EXPECT_NE(briefing->arincEFF(), nullptr);
    EXPECT_EQ(briefing->packageHash(), hash.toUpper());
}

TEST_F(BriefingImportExportTest, WithoutDefinitionsNothingChanges)
{
    // Saved under one name, then renamed without saving. If the import undid its work by rolling
    // back the whole context, the name would fall back to "saved" and the check below would fail.
    Briefing *unrelated = Briefing::insertNewObjectInContext(main);
    unrelated->setDisplayName(QStringLiteral("saved"));
    ASSERT_TRUE(main->save());
    unrelated->setDisplayName(QStringLiteral("unsaved work"));
    offer(QStringLiteral("nodef.zip"), packageParts());

    const Outcome outcome = importFromTransfer(transferPath(QStringLiteral("nodef.zip")));
    ASSERT_TRUE(outcome.error.has_value());
    EXPECT_EQ(outcome.error->text(), QStringLiteral("No Briefing Definition found. Please, synchronize Briefing module at least once to get the assigned briefing definitions"));
    EXPECT_EQ(main->executeFetchRequest(Briefing::fetchRequest()).size(), 1) << "only the unrelated briefing";
    EXPECT_EQ(unrelated->displayName(), QStringLiteral("unsaved work")) << "other unsaved changes survive";
    EXPECT_TRUE(briefingsFolderEntries().isEmpty());
    EXPECT_TRUE(QFileInfo::exists(transferPath(QStringLiteral("nodef.zip"))));
}

TEST_F(BriefingImportExportTest, SeveralDefinitionsAreOfferedToChoose)
{
    addDefinitions({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
    QStringList offered;
    // Holds the importer's callback after the import call has returned, which lets the test look
    // at the store while the choice is still open.
    std::function<void(BriefingDefinition *)> pick;
    OVBriefingImporter::setDefinitionChooser([&](const QList<BriefingDefinition *> &definitions, auto choice) {
        for (BriefingDefinition *definition : definitions)
            offered << definition->displayName();
        pick = choice;
    });
    offer(QStringLiteral("choose.zip"), packageParts());
    Outcome outcome;
    OVBriefingImporter::importBriefingFromTransferAtPath(transferPath(QStringLiteral("choose.zip")),
                                                         [&](Briefing *briefing, std::optional<OVError> error) { outcome = {true, briefing, error}; });
    // Sorted because the test relies on no particular order of the definitions. For the same
    // reason the choice below is compared by pointer and not by name.
    offered.sort();
    EXPECT_EQ(offered, (QStringList{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}));
    EXPECT_FALSE(outcome.called) << "waits for the choice";
    QList<Briefing *> imported;
    for (OVManagedObject *object : main->executeFetchRequest(Briefing::fetchRequest()))
        imported << static_cast<Briefing *>(object);
    ASSERT_EQ(imported.size(), 1);
    EXPECT_EQ(imported.first()->briefingDefinition(), nullptr) << "kept, without definition, while the user chooses";
    const QList<BriefingDefinition *> definitions = CoreDataHelper::briefingDefinitionsInManagedObjectContext(main);
    BriefingDefinition *chosen = definitions.at(1);
    ASSERT_TRUE(pick);
    // The completion runs inside this call, so the result is checked straight away without
    // waiting.
    pick(chosen);
    ASSERT_TRUE(outcome.called);
    EXPECT_EQ(outcome.briefing, imported.first());
    EXPECT_EQ(outcome.briefing->briefingDefinition(), chosen);
}

TEST_F(BriefingImportExportTest, TheAppAsksThroughAnAlertWithoutCancel)
{
    // This test leaves the chooser alone, so the import below goes through the one that was in
    // place when SetUp ran.
    ASSERT_TRUE(installedChooser) << "the alert is installed with the library";
    addDefinitions({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
    offer(QStringLiteral("alert.zip"), packageParts());
    Outcome outcome;
    OVBriefingImporter::importBriefingFromTransferAtPath(transferPath(QStringLiteral("alert.zip")),
                                                         [&](Briefing *briefing, std::optional<OVError> error) { outcome = {true, briefing, error}; });
    OVAlertController *alert = nullptr;
    // The alert is looked for repeatedly among the top-level widgets, and only a visible one
    // counts. The import call has already returned by then, with the choice still open.
    ASSERT_TRUE(TestWait::until([&] {
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (auto *candidate = qobject_cast<OVAlertController *>(widget); candidate && candidate->isVisible())
                alert = candidate;
        return alert != nullptr;
    }));
    EXPECT_EQ(alert->informativeText(), QStringLiteral("Please choose one of the briefing definitions below"));
    QStringList titles;
    QAbstractButton *b = nullptr;
    for (QAbstractButton *button : alert->buttons()) {
        titles << button->text();
        if (button->text() == QStringLiteral("B"))
            b = button;
    }
    titles.sort();
    // Comparing the full list of titles proves that there is no further button, so the user can
    // only leave the alert's buttons by choosing a definition.
    EXPECT_EQ(titles, (QStringList{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")})) << "no cancel";
    ASSERT_NE(b, nullptr);
    b->click();
    ASSERT_TRUE(TestWait::until([&] { return outcome.called; }));
    ASSERT_NE(outcome.briefing, nullptr);
    ASSERT_NE(outcome.briefing->briefingDefinition(), nullptr);
    EXPECT_EQ(outcome.briefing->briefingDefinition()->displayName(), QStringLiteral("B"));
}

TEST_F(BriefingImportExportTest, ExportRefusesAServerPathThatLeavesTheDocumentsFolder)
{
    Briefing *briefing = briefingWithFlightFolder(QStringLiteral("EXP1"));
    // Joined to the Documents folder, this path resolves to a file beside that folder, one level
    // up.
    briefing->setServerPath(QStringLiteral("../outside.zip"));
    OVError error;
    // A refusal is reported twice: by the false result and by an alert, of which only the
    // beginning is compared below.
    EXPECT_FALSE(OVBriefingExporter::exportBriefingIntoTransfer(briefing, &error));
    EXPECT_FALSE(QFileInfo::exists(QDir(OVPathUtilities::applicationDocumentsFolderPath()).filePath(QStringLiteral("../outside.zip"))));
    ASSERT_FALSE(alerts.alerts.isEmpty());
    EXPECT_TRUE(alerts.alerts.last().startsWith(QStringLiteral("Error: Briefing"))) << alerts.alerts.last().toStdString();
}

} // namespace

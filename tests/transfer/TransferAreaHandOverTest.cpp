/*
 * Each test hands a file to OVTransferURLHandler by its URL and then checks the disk: where the
 * bytes landed, whether the user's original is still there, and what is left in the Inbox. The
 * fixture's userFile() writes the original outside the documents folder, open() passes it on and
 * returns the OVError, and an empty error text counts as success. Questions the handler asks go to
 * HandOverAlertPresenter, which answers at once from values the test set beforehand, so results
 * can be checked as soon as the call returns. Only the backup test builds a handler with a module;
 * the others use the fixture's, which has none.
 */
#include "core/OVAlertPresenter.h"
#include "core/OVAppCoreServices.h"
#include "core/OVPathUtilities.h"
#include "platform/files/OVZipArchive.h"
#include "preferences/OVPreferences.h"
#include "support/FixtureBuilders.h"
#include "support/TestAppHome.h"
#include "support/TestPaths.h"
#include "transfer/area/OVModuleTransfer.h"
#include "transfer/area/OVTransferURLHandler.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

using FixtureBuilders::readFile;
using FixtureBuilders::writeFile;
using FixtureBuilders::ZipEntry;

namespace {

// Answers choices and confirmations as the test says and records what was asked.
class HandOverAlertPresenter : public OVAlertPresenter
{
public:
    // The presenter makes itself the current one for as long as it lives and clears that on
    // destruction, so a later test can't reach a dead object.
    HandOverAlertPresenter() { setCurrent(this); }
    ~HandOverAlertPresenter() override { setCurrent(nullptr); }
    void showAlertWithTitle(const QString &title, const QString &message) override { alerts << title + " / " + message; }
    void confirmWithTitle(const QString &title, const QString &, const QString &, const QString &,
                          std::function<void(bool)> completion) override
    {
        // The title is recorded before the answer is given, and the answer is given inside this
        // call, so no event loop has to run before a test looks at the disk.
        confirmations << title;
        completion(confirm);
    }
    void showMessageAlertOnTop() override {}
    void chooseWithTitle(const QString &title, const QString &message, const QStringList &actions, int cancelIndex,
                         std::function<void(int)> completion) override
    {
        choices << title + " / " + message;
        lastActions = actions;
        lastCancelIndex = cancelIndex;
        // The answer is the position of the chosen label: with the four backup actions, "Only
        // Restore" gives 2. A label that was not offered gives -1.
        completion(actions.indexOf(choose));
    }

    QStringList alerts, confirmations, choices, lastActions;
    // Starts at -1, which is no valid position, so a test expecting 0 can't pass unless a choice
    // was really asked.
    int lastCancelIndex = -1;
    bool confirm = false;
    QString choose = QStringLiteral("Cancel");
};

class TransferAreaHandOver : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so no test works on a home or
        // documents folder that isn't there.
        ASSERT_TRUE(home.isValid());
        documents = OVPathUtilities::applicationDocumentsFolderPath();
        ASSERT_TRUE(QDir().mkpath(documents));
    }
    QString doc(const QString &relative) const { return QDir(documents).filePath(relative); }
    // A file of the user's, outside the app.
    QString userFile(const QString &name, const QByteArray &data)
    {
        const QString path = home.path("Downloads/" + name);
        EXPECT_TRUE(writeFile(path, data));
        return path;
    }
    OVError open(const QString &path, const QString &sourceApp = {})
    {
        // Stays as constructed unless the handler fills it; the tests read an empty text as
        // success.
        OVError error;
        QVariantMap options;
        // The key is left out altogether for an empty id, so these opens look like ones where the
        // platform named no source application.
        if (!sourceApp.isEmpty())
            options.insert(OVTransferURLHandler::sourceApplicationOptionKey(), sourceApp);
        handler.openFileURL(QUrl::fromLocalFile(path), options, &error);
        return error;
    }
    QStringList rootEntries() const
    {
        // Hidden entries count too, so a leftover dot file would show. Sorting by name lets tests
        // compare with a fixed list.
        return QDir(documents).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }

    // Members are destroyed in reverse order: the handler goes first, then the presenter it may
    // ask, and the home last.
    TestAppHome home;
    HandOverAlertPresenter presenter;
    OVTransferURLHandler handler;
    QString documents;
};

TEST_F(TransferAreaHandOver, FilesLandByTheirNames)
{
    // The folder name is taken from the preferences, so the expected paths follow the setting and
    // not a name fixed here.
    const QString opt = OVPreferences::sharedInstance()->boeingOPTFolderInTransfer();
    struct Case
    {
        QString name;
        QString sourceApp;
        QString landsAt; // relative to Documents
    };
    // The digits decide for the T_ names: 20260305140709 has 14 and becomes output.txt in the
    // tool's folder, while 2026030514070 has 13 and keeps its own name. Upper and lower case make
    // no difference. With a source application, Chart.pdf lands as output.txt in a folder named by
    // the id.
    const QList<Case> cases = {
        {"backup.OVB", "", "backup.OVB"},
        {"output.txt", "", opt + "/output.txt"},
        {"T_D-AAXY_ZW_20260305140709.txt", "", opt + "/output.txt"},
        {"t_d-aaxy_zw_20260305140710.TXT", "", opt + "/output.txt"},
        {"T_D-AAXY_ZW_2026030514070.txt", "", "T_D-AAXY_ZW_2026030514070.txt"},
        {"Chart.pdf", "com.example.viewer", "com.example.viewer/output.txt"},
        {"Plan with blanks.pdf", "", "Plan with blanks.pdf"},
    };
    for (const Case &c : cases) {
        // The content differs from case to case because three of them land on the same output.txt.
        // If the second had not replaced the first, the old bytes would show here.
        const QByteArray data = c.name.toUtf8() + c.sourceApp.toUtf8();
        const QString original = userFile(c.name, data);
        const OVError error = open(original, c.sourceApp);
        EXPECT_TRUE(error.text().isEmpty()) << c.name.toStdString() << ": " << error.text().toStdString();
        EXPECT_EQ(readFile(doc(c.landsAt)), data) << c.name.toStdString();
        EXPECT_EQ(readFile(original), data) << "the user's own file stays: " << c.name.toStdString();
        EXPECT_FALSE(QFileInfo::exists(doc("Inbox"))) << "an empty inbox goes: " << c.name.toStdString();
    }
    // backup.OVB is among the cases and still nothing was asked, since this handler has no module;
    // the backup test below shows the question with one.
    EXPECT_TRUE(presenter.choices.isEmpty());
}

TEST_F(TransferAreaHandOver, ASameNamedFileIsReplacedAndAFullInboxStays)
{
    ASSERT_TRUE(writeFile(doc("Chart.pdf"), "old"));
    // This unrelated file keeps the Inbox from being empty, so the folder has to survive the
    // hand-over of Chart.pdf.
    ASSERT_TRUE(writeFile(doc("Inbox/other.pdf"), "waiting"));
    EXPECT_TRUE(open(userFile("Chart.pdf", "new")).text().isEmpty());
    EXPECT_EQ(readFile(doc("Chart.pdf")), "new");
    EXPECT_EQ(readFile(doc("Inbox/other.pdf")), "waiting");
    EXPECT_FALSE(QFileInfo::exists(doc("Inbox/Chart.pdf")));
    // A file the platform already placed in the inbox is taken from there.
    EXPECT_TRUE(open(doc("Inbox/other.pdf")).text().isEmpty());
    EXPECT_EQ(readFile(doc("other.pdf")), "waiting");
    // other.pdf was the last file waiting, so the folder goes with it.
    EXPECT_FALSE(QFileInfo::exists(doc("Inbox")));
}

TEST_F(TransferAreaHandOver, HostileNamesAreRefusedAndTouchNothingOutside)
{
    ASSERT_TRUE(QDir().mkpath(doc("peerStore")));
    // Known content in the store's folder shows later that no refused name changed it.
    ASSERT_TRUE(writeFile(doc("peerStore/store.db"), "db"));
    // A source application id is a folder name: one plain component, never the store's folder.
    for (const QString &source : {QStringLiteral("../x"), QStringLiteral("peerStore"), QStringLiteral("a/b"), QStringLiteral("..")}) {
        const OVError error = open(userFile("doc.pdf", "d"), source);
        EXPECT_FALSE(error.text().isEmpty()) << source.toStdString();
    }
    // A file named like the store's folder does not replace it.
    EXPECT_FALSE(open(userFile("peerStore", "p")).text().isEmpty());
    EXPECT_EQ(readFile(doc("peerStore/store.db")), "db");
    // "../x" is looked for both in the home and right beside the documents folder.
    EXPECT_FALSE(QFileInfo::exists(home.path("x")));
    EXPECT_FALSE(QFileInfo::exists(QDir(documents).filePath("../x")));
    // The single entry also proves that a refusal leaves no doc.pdf, no new folder and no Inbox
    // behind.
    EXPECT_EQ(rootEntries(), QStringList({"peerStore"}));
    // A missing file is an error, not a silent success.
    EXPECT_FALSE(open(home.path("Downloads/missing.pdf")).text().isEmpty());
}

TEST_F(TransferAreaHandOver, PerformanceArchivesGiveTheirTwoResultsOnly)
{
    ASSERT_TRUE(writeFile(doc("crew.txt"), "crew"));
    const QString archive = home.path("Downloads/ePerfResults.zip");
    ASSERT_TRUE(QDir().mkpath(home.path("Downloads")));
    // crew.txt sits at the archive's top level under the same name as the user's file, so
    // unpacking straight into the documents folder would overwrite it. The upper-case suffix of
    // run1.TXT must be recognised as well.
    ASSERT_TRUE(FixtureBuilders::writeZip(archive, {ZipEntry::directory("ePerf-history-files/"),
                                                    ZipEntry::file("ePerf-history-files/run1.TXT", "text result"),
                                                    ZipEntry::file("ePerf-history-files/run1.json", "{\"v\":1}"),
                                                    ZipEntry::file("crew.txt", "archive's crew.txt")}));
    EXPECT_TRUE(open(archive).text().isEmpty());
    // Both results get fixed names, whatever run they came from: run1.TXT becomes output.txt and
    // run1.json becomes output.json.
    EXPECT_EQ(readFile(doc("zod.iZivi/output.txt")), "text result");
    EXPECT_EQ(readFile(doc("zod.iZivi/output.json")), "{\"v\":1}");
    EXPECT_EQ(readFile(doc("crew.txt")), "crew") << "the archive never unpacks over crew files";
    // No Inbox, unpacking folder or copy of the archive remains in the root.
    EXPECT_EQ(rootEntries(), QStringList({"crew.txt", "zod.iZivi"}));
    EXPECT_TRUE(QFile::exists(archive));

    // With a source application the archive waits in the inbox.
    EXPECT_TRUE(open(archive, "com.example.eperf").text().isEmpty());
    EXPECT_TRUE(QFile::exists(doc("Inbox/ePerfResults.zip")));
}

TEST_F(TransferAreaHandOver, HostileArchivesGiveAClearErrorAndWriteNothingOutside)
{
    ASSERT_TRUE(QDir().mkpath(home.path("Downloads")));
    struct Case
    {
        QString name;
        QList<ZipEntry> entries;
    };
    // Three ways for an entry to leave the folder it is unpacked into: climbing with "..", naming
    // an absolute path, and going through a link. In the last, the link takes the name of the
    // results folder and points at the home, so the order matters: the file after it would be
    // written through the link.
    const QList<Case> cases = {
        {"ePerfDotDot.zip", {ZipEntry::file("../../escaped.txt", "x")}},
        {"ePerfAbsolute.zip", {ZipEntry::file(home.path("absolute.txt").toUtf8(), "x")}},
        {"ePerfLink.zip", {ZipEntry::link("ePerf-history-files", home.path("").toUtf8()),
                           ZipEntry::file("ePerf-history-files/linked.txt", "x")}},
    };
    for (const Case &c : cases) {
        const QString archive = home.path("Downloads/" + c.name);
        ASSERT_TRUE(FixtureBuilders::writeZip(archive, c.entries));
        EXPECT_FALSE(open(archive).text().isEmpty()) << c.name.toStdString();
        EXPECT_FALSE(QFileInfo::exists(doc("zod.iZivi/output.txt"))) << c.name.toStdString();
    }
    // Truncated and not an archive at all.
    const QString good = home.path("Downloads/ePerfGood.zip");
    // A zip keeps its directory at the end, so the first 200 bytes of this valid archive lack the
    // end record needed to read it.
    ASSERT_TRUE(FixtureBuilders::writeZip(good, {ZipEntry::file("ePerf-history-files/r.txt", QByteArray(100000, 'r'))}));
    ASSERT_TRUE(writeFile(home.path("Downloads/ePerfCut.zip"), readFile(good).left(200)));
    EXPECT_FALSE(open(home.path("Downloads/ePerfCut.zip")).text().isEmpty());
    EXPECT_FALSE(open(userFile("ePerfText.zip", "not a zip")).text().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(home.path("escaped.txt")));
    EXPECT_FALSE(QFileInfo::exists(home.path("absolute.txt")));
    EXPECT_FALSE(QFileInfo::exists(doc("escaped.txt")));
    EXPECT_FALSE(QFileInfo::exists(doc("zod.iZivi/output.txt")));
}

TEST_F(TransferAreaHandOver, CertificatesMustBePKCS12AndReplaceOnlyWhenConfirmed)
{
    // One with a pass-phrase, one without: both are certificates.
    const QByteArray pkcs12 = readFile(TestPaths::dataFile("pkcs12/name-1-pwd.p12"));
    const QByteArray other = readFile(TestPaths::dataFile("pkcs12/name-1-no-pwd.p12"));
    // Empty samples would let the comparisons below succeed without proving anything.
    ASSERT_FALSE(pkcs12.isEmpty());
    ASSERT_FALSE(other.isEmpty());
    const QString certificates = OVPathUtilities::orvantaCertificatesFolderPath();

    // The suffix fits but the content is no PKCS#12, so the content decides.
    EXPECT_FALSE(open(userFile("fake.pfx", "-----BEGIN NOTHING-----")).text().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(QDir(certificates).filePath("fake.pfx")));

    EXPECT_TRUE(open(userFile("crew.ovfx", pkcs12)).text().isEmpty());
    EXPECT_EQ(readFile(QDir(certificates).filePath("crew.ovfx")), pkcs12);
    // Nothing by that name existed yet, so there was nothing to confirm.
    EXPECT_TRUE(presenter.confirmations.isEmpty());

    presenter.confirm = false;
    open(userFile("crew.ovfx", other));
    // Exactly one question so far, asked by the second arrival of crew.ovfx; declining it keeps
    // the first certificate.
    EXPECT_EQ(presenter.confirmations.size(), 1);
    EXPECT_EQ(readFile(QDir(certificates).filePath("crew.ovfx")), pkcs12);
    presenter.confirm = true;
    open(userFile("crew.ovfx", other));
    EXPECT_EQ(readFile(QDir(certificates).filePath("crew.ovfx")), other);
    EXPECT_FALSE(QFileInfo::exists(doc("Inbox")));
}

TEST_F(TransferAreaHandOver, TheBackupAlertsFourActions)
{
    // A backup as the backup screen writes it: the whole documents folder.
    const QString backupSource = home.path("backupSource");
    // The backup carries its own store.db marked "foreign", so a restore that touched the store's
    // folder would be seen against "own".
    ASSERT_TRUE(FixtureBuilders::writeTree(backupSource, {{"Manuals/m.pdf", "restored"}, {"peerStore/store.db", "foreign"}}));
    ASSERT_TRUE(QDir().mkpath(home.path("Downloads")));
    const QString backup = home.path("Downloads/OrvantaBackup.ovb");
    ASSERT_TRUE(OVZipArchive::zipFolder(backupSource, backup));
    ASSERT_TRUE(writeFile(doc("peerStore/store.db"), "own"));

    OVModule module;
    OVModule *switchedTo = nullptr;
    // The callback holds references to locals of this test, which is why the last line takes it
    // out again.
    OVAppCoreServices::current().switchToModuleTab = [&](OVModule *m) { switchedTo = m; };
    OVTransferURLHandler withModule(&module);

    struct Case
    {
        QString action;
        bool copied, restored;
    };
    for (const Case &c : {Case{"Cancel", false, false}, Case{"Only Copy", true, false}, Case{"Only Restore", false, true},
                          Case{"Copy and Restore", true, true}}) {
        // Traces of the previous round are removed, or the copy made by "Only Copy" would still be
        // there when "Only Restore" expects none. The Inbox is left as it is: the file that
        // "Cancel" leaves waiting must be gone after the next round's open.
        QFile::remove(doc("OrvantaBackup.ovb"));
        QDir(doc("Manuals")).removeRecursively();
        presenter.choose = c.action;
        switchedTo = nullptr;
        OVError error;
        withModule.openFileURL(QUrl::fromLocalFile(backup), {}, &error);
        EXPECT_EQ(presenter.choices.last(), "Backup File / Backup file can be restored immediately or at a later time.");
        EXPECT_EQ(presenter.lastActions, QStringList({"Cancel", "Only Copy", "Only Restore", "Copy and Restore"}));
        EXPECT_EQ(presenter.lastCancelIndex, 0);
        // The tab is switched for every answer, "Cancel" included.
        EXPECT_EQ(switchedTo, &module);
        EXPECT_EQ(QFile::exists(doc("OrvantaBackup.ovb")), c.copied) << c.action.toStdString();
        // A missing file reads as empty bytes, so the empty expectation means the manual was not
        // restored.
        EXPECT_EQ(readFile(doc("Manuals/m.pdf")), c.restored ? QByteArray("restored") : QByteArray()) << c.action.toStdString();
        EXPECT_EQ(QFile::exists(doc("Inbox/OrvantaBackup.ovb")), c.action == "Cancel") << c.action.toStdString();
        EXPECT_EQ(readFile(doc("peerStore/store.db")), "own") << "a restore leaves the store's folder alone";
        EXPECT_TRUE(QFile::exists(backup));
    }
    // A restore of a damaged backup says so.
    presenter.alerts.clear();
    presenter.choose = "Only Restore";
    // The first four bytes are a zip entry's signature, but no valid entry follows.
    writeFile(home.path("Downloads/broken.ovb"), "PK\x03\x04 broken");
    // No error object is passed, so the alert is the only sign of the failure that is checked
    // here.
    withModule.openFileURL(QUrl::fromLocalFile(home.path("Downloads/broken.ovb")), {}, nullptr);
    ASSERT_EQ(presenter.alerts.size(), 1);
    EXPECT_TRUE(presenter.alerts.first().startsWith("Backup File / The backup could not be restored:"));
    presenter.choose = "Copy and Restore";
    withModule.openFileURL(QUrl::fromLocalFile(home.path("Downloads/broken.ovb")), {}, nullptr);
    // The alerts were not cleared in between: one from "Only Restore", one from this open.
    EXPECT_EQ(presenter.alerts.size(), 2);
    EXPECT_FALSE(QFile::exists(doc("broken.ovb"))) << "nothing is copied when the restore failed";
    OVAppCoreServices::current().switchToModuleTab = nullptr;
}

}

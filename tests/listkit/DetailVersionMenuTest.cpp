// The menu of a version row on a document's detail screen: copying the version's file to the
// transfer area and forgetting its download.
#include "ListKitFixtures.h"

#include "core/OVPathUtilities.h"
#include "documentation/screens/OVContextMenuDetailVersionHandler.h"
#include "model/Document.h"
#include "model/DocumentVersion.h"
#include "model/OVPersistency.h"
#include "ui/OVContextMenuDetailVersionHandlerDelegate.h"
#include "ui/OVTableViewCell.h"

#include <QDir>
#include <QFile>
#include <QMenu>

using namespace ListKit;

namespace {

// Exercises the menu of a document version against the shared persistency and real files in the
// app's folders. The screen here stands in as presenter and delegate and counts how often a menu
// is about to close. The fixture makes a downloaded version with its file on disk, puts it in a
// cell and opens the menu. The tests then copy the file to the transfer area or reset the
// download, and look at the folder, the handler's error or a second stack. A menu must be opened
// before its entries can be looked up.
struct DetailScreen : QWidget, OVContextMenuDetailVersionHandlerDelegate
{
    int willClose = 0;
    void willCloseContextMenu(OVContextMenu *) override { ++willClose; }
};

class DetailVersionMenuTest : public ListKitTest
{
protected:
    void SetUp() override
    {
        ListKitTest::SetUp();
        // Borrowed from the shared stack and not owned by the fixture. Versions made here are
        // saved through it, which is what lets a second stack find them.
        context = OVPersistency::sharedPersistency()->managedObjectContext();
        ASSERT_NE(context, nullptr);
    }
    // A downloaded version of a document, its file holding the given bytes.
    DocumentVersion *downloadedVersion(const QString &displayName, bool exportable, const QByteArray &bytes)
    {
        Document *document = Document::insertNewObjectInContext(context);
        document->setDisplayName(displayName);
        document->setFileName(QStringLiteral("om-a.pdf"));
        document->setIsExportable(exportable);
        DocumentVersion *version = DocumentVersion::insertNewObjectInContext(context);
        // The same constant for every version, not worked out from the bytes.
        version->setFileHash(QStringLiteral("6f1ed002ab5595859014ebf0951522d9"));
        version->setDocument(document);
        // Flag, size, index mark and sync date are all set to something, so the reset test can
        // show that each is cleared. For "%PDF" the size is 4 and has to go back to 0.
        version->setIsDownloaded(true);
        version->setFileSize(bytes.size());
        version->setIsIndexed(true);
        version->setLastSyncDate(QDateTime(QDate(2026, 12, 1), QTime(6, 0), Qt::UTC));
        // mkpath also succeeds when the folder already exists, so this can run more than once in a
        // test.
        EXPECT_TRUE(QDir().mkpath(OVPathUtilities::orvantaDocumentsFolderPath()));
        // The path is asked for only after hash and document are set, so whatever it draws on from
        // them is in place.
        QFile file(version->filePath());
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        EXPECT_TRUE(context->save());
        return version;
    }
    // Puts the version in the cell and builds a new menu from it, replacing the one held before.
    // The titles come back in menu order, so a comparison also shows entries that should not be
    // there.
    QStringList openMenu(DocumentVersion *version)
    {
        cell.setCellEntityObject(version);
        handler.setMenuHandlerDelegate(&screen);
        menu = OVContextMenuController::contextMenuWithMenuHandler(&handler, &cell);
        menu->showContextMenuWithPresenter(&screen);
        QStringList titles;
        for (QAction *action : menu->alertController()->actions()) {
            // The heading that names the sheet is no entry.
            if (!action->isSeparator() && action->objectName() != QLatin1String("contextMenuTitle"))
                titles << action->text();
        }
        return titles;
    }
    // Usable only after openMenu(), as menu is null until then. Returns null when no action has
    // this text.
    QAction *entry(const QString &title) const
    {
        for (QAction *action : menu->alertController()->actions()) {
            if (action->text() == title)
                return action;
        }
        return nullptr;
    }
    // A missing file and an empty one both give empty bytes, so the tests compare against content
    // that is not empty.
    static QByteArray read(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    OVManagedObjectContext *context = nullptr;
    DetailScreen screen;
    OVTableViewCell cell;
    OVContextMenuDetailVersionHandler handler;
    // Declared last and so destroyed first, while the handler, cell and screen it was given still
    // exist.
    std::unique_ptr<OVContextMenuController> menu;
};

TEST_F(DetailVersionMenuTest, CopyToTransferWritesTheFileUnderTheDocumentsName)
{
    DocumentVersion *version = downloadedVersion(QStringLiteral("OM-A Chapter 8"), true, "%PDF-1.7 new");
    const QString target = QDir(OVPathUtilities::applicationDocumentsFolderPath()).filePath(QStringLiteral("OM-A Chapter 8.pdf"));
    // Creates the folder for the older copy. The result is not checked because opening the file
    // would fail without the folder.
    QDir().mkpath(OVPathUtilities::applicationDocumentsFolderPath());
    QFile old(target);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    // 45 bytes against the 12 of the new file, so even an overwrite that left the old tail in
    // place would show up.
    old.write("an older copy that is longer than the new one");
    old.close();

    EXPECT_EQ(openMenu(version), QStringList({QStringLiteral("Copy to transfer"), QStringLiteral("Cancel")}));
    entry(QStringLiteral("Copy to transfer"))->trigger();
    // The file already there is kept; the copy takes the next free name.
    EXPECT_EQ(read(target), QByteArray("an older copy that is longer than the new one"));
    // The name comes from the display name, not from om-a.pdf, and the number goes before the
    // extension.
    const QString copy = QDir(OVPathUtilities::applicationDocumentsFolderPath()).filePath(QStringLiteral("OM-A Chapter 8 (2).pdf"));
    EXPECT_EQ(read(copy), QByteArray("%PDF-1.7 new"));
    EXPECT_FALSE(handler.lastCopyError().has_value());
    EXPECT_EQ(screen.willClose, 1);
    // Nothing but the two files is left in the transfer area.
    EXPECT_EQ(QDir(OVPathUtilities::applicationDocumentsFolderPath()).entryList(QDir::Files | QDir::Hidden, QDir::Name),
              QStringList({QStringLiteral("OM-A Chapter 8 (2).pdf"), QStringLiteral("OM-A Chapter 8.pdf")}));
}

TEST_F(DetailVersionMenuTest, NamesThatWouldLeaveTheTransferAreaStayInIt)
{
    struct Case
    {
        QString displayName;
        QString fileName;
    };
    // Each slash becomes a hyphen and the dots stay: "../../escape" turns into "..-..-escape",
    // then ".pdf" is added. Without a separator the dots are part of a plain file name and no
    // longer lead upwards.
    const QList<Case> cases = {
        {QStringLiteral("OM-A/Part 8"), QStringLiteral("OM-A-Part 8.pdf")},
        {QStringLiteral("../../escape"), QStringLiteral("..-..-escape.pdf")},
    };
    const QDir transfer(OVPathUtilities::applicationDocumentsFolderPath());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.displayName.toStdString());
        DocumentVersion *version = downloadedVersion(c.displayName, true, "%PDF");
        // This test opens no menu, so the copy has to work with none to close.
        handler.setContextMenu(nullptr);
        handler.copyToTransfer(version);
        EXPECT_FALSE(handler.lastCopyError().has_value());
        EXPECT_EQ(read(transfer.filePath(c.fileName)), QByteArray("%PDF"));
    }
    // The bare name in the home folder would mean that the ".." parts had been followed.
    EXPECT_FALSE(QFile::exists(QDir(OVPathUtilities::applicationHomeFolderPath()).filePath(QStringLiteral("escape.pdf"))));
}

TEST_F(DetailVersionMenuTest, ADocumentThatMayNotLeaveOffersNothing)
{
    DocumentVersion *version = downloadedVersion(QStringLiteral("Company secrets"), false, "%PDF");
    EXPECT_EQ(openMenu(version), QStringList({QStringLiteral("Cancel")}));
    // Nor does the action itself copy it.
    handler.handleAction(QStringLiteral("CopyToTransferAction"));
    EXPECT_FALSE(QFile::exists(QDir(OVPathUtilities::applicationDocumentsFolderPath()).filePath(QStringLiteral("Company secrets.pdf"))));
}

TEST_F(DetailVersionMenuTest, ACopyThatFailsIsReported)
{
    DocumentVersion *version = downloadedVersion(QStringLiteral("OM-B"), true, "%PDF");
    // The version is still marked as downloaded, so the entry is offered and the failure comes
    // only when the file is read.
    ASSERT_TRUE(QFile::remove(version->filePath()));
    openMenu(version);
    entry(QStringLiteral("Copy to transfer"))->trigger();
    ASSERT_TRUE(handler.lastCopyError().has_value());
    // A failed copy must not leave an empty or partial file under the target name.
    EXPECT_FALSE(QFile::exists(QDir(OVPathUtilities::applicationDocumentsFolderPath()).filePath(QStringLiteral("OM-B.pdf"))));
}

TEST_F(DetailVersionMenuTest, ResetForgetsTheDownloadAndSavesTheStore)
{
    DocumentVersion *version = downloadedVersion(QStringLiteral("QRH"), true, "%PDF");
    // Taken before the reset, so the check does not depend on what the version reports afterwards.
    const QString path = version->filePath();
    openMenu(version);
    // Called by id because the menu has no entry for it: an exportable version offers only the
    // copy and Cancel. Opening the menu beforehand gives the handler its version.
    handler.handleAction(QStringLiteral("ResetAction"));
    EXPECT_FALSE(QFile::exists(path));
    // The save may come after the action returns, so the second stack is opened only when the
    // context has no changes left.
    ASSERT_TRUE(waitFor([&]() { return !context->hasChanges(); }));

    OVPersistency reopened;
    const QList<OVManagedObject *> found = reopened.managedObjectContext()->fetchObjectsForEntityName(QStringLiteral("DocumentVersion"));
    // Exactly one, which also requires that no versions from other tests are in the store.
    ASSERT_EQ(found.size(), 1);
    auto *stored = static_cast<DocumentVersion *>(found.first());
    EXPECT_FALSE(stored->isDownloaded().toBool());
    EXPECT_EQ(stored->fileSize().toLongLong(), 0);
    EXPECT_FALSE(stored->isIndexed());
    EXPECT_FALSE(stored->lastSyncDate().isValid());
}

}

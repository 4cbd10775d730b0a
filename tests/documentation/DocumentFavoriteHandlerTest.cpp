// The documentation module's favourites handler over stored documents and their favourite
// records: which favourites it claims, what their rows show, and opening them.
#include "core/OVAlertPresenter.h"
#include "core/OVAppCoreServices.h"
#include "documentation/OVDocumentFavoriteHandler.h"
#include "model/Document.h"
#include "model/DocumentVersion.h"
#include "model/Favorite.h"
#include "model/Folder.h"
#include "model/OVPersistency.h"
#include "module/OVModule.h"
#include "module/OVModuleObjectDocumentation.h"
#include "module/OVModuleRootControllerProtocol.h"
#include "platform/foundation/OVClock.h"
#include "platform/store/OVManagedObjectContext.h"
#include "support/TestAppHome.h"

#include <gtest/gtest.h>

namespace {

// Both ways the handler can answer, opening through the root controller and showing an alert,
// append to the same list, so one comparison of events also proves that the other answer did not
// occur.
struct FavoriteHandlerRecorder : QObject, OVModuleRootControllerProtocol, OVAlertPresenter
{
    QStringList events;
    void openWithModuleObject(const OVModuleObject &object) override
    {
        // The result of the cast is used directly, so these tests rely on the handler passing a
        // Document as the module object.
        events << QStringLiteral("open ") + dynamic_cast<Document *>(object.moduleObject())->displayName();
    }
    void showAlertWithTitle(const QString &title, const QString &message) override { events << title + QStringLiteral(": ") + message; }
    // The callback is dropped, so a question asked here would never get an answer.
    void confirmWithTitle(const QString &, const QString &, const QString &, const QString &, std::function<void(bool)>) override {}
    void showMessageAlertOnTop() override {}
};

class DocumentFavoriteHandlerTest : public TestAppHomeFixture
{
protected:
    void SetUp() override
    {
        TestAppHomeFixture::SetUp();
        // The lambda reads the member at each call, so a test that changes now moves the clock at
        // once.
        OVClock::setTimeSource([this] { return now; });
        context = OVPersistency::sharedPersistency()->managedObjectContext();
        documentation.setName(QStringLiteral("moduleDocumentation"));
        documentation.setTitle(QStringLiteral("Library"));
        // The name and the present flag are read at lookup time, so a test can make the module
        // disappear after the handler has been set up.
        OVAppCoreServices::current().moduleByName = [this](const QString &name) -> OVModule * {
            return name == documentation.name() && present ? &documentation : nullptr;
        };
        OVAlertPresenter::setCurrent(&recorder);
        handler.setModuleRootController(&recorder);
    }
    void TearDown() override
    {
        // The presenter, the module lookup and the time source all refer to members of this
        // fixture, so they are cleared before those members are destroyed.
        OVAlertPresenter::setCurrent(nullptr);
        OVAppCoreServices::reset();
        OVClock::setTimeSource({});
        TestAppHomeFixture::TearDown();
    }
    // Passing nullopt for downloaded leaves the attribute unset, which is a different state from
    // storing false.
    Document *document(const QString &name, std::optional<bool> downloaded, Folder *folder = nullptr)
    {
        Document *d = Document::insertNewObjectInContext(context);
        d->setDisplayName(name);
        d->setFileName(name + QStringLiteral(".pdf"));
        d->setParentFolder(folder);
        DocumentVersion *v = DocumentVersion::insertNewObjectInContext(context);
        v->setRevisionNumber(QStringLiteral("12"));
        if (downloaded)
            v->setIsDownloaded(*downloaded);
        d->addVersionsObject(v);
        // The version is linked twice: as a member of the versions and as the last version, which
        // the rows depend on.
        d->setLastVersion(v);
        // A favourite is inserted only if the document has none, so each document ends up with a
        // single record.
        if (!d->favorite())
            d->insertFavorite();
        return d;
    }

    QDateTime now = QDateTime(QDate(2026, 3, 9), QTime(10, 30), Qt::UTC);
    OVManagedObjectContext *context = nullptr;
    OVModule documentation;
    bool present = true;
    FavoriteHandlerRecorder recorder;
    OVDocumentFavoriteHandler handler;
};

TEST_F(DocumentFavoriteHandlerTest, ClaimsPlainDocumentsButNotThoseOfNoticesOrMemos)
{
    Folder *notices = Folder::insertNewObjectInContext(context);
    notices->setFolderID(QStringLiteral("n"));
    // This flag on the parent folder is what separates the two documents; otherwise they differ
    // only in name.
    notices->setIsNoticesSubfolder(true);
    Document *plain = document(QStringLiteral("Manual"), true);
    Document *notice = document(QStringLiteral("Notice"), true, notices);
    EXPECT_TRUE(handler.canHandleFavorite(plain->favorite()));
    EXPECT_FALSE(handler.canHandleFavorite(notice->favorite()));
    EXPECT_TRUE(handler.canOpenFavorite(notice->favorite())) << "opening does not depend on the tree";
    EXPECT_FALSE(handler.canHandleFavorite(nullptr));

    EXPECT_TRUE(handler.canHandleFavoriteType(QStringLiteral("Document")));
    EXPECT_EQ(handler.titleForFavoriteType(QStringLiteral("Document")), QStringLiteral("Library"));
    EXPECT_EQ(handler.titleForFavoriteType(QStringLiteral("LinkListItem")), QString());
    // The same question was answered with "Library" just above, so the empty title now shows that
    // the module is looked up on each call and not remembered.
    present = false;
    EXPECT_EQ(handler.titleForFavoriteType(QStringLiteral("Document")), QString());
}

TEST_F(DocumentFavoriteHandlerTest, RowsShowLastOpenedInUtcRevisionAndWhetherOnTheDevice)
{
    Document *opened = document(QStringLiteral("Opened"), true);
    // Eight days before 9 March 2026 is 1 March, the date text expected below.
    opened->favorite()->setLastOpened(now.addDays(-8));
    const std::optional<OVFavoritesCellDescriptor> row = handler.cellDescriptorForFavorite(opened->favorite());
    ASSERT_TRUE(row);
    EXPECT_EQ(row->title, QStringLiteral("Opened"));
    EXPECT_EQ(row->lastOpenedText, QStringLiteral("2026-03-01"));
    EXPECT_FALSE(row->lastOpenedImage.isNull());
    EXPECT_EQ(row->revisionText, QStringLiteral("12"));
    EXPECT_FALSE(row->revisionImage.isNull());
    EXPECT_TRUE(row->enabled);

    // Two missing values are tested in one row: no last opened date gives an empty text and a null
    // image, and an unset download state disables the row just as it would for a document not on
    // the device.
    const std::optional<OVFavoritesCellDescriptor> never = handler.cellDescriptorForFavorite(document(QStringLiteral("Never"), std::nullopt)->favorite());
    ASSERT_TRUE(never);
    EXPECT_TRUE(never->lastOpenedText.isEmpty());
    EXPECT_TRUE(never->lastOpenedImage.isNull());
    EXPECT_FALSE(never->enabled);

    // Created without the helper, because the helper attaches a last version to each document.
    Document *bare = Document::insertNewObjectInContext(context);
    if (!bare->favorite())
        bare->insertFavorite();
    EXPECT_FALSE(handler.cellDescriptorForFavorite(bare->favorite())) << "no last version, no row";
}

TEST_F(DocumentFavoriteHandlerTest, OpensADownloadedDocumentAndExplainsAnyOther)
{
    handler.openFavorite(document(QStringLiteral("Here"), true)->favorite());
    // Comparing the whole list also shows that no alert came with the opening.
    EXPECT_EQ(recorder.events, QStringList{QStringLiteral("open Here")});
    recorder.events.clear();
    handler.openFavorite(document(QStringLiteral("Away"), false)->favorite());
    EXPECT_EQ(recorder.events, QStringList{QStringLiteral("Download document: Document cannot be opened, it has to be downloaded first")});
    recorder.events.clear();
    handler.openFavorite(nullptr);
    // A null favourite still produces exactly one event; its wording is left open here.
    EXPECT_EQ(recorder.events.size(), 1);
}

} // namespace

#include "AppCoreFixture.h"

#include "appcore/OVAppURLHandler.h"
#include "documentation/OVDocumentModuleURLHandler.h"
#include "model/Document.h"
#include "module/OVModule.h"
#include "model/DocumentVersion.h"
#include "model/Folder.h"
#include "module/OVModuleObjectDocumentation.h"
#include "module/OVModuleObjectFolder.h"
#include "module/OVModuleRootControllerProtocol.h"
#include "platform/store/OVManagedObjectContext.h"

namespace {

// Takes the place of the modules' screens and notes what it was told to open. The last... fields
// describe the latest document alone and are overwritten as a whole, so a value absent from a link
// shows up as empty and not as the one before.
class RecordingRootController : public QObject, public OVModuleRootControllerProtocol
{
public:
    void openWithModuleObject(const OVModuleObject &object) override
    {
        // Folder and search links arrive as the same type; a search text that is set, even an
        // empty one, marks the search.
        if (const auto *folderObject = dynamic_cast<const OVModuleObjectFolder *>(&object)) {
            forwarded << (folderObject->searchText() ? QStringLiteral("search") : QStringLiteral("folderview"));
            return;
        }
        const auto *documentObject = dynamic_cast<const OVModuleObjectDocumentation *>(&object);
        // ASSERT_NE leaves this method alone, not the calling test, but that is enough to keep the
        // lines below from using a null pointer.
        ASSERT_NE(documentObject, nullptr);
        opened << dynamic_cast<Document *>(object.moduleObject())->fileID();
        lastPage = documentObject->page();
        lastSearch = documentObject->searchText();
        lastChapter = documentObject->chapterId();
    }
    QStringList opened;
    QStringList forwarded;
    std::optional<int> lastPage;
    std::optional<QString> lastSearch;
    std::optional<QString> lastChapter;
};

}

class DocumentLinks : public AppCoreFixture
{
protected:
    void SetUp() override
    {
        AppCoreFixture::SetUp();
        // The registry builds its modules from this preference, so the list has to be set before
        // reloadModules and the modules have to exist before their handlers are fetched below.
        preferences()->setAvailableModules({moduleEntry("OVModuleDocumentation", "moduleDocumentation", "1"),
                                            moduleEntry("OVModuleNotices", "moduleNotices", "1")});
        OVModuleManager::sharedModuleManager()->reloadModules();
        OVManagedObjectContext *context = OVPersistency::sharedPersistency()->managedObjectContext();
        Document *manual = Document::insertNewObjectInContext(context);
        ASSERT_NE(manual, nullptr);
        manual->setFileID("42");
        manual->setFileName("Manual.pdf");
        Folder *ops = Folder::insertNewObjectInContext(context);
        ops->setFolderID("7");
        ops->setFolderName("Ops Folder");
        // Gives the document the path "Ops Folder/Manual.pdf", by which a link without a server id
        // can find it.
        manual->setParentFolder(ops);
        DocumentVersion *version = DocumentVersion::insertNewObjectInContext(context);
        version->setIsDownloaded(true);
        manual->addVersionsObject(version);
        manual->setLastVersion(version);
        ASSERT_TRUE(context->save());
        for (const char *name : {"moduleDocumentation", "moduleNotices"}) {
            // The cast is unchecked: both modules must hand out this handler class. They share one
            // recorder, so it cannot tell which of the two modules opened a document.
            auto *handler = static_cast<OVDocumentModuleURLHandler *>(
                OVModuleManager::sharedModuleManager()->moduleByName(name)->moduleAppURLHandler());
            handler->setModuleRootController(&root);
        }
    }
    bool open(const QString &url) { return handler.openURL(QUrl(url), {}); }

    OVAppURLHandler handler;
    RecordingRootController root;
};

TEST_F(DocumentLinks, ViewerLinksOpenTheDocumentWithPageSearchAndChapter)
{
    EXPECT_TRUE(open("orvanta://documentation/viewer?serverid=42&page=3&searchtext=Fuel"));
    EXPECT_EQ(root.opened, QStringList{"42"});
    // Links count pages from 1 and the module object from 0: page=3 arrives as 2.
    EXPECT_EQ(root.lastPage, 2);
    EXPECT_EQ(root.lastSearch, QString("Fuel"));

    // The same document by its path: %20 stands for the space in the folder's name, and manual.PDF
    // finds Manual.pdf because case does not matter. With no page in the link, lastPage must be
    // empty and not keep the 2 from above.
    EXPECT_TRUE(open("orvanta://notices/viewer/Ops%20Folder/manual.PDF?chapterid=c2"));
    EXPECT_EQ(root.opened, (QStringList{"42", "42"}));
    EXPECT_EQ(root.lastChapter, QString("c2"));
    EXPECT_FALSE(root.lastPage.has_value());

    EXPECT_TRUE(open("orvanta://documentation/folderview?serverid=7"));
    EXPECT_TRUE(open("orvanta://documentation/search?searchtext=ice&view=1"));
    QCoreApplication::processEvents(); // folder targets reach the screen on a later pass
    EXPECT_EQ(root.forwarded.size(), 2);
    EXPECT_TRUE(root.forwarded.contains("search"));
    EXPECT_TRUE(presenter.alerts.isEmpty());
}

TEST_F(DocumentLinks, UnknownDocumentsFormsAndClimbingPathsOpenNothing)
{
    // An unknown id, no target at all, an unknown form, then paths with climbing or empty parts;
    // %2E%2E is ".." in percent form. The document paths end in the name of the stored file, so a
    // look-up that went by the last part alone would open it and fail the test.
    const QStringList links = {
        "orvanta://documentation/viewer?serverid=99",
        "orvanta://documentation/viewer",
        "orvanta://documentation/teleport",
        "orvanta://documentation/viewer/../../../etc/Manual.pdf",
        "orvanta://documentation/viewer/%2E%2E/Manual.pdf",
        "orvanta://documentation/viewer/a//Manual.pdf",
        "orvanta://documentation/folderview/%2E%2E/secret",
    };
    for (const QString &link : links) {
        SCOPED_TRACE(link.toStdString());
        // Cleared for each link, so that the count of one below belongs to this link.
        presenter.alerts.clear();
        EXPECT_TRUE(open(link)) << "the module took the link and reports by itself";
        ASSERT_EQ(presenter.alerts.size(), 1);
        EXPECT_TRUE(presenter.alerts.first().message.startsWith("Could not find resource: "));
    }
    EXPECT_TRUE(root.opened.isEmpty());
    EXPECT_TRUE(root.forwarded.isEmpty());
}

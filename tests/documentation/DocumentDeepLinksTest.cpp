// Links of the documentation and notices modules, through the app's URL handler as they arrive
// from outside: encoded, upper case, trailing "/", hostile; each ends in its target handed to the
// root screen or in the one "Could not find resource" alert.
#include "appcore/AppCoreFixture.h"

#include "appcore/OVAppURLHandler.h"
#include "appcore/OVModuleManager.h"
#include "documentation/OVDocumentModuleURLHandler.h"
#include "model/Document.h"
#include "model/DocumentVersion.h"
#include "model/Folder.h"
#include "module/OVModule.h"
#include "module/OVModuleObjectDocumentation.h"
#include "module/OVModuleObjectFolder.h"
#include "module/OVModuleRootControllerProtocol.h"
#include "documentation/screens/OVDocumentSplitViewController.h"
#include "platform/store/OVManagedObjectContext.h"
#include "shell/MainTabDefinition.h"
#include "shell/MainWindowViewControllerFactory.h"
#include "support/TestScreens.h"
#include "ui/OVAlertController.h"
#include "ui/OVNavigationController.h"

namespace {

// What the root screen was handed, as one line per object.
class DeepLinkRecordingRoot : public QObject, public OVModuleRootControllerProtocol
{
public:
    // Tells the two object kinds apart by dynamic_cast and writes a different line for each. The
    // order of the tests matters, because whatever is not a folder object is read as a
    // documentation object.
    void openWithModuleObject(const OVModuleObject &object) override
    {
        if (const auto *folder = dynamic_cast<const OVModuleObjectFolder *>(&object)) {
            // Folder ids are joined with "/" in the order the handler lists them, outermost first:
            // a link to "uml" inside "ops" reads "ops/uml". A link without folders, such as a
            // search, leaves the part after "folders=" empty.
            QStringList names;
            for (Folder *f : folder->folders())
                names << f->folderID();
            // An absent value is written as "-", so it stays distinct from a value that is there
            // but zero or empty: view mode 0 gives "view=0", no view mode gives "view=-".
            received << QStringLiteral("folders=%1 search=%2 view=%3")
                            .arg(names.join(QLatin1Char('/')), folder->searchText().value_or(QStringLiteral("-")),
                                 folder->viewMode() ? QString::number(*folder->viewMode()) : QStringLiteral("-"));
            return;
        }
        // Precondition: an object that is not a folder object is a documentation object, and its
        // moduleObject() is a Document.
        const auto *document = dynamic_cast<const OVModuleObjectDocumentation *>(&object);
        received << QStringLiteral("document=%1 page=%2 search=%3 chapter=%4")
                        .arg(dynamic_cast<Document *>(object.moduleObject())->fileID(),
                             document->page() ? QString::number(*document->page()) : QStringLiteral("-"),
                             document->searchText().value_or(QStringLiteral("-")), document->chapterId().value_or(QStringLiteral("-")));
    }
    // One entry per call. follow() joins the entries with "|", so a link that opened its target
    // twice would read "a|b" and fail the comparison.
    QStringList received;
};

// Runs links against two modules and a small folder tree. The tests differ in what stands as the
// root controller: the recorder, the real document screen, or nothing.
class DocumentDeepLinksTest : public AppCoreFixture
{
protected:
    void SetUp() override
    {
        AppCoreFixture::SetUp();
        // The entries have to be in the preferences before reloadModules(), because the handlers
        // are looked up by these module names afterwards.
        preferences()->setAvailableModules({moduleEntry("OVModuleDocumentation", "moduleDocumentation", "1"),
                                            moduleEntry("OVModuleNotices", "moduleNotices", "1")});
        OVModuleManager::sharedModuleManager()->reloadModules();
        context = OVPersistency::sharedPersistency()->managedObjectContext();
        // Two top-level folders each hold a "manual.pdf", T1 and O1, so the file name alone does
        // not say which is meant. A path has to name the folder, and "viewer/manual.pdf" is
        // expected to end in the alert.
        Folder *training = folder(QStringLiteral("training"), QStringLiteral("Training"), nullptr);
        Folder *ops = folder(QStringLiteral("ops"), QStringLiteral("Ops"), nullptr);
        Folder *umlaut = folder(QStringLiteral("uml"), QStringLiteral("Übungen Flug"), ops);
        // Two folders share a name and a parent. A path cannot tell them apart, and the table
        // expects twin1 for the path and for serverid=twin2 alike.
        Folder *twin1 = folder(QStringLiteral("twin1"), QStringLiteral("Twin"), ops);
        Folder *twin2 = folder(QStringLiteral("twin2"), QStringLiteral("Twin"), ops);
        document(QStringLiteral("T1"), QStringLiteral("manual.pdf"), training, true);
        document(QStringLiteral("O1"), QStringLiteral("manual.pdf"), ops, true);
        document(QStringLiteral("U1"), QStringLiteral("Checkliste Eis.pdf"), umlaut, true);
        // std::nullopt leaves the downloaded flag unset, which is a third state beside true and
        // false. The table expects UNSET to be refused when asked for by id but opened when asked
        // for by path, while MISSING, with false, is refused by path.
        document(QStringLiteral("UNSET"), QStringLiteral("unset.pdf"), ops, std::nullopt);
        document(QStringLiteral("MISSING"), QStringLiteral("missing.pdf"), ops, false);
        document(QStringLiteral("TW1"), QStringLiteral("a.pdf"), twin1, true);
        document(QStringLiteral("TW2"), QStringLiteral("b.pdf"), twin2, true);
        // A failed save is fatal here, and GoogleTest then skips the test body, so no link is
        // judged against a half-built library.
        ASSERT_TRUE(context->save());
        // Both modules report to the same recorder, so a recorded line does not show which of the
        // two took the link.
        for (const char *name : {"moduleDocumentation", "moduleNotices"})
            handlerOf(name)->setModuleRootController(&root);
    }
    static OVDocumentModuleURLHandler *handlerOf(const char *module)
    {
        // The cast is unchecked, so the name must belong to a loaded module whose URL handler is
        // an OVDocumentModuleURLHandler. That holds for the two modules entered in SetUp.
        return static_cast<OVDocumentModuleURLHandler *>(OVModuleManager::sharedModuleManager()->moduleByName(module)->moduleAppURLHandler());
    }
    Folder *folder(const QString &id, const QString &name, Folder *parent)
    {
        // A null parent makes a top-level folder. Nothing is saved here; SetUp saves the whole
        // tree at once.
        Folder *f = Folder::insertNewObjectInContext(context);
        f->setFolderID(id);
        f->setFolderName(name);
        f->setParentFolder(parent);
        return f;
    }
    void document(const QString &id, const QString &fileName, Folder *parent, std::optional<bool> downloaded)
    {
        Document *d = Document::insertNewObjectInContext(context);
        d->setFileID(id);
        d->setFileName(fileName);
        d->setParentFolder(parent);
        DocumentVersion *v = DocumentVersion::insertNewObjectInContext(context);
        // Without a value the setter is not called at all, which keeps "unset" apart from "false".
        if (downloaded)
            v->setIsDownloaded(*downloaded);
        // The version is both added to the document's set and named as its last one; these are two
        // separate relations, and the second is not left to follow from the first.
        d->addVersionsObject(v);
        d->setLastVersion(v);
    }
    // The app's handler takes every link of the module's scheme; what happened is in root and alerts.
    QString follow(const QString &url)
    {
        // Both records are emptied first, so the result belongs to this link alone and the links
        // of a table can share one fixture.
        root.received.clear();
        presenter.alerts.clear();
        urlHandler.openURL(QUrl(url), {});
        // Gives queued events one turn before the result is read.
        QCoreApplication::processEvents();
        // An alert takes precedence over anything the root received, and only the first one is
        // reported. An empty result therefore means that there was neither an alert nor a handed
        // object.
        if (!presenter.alerts.isEmpty())
            return QStringLiteral("alert ") + presenter.alerts.first().message;
        return root.received.join(QLatin1Char('|'));
    }

    OVManagedObjectContext *context = nullptr;
    OVAppURLHandler urlHandler;
    DeepLinkRecordingRoot root;
};

TEST_F(DocumentDeepLinksTest, EncodedLinksReachTheirTargetsOrTheOneAlert)
{
    // Pages count from 1 in a link and from 0 in the object: page=3 becomes 2 and page=1 becomes
    // 0. Values below 1 and text that is no number end at 0 as well, whereas a link without a page
    // carries none and shows "-".
    const struct
    {
        const char *url;
        // The exact text follow() must return. In the alerts the path appears in lower case and
        // without its query, so "viewer/Ops/missing.pdf" is reported as
        // "documentation/viewer/ops/missing.pdf".
        const char *result;
    } cases[] = {
        {"orvanta://documentation/viewer?serverid=T1&page=3", "document=T1 page=2 search=- chapter=-"},
        {"orvanta://documentation/viewer?serverid=T1&page=1", "document=T1 page=0 search=- chapter=-"},
        {"orvanta://documentation/viewer?serverid=T1&page=0", "document=T1 page=0 search=- chapter=-"},
        {"orvanta://documentation/viewer?serverid=T1&page=-3", "document=T1 page=0 search=- chapter=-"},
        {"orvanta://documentation/viewer?serverid=T1&page=x", "document=T1 page=0 search=- chapter=-"},
        {"orvanta://documentation/viewer?serverid=T1&searchtext=De%20Icing", "document=T1 page=- search=De Icing chapter=-"},
        {"orvanta://documentation/viewer/Training/manual.pdf", "document=T1 page=- search=- chapter=-"},
        {"orvanta://documentation/viewer/Ops/manual.pdf?chapterid=c2", "document=O1 page=- search=- chapter=c2"},
        {"orvanta://DOCUMENTATION/VIEWER/OPS/MANUAL.PDF", "document=O1 page=- search=- chapter=-"},
        {"orvanta://documentation/viewer/Ops/%C3%9Cbungen%20Flug/Checkliste%20Eis.pdf", "document=U1 page=- search=- chapter=-"},
        {"orvanta://notices/viewer?serverid=O1", "document=O1 page=- search=- chapter=-"},
        {"orvanta://documentation/viewer?serverid=UNSET", "alert Could not find resource: documentation/viewer"},
        {"orvanta://documentation/viewer/Ops/unset.pdf", "document=UNSET page=- search=- chapter=-"},
        {"orvanta://documentation/viewer/Ops/missing.pdf", "alert Could not find resource: documentation/viewer/ops/missing.pdf"},
        {"orvanta://documentation/viewer/manual.pdf", "alert Could not find resource: documentation/viewer/manual.pdf"},
        {"orvanta://documentation/folderview/ops/%C3%BCbungen%20flug", "folders=ops/uml search=- view=0"},
        {"orvanta://documentation/folderview/Ops/Twin", "folders=ops/twin1 search=- view=0"},
        {"orvanta://documentation/folderview?serverid=twin2", "folders=ops/twin1 search=- view=0"},
        {"orvanta://documentation/folderview/Ops/", "alert Could not find resource: documentation/folderview/ops/"},
        {"orvanta://documentation/search?searchtext=Anti%20Ice&view=2", "folders= search=Anti Ice view=2"},
        {"orvanta://documentation/search?searchtext=ice&view=two", "folders= search=ice view=-"},
        {"orvanta://documentation/search?view=2", "alert Could not find resource: documentation/search"},
        {"orvanta://documentation/search?searchtext=", "alert Could not find resource: documentation/search"},
        {"orvanta://documentation/view/12", "folders= search=- view=12"},
        {"orvanta://documentation/view/+", "alert Could not find resource: documentation/view/+"},
        {"orvanta://documentation/view/", "alert Could not find resource: documentation/view/"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(follow(QString::fromUtf8(c.url)).toStdString(), std::string(c.result));
    }
}

TEST_F(DocumentDeepLinksTest, HostileLinksEndInTheAlertWithoutHanging)
{
    // 102400 characters, used once as a search text and once as a file name.
    const QString huge = QString(100 * 1024, QLatin1Char('a'));
    // The dotted paths name a "manual.pdf" that exists in Training, so a handler that resolved
    // ".." would open T1 instead of alerting. The last link's number is larger than a 64-bit
    // integer can hold, so it must be refused rather than wrapped into some view mode.
    const QStringList links = {
        QStringLiteral("orvanta://documentation/search?searchtext=") + huge,
        QStringLiteral("orvanta://documentation/viewer/Ops/") + huge + QStringLiteral(".pdf"),
        QStringLiteral("orvanta://documentation/viewer/Ops/manual%00.pdf"),
        QStringLiteral("orvanta://documentation/viewer/Ops/../Training/manual.pdf"),
        QStringLiteral("orvanta://documentation/viewer/%2E%2E/manual.pdf"),
        QStringLiteral("orvanta://documentation/folderview/Ops/%2E"),
        QStringLiteral("orvanta://documentation/viewer/Ops/%3Cb%3Ebold%3C%2Fb%3E.pdf"),
        QStringLiteral("orvanta://documentation/view/99999999999999999999999"),
    };
    for (const QString &link : links) {
        // Cut to 120 characters, since otherwise a failure would print the whole 100 KiB link.
        SCOPED_TRACE(link.left(120).toStdString());
        const QString result = follow(link);
        // The search link is the exception in this list: its text must reach the root unshortened,
        // so the full string is compared.
        if (link.contains(QLatin1String("search?")))
            EXPECT_EQ(result, QStringLiteral("folders= search=%1 view=-").arg(huge)) << "a long search is the screen's to refuse";
        else
            EXPECT_TRUE(result.startsWith(QLatin1String("alert Could not find resource: "))) << result.left(200).toStdString();
    }
    EXPECT_EQ(presenter.alerts.value(0).message.contains(QLatin1String("<b>")), false);
}

// The view link with 12 reaches the documentation tab's own screen, which refuses a mode its
// filter list does not offer and switches to one it does.
TEST_F(DocumentDeepLinksTest, AViewModeTheFilterListLacksIsRefusedByTheDocumentationScreen)
{
    // The filter list offers 0, 1 and 2, so 12 lies outside it. Starting from mode 0 gives the
    // check after the refusal a known value to find again.
    preferences()->setObject(QVariantList{0, 1, 2}, QStringLiteral("documentationViewFilter"));
    preferences()->setDocumentationLastViewMode(0);
    const MainTabDefinition *definition = nullptr;
    for (const MainTabDefinition &d : MainTabDefinition::allTabs())
        if (d.kind == MainTabKind::documentation)
            definition = &d;
    ASSERT_TRUE(definition);
    // The unique_ptr owns the tab, and with it the split view used below. If the factory returned
    // another type, the cast gives null and the next assertion stops the test.
    std::unique_ptr<OVNavigationController> tab(qobject_cast<OVNavigationController *>(MainWindowViewControllerFactory::makeTab(*definition)));
    ASSERT_TRUE(tab);
    auto *split = qobject_cast<OVDocumentSplitViewController *>(tab->rootViewController());
    ASSERT_TRUE(split);
    tab->resize(1180, 820);
    tab->show();
    TestWait::processEventsFor(50);
    // The real screen takes the recorder's place for the documentation module, so these links act
    // on the screen and leave nothing in root.received.
    handlerOf("moduleDocumentation")->setModuleRootController(split);

    urlHandler.openURL(QUrl(QStringLiteral("orvanta://documentation/view/12")), {});
    OVAlertController *refused = nullptr;
    // The condition also stores the alert it finds, so the pointer clicked below is the one that
    // ended the wait.
    ASSERT_TRUE(TestWait::until([&] { return (refused = TestScreens::alertTitled(QStringLiteral("Documentation filter does not exist"))) != nullptr; }));
    EXPECT_TRUE(presenter.alerts.isEmpty()) << "the link itself was taken";
    TestScreens::clickAlertButton(refused, QStringLiteral("OK"));
    EXPECT_EQ(preferences()->documentationLastViewMode(), 0);

    // The counterpart with an offered mode: the stored preference changes from 0 to 2 and no alert
    // of that title appears.
    urlHandler.openURL(QUrl(QStringLiteral("orvanta://documentation/view/2")), {});
    EXPECT_TRUE(TestWait::until([&] { return preferences()->documentationLastViewMode() == 2; }));
    EXPECT_FALSE(TestScreens::alertTitled(QStringLiteral("Documentation filter does not exist")));
    // The handler has to let go of the split view before the tab is destroyed at the end of this
    // scope.
    handlerOf("moduleDocumentation")->setModuleRootController(&root);
}

TEST_F(DocumentDeepLinksTest, WithoutARootScreenValidLinksAreTakenAndShowNothing)
{
    for (const char *name : {"moduleDocumentation", "moduleNotices"})
        handlerOf(name)->setModuleRootController(nullptr);
    // An empty string from follow() is the expected result: nothing was handed over, yet the link
    // did not count as unknown either, which would have raised the alert.
    for (const char *url : {"orvanta://documentation/viewer?serverid=T1", "orvanta://documentation/folderview/Ops",
                            "orvanta://documentation/view/2"})
        EXPECT_EQ(follow(QString::fromLatin1(url)), QString()) << url;
    // The module's own check is case sensitive. A link may still write the module in capitals,
    // because QUrl lower-cases the host before any handler sees it.
    EXPECT_FALSE(handlerOf("moduleDocumentation")->canOpenResource(QStringLiteral("Documentation/view/2")));
    EXPECT_TRUE(handlerOf("moduleDocumentation")->canOpenResource(QStringLiteral("documentation/view/2")));
}

} // namespace

// Links of the documentation modules as another program hands them over, split into resource and
// query as the app's URL handler does and opened by the documentation module's own handler over a
// seeded store: documents by identifier and by path (twins of one file name in two folders, an
// umlaut, a document not on the device), folders, searches and view modes. Whatever the link, it
// ends in one object handed to the root screen or in the not-found alert.
#include "support/FuzzSupport.h"

#include "appcore/OVAppURLHandler.h"
#include "core/OVAlertPresenter.h"
#include "documentation/OVDocumentModuleURLHandler.h"
#include "model/Document.h"
#include "model/DocumentVersion.h"
#include "model/Folder.h"
#include "model/OVPersistency.h"
#include "module/OVModuleObject.h"
#include "module/OVModuleObjectDocumentation.h"
#include "module/OVModuleObjectFolder.h"
#include "module/OVModuleRootControllerProtocol.h"
#include "platform/store/OVManagedObjectContext.h"

#include <QCoreApplication>
#include <QUrl>
#include <cstdlib>

namespace {

class DocumentationLinkSilentPresenter : public OVAlertPresenter
{
public:
    void showAlertWithTitle(const QString &, const QString &) override { ++alerts; }
    void confirmWithTitle(const QString &, const QString &, const QString &, const QString &,
                          std::function<void(bool)> completion) override
    {
        completion(false);
    }
    void showMessageAlertOnTop() override {}
    int alerts = 0;
};

// Reads what it is handed as the documentation screen would.
class DocumentationLinkRoot : public QObject, public OVModuleRootControllerProtocol
{
public:
    void openWithModuleObject(const OVModuleObject &object) override
    {
        ++opened;
        if (const auto *folder = dynamic_cast<const OVModuleObjectFolder *>(&object)) {
            for (Folder *f : folder->folders())
                if (!f || f->folderID().isNull())
                    std::abort();
            return;
        }
        const auto *document = dynamic_cast<const OVModuleObjectDocumentation *>(&object);
        if (!document || !dynamic_cast<Document *>(object.moduleObject()))
            std::abort();
        if (document->page() && *document->page() < 0)
            std::abort();
    }
    int opened = 0;
};

void seedDocumentationLinkStore()
{
    OVManagedObjectContext *context = OVPersistency::sharedPersistency()->managedObjectContext();
    auto folder = [context](const char *id, const QString &name, Folder *parent) {
        Folder *f = Folder::insertNewObjectInContext(context);
        f->setFolderID(QString::fromLatin1(id));
        f->setFolderName(name);
        f->setParentFolder(parent);
        return f;
    };
    auto document = [context](const char *id, const QString &fileName, Folder *parent, int downloaded) {
        Document *d = Document::insertNewObjectInContext(context);
        d->setFileID(QString::fromLatin1(id));
        d->setFileName(fileName);
        d->setParentFolder(parent);
        DocumentVersion *v = DocumentVersion::insertNewObjectInContext(context);
        if (downloaded >= 0)
            v->setIsDownloaded(downloaded == 1);
        d->addVersionsObject(v);
        d->setLastVersion(v);
    };
    Folder *training = folder("training", QStringLiteral("Training"), nullptr);
    Folder *ops = folder("ops", QStringLiteral("Ops"), nullptr);
    Folder *umlaut = folder("uml", QStringLiteral("Übungen Flug"), ops);
    Folder *twin1 = folder("twin1", QStringLiteral("Twin"), ops);
    folder("twin2", QStringLiteral("Twin"), ops);
    // A folder that names itself as its parent's parent: walks must end.
    Folder *loopA = folder("loopA", QStringLiteral("Loop"), nullptr);
    Folder *loopB = folder("loopB", QStringLiteral("Loop"), loopA);
    loopA->setParentFolder(loopB);
    document("T1", QStringLiteral("manual.pdf"), training, 1);
    document("O1", QStringLiteral("manual.pdf"), ops, 1);
    document("U1", QStringLiteral("Checkliste Eis.pdf"), umlaut, 1);
    document("UNSET", QStringLiteral("unset.pdf"), ops, -1);
    document("MISSING", QStringLiteral("missing.pdf"), ops, 0);
    document("TW1", QStringLiteral("a.pdf"), twin1, 1);
    document("L1", QStringLiteral("l.pdf"), loopB, 1);
    if (!context->save())
        std::abort();
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzSupport::initialize();
    static DocumentationLinkSilentPresenter presenter;
    OVAlertPresenter::setCurrent(&presenter);
    static DocumentationLinkRoot root;
    static bool seeded = false;
    if (!seeded) {
        seedDocumentationLinkStore();
        seeded = true;
        // The seeded objects live in the shared store until the process ends: they are put away
        // then, with the store, so that the leak check at exit sees only what an input left (and
        // kept reachable for the checks after each input, below).
        std::atexit([] {
            // The replay's main has torn the application down by then; libFuzzer's has not.
            if (QCoreApplication::instance())
                FuzzSupport::settle();
            OVPersistency::resetSharedPersistency();
        });
    }

    const QUrl url(QString::fromUtf8(FuzzSupport::bytes(data, size)));
    const QString resource = OVAppURLHandler::resourceOfURL(url);
    const QVariantMap query = OVAppURLHandler::parseQueryString(url.query(QUrl::FullyEncoded));
    static OVDocumentModuleURLHandler documentation(QStringLiteral("documentation"));
    static OVDocumentModuleURLHandler notices(QStringLiteral("notices"));
    for (OVDocumentModuleURLHandler *handler : {&documentation, &notices}) {
        handler->setModuleRootController(&root);
        if (!handler->canOpenResource(resource))
            continue;
        OVError error;
        handler->openResource(resource, query, &error);
        // Folder targets arrive on a later pass of the main queue.
        FuzzSupport::settle();
        break;
    }
    FuzzSupport::keepStoreObjectsReachable(OVPersistency::sharedPersistency()->managedObjectContext());
    return 0;
}

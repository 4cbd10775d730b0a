// The document service's confirmations answer: the "read" records read from the body, then merged
// into the versions they name over a seeded store (a known version, one unknown), as a run
// applies them.
#include "support/FuzzSupport.h"

#include "documentation/sync/OVDocumentSynchronizer.h"
#include "model/Document.h"
#include "model/DocumentVersion.h"
#include "model/OVPersistency.h"
#include "platform/store/OVManagedObjectContext.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QJsonObject>
#include <cstdlib>

namespace {

class DocumentationConfirmationsReader : public OVDocumentSynchronizer
{
public:
    using OVDocumentSynchronizer::applyConfirmations;
    using OVDocumentSynchronizer::readConfirmations;
};

void seedDocumentationConfirmationsStore()
{
    OVManagedObjectContext *context = OVPersistency::sharedPersistency()->managedObjectContext();
    Document *document = Document::insertNewObjectInContext(context);
    document->setFileID(QStringLiteral("doc-1"));
    document->setFileName(QStringLiteral("manual.pdf"));
    DocumentVersion *version = DocumentVersion::insertNewObjectInContext(context);
    version->setOvUIID(QStringLiteral("version-1"));
    document->addVersionsObject(version);
    document->setLastVersion(version);
    if (!context->save())
        std::abort();
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzSupport::initialize();
    static bool seeded = false;
    if (!seeded) {
        seeded = true;
        seedDocumentationConfirmationsStore();
        std::atexit([] {
            if (QCoreApplication::instance())
                FuzzSupport::settle();
            OVPersistency::resetSharedPersistency();
        });
    }
    DocumentationConfirmationsReader synchronizer;
    bool notJSON = false;
    const std::optional<QList<QJsonObject>> records = synchronizer.readConfirmations(FuzzSupport::bytes(data, size), &notJSON);
    if (records && notJSON)
        std::abort();
    if (records) {
        bool answered = false;
        synchronizer.applyConfirmations(*records, [&answered](const std::optional<OVError> &) { answered = true; });
        // The store's save reports on a later pass of the main queue. Every answer is applied
        // and reported; none is left waiting.
        QDeadlineTimer deadline(10000);
        while (!answered && !deadline.hasExpired()) {
            FuzzSupport::settle();
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        if (!answered)
            std::abort();
    }
    FuzzSupport::settle();
    FuzzSupport::keepStoreObjectsReachable(OVPersistency::sharedPersistency()->managedObjectContext());
    return 0;
}

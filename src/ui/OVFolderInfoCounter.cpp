#include "ui/OVFolderInfoCounter.h"

#include "model/OVFolder.h"
#include "platform/foundation/OVDispatch.h"
#include "platform/store/OVEntityDescription.h"
#include "platform/store/OVManagedObject.h"
#include "platform/store/OVManagedObjectContext.h"

#include <QCoreApplication>

OVFolderInfoCounter::OVFolderInfoCounter() : m_generation(std::make_shared<std::atomic<quint64>>(0)) {}

void OVFolderInfoCounter::count(OVFolder *folder, QObject *receiver, Completion completion)
{
    if (!folder)
        return;
    const quint64 generation = ++*m_generation;
    std::shared_ptr<std::atomic<quint64>> current = m_generation;
    QPointer<QObject> guard(receiver);
    auto deliver = [guard, current, generation, completion](const QList<qint64> &counts) {
        OVDispatch::async([guard, current, generation, completion, counts]() {
            if (guard && current->load() == generation)
                completion(counts);
        });
    };

    auto *storeObject = dynamic_cast<OVManagedObject *>(folder);
    OVManagedObjectContext *context = storeObject ? storeObject->managedObjectContext() : nullptr;
    if (storeObject && context) {
        const QString entityName = storeObject->entity()->name();
        const QString folderID = folder->folderID();
        auto child = std::shared_ptr<OVManagedObjectContext>(new OVManagedObjectContext(OVManagedObjectContext::PrivateQueueConcurrencyType),
                                                             [](OVManagedObjectContext *c) {
                                                                 // A count still queued when the app ends is dropped with
                                                                 // the event queues, which must not be posted to then.
                                                                 if (QCoreApplication::closingDown())
                                                                     delete c;
                                                                 else
                                                                     c->deleteLater();
                                                             });
        child->setParentContext(context);
        OVManagedObjectContext *raw = child.get();
        raw->performBlock([raw, child, entityName, folderID, deliver]() {
            QList<qint64> counts;
            const QList<OVManagedObject *> found = raw->fetchObjectsForEntityName(entityName, QStringLiteral("folderID == %@"), {folderID});
            if (auto *childFolder = found.isEmpty() ? nullptr : dynamic_cast<OVFolder *>(found.first()))
                counts = childFolder->countItemsInFolderRec();
            deliver(counts);
            // The child context goes on the GUI thread, where it was made.
            OVDispatch::async([child]() {});
        });
        return;
    }
    // A folder that can hand out a count holding its nodes is counted through it, so a row
    // that goes (with the tree it showed) mid-count leaves nothing dangling.
    if (std::function<QList<qint64>()> detached = folder->detachedCount()) {
        OVDispatch::asyncGlobal([detached, deliver]() { deliver(detached()); });
        return;
    }
    OVDispatch::asyncGlobal([folder, deliver]() { deliver(folder->countItemsInFolderRec()); });
}

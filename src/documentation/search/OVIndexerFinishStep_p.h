#pragma once

#include "documentation/search/OVReadIndexOperation.h"
#include "model/OVIndexItem.h"
#include "model/OVPersistency.h"
#include "platform/foundation/OVBlockOperation.h"
#include "platform/logging/OVLog.h"
#include "platform/store/OVManagedObject.h"
#include "platform/store/OVManagedObjectContext.h"

#include <QFile>

// The step after an eForm's or web link's read: deletes the index file (when there is one) and,
// on the item's context, marks the item indexed only when its row was written, then saves.
inline OVOperation::Pointer ovIndexerFinishStep(const std::shared_ptr<OVReadIndexOperation> &read)
{
    std::weak_ptr<OVReadIndexOperation> weakRead = read;
    auto finish = OVBlockOperation::blockOperationWithBlock([weakRead] {
        const std::shared_ptr<OVReadIndexOperation> done = weakRead.lock();
        if (!done)
            return;
        if (!done->indexFilePath().isEmpty())
            QFile::remove(done->indexFilePath());
        OVManagedObjectContext *context = done->object()->managedObjectContext();
        context->performBlockAndWait([done, context] {
            done->indexItem()->setIsIndexed(!done->error().has_value());
            OVError error;
            if (context->hasChanges() && !OVPersistency::sharedPersistency()->saveChildContext(context, &error))
                OVLog::error(QStringLiteral("The index mark could not be saved: %1").arg(error.description()));
        });
    });
    finish->addDependency(read);
    return finish;
}

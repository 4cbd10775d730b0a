/*
 * Indexes web links straight from their stored fields, with a read operation and a finish step for
 * each link and no extraction before them.
 */
#include "documentation/search/OVIndexerWebLinks.h"

#include "documentation/search/OVIndexerFinishStep_p.h"
#include "model/CoreDataHelper.h"
#include "model/LinkListItem.h"

QList<OVOperation::Pointer> OVIndexerWebLinks::indexOperations(const std::function<bool()> &isCancelled)
{
    QList<OVOperation::Pointer> operations;
    const std::shared_ptr<OVIndexDatabase> database = indexDatabase();
    for (LinkListItem *link : CoreDataHelper::webLinksIndexed(false, managedObjectContext())) {
        if (isCancelled())
            break;
        // No index file path is set, as there is no file to read; the finish step skips its
        // deletion when the path is empty.
        auto read = std::make_shared<OVReadIndexOperation>(link);
        read->setIndexDatabase(database);
        operations << read << ovIndexerFinishStep(read);
    }
    return operations;
}

// Unmarks all links in a context of its own, so that the next run lists them again; rows are not
// touched.
void OVIndexerWebLinks::reset()
{
    markInFreshContext([](OVManagedObjectContext *context) {
        for (LinkListItem *link : CoreDataHelper::allWebLinksInContext(context))
            link->setIsIndexed(false);
    });
}

/*
 * Gives each downloaded, unindexed eForm a chain of three operations: extract the text to an index
 * file, read that file into the table, then clean up and mark. The mark is set by the finish step,
 * not by a delegate callback as for documents.
 */
#include "documentation/search/OVIndexerEForms.h"

#include "core/OVPathUtilities.h"
#include "documentation/search/OVCreateEFormIndexOperation.h"
#include "documentation/search/OVIndexerFinishStep_p.h"
#include "model/CoreDataHelper.h"
#include "model/EReport.h"
#include "platform/foundation/OVSafePath.h"

QList<OVOperation::Pointer> OVIndexerEForms::indexOperations(const std::function<bool()> &isCancelled)
{
    QList<OVOperation::Pointer> operations;
    const std::shared_ptr<OVIndexDatabase> database = indexDatabase();
    for (EReport *form : CoreDataHelper::eFormsIndexed(false, managedObjectContext())) {
        if (isCancelled())
            break;
        if (!form->isDownloaded())
            continue;
        OVError error;
        const QString indexPath = OVSafePath::childPath(OVPathUtilities::orvantaIndexFolderPath(),
                                                        form->ovUIID() + QStringLiteral(".indx"), &error);
        // A refused file name is passed over without a log line; the eForm stays unindexed and is
        // listed again in the next run.
        if (indexPath.isEmpty())
            continue;
        auto create = std::make_shared<OVCreateEFormIndexOperation>(form);
        create->setIndexFilePath(indexPath);
        auto read = std::make_shared<OVReadIndexOperation>(form);
        read->setIndexFilePath(indexPath);
        read->setIndexDatabase(database);
        read->addDependency(create);
        // Each step depends on the one before it, so the file is deleted only after the read is
        // done with it.
        operations << create << read << ovIndexerFinishStep(read);
    }
    return operations;
}

// Clears the marks only, on downloaded and other eForms alike, and leaves the table's rows alone.
// The next run then lists the eForms again.
void OVIndexerEForms::reset()
{
    markInFreshContext([](OVManagedObjectContext *context) {
        for (EReport *form : CoreDataHelper::allEReportsInManagedObjectContext(context))
            form->setIsIndexed(false);
    });
}

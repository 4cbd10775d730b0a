// Folder copies and topic merges, used when the briefing logic brings in a document of another
// package.
#include "model/arinc/ArincSubFolder.h"

#include "model/arinc/ArincTopic.h"

#include <algorithm>

void ArincSubFolder::copyDataFromArincSubFolder(const ArincSubFolder *other)
{
    if (!other)
        return;
    setTitle(other->title());
    setChanged(other->changed());
    // A changed text outside the known values is part of the folder as the server wrote it.
    setChangedText_(other->changedText_());
    setActiveDocument(other->activeDocument());
    setMandatory(other->mandatory());
    setConstraint(other->constraint());
    setDocumentActivatable(other->documentActivatable());
    setResetContraint(other->resetContraint());
    setResetReadStatus(other->resetReadStatus());
    setTransferPending(other->transferPending());
    mergeTopicsFromArincSubFolder(other);
}

void ArincSubFolder::mergeTopicsFromArincSubFolder(const ArincSubFolder *other)
{
    if (!other || other == this)
        return;
    QList<ArincTopic *> merged = topics();
    const QList<ArincTopic *> own = merged;
    for (ArincTopic *source : other->topics()) {
        const QString sourceName = source->name();
        const bool known = !sourceName.isNull()
                           && std::any_of(own.cbegin(), own.cend(), [&](ArincTopic *t) { return t->name() == sourceName; });
        if (known)
            continue;
        ArincTopic *copy = ArincTopic::insertNewObjectInContext(managedObjectContext());
        if (!copy)
            return;
        copy->copyDataFromArincTopic(source);
        merged.append(copy);
    }
    setTopics(merged);
}

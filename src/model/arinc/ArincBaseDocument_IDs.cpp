// Document ids of a flight folder.
#include "model/arinc/ArincBaseDocument.h"

#include "platform/store/OVManagedObjectContext.h"

#include <QSet>

#include <atomic>

QString ArincBaseDocument::nextDocumentIDInContext(OVManagedObjectContext *)
{
    // One counter serves the whole process, and its atomic increment gives concurrent callers
    // different numbers. The old value is used, so the first id is "newFile:1000" and the next
    // "newFile:1001".
    static std::atomic<qint64> counter{1000};
    return QStringLiteral("newFile:%1").arg(counter++);
}

QStringList ArincBaseDocument::allBaseDocumentIDsInContext(OVManagedObjectContext *context, OVError *error)
{
    if (!context) {
        OVError::fail(error, OVError(OVError::appDomain(), 1, QStringLiteral("Flight folder documents"),
                                     QStringLiteral("There is no object context to fetch from.")));
        return {};
    }
    OVError fetchError;
    const QList<OVManagedObject *> documents = context->executeFetchRequest(fetchRequest(), &fetchError);
    // A fetch failure is told by the error's title, because an empty list is also the normal
    // result for a context without documents.
    if (!fetchError.title().isEmpty()) {
        OVError::fail(error, fetchError);
        return {};
    }
    QStringList ids;
    QSet<QString> seen;
    for (OVManagedObject *object : documents) {
        const QString value = static_cast<ArincBaseDocument *>(object)->id();
        // Documents without an id are skipped, and the first occurrence keeps its place: a, b, a
        // gives a, b.
        if (value.isNull() || seen.contains(value))
            continue;
        seen.insert(value);
        ids.append(value);
    }
    return ids;
}

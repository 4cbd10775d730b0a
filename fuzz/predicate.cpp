// Conditions in the store's format language with bound arguments: parsed, written back as text,
// checked against entities, evaluated on an object in memory and run as a fetch on a real store.
#include "support/FuzzSupport.h"

#include "platform/store/OVFetchRequest.h"
#include "platform/store/OVManagedObject.h"
#include "platform/store/OVManagedObjectContext.h"
#include "platform/store/OVPredicate.h"

#include <QDateTime>
#include <QStringList>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzSupport::initialize();
    // One argument of each kind a format takes, twice over, so placeholders meet every kind.
    static const QVariantList arguments = [] {
        const QVariantList one = {QStringLiteral("name"), QVariant::fromValue<qint64>(42), 2.5, true,
                                  QStringList{QStringLiteral("a"), QStringLiteral("b")},
                                  QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC), QVariant(),
                                  QVariantList{1, QStringLiteral("x")}, QByteArray("\x00\x01", 2)};
        return one + one;
    }();
    const QString format = QString::fromUtf8(FuzzSupport::bytes(data, size));
    const OVPredicate predicate = OVPredicate::predicateWithFormat(format, arguments);
    if (predicate.isNull())
        return 0;
    OVPredicate::predicateWithFormat(predicate.predicateFormat(), arguments);
    const OVPredicate substituted = predicate.predicateWithSubstitutionVariables(
        {{QStringLiteral("name"), QStringLiteral("x")}, {QStringLiteral("count"), 3}});

    const std::unique_ptr<OVManagedObjectContext> context = FuzzSupport::makeStoreContext();
    for (const QString &entityName : {QStringLiteral("Document"), QStringLiteral("ArincDocument"), QStringLiteral("Briefing")}) {
        OVFetchRequest request(entityName);
        request.setPredicate(substituted);
        request.setFetchLimit(5);
        context->executeFetchRequest(request);
        context->countForFetchRequest(request);
        if (OVManagedObject *object = context->insertNewObjectForEntityForName(entityName)) {
            predicate.validateForEntity(object->entity());
            substituted.evaluateWithObject(object);
        }
    }
    return 0;
}

/*
 * Keeps one table for the whole process, from module name to taker, with each access made under
 * its mutex.
 */
#include "transfer/devices/OVProtocolFileTakers.h"
#include "platform/foundation/OVSeams.h"

#include <QHash>
#include <QMutex>

namespace {
struct OVProtocolFileTakerTable
{
    QMutex mutex;
    QHash<QString, OVProtocolFileTakers::Taker> takers;
};

OVProtocolFileTakerTable &protocolFileTakerTable()
{
    // Built on first use, so the order in which static objects are initialized does not matter.
    static OVProtocolFileTakerTable table;
    return table;
}
}

void OVProtocolFileTakers::setTaker(const QString &module, Taker taker)
{
    OVProtocolFileTakerTable &table = protocolFileTakerTable();
    QMutexLocker lock(&table.mutex);
    // An empty function is never stored, so an entry in the table means a taker that can be
    // called.
    if (taker)
        table.takers.insert(module, std::move(taker));
    else
        table.takers.remove(module);
}

bool OVProtocolFileTakers::hasTaker(const QString &module)
{
    OVProtocolFileTakerTable &table = protocolFileTakerTable();
    QMutexLocker lock(&table.mutex);
    return table.takers.contains(module);
}

// The transfer area keeps the files sent into it; the app's root puts its taker in place.
OV_SEAM(OVProtocolFileTakers::setTaker(transfer), OVProtocolFileTakers::hasTaker(QStringLiteral("transfer")),
        OVProtocolFileTakers::setTaker(QStringLiteral("transfer"), {}));

bool OVProtocolFileTakers::take(const QString &module, const QVariantMap &protocolMessage)
{
    // The taker is copied under the lock and called after its release. The mutex is not recursive,
    // so a taker that sets or asks for a taker would otherwise block itself.
    Taker taker;
    {
        OVProtocolFileTakerTable &table = protocolFileTakerTable();
        QMutexLocker lock(&table.mutex);
        taker = table.takers.value(module);
    }
    return taker && taker(protocolMessage);
}

#include "transfer/devices/OVProtocolFileTakers.h"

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
    static OVProtocolFileTakerTable table;
    return table;
}
}

void OVProtocolFileTakers::setTaker(const QString &module, Taker taker)
{
    OVProtocolFileTakerTable &table = protocolFileTakerTable();
    QMutexLocker lock(&table.mutex);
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

bool OVProtocolFileTakers::take(const QString &module, const QVariantMap &protocolMessage)
{
    Taker taker;
    {
        OVProtocolFileTakerTable &table = protocolFileTakerTable();
        QMutexLocker lock(&table.mutex);
        taker = table.takers.value(module);
    }
    return taker && taker(protocolMessage);
}

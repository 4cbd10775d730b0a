#include "model/OVModelIdentifiers.h"

#include <QUuid>

QString OVModelIdentifiers::newUUIDString()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

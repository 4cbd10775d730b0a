#include "network/LogData.h"

const QStringList &LogData::propertyNames()
{
    static const QStringList names{
        QStringLiteral("connectionID"), QStringLiteral("fileName"), QStringLiteral("filePath"),
        QStringLiteral("userName"), QStringLiteral("modified"), QStringLiteral("startTime"),
        QStringLiteral("endTime"), QStringLiteral("docVersion"), QStringLiteral("fileItemID"),
        QStringLiteral("fileHash"), QStringLiteral("status"), QStringLiteral("logTypeString"),
        QStringLiteral("documentRevision"), QStringLiteral("documentDisplayName"), QStringLiteral("appLink"),
        QStringLiteral("bundleVersion"), QStringLiteral("iconFile"), QStringLiteral("installDate"),
        QStringLiteral("installed"), QStringLiteral("iPadAppID"), QStringLiteral("iPadAppTitle"),
        QStringLiteral("iPadAppType"), QStringLiteral("revisionNo"), QStringLiteral("section"),
        QStringLiteral("updateName"), QStringLiteral("updateRuntime"), QStringLiteral("appEntryID"),
        QStringLiteral("ovID"), QStringLiteral("file"), QStringLiteral("device"), QStringLiteral("stateOld"),
        QStringLiteral("stateNew"), QStringLiteral("timeStamp")};
    return names;
}

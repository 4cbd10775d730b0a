/*
 * Deletes by the id captured at construction, between the start and finish reports. main itself is
 * overridden, so body stays empty; without a database or an id nothing is deleted, yet the finish
 * is still reported.
 */
#include "documentation/search/OVRemoveVersionIndexOperation.h"

#include "documentation/search/OVIndexDatabase.h"
#include "model/DocumentVersion.h"
#include "platform/logging/OVLog.h"

OVRemoveVersionIndexOperation::OVRemoveVersionIndexOperation(DocumentVersion *version)
    : OVIndexOperation(version), m_version(version), m_versionID(version ? version->ovUIID() : QString())
{
}

void OVRemoveVersionIndexOperation::main()
{
    notifyStartOperation();
    if (indexDatabase() && !m_versionID.isEmpty()) {
        OVError error;
        if (!indexDatabase()->removeEntry(m_versionID, &error))
            OVLog::error(QStringLiteral("The index entry of a document version could not be removed: %1").arg(error.description()));
    }
    notifyFinishOperation();
}

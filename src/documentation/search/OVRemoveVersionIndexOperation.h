#pragma once

#include "documentation/search/OVIndexOperation.h"

class DocumentVersion;

// Deletes one document version's row from the full-text table. The version's id is read when the
// operation is made (on the version's context queue), so the run touches no object and reports
// its start and finish on its own thread. A failing statement is logged; the operation still ends.
class OVRemoveVersionIndexOperation : public OVIndexOperation
{
    Q_OBJECT
public:
    explicit OVRemoveVersionIndexOperation(DocumentVersion *version);
    DocumentVersion *version() const { return m_version; }
    QString versionID() const { return m_versionID; }

    void main() override;

protected:
    void body() override {}

private:
    DocumentVersion *m_version = nullptr;
    QString m_versionID;
};

#pragma once

#include "documentation/search/OVIndexDatabase.h"
#include "documentation/search/OVIndexOperation.h"

#include <optional>

// Reads one item's index file into the full-text table: the item's row is replaced by one with
// its id, kind, metadata and the file's text (the empty text without an index file path, as for
// web links). A missing or undecodable file, or a failing statement, sets error and leaves the
// table as it was. The file itself is left for the indexer.
class OVReadIndexOperation : public OVIndexOperation
{
    Q_OBJECT
public:
    using OVIndexOperation::OVIndexOperation;

    // The empty text without a path; nullopt when the file can't be read or isn't UTF-8.
    std::optional<QString> indexFileContent() const;

    // Whether the row is committed by the write or joins the database's batch (whose committer
    // then marks the item).
    void setCommit(OVIndexDatabase::Commit commit) { m_commit = commit; }

protected:
    void body() override;

private:
    OVIndexDatabase::Commit m_commit = OVIndexDatabase::Commit::Now;
};

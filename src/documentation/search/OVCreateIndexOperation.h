#pragma once

#include "documentation/search/OVIndexOperation.h"

class QFile;

// Writes one item's text into its index file: the text goes to a temporary sibling (the final
// path plus a suffix) and replaces the final file in one rename only when the extraction
// succeeded, so a reader never sees a half-written or stale file. A failed extraction removes
// both files and sets error; a cancelled one leaves the temporary file and reports cancellation
// only.
class OVCreateIndexOperation : public OVIndexOperation
{
    Q_OBJECT
public:
    using OVIndexOperation::OVIndexOperation;

    enum class Extraction { Done, Cancelled, Failed };

    // The final path followed by the suffix ("t" for eForms, "_" for documentation files).
    QString tempIndexFilePath() const { return indexFilePath() + tempSuffix(); }

protected:
    virtual QString tempSuffix() const { return QStringLiteral("t"); }
    // Appends the item's text to the open file; on the item's context queue.
    virtual Extraction createIndex(QFile &file, OVError *error) = 0;
    void body() override;
    // An error titled with the operation's class name.
    OVError operationError(const QString &text) const;
};

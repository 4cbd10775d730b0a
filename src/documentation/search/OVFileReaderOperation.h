#pragma once

#include "documentation/search/OVFullTextSearchResult.h"
#include "platform/foundation/OVOperation.h"

#include <QMutex>
#include <optional>

// Searches one file for a text (OVTextNodeMatcher's rule) and keeps a result when at least one
// text node matches. The file is read in 4096-byte pieces on the operation's worker thread, with
// the cancellation checked before each piece; a cancelled operation, a file that can't be opened
// or read (logged as "OVStreamError") or one without a match ends without a result.
//
// The completion block runs on the worker thread that ran the operation, never on the GUI thread.
class OVFileReaderOperation : public OVOperation
{
    Q_OBJECT
public:
    explicit OVFileReaderOperation(const QString &filePath);

    QString filePath() const { return m_filePath; }
    QString searchString() const { return m_searchString; }
    void setSearchString(const QString &text) { m_searchString = text; }
    std::optional<OVFullTextSearchResult> searchResult() const;

    void main() override;

private:
    QString m_filePath;
    QString m_searchString;
    mutable QMutex m_resultLock;
    std::optional<OVFullTextSearchResult> m_searchResult;
};

// Each document of a briefing search is one file reader.
using OVBriefingFullTextSearchOperation = OVFileReaderOperation;

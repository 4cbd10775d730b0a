#pragma once

#include "documentation/search/OVFullTextSearchResult.h"
#include "network/OVAsynchronousOperation.h"

#include <QMutex>
#include <functional>
#include <optional>

// Searches one HTML file of an expanded HTML-zip document (OVTextNodeMatcher's rule). The
// cancellation is seen only before the file is read: a file whose search has begun is searched to
// the end. A missing file is skipped without calling the result handler; otherwise the handler,
// when set, runs once the file is searched, on the operation's thread.
class OVHTMLFileSearchOperation : public OVAsynchronousOperation
{
    Q_OBJECT
public:
    OVHTMLFileSearchOperation(const QString &searchString, const QString &filePath);

    QString searchString() const { return m_searchString; }
    QString filePath() const { return m_filePath; }
    std::optional<OVFullTextSearchResult> searchResult() const;
    void setResultHandler(std::function<void()> handler) { m_resultHandler = std::move(handler); }

    void main() override;

private:
    QString m_searchString;
    QString m_filePath;
    mutable QMutex m_resultLock;
    std::optional<OVFullTextSearchResult> m_searchResult;
    std::function<void()> m_resultHandler;
};

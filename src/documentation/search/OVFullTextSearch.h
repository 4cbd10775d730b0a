#pragma once

#include "platform/foundation/OVError.h"

#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class OVOperation;

// The search of one kind of item ("EReport", "LinkListItem"): finds the rows of that kind whose
// content or metadata holds the search text as a phrase (last word possibly a prefix) and writes
// the search text into the searchResult of each found item; the lists show the items that carry
// their search text. The text is never read as query syntax (OVFullTextQuery).
//
// Made and driven on the GUI thread. The completion is called once with false on the GUI thread
// after the marks are in the main context, or with true, on the caller's thread, at every cancel.
class OVFullTextSearch : public QObject
{
    Q_OBJECT
public:
    using CompletionHandler = std::function<void(bool cancelled)>;

    OVFullTextSearch(const QString &searchText, const QString &indexType, QObject *parent = nullptr);
    ~OVFullTextSearch() override;

    QString searchText() const { return m_searchText; }
    QString indexType() const { return m_indexType; }

    // A search text longer than the setting allows is refused before it reaches the index: the
    // completion is called with false, nothing is marked, and error() says why.
    void searchWithCompletionHandler(CompletionHandler completion);
    void cancel();
    const std::optional<OVError> &error() const { return m_error; }

private:
    void cancelOperations();

    QString m_searchText;
    QString m_indexType;
    CompletionHandler m_completion;
    std::optional<OVError> m_error;
    // This search's steps on the queue that all searches share.
    QList<std::weak_ptr<OVOperation>> m_operations;
};

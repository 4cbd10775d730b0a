#pragma once

#include "platform/foundation/OVError.h"
#include "platform/foundation/OVOperation.h"

#include <QString>
#include <functional>
#include <memory>
#include <optional>

class OVIndexDatabase;
class OVIndexItem;
class OVIndexOperationDelegate;
class OVManagedObject;

// Base of the operations that index one item (a document version, an eForm or a web link) on a
// module indexer's serial queue. The item belongs to a private-queue object-store context; an
// operation hands its body to that context and blocks its queue thread until the body has run,
// so the bodies of one indexer run one after another on the context's queue.
//
// The start report goes to the delegate on the operation's thread, the finish and cancel reports
// on the context's queue, from inside the body.
class OVIndexOperation : public OVOperation
{
    Q_OBJECT
public:
    // The object must adopt OVIndexItem (DocumentVersion, EReport, LinkListItem).
    explicit OVIndexOperation(OVManagedObject *object);

    OVManagedObject *object() const { return m_object; }
    OVIndexItem *indexItem() const { return m_item; }
    const std::optional<OVError> &error() const { return m_error; }
    void setError(const OVError &error) { m_error = error; }

    OVIndexOperationDelegate *delegate() const { return m_delegate; }
    void setDelegate(OVIndexOperationDelegate *delegate) { m_delegate = delegate; }
    QString indexFilePath() const { return m_indexFilePath; }
    void setIndexFilePath(const QString &path) { m_indexFilePath = path; }
    std::shared_ptr<OVIndexDatabase> indexDatabase() const { return m_database; }
    void setIndexDatabase(std::shared_ptr<OVIndexDatabase> database) { m_database = std::move(database); }

    void notifyStartOperation();
    void notifyFinishOperation();
    void notifyCancelOperation();

    void main() override;

protected:
    // The work, run on the item's context queue; it reports finish or cancellation itself.
    virtual void body() = 0;

private:
    OVManagedObject *m_object = nullptr;
    OVIndexItem *m_item = nullptr;
    std::optional<OVError> m_error;
    OVIndexOperationDelegate *m_delegate = nullptr;
    QString m_indexFilePath;
    std::shared_ptr<OVIndexDatabase> m_database;
};

#pragma once

#include <QObject>
#include <QString>
#include <memory>

class OVOperationQueue;
class OVUploadObjectDelegate;
class OVUploadOperation;
class OVUploadOperationObserverDelegate;

// Watches the upload operations of one queue and tells the upload objects' delegates and its own
// delegate when each starts and ends, and when the last one has ended.
class OVUploadOperationObserver : public QObject
{
    Q_OBJECT
public:
    OVUploadOperationObserver() = default;

    std::shared_ptr<OVOperationQueue> uploadOperationQueue() const { return m_queue; }
    void setUploadOperationQueue(const std::shared_ptr<OVOperationQueue> &queue) { m_queue = queue; }
    // Not owned.
    OVUploadOperationObserverDelegate *uploadOperationObserverDelegate() const { return m_delegate; }
    void setUploadOperationObserverDelegate(OVUploadOperationObserverDelegate *delegate) { m_delegate = delegate; }
    OVUploadObjectDelegate *upLoadDelegate() const { return m_upLoadDelegate; }
    void setUpLoadDelegate(OVUploadObjectDelegate *delegate) { m_upLoadDelegate = delegate; }

    void addObserverForOperation(const std::shared_ptr<OVUploadOperation> &operation);

private:
    void operationChanged(const std::weak_ptr<OVUploadOperation> &weak, const QString &key);
    // Operations of the queue that have not finished yet.
    int unfinishedOperationCount() const;

    std::shared_ptr<OVOperationQueue> m_queue;
    OVUploadOperationObserverDelegate *m_delegate = nullptr;
    OVUploadObjectDelegate *m_upLoadDelegate = nullptr;
};

#pragma once

#include "pdf/Renderer/PVRenderReceipt.h"

#include <QImage>
#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QVariantMap>

#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>

class PVAnnotation;
class PVDocument;
class PVRenderJob;
class PVRenderQueue;
class QThreadPool;

enum PVRenderQueuePriority : quint64 {
    PVRenderQueuePriorityVeryLow = 0,
    PVRenderQueuePriorityLow = 1,
    PVRenderQueuePriorityNormal = 2,
    PVRenderQueuePriorityHigh = 3,
    PVRenderQueuePriorityVeryHigh = 4,
};
// "VeryLow" .. "VeryHigh"; a null string above 4.
QString PVRenderQueuePriorityName(quint64 priority);

using PVRenderJobRef = std::shared_ptr<PVRenderJob>;

// Told on the main thread when a job it asked for has run. A delegate that goes away cancels
// its jobs first (the base destructor does), so a finished job never reaches a destroyed one.
class PVRenderDelegate
{
public:
    virtual ~PVRenderDelegate();
    virtual void renderQueueJobDidFinish(PVRenderQueue *queue, const PVRenderJobRef &job) = 0;
};

// One request of "page P of document D at size S, clipped to R, with annotations A and options
// O, at priority N". A job without a delegate is cancelled or finished.
class PVRenderJob
{
public:
    PVRenderJob(const std::shared_ptr<PVDocument> &document, quint64 page, const QSizeF &size, const QRectF &clipRect,
                const std::optional<QList<std::shared_ptr<PVAnnotation>>> &annotations, const QVariantMap &options,
                quint64 priority, PVRenderDelegate *delegate);

    const std::shared_ptr<PVDocument> &document() const { return m_document; }
    quint64 page() const { return m_page; }
    QSizeF size() const { return m_size; }
    QRectF clipRect() const { return m_clipRect; }
    const std::optional<QList<std::shared_ptr<PVAnnotation>>> &annotations() const { return m_annotations; }
    quint64 priority() const { return m_priority.load(); }
    void setPriority(quint64 priority) { m_priority.store(priority); }
    QVariantMap options() const;
    void setOptions(const QVariantMap &options);
    PVRenderDelegate *delegate() const { return m_delegate.load(); }
    void setDelegate(PVRenderDelegate *delegate) { m_delegate.store(delegate); }
    QImage renderedImage() const;
    void setRenderedImage(const QImage &image);
    PVRenderReceiptRef renderReceipt() const;
    void setRenderReceipt(const PVRenderReceiptRef &receipt);

    quint64 hash() const;
    bool isEqual(const PVRenderJob &other) const;
    QString description() const;

private:
    mutable std::mutex m_lock;
    std::atomic<PVRenderDelegate *> m_delegate;
    mutable std::atomic<quint64> m_cachedHash{0};
    std::shared_ptr<PVDocument> m_document;
    quint64 m_page = 0;
    std::optional<QList<std::shared_ptr<PVAnnotation>>> m_annotations;
    std::atomic<quint64> m_priority{0};
    QVariantMap m_options;
    QImage m_renderedImage;
    PVRenderReceiptRef m_renderReceipt;
    QSizeF m_size;
    QRectF m_clipRect;
};

// The process-wide render queue: one waiting list per priority, equal requests merged, at most
// concurrentRunningRenderRequests jobs running at once (2, 1 on an old device), nothing started
// below the priority of a running job or below minimumProcessPriority. Jobs render on a thread
// pool of their own through the document; finished jobs go to their delegate on the main thread.
//
// Thread contract: request, cancel and query from any thread; one lock guards the lists, the
// running set and the priorities of queued jobs (not re-entrant: no delegate runs under it).
class PVRenderQueue
{
public:
    static constexpr quint64 kNotFound = 9223372036854775807ULL;

    static PVRenderQueue *sharedRenderQueue();
    // The shared queue if something has asked for it; makes nothing.
    static PVRenderQueue *sharedRenderQueueIfMade();
    // A queue of its own (tests); the shared one lives as long as the process.
    PVRenderQueue();
    ~PVRenderQueue();
    PVRenderQueue(const PVRenderQueue &) = delete;
    PVRenderQueue &operator=(const PVRenderQueue &) = delete;

    // The new job for this request. When an equal job already waits the two are merged: the
    // delegate is told about the job that runs, which equals the returned one.
    PVRenderJobRef requestRenderedImage(const std::shared_ptr<PVDocument> &document, quint64 page, const QSizeF &size,
                                        const QRectF &clipRect, const std::optional<QList<std::shared_ptr<PVAnnotation>>> &annotations,
                                        const QVariantMap &options, quint64 priority, bool queueAsNext, PVRenderDelegate *delegate);
    // Document null for any, page kNotFound for any; a null delegate matches jobs already without one.
    void cancelRenderingForDocument(const PVDocument *document, quint64 page, PVRenderDelegate *delegate);
    void cancelRenderingForDelegate(PVRenderDelegate *delegate) { cancelRenderingForDocument(nullptr, kNotFound, delegate); }
    bool cancelJob(const PVRenderJobRef &job, bool onlyIfQueued);
    void cancelAllJobs();
    // Cancels every job and waits for the running ones to end (nobody is told of them); false
    // when some still run after the timeout. Not from a render thread.
    bool cancelAllJobsAndWait(int timeoutMs = 60000);
    // Queued jobs (not running) of the document, page and delegate, lowest priority list first.
    QList<PVRenderJobRef> renderJobsForDocument(const PVDocument *document, quint64 page, PVRenderDelegate *delegate);
    bool hasRenderJobsForDelegate(PVRenderDelegate *delegate);
    quint64 numberOfQueuedJobs();
    quint64 numberOfRunningJobs();

    quint64 minimumProcessPriority() const { return m_minimumProcessPriority.load(); }
    // Starts what may now start.
    void setMinimumProcessPriority(quint64 priority);
    quint64 concurrentRunningRenderRequests() const { return m_concurrentRunningRenderRequests.load(); }
    void setConcurrentRunningRenderRequests(quint64 count);

    QString description();
    QString debugDescription();

private:
    struct Shared;
    void scheduleDequeue();
    void dequeueJob();
    void performJob(const PVRenderJobRef &job);
    void finishJob(const PVRenderJobRef &job);
    quint64 queuedCountLocked() const;

    std::shared_ptr<Shared> m_shared;
    std::atomic<quint64> m_minimumProcessPriority{0};
    std::atomic<quint64> m_concurrentRunningRenderRequests;
    std::unique_ptr<QThreadPool> m_renderPool;
};

/*
 * Turns page render requests into jobs, keeps them in five waiting lists by priority, draws them
 * on a thread pool and hands the results to their delegates. A request merges with an equal
 * waiting job or is queued, then dequeueJob moves jobs to the running list within the limits.
 * performJob draws through the document, and finishJob frees the slot, posts the news and calls
 * dequeueJob again. One non-recursive mutex guards the lists, so dequeueJob is called only after
 * it is released. Cancelling clears the delegate; a render under way is not interrupted.
 */
#include "pdf/Renderer/PVRenderQueue.h"

#include "pdf/Annotations/PVAnnotation.h"
#include "pdf/PVDocument.h"
#include "pdf/PVGlobals.h"
#include "platform/foundation/OVDispatch.h"
#include "platform/foundation/OVSharedInstance.h"
#include "platform/logging/OVLog.h"

#include <QHash>
#include <QRegularExpression>
#include <QThreadPool>

#include <cmath>
#include <set>

QString PVRenderQueuePriorityName(quint64 priority)
{
    static const char *const names[] = {"VeryLow", "Low", "Normal", "High", "VeryHigh"};
    return priority <= 4 ? QString::fromLatin1(names[priority]) : QString();
}

PVRenderDelegate::~PVRenderDelegate()
{
    // By now the derived part is gone, so a call to the pure virtual renderQueueJobDidFinish must
    // no longer come. Only the shared queue is asked: jobs on a separately made queue have to be
    // cancelled there.
    PVRenderQueue::sharedRenderQueue()->cancelRenderingForDelegate(this);
}

// ---- Jobs -----------------------------------------------------------------------------------------

PVRenderJob::PVRenderJob(const std::shared_ptr<PVDocument> &document, quint64 page, const QSizeF &size, const QRectF &clipRect,
                         const std::optional<QList<std::shared_ptr<PVAnnotation>>> &annotations, const QVariantMap &options,
                         quint64 priority, PVRenderDelegate *delegate)
    : m_delegate(delegate), m_document(document), m_page(page), m_annotations(annotations), m_priority(priority),
      m_options(options), m_size(size), m_clipRect(clipRect)
{
    Q_ASSERT_X(document != nullptr, "PVRenderJob", "document");
    Q_ASSERT_X(delegate != nullptr, "PVRenderJob", "delegate");
}

// The lock covers options, image and receipt, which one thread may set while another reads; the
// getters return copies, so no caller keeps it.
QVariantMap PVRenderJob::options() const
{
    std::lock_guard guard(m_lock);
    return m_options;
}

void PVRenderJob::setOptions(const QVariantMap &options)
{
    std::lock_guard guard(m_lock);
    m_options = options;
}

QImage PVRenderJob::renderedImage() const
{
    std::lock_guard guard(m_lock);
    return m_renderedImage;
}

void PVRenderJob::setRenderedImage(const QImage &image)
{
    std::lock_guard guard(m_lock);
    m_renderedImage = image;
}

PVRenderReceiptRef PVRenderJob::renderReceipt() const
{
    std::lock_guard guard(m_lock);
    return m_renderReceipt;
}

void PVRenderJob::setRenderReceipt(const PVRenderReceiptRef &receipt)
{
    std::lock_guard guard(m_lock);
    m_renderReceipt = receipt;
}

// Zero stands for not computed yet. Only the document's UID, the page and the size go in, so
// changing options or priority leaves the cached number valid. With a UID hash of h, page 3 and
// size 100 x 50.7 it is (h + 3) * 31 + 150.
quint64 PVRenderJob::hash() const
{
    quint64 hash = m_cachedHash.load();
    if (hash == 0) {
        hash = (quint64(qHash(m_document->UID())) + m_page) * 31 + quint64(std::trunc(m_size.width() + m_size.height()));
        m_cachedHash.store(hash);
    }
    return hash;
}

namespace {

// No list and an empty list count as different. Lists are compared position by position, so the
// same annotations in another order are unequal; a null entry matches only another null.
bool pvRenderJobAnnotationsEqual(const std::optional<QList<std::shared_ptr<PVAnnotation>>> &a,
                                 const std::optional<QList<std::shared_ptr<PVAnnotation>>> &b)
{
    if (!a || !b)
        return !a && !b;
    if (a->size() != b->size())
        return false;
    for (qsizetype i = 0; i < a->size(); ++i) {
        const std::shared_ptr<PVAnnotation> &x = a->at(i);
        const std::shared_ptr<PVAnnotation> &y = b->at(i);
        if (x != y && !(x && y && x->isEqualToAnnotation(*y)))
            return false;
    }
    return true;
}

}

// Priority is left out, which lets requestRenderedImage find a waiting job for the same picture at
// another priority. The delegate counts, so two delegates asking for the same page get a job each,
// and a running job that was cancelled no longer equals a new request.
bool PVRenderJob::isEqual(const PVRenderJob &other) const
{
    if (this == &other)
        return true;
    return hash() == other.hash() && m_page == other.m_page && delegate() == other.delegate()
           && m_document->UID() == other.m_document->UID() && m_size == other.m_size && m_clipRect == other.m_clipRect
           && pvRenderJobAnnotationsEqual(m_annotations, other.m_annotations) && options() == other.options();
}

QString PVRenderJob::description() const
{
    QString options;
    {
        QStringList parts;
        const QVariantMap map = this->options();
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            parts << QStringLiteral("%1 = %2;").arg(it.key(), it.value().toString());
        options = QStringLiteral("{ %1 }").arg(parts.join(QLatin1Char(' ')));
        options.replace(QLatin1Char('\n'), QLatin1Char(' '));
        while (options.contains(QLatin1String("  ")))
            options.replace(QLatin1String("  "), QLatin1String(" "));
    }
    const QImage image = renderedImage();
    return QStringLiteral("<PVRenderJob%1 %2 priority:%3 page:%4 size:{%5, %6} clipRect:{{%7, %8}, {%9, %10}} options:%11 renderedImage:%12>")
        .arg(delegate() ? QString() : QStringLiteral(" (cancelled/finished)"), m_document->title(), PVRenderQueuePriorityName(priority()))
        .arg(m_page, 3)
        .arg(m_size.width())
        .arg(m_size.height())
        .arg(m_clipRect.x())
        .arg(m_clipRect.y())
        .arg(m_clipRect.width())
        .arg(m_clipRect.height())
        .arg(options, image.isNull() ? QStringLiteral("(null)") : QStringLiteral("%1x%2").arg(image.width()).arg(image.height()));
}

// ---- Queue ----------------------------------------------------------------------------------------

struct PVRenderQueue::Shared
{
    // Guards all the fields below. It is also held while jobs are compared, which briefly takes
    // the jobs' own locks: queue first, then job, never the reverse.
    std::mutex lock;
    bool isDeallocating = false;
    std::array<QList<PVRenderJobRef>, 5> lists;
    // Includes cancelled jobs until their render ends, so they still take up a slot.
    QList<PVRenderJobRef> running;
    // Finished jobs whose delegate is still to be told on the main queue: a delegate that goes
    // meanwhile must be taken off them too, or the news reaches a destroyed object.
    QList<PVRenderJobRef> finishing;
    // The documents whose first render was logged.
    std::set<std::weak_ptr<PVDocument>, std::owner_less<std::weak_ptr<PVDocument>>> announced;
};

namespace {
std::atomic<PVRenderQueue *> pvRenderQueueShared{nullptr};
}

PVRenderQueue *PVRenderQueue::sharedRenderQueueIfMade()
{
    return pvRenderQueueShared.load(std::memory_order_acquire);
}

PVRenderQueue *PVRenderQueue::sharedRenderQueue()
{
    // Never destroyed: jobs may finish while the process ends. Its renders use shared instances
    // (the global lock, the documents' caches): a reset of those waits for them to end.
    static PVRenderQueue *const queue = [] {
        auto *made = new PVRenderQueue;
        OVSharedInstances::addSettleHook([made] { made->cancelAllJobsAndWait(); });
        pvRenderQueueShared.store(made, std::memory_order_release);
        return made;
    }();
    return queue;
}

PVRenderQueue::PVRenderQueue()
    : m_shared(std::make_shared<Shared>()), m_concurrentRunningRenderRequests(PVIsCrappyDevice() ? 1 : 2),
      m_renderPool(std::make_unique<QThreadPool>())
{
    m_renderPool->setObjectName(QStringLiteral("com.orvanta.pdf.renderQueue"));
    // The pool allows four threads, the running limit one or two by default. With a limit above
    // four, further jobs wait inside the pool and already count as running.
    m_renderPool->setMaxThreadCount(4);
}

// The order matters: the flag stops finishJob from starting more work, cancelAllJobs empties the
// lists, and the wait keeps this object alive until the pool's tasks, which hold a plain pointer
// to it, have returned.
PVRenderQueue::~PVRenderQueue()
{
    {
        std::lock_guard guard(m_shared->lock);
        m_shared->isDeallocating = true;
    }
    cancelAllJobs();
    m_renderPool->waitForDone();
}

PVRenderJobRef PVRenderQueue::requestRenderedImage(const std::shared_ptr<PVDocument> &document, quint64 page, const QSizeF &size,
                                                   const QRectF &clipRect,
                                                   const std::optional<QList<std::shared_ptr<PVAnnotation>>> &annotations,
                                                   const QVariantMap &options, quint64 priority, bool queueAsNext,
                                                   PVRenderDelegate *delegate)
{
    Q_ASSERT_X(document != nullptr, "PVRenderQueue", "document != nil");
    Q_ASSERT_X(delegate != nullptr, "PVRenderQueue", "delegate != nil");
    priority = std::min<quint64>(priority, 4);
    auto job = std::make_shared<PVRenderJob>(document, page, size, clipRect, annotations, options, priority, delegate);
    // Used for the warning alone, with an empty clip standing for the whole size; the job keeps
    // the clip as given.
    const QRectF clip = clipRect.isEmpty() ? QRectF(QPointF(0, 0), size) : clipRect;
    if (clip.width() > 3000 || clip.height() > 3000)
        PVLogWarning(QStringLiteral("clipRect {{%1, %2}, {%3, %4}} seems larger than what the system can handle. Crash might follow.")
                         .arg(clip.x())
                         .arg(clip.y())
                         .arg(clip.width())
                         .arg(clip.height()));
    bool firstForDocument = false;
    {
        std::lock_guard guard(m_shared->lock);
        bool merged = false;
        for (quint64 listIndex = 0; listIndex < 5 && !merged; ++listIndex) {
            QList<PVRenderJobRef> &list = m_shared->lists[listIndex];
            for (qsizetype i = 0; i < list.size(); ++i) {
                const PVRenderJobRef existing = list.at(i);
                if (!existing->isEqual(*job))
                    continue;
                merged = true;
                // The waiting job moves up to the list of the higher priority: asked for at Normal
                // and again at High, it goes from list 2 to list 3, and the job returned is not in
                // any list.
                if (priority > existing->priority()) {
                    list.removeAt(i);
                    existing->setPriority(priority);
                    if (queueAsNext)
                        m_shared->lists[priority].prepend(existing);
                    else
                        m_shared->lists[priority].append(existing);
                } else if (queueAsNext) {
                    list.removeAt(i);
                    list.prepend(job);
                }
                break;
            }
        }
        if (!merged) {
            if (queueAsNext)
                m_shared->lists[priority].prepend(job);
            else
                m_shared->lists[priority].append(job);
        }
        // Entries of documents that are gone are dropped so the set does not keep growing.
        // owner_less orders by control block, so a new document at a reused address still counts
        // as new.
        std::erase_if(m_shared->announced, [](const std::weak_ptr<PVDocument> &seen) { return seen.expired(); });
        firstForDocument = m_shared->announced.insert(document).second;
    }
    // One line per document, at once (not with the next batch of lines): the log then tells
    // whether a quit or a crash came while the document's pages were being drawn.
    if (firstForDocument) {
        OVLog::info(QStringLiteral("Page renders queued for %1").arg(document->fileName()));
        OVLog::flush();
    }
    dequeueJob();
    return job;
}

void PVRenderQueue::scheduleDequeue()
{
    dequeueJob();
}

void PVRenderQueue::dequeueJob()
{
    std::lock_guard guard(m_shared->lock);
    // A limit of 0 counts as 1, or the queue would stand still.
    const quint64 limit = std::max<quint64>(1, m_concurrentRunningRenderRequests.load());
    if (quint64(m_shared->running.size()) >= limit || m_shared->isDeallocating)
        return;
    // With a High job running the threshold is 3, so only lists 4 and 3 are looked at and waiting
    // Normal jobs stay. A minimum of 5 lets nothing start, as there is no such list.
    quint64 threshold = m_minimumProcessPriority.load();
    for (const PVRenderJobRef &running : std::as_const(m_shared->running))
        threshold = std::max(threshold, running->priority());
    while (quint64(m_shared->running.size()) < limit) {
        PVRenderJobRef next;
        for (qint64 listIndex = 4; listIndex >= 0 && listIndex >= qint64(threshold); --listIndex) {
            if (!m_shared->lists[listIndex].isEmpty()) {
                next = m_shared->lists[listIndex].takeFirst();
                break;
            }
        }
        if (!next)
            return;
        // A job whose equal is already being drawn is dropped, not put back: equality covers the
        // delegate, so the same delegate hears about the running one.
        bool twinRunning = false;
        for (const PVRenderJobRef &running : std::as_const(m_shared->running))
            twinRunning = twinRunning || running->isEqual(*next);
        if (twinRunning)
            continue;
        // Listed and handed over under the lock, so finishJob cannot look for the job too early.
        // The pool runs it on another thread, outside this lock.
        m_shared->running.append(next);
        m_renderPool->start([this, next] { performJob(next); });
    }
}

void PVRenderQueue::performJob(const PVRenderJobRef &job)
{
    // A job cancelled before its task gets here is not drawn, but still passes through finishJob,
    // which frees its slot.
    if (job->delegate()) {
        const std::shared_ptr<PVDocument> &document = job->document();
        // With an invalid document the delegate is told all the same, and finds a null image in
        // the job.
        if (document->isValid()) {
            PVRenderReceiptRef receipt;
            const QImage image = document->renderImageForPage(job->page(), job->size(), job->clipRect(), job->annotations(),
                                                              job->options(), &receipt, nullptr);
            job->setRenderedImage(image);
            job->setRenderReceipt(receipt);
        } else {
            PVLogVerbose(QStringLiteral("Document is not valid - stopping."));
        }
    }
    finishJob(job);
}

void PVRenderQueue::finishJob(const PVRenderJobRef &job)
{
    PVLogVerbose(QStringLiteral("job finished: %1").arg(job->description()));
    {
        std::lock_guard guard(m_shared->lock);
        if (m_shared->isDeallocating)
            return;
        m_shared->running.removeOne(job);
        // Entered under the same lock that removes it from the running list, so a cancel finds the
        // job in one list or the other.
        if (job->delegate())
            m_shared->finishing.append(job);
    }
    if (job->delegate()) {
        std::weak_ptr<Shared> weakShared = m_shared;
        // Posted rather than called from here, as this is a render thread. The weak reference
        // tells whether the queue's state still exists before the queue pointer is used.
        OVDispatch::async([this, weakShared, job] {
            const std::shared_ptr<Shared> shared = weakShared.lock();
            if (!shared)
                return;
            {
                std::lock_guard guard(shared->lock);
                shared->finishing.removeOne(job);
                if (shared->isDeallocating)
                    return;
            }
            // The delegate is read again because a cancel may have cleared it since the news was
            // posted. The lock is released by now, so the delegate may call back into the queue.
            if (PVRenderDelegate *delegate = job->delegate())
                delegate->renderQueueJobDidFinish(this, job);
        });
    }
    dequeueJob();
}

void PVRenderQueue::cancelRenderingForDocument(const PVDocument *document, quint64 page, PVRenderDelegate *delegate)
{
    std::lock_guard guard(m_shared->lock);
    // All three kinds of jobs are searched under one lock, so none can slip from waiting to
    // running or from running to finishing between the loops.
    const auto matches = [&](const PVRenderJobRef &job) {
        return (!document || job->document().get() == document) && (page == kNotFound || job->page() == page)
               && job->delegate() == delegate;
    };
    for (const PVRenderJobRef &job : std::as_const(m_shared->running)) {
        if (matches(job))
            job->setDelegate(nullptr);
    }
    for (const PVRenderJobRef &job : std::as_const(m_shared->finishing)) {
        if (matches(job))
            job->setDelegate(nullptr);
    }
    for (QList<PVRenderJobRef> &list : m_shared->lists) {
        for (qsizetype i = list.size() - 1; i >= 0; --i) {
            if (matches(list.at(i))) {
                list.at(i)->setDelegate(nullptr);
                list.removeAt(i);
            }
        }
    }
}

bool PVRenderQueue::cancelJob(const PVRenderJobRef &job, bool onlyIfQueued)
{
    if (!job)
        return false;
    std::lock_guard guard(m_shared->lock);
    if (!onlyIfQueued) {
        for (const PVRenderJobRef &running : std::as_const(m_shared->running)) {
            if (running->isEqual(*job)) {
                job->setDelegate(nullptr);
                return true;
            }
        }
    }
    for (QList<PVRenderJobRef> &list : m_shared->lists) {
        const qsizetype index = list.indexOf(job);
        if (index >= 0) {
            job->setDelegate(nullptr);
            list.removeAt(index);
            return true;
        }
    }
    return false;
}

void PVRenderQueue::cancelAllJobs()
{
    std::lock_guard guard(m_shared->lock);
    for (const PVRenderJobRef &running : std::as_const(m_shared->running))
        running->setDelegate(nullptr);
    // Finished jobs not yet told: their delegates may go right after this.
    for (const PVRenderJobRef &finishing : std::as_const(m_shared->finishing))
        finishing->setDelegate(nullptr);
    for (QList<PVRenderJobRef> &list : m_shared->lists) {
        for (const PVRenderJobRef &job : std::as_const(list))
            job->setDelegate(nullptr);
        list.clear();
    }
}

bool PVRenderQueue::cancelAllJobsAndWait(int timeoutMs)
{
    // The lists are emptied first; otherwise each job that ends would start a waiting one and the
    // wait would last for the whole backlog. Called from a render thread, it would wait for
    // itself.
    cancelAllJobs();
    if (m_renderPool->waitForDone(timeoutMs))
        return true;
    PVLogError(QStringLiteral("Render jobs still running %1 ms after they were cancelled").arg(timeoutMs));
    return false;
}

QList<PVRenderJobRef> PVRenderQueue::renderJobsForDocument(const PVDocument *document, quint64 page, PVRenderDelegate *delegate)
{
    std::lock_guard guard(m_shared->lock);
    QList<PVRenderJobRef> jobs;
    for (const QList<PVRenderJobRef> &list : m_shared->lists) {
        for (const PVRenderJobRef &job : list) {
            // Unlike in cancelRenderingForDocument, kNotFound is no wildcard here, and a null
            // document finds nothing.
            if (job->document().get() == document && job->page() == page && job->delegate() == delegate)
                jobs << job;
        }
    }
    return jobs;
}

// Jobs that have been drawn but whose news is still on its way are not counted, so false may come
// before the last call to the delegate.
bool PVRenderQueue::hasRenderJobsForDelegate(PVRenderDelegate *delegate)
{
    std::lock_guard guard(m_shared->lock);
    for (const PVRenderJobRef &job : std::as_const(m_shared->running)) {
        if (job->delegate() == delegate)
            return true;
    }
    for (const QList<PVRenderJobRef> &list : m_shared->lists) {
        for (const PVRenderJobRef &job : list) {
            if (job->delegate() == delegate)
                return true;
        }
    }
    return false;
}

// The caller must hold the lock; taking it here would deadlock debugDescription, which holds it
// already.
quint64 PVRenderQueue::queuedCountLocked() const
{
    quint64 count = 0;
    for (const QList<PVRenderJobRef> &list : m_shared->lists)
        count += quint64(list.size());
    return count;
}

quint64 PVRenderQueue::numberOfQueuedJobs()
{
    std::lock_guard guard(m_shared->lock);
    return queuedCountLocked();
}

quint64 PVRenderQueue::numberOfRunningJobs()
{
    std::lock_guard guard(m_shared->lock);
    return quint64(m_shared->running.size());
}

void PVRenderQueue::setMinimumProcessPriority(quint64 priority)
{
    m_minimumProcessPriority.store(priority);
    scheduleDequeue();
}

// When the limit is lowered, running jobs carry on: with three running and a new limit of 1, the
// next starts only when all three have ended.
void PVRenderQueue::setConcurrentRunningRenderRequests(quint64 count)
{
    m_concurrentRunningRenderRequests.store(count);
    scheduleDequeue();
}

QString PVRenderQueue::description()
{
    // Counted before the lock is taken, because numberOfQueuedJobs locks the same mutex; the two
    // counts may therefore come from slightly different moments.
    const quint64 queued = numberOfQueuedJobs();
    std::lock_guard guard(m_shared->lock);
    return QStringLiteral("<PVRenderQueue running:#%1 queued:#%2 minPriority:%3 concurrentRequests:#%4>")
        .arg(m_shared->running.size())
        .arg(queued)
        .arg(PVRenderQueuePriorityName(m_minimumProcessPriority.load()))
        .arg(m_concurrentRunningRenderRequests.load());
}

QString PVRenderQueue::debugDescription()
{
    QString text = description();
    std::lock_guard guard(m_shared->lock);
    QStringList running;
    for (const PVRenderJobRef &job : std::as_const(m_shared->running))
        running << job->description();
    QStringList lists;
    for (const QList<PVRenderJobRef> &list : m_shared->lists) {
        QStringList jobs;
        for (const PVRenderJobRef &job : list)
            jobs << job->description();
        lists << QStringLiteral("(%1)").arg(jobs.join(QStringLiteral(", ")));
    }
    return text + QStringLiteral(" running:(#%1) (%2) queued:(#%3) (%4)")
                      .arg(m_shared->running.size())
                      .arg(running.join(QStringLiteral(", ")))
                      .arg(queuedCountLocked())
                      .arg(lists.join(QStringLiteral(", ")));
}

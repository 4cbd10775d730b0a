/*
 * Runs HTTP and HTTPS tasks on a thread owned by the session and reports progress and outcome to a
 * delegate or a completion function. Calls from other threads change a task's state under its
 * mutex and post the remaining work to that thread. There start enters the task in the running
 * list and send opens an exchange, whose events come back through a handler. When the exchange
 * ends, handleFinished sends the task again for a redirect or a renewed token, or lets it
 * complete. Destroying the session shuts the core down and drops what still runs without further
 * callbacks.
 */
#include "network/OVURLSession.h"

#include "core/OVPathUtilities.h"
#include "network/OVCredentialGuard.h"
#include "network/OVResponse.h"
#include "network/OVServerTrust.h"
#include "network/OVSessionCredentials.h"
#include "network/OVURLError.h"
#include "network/OVURLSession_p.h"
#include "platform/foundation/OVClock.h"
#include "platform/logging/OVLog.h"
#include "platform/network/OVContentDecoder.h"
#include "platform/network/OVHttpConnection.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <QUuid>
#include <utility>

namespace {

// Counted per task over its whole life: ten redirects are followed and the eleventh ends the task
// with TooManyRedirects.
const int maximumRedirects = 10;
// How often running tasks are held against their deadline and rate floor.
const int urlSessionTimeLimitTickMs = 250;
// May name only codings that OVContentDecoder can undo, because send offers this value exactly
// when it leaves decoding switched on.
const QByteArray urlSessionAcceptedEncodings = QByteArrayLiteral("gzip, deflate");

// 300 and 304 are not in the list, so such replies reach the caller as ordinary answers.
bool isRedirectStatus(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// The session decodes gzip and deflate itself (so that it notices a compressed body cut short and
// counts what it decodes), so it asks for them on every request; a
// caller that asks for other codings gets the body as sent.
bool isDecodableAcceptEncoding(const QString &value)
{
    // "gzip, deflate" passes; "gzip, br" does not, and neither does "gzip;q=1.0", because a
    // parameter stays part of the compared name. An empty value has no codings to reject and
    // passes too.
    const QStringList codings = value.split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (const QString &coding : codings) {
        const QString name = coding.trimmed().toLower();
        if (name != QLatin1String("gzip") && name != QLatin1String("deflate"))
            return false;
    }
    return true;
}

// What every request has always named unless its caller set its own: the system's language, with
// English and anything after it, and a generic agent.
QByteArray urlSessionAcceptLanguage()
{
    // Worked out once, on first use, so a later change of the system language is not picked up
    // while the program runs.
    static const QByteArray value = [] {
        // The system name "de_DE" becomes "de-DE,en,*" and "en_US" becomes "en-US,*", which avoids
        // naming English twice. The "C" locale names no language and gives "en,*".
        const QString locale = QLocale::system().name().replace(QLatin1Char('_'), QLatin1Char('-'));
        if (locale == QLatin1String("C"))
            return QByteArrayLiteral("en,*");
        if (locale.startsWith(QLatin1String("en-")))
            return (locale + QLatin1String(",*")).toLatin1();
        return (locale + QLatin1String(",en,*")).toLatin1();
    }();
    return value;
}
const QByteArray urlSessionUserAgent = QByteArrayLiteral("Mozilla/5.0");

OVTransferLimits defaultTransferLimits(OVURLSessionTask::Kind kind)
{
    switch (kind) {
    case OVURLSessionTask::Kind::Data: return OVTransferLimits::forRequests();
    case OVURLSessionTask::Kind::Download: return OVTransferLimits::forDownloads();
    case OVURLSessionTask::Kind::Upload: return OVTransferLimits::forUploads();
    }
    // Reached only for a value outside the enumeration; the switch has no default label, so a
    // compiler can warn when a new kind is not handled.
    return {};
}

// The list keeps the order of the header fields and any repeated names. Names are read as Latin-1,
// values as UTF-8.
OVURLResponse urlSessionResponseOf(const QUrl &url, const OVHttpResponseHead &head)
{
    QList<QPair<QString, QString>> headers;
    headers.reserve(head.headers.size());
    for (const auto &pair : head.headers)
        headers.append({QString::fromLatin1(pair.first), QString::fromUtf8(pair.second)});
    return OVURLResponse(url, head.statusCode, headers);
}

// A transport failure of the client as the session names it.
std::optional<OVError> urlSessionErrorFor(OVHttpError error, const QString &text, const QString &tlsProblem)
{
    switch (error) {
    case OVHttpError::None: return std::nullopt;
    case OVHttpError::HostNotFound: return OVURLError::error(OVURLError::CannotFindHost, text);
    case OVHttpError::ConnectionRefused: return OVURLError::error(OVURLError::CannotConnectToHost, text);
    case OVHttpError::TimedOut: return OVURLError::error(OVURLError::TimedOut, text);
    case OVHttpError::ConnectionLost: return OVURLError::error(OVURLError::NetworkConnectionLost, text);
    case OVHttpError::ProtocolError: return OVURLError::error(OVURLError::BadServerResponse, text);
    case OVHttpError::TlsFailed:
        // A certificate problem noted by the handler during this exchange says more than the
        // transport's text, so it decides both code and message.
        if (!tlsProblem.isEmpty())
            return OVURLError::error(OVURLError::ServerCertificateUntrusted, tlsProblem);
        return OVURLError::error(OVURLError::SecureConnectionFailed, text);
    case OVHttpError::ProxyFailed:
    case OVHttpError::BodyUnreadable:
    case OVHttpError::Other: break;
    }
    // The general errors that break out of the switch may also stem from a refused certificate, so
    // the noted problem is looked at here again.
    if (!tlsProblem.isEmpty())
        return OVURLError::error(OVURLError::ServerCertificateUntrusted, tlsProblem);
    return OVURLError::error(OVURLError::Unknown, text);
}

}

// Hands what the client hears of one exchange to the session, for one task.
class OVURLSessionHttpHandler : public OVHttpTransferHandler
{
public:
    // Plain pointers on purpose: the task owns this handler, and a shared pointer back to the task
    // would keep both alive for good.
    OVURLSessionHttpHandler(OVURLSessionCore *core, OVURLSessionTask *task) : m_core(core), m_task(task) {}

    void httpHeadReceived(OVHttpTransfer *, const OVHttpResponseHead &head) override
    {
        m_core->receiveHeaders(task(), head);
    }
    void httpDataReceived(OVHttpTransfer *, const QByteArray &data) override { m_core->receiveBody(task(), data); }
    void httpBodySent(OVHttpTransfer *, qint64 sent, qint64 total) override
    {
        m_core->receiveBodySent(task(), sent, total);
    }
    QList<QSslError> httpTlsErrors(OVHttpTransfer *, const QList<QSslError> &errors,
                                   const QSslCertificate &peerCertificate) override
    {
        // Errors returned from here are the ones the transport may ignore. When there are none,
        // the description is stored on the task, where urlSessionErrorFor later finds it and
        // reports an untrusted certificate.
        const QList<QSslError> ignorable = OVServerTrust::sharedInstance()->ignorableErrors(errors, peerCertificate);
        if (ignorable.isEmpty()) {
            m_task->m_tlsProblem = OVServerTrust::describe(errors, m_task->m_currentRequest.url().host());
            OVLog::error(m_task->m_tlsProblem);
        }
        return ignorable;
    }
    void httpFinished(OVHttpTransfer *, OVHttpError error, const QString &text) override
    {
        // The shared pointer made for this call keeps the task alive while complete takes it off
        // the running list. It may be the last reference, and the handler goes with the task, so
        // no member may be used after this call.
        m_core->handleFinished(task(), error, text);
    }

private:
    // The task is alive while its exchange runs: the session's running list holds it.
    std::shared_ptr<OVURLSessionTask> task() const { return m_task->shared_from_this(); }

    OVURLSessionCore *m_core;
    OVURLSessionTask *m_task;
};

// ---- task ---------------------------------------------------------------------------------------

OVURLSessionTask::OVURLSessionTask(std::shared_ptr<OVURLSessionCore> core, qint64 identifier, Kind kind,
                                   const OVURLRequest &request)
    : m_core(core), m_identifier(identifier), m_kind(kind), m_originalRequest(request), m_currentRequest(request)
{
}

OVURLSessionTask::~OVURLSessionTask()
{
    // A task is released on its session's thread after completion, or never started: its files
    // are closed and its temporary download removed by then.
    delete m_bodyFile;
    if (m_http)
        m_http->abort();
    if (m_downloadFile) {
        m_downloadFile->remove();
        delete m_downloadFile;
    }
}

// Returns a copy, since the session's thread can replace the response while a caller reads it.
// Empty until a head other than a redirect has arrived.
std::optional<OVURLResponse> OVURLSessionTask::response() const
{
    QMutexLocker locker(&m_mutex);
    return m_response;
}

OVURLSessionTask::State OVURLSessionTask::state() const
{
    QMutexLocker locker(&m_mutex);
    return m_state;
}

// Has an effect on downloads only, and must be called before the download is sent: send reads the
// algorithm when it opens the file.
void OVURLSessionTask::setFollowingDigest(OVCryptoDigest::Algorithm algorithm)
{
    QMutexLocker locker(&m_mutex);
    m_followingAlgorithm = algorithm;
}

// Empty until send has opened the download's file, and empty for good when no algorithm was set.
std::optional<OVFollowingFileDigest> OVURLSessionTask::followingDigest() const
{
    QMutexLocker locker(&m_mutex);
    return m_followingDigest;
}

// The task refers to its core weakly, so once the core is gone resume and cancel do nothing.
void OVURLSessionTask::resume()
{
    if (std::shared_ptr<OVURLSessionCore> core = m_core.lock())
        core->resume(shared_from_this());
}

void OVURLSessionTask::cancel()
{
    if (std::shared_ptr<OVURLSessionCore> core = m_core.lock())
        core->cancel(shared_from_this());
}

// ---- core ---------------------------------------------------------------------------------------

OVURLSessionCore::OVURLSessionCore(OVURLSession *session, OVURLSessionDelegate *delegate, const QString &name)
    : m_session(session), m_delegate(delegate), m_thread(new QThread), m_context(new QObject),
      m_pool(new OVHttpConnectionPool(m_context)), m_timeLimitTimer(new QTimer(m_context))
{
    m_thread->setObjectName(name);
    m_timeLimitTimer->setInterval(urlSessionTimeLimitTickMs);
    // With m_context as the receiver the check runs on the session's thread, where the running
    // list may be touched without a lock.
    QObject::connect(m_timeLimitTimer, &QTimer::timeout, m_context, [this] { checkTimeLimits(); });
    // The timer is a child of the context and moves with it. This has to happen before the thread
    // starts and before anything is posted, so that posted calls land on the right thread.
    m_context->moveToThread(m_thread);
    m_thread->start();
}

OVURLSessionCore::~OVURLSessionCore()
{
    // Only reached once the thread has stopped (shutdown) or was never used.
    if (m_thread->isRunning()) {
        m_thread->quit();
        m_thread->wait();
    }
    // The context and its timer are destroyed after the thread has ended, and the thread object
    // last, since a QThread must not be destroyed while it runs.
    delete m_context;
    delete m_thread;
}

// Null once the session has shut down, so every caller fetches it afresh for its report and checks
// it before use.
OVURLSessionDelegate *OVURLSessionCore::delegate() const
{
    QMutexLocker locker(&m_mutex);
    return m_delegate;
}

std::shared_ptr<OVURLSessionTask> OVURLSessionCore::makeTask(OVURLSessionTask::Kind kind, const OVURLRequest &request)
{
    std::shared_ptr<OVURLSessionTask> task(new OVURLSessionTask(shared_from_this(), m_nextIdentifier++, kind, request));
    // Limits set on the request win; the defaults of the kind apply when the request carries none.
    task->m_limits = request.transferLimits().value_or(defaultTransferLimits(kind));
    // Fixed when the task is made: a task created before finishTasksAndInvalidate can still be
    // resumed and run, while one created afterwards is handed out as usual but completes as
    // cancelled when it starts.
    task->m_refused = isInvalidated();
    return task;
}

// Queued even when the caller is already on the session's thread. Calls therefore run in the order
// they were posted and do not cut into the work in progress; a cancel from within a delegate call
// takes effect in a later turn.
void OVURLSessionCore::post(std::function<void()> function)
{
    QMetaObject::invokeMethod(m_context, std::move(function), Qt::QueuedConnection);
}

void OVURLSessionCore::resume(const std::shared_ptr<OVURLSessionTask> &task)
{
    {
        QMutexLocker locker(&task->m_mutex);
        // Only the first resume gets through. A task cancelled before it was resumed is no longer
        // Suspended either, so it cannot be started by a late resume.
        if (task->m_state != OVURLSessionTask::State::Suspended)
            return;
        task->m_state = OVURLSessionTask::State::Running;
    }
    // The queued call owns the core and the task, so both live at least until start has run.
    std::shared_ptr<OVURLSessionCore> self = shared_from_this();
    post([self, task] { self->start(task); });
}

// Changes the state at once on the caller's thread and leaves the rest to the session's thread. A
// second cancel, or one after completion, does nothing.
void OVURLSessionCore::cancel(const std::shared_ptr<OVURLSessionTask> &task)
{
    bool wasSuspended = false;
    {
        QMutexLocker locker(&task->m_mutex);
        if (task->m_state == OVURLSessionTask::State::Completed || task->m_state == OVURLSessionTask::State::Canceling)
            return;
        // Has to be read before the state is overwritten: a task that was never resumed has no
        // start on its way, so the posted call must complete it itself.
        wasSuspended = task->m_state == OVURLSessionTask::State::Suspended;
        task->m_state = OVURLSessionTask::State::Canceling;
    }
    std::shared_ptr<OVURLSessionCore> self = shared_from_this();
    post([self, task, wasSuspended] {
        // Set before stopExchange, which runs handleFinished before it returns; that method looks
        // at this flag first. A task waiting for a renewed token has no exchange, and
        // refusedTokenRenewed finds the flag later.
        task->m_cancelRequested = true;
        if (task->m_http)
            self->stopExchange(task);
        else if (wasSuspended)
            self->complete(task, OVURLError::cancelledError());
        // A resumed task whose start is still queued sees the request when it starts.
    });
}

// Stops nothing: running tasks go on and the thread stays up until the session is destroyed.
void OVURLSessionCore::finishTasksAndInvalidate()
{
    QMutexLocker locker(&m_mutex);
    m_invalidated = true;
}

void OVURLSessionCore::invalidateAndCancel()
{
    {
        QMutexLocker locker(&m_mutex);
        m_invalidated = true;
    }
    std::shared_ptr<OVURLSessionCore> self = shared_from_this();
    // Posted so that starts queued earlier run first and their tasks are already in the running
    // list. Tasks that were never resumed are not in it and stay as they are.
    post([self] {
        const auto running = self->m_running.values();
        for (const std::shared_ptr<OVURLSessionTask> &task : running)
            task->cancel();
    });
}

bool OVURLSessionCore::isInvalidated() const
{
    QMutexLocker locker(&m_mutex);
    return m_invalidated;
}

// Ends the session's work and its thread. Tasks still running are dropped without a completion or
// delegate call. Called from another thread, it returns after the session's thread has ended;
// called on that thread, it returns earlier and leaves the waiting to a pool thread.
void OVURLSessionCore::shutdown()
{
    auto stop = [this] {
        {
            // These come first, so that whatever still runs on the thread finds no delegate, and
            // starts still queued see m_shutDown and open no exchange.
            QMutexLocker locker(&m_mutex);
            m_delegate = nullptr;
            m_invalidated = true;
            m_shutDown = true;
        }
        const auto running = m_running.values();
        for (const std::shared_ptr<OVURLSessionTask> &task : running) {
            task->m_cancelRequested = true;
            // The exchange is retired here directly and not through handleFinished, which would
            // complete the task and might send it again.
            if (task->m_http) {
                m_pool->retire(task->m_http);
                task->m_http = nullptr;
            }
        }
        m_running.clear();
        // Stopped here, on the session's thread: the timer is destroyed later from another one,
        // which may not stop it (a deadline check may still have been due).
        m_timeLimitTimer->stop();
        m_pool->closeAll();
        m_thread->quit();
    };
    // Happens when the session is destroyed from one of its own callbacks, which run on this
    // thread.
    if (QThread::currentThread() == m_thread) {
        stop();
        // The thread cannot wait for itself: a pool thread waits and releases the core.
        std::shared_ptr<OVURLSessionCore> self = shared_from_this();
        // The captured pointer keeps the core alive after the session has let go of it. Without it
        // the thread object could be destroyed while its loop is still ending.
        QThreadPool::globalInstance()->start([self] {
            self->m_thread->wait();
            self->releaseThreadObjects();
        });
        return;
    }
    if (m_thread->isRunning()) {
        bool stopped = false;
        // The call blocks, which is what allows it to refer to local variables of this method. The
        // flag tells afterwards whether it was delivered at all.
        QMetaObject::invokeMethod(m_context, [&stop, &stopped] {
            stop();
            stopped = true;
        }, Qt::BlockingQueuedConnection);
        if (!stopped) {
            // While the application object is being torn down no event is delivered any more (a
            // session released then, from the pool that the teardown waits for): the thread is told
            // to stop from here, and its state is cleared once it has, with nothing left to touch it.
            m_thread->quit();
            m_thread->wait();
            {
                QMutexLocker locker(&m_mutex);
                m_delegate = nullptr;
                m_invalidated = true;
                m_shutDown = true;
            }
            // Their exchanges go with the pool; a task released later must not reach them.
            for (const std::shared_ptr<OVURLSessionTask> &task : std::as_const(m_running)) {
                task->m_cancelRequested = true;
                task->m_http = nullptr;
            }
            m_running.clear();
        }
    }
    // quit only asks the loop to end, so the thread may still be busy here. Posted calls are
    // removed after it has ended, when none of them can be running.
    m_thread->wait();
    releaseThreadObjects();
}

void OVURLSessionCore::releaseThreadObjects()
{
    // Pending calls hold the core; dropping them breaks that cycle.
    QCoreApplication::removePostedEvents(m_context);
}

void OVURLSessionCore::start(const std::shared_ptr<OVURLSessionTask> &task)
{
    // A session that has been invalidated takes no new task; nor does one that has shut down, whose
    // start may still have been queued behind the stop (the loop ends only after that turn): its
    // exchange would outlive the pool that runs it.
    if (task->m_cancelRequested || task->m_refused || m_shutDown) {
        // complete also serves tasks that never entered the running list; removing one that is
        // absent has no effect.
        complete(task, OVURLError::cancelledError());
        return;
    }
    // From here the list keeps the task alive, even if the caller has dropped its own pointer.
    m_running.insert(task->taskIdentifier(), task);
    // Deadline and rate window count from here, across redirects.
    task->m_startedAt = OVClock::now();
    task->m_windowStart = task->m_startedAt;
    task->m_windowBytes = 0;
    const OVTransferLimits &limits = task->m_limits;
    // The first window also spans the wait for the server to start answering, which the idle
    // time-out already bounds: a server that thinks before it sends fails no sooner than before.
    task->m_windowLengthMs =
        qint64(qMax(limits.rateWindow, task->m_currentRequest.timeoutInterval()) * 1000);
    // The timer runs only while it is needed: a task needs it when it has a deadline, or both a
    // minimum rate and a window to measure it over. complete stops it when the running list is
    // empty.
    if ((limits.deadline > 0 || (limits.minimumRate > 0 && limits.rateWindow > 0)) && !m_timeLimitTimer->isActive())
        m_timeLimitTimer->start();
    send(task);
}

// Opens one exchange for the task's current request: the first attempt, a followed redirect or a
// repeat with a renewed token. It resets what belongs to a single exchange and leaves the start
// time, the rate window and the redirect count alone, since those span the whole task.
void OVURLSessionCore::send(const std::shared_ptr<OVURLSessionTask> &task)
{
    // The guard's result serves this exchange only. m_currentRequest stays as it was, so a
    // redirect is built from it and passes through the guard again with its new URL.
    const OVURLRequest request = OVCredentialGuard::requestForSending(task->m_currentRequest);
    const QUrl url = request.url();
    if (url.isEmpty() || !url.isValid() || url.host().isEmpty()) {
        complete(task, OVURLError::error(OVURLError::BadURL, url.toString()));
        return;
    }
    const QString scheme = url.scheme().toLower();
    // Redirect targets come through here as well, so a redirect to another scheme ends the task
    // with UnsupportedURL.
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) {
        complete(task, OVURLError::error(OVURLError::UnsupportedURL, url.toString()));
        return;
    }

    OVHttpRequest httpRequest;
    httpRequest.url = url;
    httpRequest.method = request.httpMethod().toLatin1();
    task->m_decodeContent = true;
    // Room for the three fields that may be added below: Accept-Encoding, Accept-Language and
    // User-Agent.
    httpRequest.headers.reserve(request.allHTTPHeaderFields().size() + 3);
    bool hasLanguage = false;
    bool hasAgent = false;
    for (const auto &header : request.allHTTPHeaderFields()) {
        hasLanguage = hasLanguage || header.first.compare(QLatin1String("Accept-Language"), Qt::CaseInsensitive) == 0;
        hasAgent = hasAgent || header.first.compare(QLatin1String("User-Agent"), Qt::CaseInsensitive) == 0;
        // The length follows from the body set below. A copied value could contradict it, for
        // instance after a redirect turned a POST into a GET and dropped the body but left this
        // field.
        if (header.first.compare(QLatin1String("Content-Length"), Qt::CaseInsensitive) == 0)
            continue;
        if (header.first.compare(QLatin1String("Accept-Encoding"), Qt::CaseInsensitive) == 0) {
            // Dropped here because the session's own value is added after the loop; copying it as
            // well would send the field twice.
            if (isDecodableAcceptEncoding(header.second))
                continue;
            // The caller's value is sent unchanged, and receiveHeaders then treats the body as
            // uncoded, whatever Content-Encoding says.
            task->m_decodeContent = false;
        }
        httpRequest.headers.append({header.first.toLatin1(), header.second.toUtf8()});
    }
    if (task->m_decodeContent)
        httpRequest.headers.append({QByteArrayLiteral("Accept-Encoding"), urlSessionAcceptedEncodings});
    if (!hasLanguage)
        httpRequest.headers.append({QByteArrayLiteral("Accept-Language"), urlSessionAcceptLanguage()});
    if (!hasAgent)
        httpRequest.headers.append({QByteArrayLiteral("User-Agent"), urlSessionUserAgent});
    // Seconds become milliseconds, so 2.5 gives 2500. Zero or less leaves the default of
    // OVHttpRequest in place.
    if (request.timeoutInterval() > 0)
        httpRequest.idleTimeoutMs = int(request.timeoutInterval() * 1000);
    if (scheme == QLatin1String("https"))
        httpRequest.sslConfiguration = OVServerTrust::sharedInstance()->sslConfiguration();

    if (task->kind() == OVURLSessionTask::Kind::Download) {
        const QString folder = task->m_downloadFolder.isEmpty() ? OVPathUtilities::applicationTemporaryFolderPath()
                                                                : task->m_downloadFolder;
        // The file object and its unique name are kept when the task is sent again; opening with
        // Truncate empties the file for the new attempt.
        if (!task->m_downloadFile) {
            task->m_downloadFile = new QFile(folder + QStringLiteral("/.ovdownload-")
                                             + QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral(".part"));
        }
        // The folder is made only when it is missing (one look fewer per download).
        if (!task->m_downloadFile->open(QIODevice::WriteOnly | QIODevice::Truncate)
            && !(QDir().mkpath(folder) && task->m_downloadFile->open(QIODevice::WriteOnly | QIODevice::Truncate))) {
            complete(task, OVURLError::error(OVURLError::CannotCreateFile, task->m_downloadFile->errorString()));
            return;
        }
        task->m_bytesWritten = 0;
        QMutexLocker locker(&task->m_mutex);
        // Created after the file has been opened and emptied, and replaced on each send, so a
        // digest does not carry over from an earlier attempt. The lock guards against a caller
        // reading it through followingDigest meanwhile.
        if (task->m_followingAlgorithm)
            task->m_followingDigest.emplace(*task->m_followingAlgorithm, task->m_downloadFile->fileName());
    }
    // All of this describes a single exchange. Bytes still counted from a held refusal, for
    // example, would hide that the repeated reply ended early, and an old TLS problem would be
    // blamed for a new failure.
    task->m_collected.clear();
    task->m_decoder.reset();
    task->m_bodyBytes = 0;
    task->m_replyBytes = 0;
    task->m_bytesSent = 0;
    task->m_status = 0;
    task->m_location.clear();
    task->m_announcedLength = -1;
    task->m_tlsProblem.clear();

    if (!task->m_uploadFilePath.isEmpty()) {
        // Opened afresh for each send, so that a repeat after a 307 or a renewed token reads the
        // file from its beginning.
        delete task->m_bodyFile;
        task->m_bodyFile = new QFile(task->m_uploadFilePath);
        if (!task->m_bodyFile->open(QIODevice::ReadOnly)) {
            complete(task, OVURLError::error(OVURLError::Unknown,
                                             QStringLiteral("The file to upload cannot be read: %1").arg(task->m_uploadFilePath)));
            return;
        }
        // The task keeps ownership; the file must stay open until the exchange has ended, and
        // releaseFiles closes it on completion.
        httpRequest.bodyDevice = task->m_bodyFile;
        httpRequest.bodyDeviceSize = task->m_bodyFile->size();
    } else {
        // An upload takes its body from the task and ignores the request's own. followRedirect
        // clears that data when it switches to GET, so the new request goes out empty.
        httpRequest.body = task->kind() == OVURLSessionTask::Kind::Upload ? task->m_uploadData : request.httpBody();
    }
    if (!task->m_httpHandler)
        task->m_httpHandler = std::make_unique<OVURLSessionHttpHandler>(this, task.get());
    // m_http has to be set before start: fail, stopExchange and handleFinished all ignore a task
    // that has no exchange.
    task->m_http = m_pool->transfer(httpRequest, task->m_httpHandler.get());
    task->m_http->start();
}

void OVURLSessionCore::receiveHeaders(const std::shared_ptr<OVURLSessionTask> &task, const OVHttpResponseHead &head)
{
    task->m_status = head.statusCode;
    const QByteArray length = head.value("Content-Length");
    bool lengthRead = false;
    // "1200" gives 1200; a missing field or one that is no number, such as "12x", gives -1, which
    // switches off the later check for an early end.
    task->m_announcedLength = length.isEmpty() ? -1 : length.toLongLong(&lengthRead);
    if (!lengthRead)
        task->m_announcedLength = -1;
    if (isRedirectStatus(head.statusCode)) {
        // The redirect is followed in handleFinished, once the exchange has ended. Until then its
        // body is ignored and its head is not stored as the task's response.
        task->m_location = head.value("Location");
        return;
    }
    if (task->m_failure)
        return;
    // A refused bearer token may be renewed and the request repeated: until then nobody hears
    // the refusal's body (a download would write it, a delegate would take it for the answer).
    task->m_holdsRefusal = head.statusCode == 401 && !task->m_tokenRenewed
                           && task->m_currentRequest.valueForHTTPHeaderField(QStringLiteral("Authorization"))
                                  .startsWith(QLatin1String("Bearer "));
    // The current request's URL is the one that answered, which after redirects differs from the
    // URL first asked for.
    const OVURLResponse response = urlSessionResponseOf(task->m_currentRequest.url(), head);
    {
        QMutexLocker locker(&task->m_mutex);
        task->m_response = response;
    }
    // A part of a body is only an answer to a request for that part.
    if (response.statusCode() == 206 && !task->m_currentRequest.hasHeaderField(QStringLiteral("Range"))) {
        fail(task, OVURLError::error(OVURLError::BadServerResponse,
                                     QStringLiteral("The server sent part of the body (206) to a request for all of it.")));
        return;
    }
    const OVContentDecoder::Coding coding =
        task->m_decodeContent ? OVContentDecoder::codingFor(head.value("Content-Encoding"))
                              : OVContentDecoder::Coding::Identity;
    task->m_decoder = std::make_unique<OVContentDecoder>(coding);
    const qint64 cap = task->m_limits.maximumResponseSize;
    // Refuses an oversized reply before any of its body is taken. This works for uncoded bodies
    // only, as the announced length counts coded bytes while the cap counts decoded ones;
    // receiveBody checks the others as they grow. Downloads go to a file and have no cap, and a
    // cap of zero or less means none.
    if (task->kind() != OVURLSessionTask::Kind::Download && cap > 0 && coding == OVContentDecoder::Coding::Identity
        && response.expectedContentLength() > cap) {
        fail(task, OVURLError::error(OVURLError::DataLengthExceedsMaximum,
                                     QStringLiteral("The server announced %1 bytes; at most %2 are accepted.")
                                         .arg(response.expectedContentLength())
                                         .arg(cap)));
    }
}

void OVURLSessionCore::receiveBody(const std::shared_ptr<OVURLSessionTask> &task, const QByteArray &piece)
{
    // Pieces may still arrive after the outcome is settled; they must not reach the file, the
    // collected data or the delegate.
    if (piece.isEmpty() || isRedirectStatus(task->m_status) || task->m_writeFailed || task->m_failure)
        return;
    if (task->m_holdsRefusal) {
        // An error page; what is past the small-body limit is not needed to tell the error. The
        // bytes count as received all the same (the announced length is checked against them).
        task->m_replyBytes += piece.size();
        // With a limit of 100 and 90 bytes already held, a piece of 30 adds its first 10.
        if (task->m_refusalBody.size() < OVResponse::smallBodyLimit)
            task->m_refusalBody += piece.left(OVResponse::smallBodyLimit - task->m_refusalBody.size());
        return;
    }
    // Both counters take the bytes as they came over the wire, before decoding: the rate concerns
    // the connection, and the announced length counts the same bytes.
    task->m_windowBytes += piece.size();
    task->m_replyBytes += piece.size();
    if (!task->m_decoder)
        task->m_decoder = std::make_unique<OVContentDecoder>(OVContentDecoder::Coding::Identity);
    QByteArray data;
    if (task->m_decoder->coding() == OVContentDecoder::Coding::Identity) {
        data = piece;
    } else if (!task->m_decoder->decode(piece, &data)) {
        fail(task, OVURLError::error(OVURLError::CannotDecodeContentData, task->m_decoder->errorString()));
        return;
    }
    // A coded piece can yield nothing yet, for instance when it holds just the start of a gzip
    // header.
    if (data.isEmpty())
        return;
    const qint64 cap = task->m_limits.maximumResponseSize;
    // Measured after decoding, so a small compressed reply that unpacks to a huge one is stopped
    // too. With a cap of 1000 and 900 bytes taken, a piece of 100 still fits and one of 101 fails.
    if (task->kind() != OVURLSessionTask::Kind::Download && cap > 0 && task->m_bodyBytes + data.size() > cap) {
        fail(task, OVURLError::error(OVURLError::DataLengthExceedsMaximum,
                                     QStringLiteral("The reply is larger than the %1 bytes accepted.").arg(cap)));
        return;
    }
    task->m_bodyBytes += data.size();

    OVURLSessionDelegate *delegate = this->delegate();
    if (task->kind() == OVURLSessionTask::Kind::Download) {
        if (task->m_downloadFile->write(data) != data.size()) {
            // Set before stopExchange, which runs handleFinished at once; without the flag the
            // stopped exchange would be taken for a finished answer.
            task->m_writeFailed = true;
            stopExchange(task);
            return;
        }
        task->m_bytesWritten += data.size();
        // The announced length counts coded bytes; it says nothing of the decoded total.
        const qint64 expected =
            task->m_decoder->coding() == OVContentDecoder::Coding::Identity ? task->m_announcedLength : -1;
        if (delegate)
            delegate->didWriteData(m_session, task.get(), data.size(), task->m_bytesWritten, expected);
    } else if (task->m_completion) {
        // A task with a completion gets its body in one piece at the end, and the delegate hears
        // no didReceiveData for it.
        task->m_collected += data;
    } else if (delegate) {
        delegate->didReceiveData(m_session, task.get(), data);
    }
}

void OVURLSessionCore::receiveBodySent(const std::shared_ptr<OVURLSessionTask> &task, qint64 sent, qint64 total)
{
    // Skips reports for requests without a body and repeats of the last figure, so the delegate
    // hears of real changes only.
    if ((sent == 0 && total <= 0) || sent == task->m_bytesSent)
        return;
    // The client reports running totals: after 4096, a report of 10000 means 5904 new bytes. Bytes
    // sent count towards the minimum rate like bytes received, so an upload is not stopped merely
    // because no answer has come yet.
    const qint64 now = sent - task->m_bytesSent;
    task->m_bytesSent = sent;
    task->m_windowBytes += qMax<qint64>(now, 0);
    if (OVURLSessionDelegate *delegate = this->delegate())
        delegate->didSendBodyData(m_session, task.get(), now, sent, total);
}

// Ends the exchange with an error of the session's own making. The first failure stands. The task
// is normally completed by the time this returns, so callers must leave it alone and return.
void OVURLSessionCore::fail(const std::shared_ptr<OVURLSessionTask> &task, const OVError &error)
{
    if (task->m_failure || !task->m_http)
        return;
    // User information and query are cut from the logged URL because they can carry credentials.
    OVLog::info(QStringLiteral("Transfer of %1 stopped: %2")
                    .arg(task->m_currentRequest.url().toString(QUrl::RemoveUserInfo | QUrl::RemoveQuery), error.text()));
    task->m_failure = error;
    task->m_collected = QByteArray();
    stopExchange(task);
}

// Ends the exchange and handles its end within the same call. One of m_cancelRequested, m_failure
// or m_writeFailed must be set beforehand, because the error passed on is None and the outcome is
// read from those.
void OVURLSessionCore::stopExchange(const std::shared_ptr<OVURLSessionTask> &task)
{
    if (!task->m_http)
        return;
    task->m_http->abort();
    // Should abort already have reported the end through the handler, m_http is null by now and
    // this call returns at once.
    handleFinished(task, OVHttpError::None, {});
}

void OVURLSessionCore::checkTimeLimits()
{
    const QDateTime now = OVClock::now();
    // Works on a copy, because fail can complete a task and take it off the list during the loop.
    const auto running = m_running.values();
    for (const std::shared_ptr<OVURLSessionTask> &task : running) {
        // A task waiting for a renewed token has no exchange and is passed over. Its deadline goes
        // on counting from the first start and is checked again once the repeat is under way.
        if (!task->m_http || task->m_failure || task->m_cancelRequested)
            continue;
        const OVTransferLimits &limits = task->m_limits;
        // Checked once per tick, so a deadline may be noticed a tick late.
        if (limits.deadline > 0 && task->m_startedAt.msecsTo(now) >= qint64(limits.deadline * 1000)) {
            fail(task, OVURLError::error(OVURLError::TimedOut,
                                         QStringLiteral("The server did not complete its answer within %1 seconds.")
                                             .arg(limits.deadline)));
            continue;
        }
        if (limits.minimumRate <= 0 || limits.rateWindow <= 0)
            continue;
        const qint64 elapsedMs = task->m_windowStart.msecsTo(now);
        if (elapsedMs < task->m_windowLengthMs)
            continue;
        // Multiplied out to compare without dividing. At 100 bytes per second over 10,000 ms the
        // bound is 1,000,000: 999 bytes give 999,000 and fail, 1000 bytes pass.
        if (task->m_windowBytes * 1000 < limits.minimumRate * elapsedMs) {
            fail(task, OVURLError::error(OVURLError::TimedOut,
                                         QStringLiteral("The transfer stayed below %1 bytes per second for %2 seconds.")
                                             .arg(limits.minimumRate)
                                             .arg(double(elapsedMs) / 1000)));
            continue;
        }
        // Windows follow one another without overlap, so a fast start cannot make up for a later
        // stall.
        task->m_windowStart = now;
        task->m_windowBytes = 0;
        // Only the first window is stretched to the idle time-out: with a rate window of 30
        // seconds and a time-out of 60 it lasts 60,000 ms, and the following ones 30,000 ms.
        task->m_windowLengthMs = qint64(limits.rateWindow * 1000);
    }
    if (m_running.isEmpty())
        m_timeLimitTimer->stop();
}

// Returns true when the task has been passed to send, and false with *error filled in when the
// redirect is refused and the caller has to complete the task.
bool OVURLSessionCore::followRedirect(const std::shared_ptr<OVURLSessionTask> &task, int status, const QUrl &location,
                                      std::optional<OVError> *error)
{
    const QUrl from = task->m_currentRequest.url();
    // Location may be relative: "/b" keeps the scheme and host of the current URL.
    const QUrl target = from.resolved(location);
    if (++task->m_redirects > maximumRedirects) {
        *error = OVURLError::error(OVURLError::TooManyRedirects, target.toString());
        return false;
    }
    // A request that began encrypted is not continued over a plain connection. The other
    // direction, from http to https, is allowed.
    if (from.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0
        && target.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0) {
        *error = OVURLError::error(OVURLError::RedirectRefused, target.toString());
        return false;
    }
    OVURLRequest next = task->m_currentRequest;
    next.setUrl(target);
    const QString method = next.httpMethod();
    // A 303 asks for the result by GET whatever the method was; 301 and 302 change a POST only.
    // 307 and 308 repeat the request with its method and body.
    if (status == 303 || ((status == 301 || status == 302) && method == QLatin1String("POST"))) {
        next.setHttpMethod(QStringLiteral("GET"));
        next.setHttpBody({});
        next.removeHeaderField(QStringLiteral("Content-Type"));
        // An upload's body lives on the task and not in the request, so clearing the request's
        // body alone would still send it.
        task->m_uploadData.clear();
        task->m_uploadFilePath.clear();
    }
    task->m_currentRequest = next;
    // send may complete the task itself, for example on a bad URL. The result is true all the
    // same, so that handleFinished does not complete it a second time.
    send(task);
    return true;
}


void OVURLSessionCore::handleFinished(const std::shared_ptr<OVURLSessionTask> &task, OVHttpError httpError,
                                      const QString &text)
{
    OVHttpTransfer *transfer = task->m_http;
    // An exchange is handled once. When stopExchange has dealt with it, a later report from the
    // transport ends here.
    if (!transfer)
        return;
    task->m_http = nullptr;
    m_pool->retire(transfer);
    // Closed after every exchange: an open QFile cannot be opened again, which send does for a
    // repeat.
    if (task->m_downloadFile)
        task->m_downloadFile->close();

    std::optional<OVError> error;
    const int status = task->m_status;
    const QUrl location = task->m_location.isEmpty() ? QUrl() : QUrl::fromEncoded(task->m_location);
    // The order matters. An exchange the session stopped itself arrives with the error None and
    // would pass for a good answer if cancellation, failure and write error were not looked at
    // first. Cancellation wins over the other two.
    if (task->m_cancelRequested) {
        error = OVURLError::cancelledError();
    } else if (task->m_failure) {
        error = task->m_failure;
    } else if (task->m_writeFailed) {
        error = OVURLError::error(OVURLError::CannotWriteToFile, task->m_downloadFile->errorString());
    } else if (httpError == OVHttpError::None && isRedirectStatus(status) && location.isValid() && !location.isEmpty()) {
        if (followRedirect(task, status, location, &error))
            return;
    } else if (httpError == OVHttpError::None && task->m_holdsRefusal) {
        // The task now has no exchange but stays in the running list until refusedTokenRenewed
        // sends it again or finishes it.
        renewRefusedToken(task, text);
        return;
    } else {
        finishAnswer(task, httpError, text);
        return;
    }
    complete(task, error);
}

void OVURLSessionCore::renewRefusedToken(const std::shared_ptr<OVURLSessionTask> &task, const QString &text)
{
    // Cuts off "Bearer " with its space, seven characters, which receiveHeaders found there before
    // it held the refusal.
    const QString refused = task->m_currentRequest.valueForHTTPHeaderField(QStringLiteral("Authorization")).mid(7);
    // Held weakly so that a renewal that takes long, or gives no reply, does not keep a closed
    // session's core alive. The post brings the result to the session's thread, whichever thread
    // it arrives on.
    std::weak_ptr<OVURLSessionCore> weak = shared_from_this();
    OVSessionCredentials::current()->renewRefusedToken(refused, [weak, task, refused, text](const QString &token) {
        if (std::shared_ptr<OVURLSessionCore> self = weak.lock())
            self->post([self, task, refused, token, text] { self->refusedTokenRenewed(task, refused, token, text); });
    });
}

void OVURLSessionCore::refusedTokenRenewed(const std::shared_ptr<OVURLSessionTask> &task, const QString &refused,
                                           const QString &token, const QString &text)
{
    // Cleared first, or receiveBody below would hold the refusal's body again instead of passing
    // it on.
    task->m_holdsRefusal = false;
    // A cancel that came during the wait found no exchange to stop and left its mark here.
    if (task->m_cancelRequested || m_shutDown) {
        complete(task, OVURLError::cancelledError());
        return;
    }
    if (!token.isEmpty() && token != refused) {
        // Allows one renewal per task: if the new token is refused as well, receiveHeaders no
        // longer holds the reply and that 401 becomes the answer.
        task->m_tokenRenewed = true;
        task->m_refusalBody.clear();
        task->m_currentRequest.setValue(QStringLiteral("Bearer ") + token, QStringLiteral("Authorization"));
        send(task);
        return;
    }
    // Nothing better than the refused token: the refusal is the answer after all.
    const QByteArray held = std::exchange(task->m_refusalBody, QByteArray());
    // If 5000 bytes arrived and 4096 of them were held, the count drops to 904 here and returns to
    // 5000 in receiveBody.
    task->m_replyBytes -= held.size(); // counted when held, counted again as it is taken
    receiveBody(task, held);
    finishAnswer(task, OVHttpError::None, text);
}

// Settles an answer whose exchange ran to its end. An HTTP status such as 404 is no error here:
// the task completes without one and the caller reads the status from the response.
void OVURLSessionCore::finishAnswer(const std::shared_ptr<OVURLSessionTask> &task, OVHttpError httpError, const QString &text)
{
    std::optional<OVError> error = urlSessionErrorFor(httpError, text, task->m_tlsProblem);
    const int status = task->m_status;
    // The announced length still tells when the answer ended early. (Without one, a body cut
    // short looks complete: callers check digests.)
    const bool hasBody = status >= 200 && status != 204 && status != 304 && !isRedirectStatus(status)
                         && task->m_currentRequest.httpMethod() != QLatin1String("HEAD");
    // HEAD, 204 and 304 replies may announce a length without sending a body, so hasBody leaves
    // them out. Elsewhere 600 bytes received of 1000 announced is a lost connection.
    if (!error && hasBody && task->m_announcedLength >= 0 && task->m_replyBytes < task->m_announcedLength) {
        error = OVURLError::error(OVURLError::NetworkConnectionLost,
                                  QStringLiteral("The reply ended after %1 of the %2 bytes announced.")
                                      .arg(task->m_replyBytes)
                                      .arg(task->m_announcedLength));
    }
    // A compressed body that stopped short of its end is no complete answer.
    if (!error && task->m_decoder && !task->m_decoder->finish())
        error = OVURLError::error(OVURLError::CannotDecodeContentData, task->m_decoder->errorString());
    complete(task, error);
}

// Closes the download but keeps its object, because complete still needs the file's name
// afterwards.
void OVURLSessionCore::releaseFiles(OVURLSessionTask *task, bool removeDownload)
{
    if (task->m_bodyFile) {
        task->m_bodyFile->close();
        delete task->m_bodyFile;
        task->m_bodyFile = nullptr;
    }
    if (task->m_downloadFile) {
        task->m_downloadFile->close();
        if (removeDownload)
            task->m_downloadFile->remove();
    }
}

// The one place where a task ends, with or without an error. The check of the state makes a second
// call do nothing, so a caller hears of the end once.
void OVURLSessionCore::complete(const std::shared_ptr<OVURLSessionTask> &task, const std::optional<OVError> &error)
{
    {
        QMutexLocker locker(&task->m_mutex);
        if (task->m_state == OVURLSessionTask::State::Completed)
            return;
    }
    OVURLSessionDelegate *delegate = this->delegate();
    const std::optional<OVURLResponse> response = task->response();
    if (task->kind() == OVURLSessionTask::Kind::Download) {
        // Closing writes out buffered data, so the digest and the delegate find the whole file.
        releaseFiles(task.get(), false);
        if (const std::optional<OVFollowingFileDigest> digest = task->followingDigest()) {
            if (!error && task->m_downloadFile)
                digest->writerFinished(task->m_bytesWritten);
            else
                digest->writerFailed();
        }
        // The delegate has to move or read the file within this call, since it is removed right
        // afterwards.
        if (!error && delegate && task->m_downloadFile)
            delegate->didFinishDownloadingToURL(m_session, task.get(), task->m_downloadFile->fileName());
        // Whatever the delegate did not move away goes: nothing partial is left behind.
        if (task->m_downloadFile) {
            task->m_downloadFile->remove();
            delete task->m_downloadFile;
            task->m_downloadFile = nullptr;
        }
    } else {
        releaseFiles(task.get(), true);
    }
    {
        // Set before the completion and didCompleteWithError run, so both see a completed task and
        // a cancel from within them does nothing.
        QMutexLocker locker(&task->m_mutex);
        task->m_state = OVURLSessionTask::State::Completed;
    }
    if (task->m_completion && !m_shutDown) {
        // Moved out of the task so that the function and whatever it captured, possibly the task
        // itself, are released after the call.
        const OVURLSessionTask::DataCompletion completion = std::move(task->m_completion);
        task->m_completion = nullptr;
        // With an error no data is handed over, not even a part, but the response is passed if a
        // head had arrived.
        completion(error ? std::nullopt : std::optional<QByteArray>(task->m_collected), response, error);
    }
    task->m_collected = QByteArray();
    task->m_decoder.reset();
    if (delegate)
        delegate->didCompleteWithError(m_session, task.get(), error);
    // Lets go of the list's reference; the caller's shared pointer keeps the task valid to the end
    // of this method.
    m_running.remove(task->taskIdentifier());
    if (m_running.isEmpty())
        m_timeLimitTimer->stop();
}

// ---- session ------------------------------------------------------------------------------------

OVURLSession::OVURLSession(OVURLSessionDelegate *delegate, const QString &delegateQueueName)
    : m_core(std::make_shared<OVURLSessionCore>(this, delegate, delegateQueueName))
{
}

// Blocks until the session's thread has stopped, unless it runs on that thread. Afterwards the
// delegate is no longer called.
OVURLSession::~OVURLSession()
{
    m_core->shutdown();
}

// Nothing is sent until the task is resumed. The completion runs on the session's thread; with an
// empty one the body goes to the delegate piece by piece.
std::shared_ptr<OVURLSessionTask> OVURLSession::dataTask(const OVURLRequest &request,
                                                         OVURLSessionTask::DataCompletion completion)
{
    std::shared_ptr<OVURLSessionTask> task = m_core->makeTask(OVURLSessionTask::Kind::Data, request);
    task->m_completion = std::move(completion);
    return task;
}

// An empty folder stands for the application's temporary folder. Naming the folder of the final
// destination lets the delegate move the file by a rename within one volume.
std::shared_ptr<OVURLSessionTask> OVURLSession::downloadTask(const OVURLRequest &request, const QString &temporaryFolder)
{
    std::shared_ptr<OVURLSessionTask> task = m_core->makeTask(OVURLSessionTask::Kind::Download, request);
    task->m_downloadFolder = temporaryFolder;
    return task;
}

std::shared_ptr<OVURLSessionTask> OVURLSession::uploadTask(const OVURLRequest &request, const QByteArray &body)
{
    std::shared_ptr<OVURLSessionTask> task = m_core->makeTask(OVURLSessionTask::Kind::Upload, request);
    task->m_uploadData = body;
    return task;
}

// The file is opened when the task is sent, not here, so it must still be there then; one that
// cannot be read shows up as the task's error.
std::shared_ptr<OVURLSessionTask> OVURLSession::uploadTaskFromFile(const OVURLRequest &request, const QString &filePath)
{
    std::shared_ptr<OVURLSessionTask> task = m_core->makeTask(OVURLSessionTask::Kind::Upload, request);
    task->m_uploadFilePath = filePath;
    return task;
}

void OVURLSession::finishTasksAndInvalidate()
{
    m_core->finishTasksAndInvalidate();
}

void OVURLSession::invalidateAndCancel()
{
    m_core->invalidateAndCancel();
}

bool OVURLSession::isInvalidated() const
{
    return m_core->isInvalidated();
}

// Delegate calls and completions arrive on this thread. The core owns it, so the pointer must not
// be used after the session is gone.
QThread *OVURLSession::delegateThread() const
{
    return m_core->thread();
}

/*
 * Runs a module's metadata synchronisation: it asks the server whether something changed,
 * downloads a JSON document to a file, has it parsed on a child object context and, after an
 * error-free save, moves the module's stored release id on. fetchMetadataWithProgressHandler()
 * passes a gate, then runLocked() chains checkAllChanges(), fetchMetadata(), readMetadata() and
 * finishRun() through completions. Such completions take a pass from a guard before they touch the
 * object; the destructor first refuses new passes, then waits for those still held. Gate and token
 * cache are shared by the whole process. The remaining methods build requests and addresses and
 * check JSON.
 */
#include "module/OVSynchronizer.h"

#include "core/OVDateFormatter.h"
#include "core/OVLocalized.h"
#include "core/OVPathUtilities.h"
#include "core/OVUtilities.h"
#include "model/OVPersistency.h"
#include "network/OVRequestBuilder.h"
#include "network/OVRequestManager.h"
#include "network/OVSessionCredentials.h"
#include "platform/foundation/OVClock.h"
#include "platform/foundation/OVDispatch.h"
#include "platform/foundation/OVNotificationCenter.h"
#include "platform/logging/OVLog.h"
#include "platform/store/OVManagedObjectContext.h"
#include "preferences/OVPreferences.h"
#include "preferences/OVSecretsGeneration.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QSaveFile>
#include <QThread>
#include <QUrlQuery>
#include <algorithm>
#include <limits>
#include <nlohmann/json.hpp>

namespace {

// One metadata run per module at a time: the runs that find their module busy wait here.
struct OVSynchronizerRunGate
{
    // Guards the table. It is held for the lookup and the change of a list, not while a start
    // runs.
    QMutex mutex;
    QHash<QString, QList<std::function<void()>>> waiting; // present key: a run is on its way
};

// How long the destructor waits for the callbacks before it settles the child context again.
constexpr int callbackSettleIntervalMs = 5;

// One gate for all synchronizers, created on first use. Runs are told apart by key, so two objects
// of the same module share one queue.
OVSynchronizerRunGate &ovSynchronizerRunGate()
{
    static OVSynchronizerRunGate gate;
    return gate;
}

// True when the caller may run now; otherwise the start is queued behind the running run.
bool ovSynchronizerEnterGate(const QString &key, std::function<void()> start)
{
    OVSynchronizerRunGate &gate = ovSynchronizerRunGate();
    QMutexLocker locker(&gate.mutex);
    auto it = gate.waiting.find(key);
    if (it == gate.waiting.end()) {
        // The empty list marks the key as taken. With runs A, B and C, A inserts it and runs,
        // while B and C find the key and are appended.
        gate.waiting.insert(key, {});
        return true;
    }
    it->append(std::move(start));
    return false;
}

// Ends the caller's turn and hands it to the oldest waiting start. Each run that entered has to
// come here once on every way out, otherwise the later runs of its key stay queued.
void ovSynchronizerLeaveGate(const QString &key)
{
    std::function<void()> next;
    {
        OVSynchronizerRunGate &gate = ovSynchronizerRunGate();
        QMutexLocker locker(&gate.mutex);
        auto it = gate.waiting.find(key);
        if (it == gate.waiting.end())
            return;
        // The key goes only when nobody waits. If a start is taken from the list the key stays, so
        // a newcomer still queues behind it: after A leaves, B is dispatched and C remains; after
        // C leaves, the key is erased.
        if (it->isEmpty()) {
            gate.waiting.erase(it);
            return;
        }
        next = it->takeFirst();
    }
    // Dispatched after the lock is released: the start may itself leave the gate, and the mutex is
    // not recursive.
    OVDispatch::asyncGlobal(std::move(next));
}

OVError ovSynchronizerMetadataError(const QString &text)
{
    return OVUtilities::errorWithTitle(OVLocalizedString("Metadata Error"), text, -1);
}

// T and Z are quoted literals, so the formatter adds no zone conversion of its own: the time has
// to be in UTC already. The same pattern writes the release id and reads "created_at".
const QString ovSynchronizerReleaseIDPattern = QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.SSSSSSS'Z'");

// The access token last read, with the secrets generation it was read at.
struct OVSynchronizerTokenCache
{
    // Guards the fields below. It is released while the settings are read, so two threads may both
    // read the token; the later one to finish stores its result.
    QMutex mutex;
    // Tells an empty token that was read from one not read yet. Without it a first call at
    // generation 0 would match the initial value and return the empty token.
    bool read = false;
    quint64 generation = 0;
    QString token;
};

OVSynchronizerTokenCache &ovSynchronizerTokenCache()
{
    static OVSynchronizerTokenCache cache;
    return cache;
}

} // namespace

// Returns the kept token while the secrets generation stands still and reads the settings again
// once it has moved. If the generation is 4 before the read and a new token makes it 5 meanwhile,
// the result is stored under 4, so the next call finds a mismatch and reads anew.
QString OVSynchronizer::accessToken()
{
    OVSynchronizerTokenCache &cache = ovSynchronizerTokenCache();
    // The settings first: settings made anew move the generation. The generation before the read:
    // a token set during the read moves it past what is kept.
    OVPreferences *preferences = OVPreferences::sharedInstance();
    const quint64 generation = ovSecretsGeneration();
    {
        QMutexLocker locker(&cache.mutex);
        if (cache.read && cache.generation == generation)
            return cache.token;
    }
    const QString token = preferences->accessToken();
    QMutexLocker locker(&cache.mutex);
    cache.read = true;
    cache.generation = generation;
    cache.token = token;
    return token;
}

OVSynchronizer::OVSynchronizer(QObject *parent) : OVSynchronizeModule(parent)
{
    // The stored metadata is the signed-out user's: it goes with the release id.
    OVNotificationCenter::defaultCenter()->addObserver(this, OVSessionCredentials::userDidLogoutNotification(),
                                                       [this](const OVNotification &) { removeStoredMetadata(); });
}

// Deletes the metadata file and the copy fetchMetadata() keeps beside it. The isFile() test
// matters because metadataFileURL() in this class names a folder, which must be left alone.
void OVSynchronizer::removeStoredMetadata() const
{
    const QString path = metadataFileURL().toLocalFile();
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return;
    QFile::remove(path);
    QFile::remove(path + QStringLiteral(".previous"));
}

// Counts the calling thread in, or refuses once the end has begun, even for a thread that is
// already inside. Each true answer needs one leave() on the same thread.
bool OVSynchronizerLife::enter()
{
    QMutexLocker locker(&m_mutex);
    if (isEnding())
        return false;
    // A count per thread, since callbacks nest: a thread that enters twice stands at 2 and is gone
    // from the table after its second leave().
    ++m_inside[QThread::currentThreadId()];
    return true;
}

// Undoes one enter() of the calling thread; a thread that is not counted is ignored.
void OVSynchronizerLife::leave()
{
    QMutexLocker locker(&m_mutex);
    const auto it = m_inside.find(QThread::currentThreadId());
    if (it == m_inside.end())
        return;
    if (--*it == 0)
        m_inside.erase(it);
    // Woken at each leave, not just the last one: the waiter tests othersInside() again itself.
    m_left.wakeAll();
}

// From here on enter() refuses, so the counts can only fall and a wait for them can end. Calling
// it again changes nothing.
void OVSynchronizerLife::beginEnding()
{
    // Under the lock: an enter() either counted its thread in before, or sees the end.
    QMutexLocker locker(&m_mutex);
    m_ending.store(true, std::memory_order_release);
}

// The caller holds m_mutex. Its own thread does not count: a destructor run from inside a callback
// would otherwise wait for itself.
bool OVSynchronizerLife::othersInside() const
{
    const Qt::HANDLE caller = QThread::currentThreadId();
    for (auto it = m_inside.cbegin(); it != m_inside.cend(); ++it)
        if (it.key() != caller)
            return true;
    return false;
}

// Waits until no other thread is inside and returns whether that was reached. A negative time
// waits without limit; 0 tests and returns at once.
bool OVSynchronizerLife::waitForOthersToLeave(int milliseconds)
{
    // A fixed point in time, so wake-ups by threads that leave while others remain do not lengthen
    // the wait.
    const QDeadlineTimer deadline = milliseconds < 0 ? QDeadlineTimer(QDeadlineTimer::Forever) : QDeadlineTimer(milliseconds);
    QMutexLocker locker(&m_mutex);
    while (othersInside()) {
        // The wait gives the mutex up, which lets leave() in. After a timeout the table is tested
        // once more, as the last thread may have left just then.
        if (!m_left.wait(&m_mutex, deadline))
            return !othersInside();
    }
    return true;
}

OVSynchronizer::~OVSynchronizer()
{
    // The subclass has gone, or has already ended its callbacks: what its guards still hold is
    // let go before the queue runs out.
    beginEnding();
    // Must follow beginEnding(): while enter() still admits threads, new callbacks could keep
    // coming in during the wait.
    waitForCallbacks();
}

void OVSynchronizer::beginEnding()
{
    m_life->beginEnding();
}

void OVSynchronizer::waitForCallbacks()
{
    // The child context's queue first: its work may wait for the GUI thread's context, which the
    // settle serves and the wait for the other threads does not. A callback on another thread may
    // itself still wait for the child context (a download recorded there), so the queue is settled
    // again while such callbacks are inside. Then once more, for what the callbacks waited for
    // queued before they ended (it finds the synchronizer ending).
    settleChildContext();
    while (!m_life->waitForOthersToLeave(callbackSettleIntervalMs))
        settleChildContext();
    settleChildContext();
}

// An empty block that is waited for: it returns when the work queued before it on the child
// context has run. Without a child context there is nothing to settle.
void OVSynchronizer::settleChildContext()
{
    if (m_childContext) {
        // Let a parse still on the child's queue end before the context goes.
        m_childContext->performBlockAndWait([] {});
    }
}

// Writes a time in the form the server gets as "since". 14:05:30.250 at two hours ahead of UTC
// becomes 12:05:30.2500000 followed by Z; without toUTC() the Z would be wrong.
QString OVSynchronizer::releaseIDText(const QDateTime &time)
{
    OVICUDateFormat &formatter = OVDateFormatter::utcTimeFormatter();
    static QMutex formatterMutex;
    QMutexLocker locker(&formatterMutex);
    formatter.setPattern(ovSynchronizerReleaseIDPattern);
    return formatter.format(time.toUTC());
}

// The start time of this module's last successful run, as text. When it is empty, checkChanges()
// and checkModuleChanges() answer Changed without asking the server.
QString OVSynchronizer::releaseID() const
{
    return OVPreferences::sharedInstance()->stringForKey(recentModuleReleaseIDAttributeName());
}

void OVSynchronizer::resetReleaseID()
{
    OVPreferences::sharedInstance()->resetValueForKey(recentModuleReleaseIDAttributeName());
}

// Starts a run, or queues it when one with the same key is on its way. The state turns to
// synchronizing at once, also for a queued run. The work starts on a global queue, and the
// completion may be empty.
void OVSynchronizer::fetchMetadataWithProgressHandler(ProgressHandler progress, Completion completion)
{
    setSyncState(OVSyncStateSynchronizing);
    const QString key = name() + QLatin1Char('/') + recentModuleReleaseIDAttributeName();
    OVSynchronizerGuard<OVSynchronizer> guard(this);
    auto start = [guard, key, progress, completion]() {
        const OVSynchronizerPass<OVSynchronizer> synchronizer = guard.lock();
        if (!synchronizer) {
            // The turn was already given to this start, so it is handed on even though the
            // synchronizer has ended; the runs behind it would otherwise wait forever.
            ovSynchronizerLeaveGate(key);
            return;
        }
        // The release id of this run is the time it started, taken before the change check.
        const QDateTime started = OVClock::now();
        synchronizer->runLocked(progress, [key, completion](const std::optional<OVError> &error) {
            // Before the completion, so that a new run started from it does not find the gate held
            // by the run that has just ended.
            ovSynchronizerLeaveGate(key);
            if (completion)
                completion(error);
        }, started);
    };
    if (ovSynchronizerEnterGate(key, start))
        OVDispatch::asyncGlobal(start);
}

// The run itself, called with the gate held. Its completion is what leaves the gate, so every
// branch below has to reach it exactly once. An Unchanged answer ends the run without error and
// leaves the release id as it was.
void OVSynchronizer::runLocked(ProgressHandler progress, Completion completion, const QDateTime &started)
{
    OVSynchronizerGuard<OVSynchronizer> guard(this);
    checkAllChanges([guard, progress, completion, started](ChangeCheck result, const std::optional<OVError> &error) {
        // The synchronizer is held only while it is used: the caller's completion runs without it.
        bool cancelled = false;
        {
            const OVSynchronizerPass<OVSynchronizer> synchronizer = guard.lock();
            cancelled = !synchronizer;
            if (synchronizer && result == ChangeCheck::Changed) {
                if (progress)
                    progress(OVLocalizedString("loading metadata.."));
                // The pass taken above does not last until the answer comes, so the next step
                // locks the guard again. A failed download ends here: finishRun() is not reached
                // and the release id stays.
                synchronizer->fetchMetadata([guard, progress, completion, started](const std::optional<OVError> &fetchError) {
                    const OVSynchronizerPass<OVSynchronizer> fetched = guard.lock();
                    if (fetchError || !fetched) {
                        // A download error comes first; "Cancelled" stands in when the download
                        // succeeded but the synchronizer has ended meanwhile.
                        const std::optional<OVError> reported =
                            fetchError ? fetchError : OVUtilities::errorWithText(OVLocalizedString("Cancelled"));
                        OVDispatch::async([completion, reported] { completion(reported); });
                        return;
                    }
                    if (progress)
                        progress(OVLocalizedString("reading metadata.."));
                    fetched->readMetadata(fetched->metadataFileURL().toLocalFile(), progress,
                                          [guard, completion, started](const std::optional<OVError> &readError) {
                                              // If the synchronizer has ended, the result is
                                              // passed on but neither the files nor the release id
                                              // are touched.
                                              if (const OVSynchronizerPass<OVSynchronizer> read = guard.lock())
                                                  read->finishRun(readError, started, completion);
                                              else
                                                  completion(readError);
                                          });
                });
                return;
            }
        }
        // Tested before the result, because a check whose synchronizer has ended may report Failed
        // without an error, and the caller would take that for success.
        if (cancelled)
            completion(OVUtilities::errorWithText(OVLocalizedString("Cancelled")));
        else if (result == ChangeCheck::Failed)
            OVDispatch::async([completion, error] { completion(error); });
        else
            completion(std::nullopt);
    });
}

// Settles the two metadata files after the parse and stores the new release id. It runs before the
// caller's completion, which therefore sees the final state of both.
void OVSynchronizer::finishRun(const std::optional<OVError> &error, const QDateTime &started, Completion completion)
{
    const QString filePath = metadataFileURL().toLocalFile();
    const QString previous = filePath + QStringLiteral(".previous");
    if (QFileInfo::exists(previous)) {
        // A document that could not be parsed gives way to the one the current rows came from.
        if (error && QFile::remove(filePath))
            QFile::rename(previous, filePath);
        else
            QFile::remove(previous);
    }
    // On the main queue: the release id moves on only after an error-free parse and save.
    if (!error && syncState() != OVSyncStateCancelled)
        OVPreferences::sharedInstance()->setString(releaseIDText(started), recentModuleReleaseIDAttributeName());
    completion(error);
}

// Asks in two steps: the check at the identity service first and, if that finds nothing new, the
// module's own. Changed or Failed from the first step settles the answer without a second request.
void OVSynchronizer::checkAllChanges(CheckCompletion completion)
{
    OVSynchronizerGuard<OVSynchronizer> guard(this);
    checkChanges([guard, completion](ChangeCheck result, const std::optional<OVError> &error) {
        bool cancelled = false;
        {
            const OVSynchronizerPass<OVSynchronizer> synchronizer = guard.lock();
            cancelled = !synchronizer;
            if (synchronizer && result == ChangeCheck::Unchanged) {
                synchronizer->checkModuleChanges(completion);
                return;
            }
        }
        // An ended synchronizer is reported as Failed, possibly with no error; runLocked() finds
        // its own guard closed and reports the cancellation.
        completion(cancelled ? ChangeCheck::Failed : result, error);
    });
}

void OVSynchronizer::checkChanges(CheckCompletion completion)
{
    if (releaseID().isEmpty()) {
        completion(ChangeCheck::Changed, std::nullopt);
        return;
    }
    check(checkChangesRequest(), std::move(completion));
}

void OVSynchronizer::checkModuleChanges(CheckCompletion completion)
{
    if (releaseID().isEmpty()) {
        completion(ChangeCheck::Changed, std::nullopt);
        return;
    }
    check(createCheckChangesRequest(), std::move(completion));
}

// Sends one check and turns the answer into Changed, Unchanged or Failed. No request, for lack of
// a server address or a token, counts as Changed: the run goes on and any problem surfaces in the
// download.
void OVSynchronizer::check(std::optional<OVURLRequest> request, CheckCompletion completion)
{
    if (!request) {
        completion(ChangeCheck::Changed, std::nullopt);
        return;
    }
    auto manager = std::make_shared<OVRequestManager>();
    // The check and the download both set this member, so it refers to the later of the two.
    m_dataTransferManager = manager;
    OVSynchronizerGuard<OVSynchronizer> guard(this);
    manager->addWithRequest(*request, [guard, completion](const OVResponse &response) {
        OVResponse validated = response;
        if (const std::optional<OVError> error = validated.validate()) {
            if (const OVSynchronizerPass<OVSynchronizer> synchronizer = guard.lock())
                synchronizer->setError(error);
            completion(ChangeCheck::Failed, error);
            return;
        }
        const QByteArray body = response.data().value_or(QByteArray());
        // The whole body is compared, without regard to case: "TRUE" means Changed, while "false",
        // an empty body or any other text means Unchanged.
        const bool changed = QString::fromUtf8(body).compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
        completion(changed ? ChangeCheck::Changed : ChangeCheck::Unchanged, std::nullopt);
    });
}

std::optional<OVURLRequest> OVSynchronizer::baseRequest() const
{
    return OVRequestBuilder::getBaseRequestWithToken(accessToken());
}

// The last valid server address, or nothing unless it has a host: a bare path can parse as a valid
// QUrl too.
std::optional<QUrl> OVSynchronizer::serverURL() const
{
    const QUrl server(OVPreferences::sharedInstance()->lastValidServerUrl());
    if (server.isEmpty() || !server.isValid() || server.host().isEmpty())
        return std::nullopt;
    return server;
}

namespace {
// Builds the GET for "changes/check" below the given host, with the release id as "since" when
// there is one. Nothing is returned without a host or a token, which check() takes as Changed.
std::optional<OVURLRequest> ovSynchronizerCheckRequest(const std::optional<QUrl> &host, const QString &releaseID)
{
    const QString token = OVSynchronizer::accessToken();
    if (!host || token.isEmpty())
        return std::nullopt;
    std::optional<QUrl> address = OVRequestBuilder::urlByAppendingPathSegments(*host, QStringLiteral("changes/check"));
    if (!address)
        return std::nullopt;
    if (!releaseID.isEmpty())
        address = OVSynchronizer::url(*address, {{QStringLiteral("since"), releaseID}});
    if (!address)
        return std::nullopt;
    OVURLRequest request = OVRequestBuilder::getBaseRequestWithToken(token);
    request.setHttpMethod(QStringLiteral("GET"));
    request.setUrl(*address);
    return request;
}
} // namespace

// Goes to the identity service of the server, unlike createCheckChangesRequest(), which asks at
// serverURL(). The path and the "since" value are the same for both.
std::optional<OVURLRequest> OVSynchronizer::checkChangesRequest() const
{
    const QUrl server(OVPreferences::sharedInstance()->lastValidServerUrl());
    if (server.isEmpty() || !server.isValid())
        return std::nullopt;
    const std::optional<QUrl> identity = OVRequestBuilder().prependServiceName(QStringLiteral("identity"), server);
    return ovSynchronizerCheckRequest(identity, releaseID());
}

std::optional<OVURLRequest> OVSynchronizer::createCheckChangesRequest() const
{
    return ovSynchronizerCheckRequest(serverURL(), releaseID());
}

// Names the private folder itself, with no file name. fetchMetadata() and readMetadata() need the
// path of a file here, and the ".previous" copy is placed beside that file.
QUrl OVSynchronizer::metadataFileURL() const
{
    return QUrl::fromLocalFile(OVPathUtilities::orvantaPrivateFolderPath());
}

// Returns the address with the given items as its query; a query it already had is replaced, not
// extended.
std::optional<QUrl> OVSynchronizer::url(const QUrl &url, const QList<QPair<QString, QString>> &queryItems)
{
    if (!url.isValid())
        return std::nullopt;
    QUrl result = url;
    QUrlQuery query;
    for (const auto &item : queryItems)
        query.addQueryItem(QString::fromUtf8(QUrl::toPercentEncoding(item.first)),
                           QString::fromUtf8(QUrl::toPercentEncoding(item.second)));
    result.setQuery(query);
    return result.isValid() ? std::optional<QUrl>(result) : std::nullopt;
}

std::optional<QUrl> OVSynchronizer::moduleServiceURL(const QString &serviceName)
{
    const QUrl server(OVPreferences::sharedInstance()->lastValidServerUrl());
    if (server.isEmpty() || !server.isValid() || server.host().isEmpty())
        return std::nullopt;
    return OVRequestBuilder().prependServiceName(serviceName, server);
}

// Appends each segment to the service address as exactly one path step. An empty segment, "." or
// ".." refuses the whole address, since it would vanish or climb when the path is resolved.
std::optional<QUrl> OVSynchronizer::moduleServiceURL(const QString &serviceName, const QStringList &segments)
{
    std::optional<QUrl> address = moduleServiceURL(serviceName);
    if (!address)
        return std::nullopt;
    // Taken in encoded form because encoded segments are added to it; mixing decoded and encoded
    // text would change what a percent sign means.
    QString path = address->path(QUrl::FullyEncoded);
    for (const QString &segment : segments) {
        if (segment.isEmpty() || segment == QLatin1String(".") || segment == QLatin1String(".."))
            return std::nullopt;
        if (!path.endsWith(QLatin1Char('/')))
            path += QLatin1Char('/');
        // A slash inside a segment is encoded as well: "a/b" is added as "a%2Fb" and does not
        // become two steps.
        path += QString::fromLatin1(QUrl::toPercentEncoding(segment));
    }
    // Strict mode reads the path as already encoded. The default mode would encode the percent
    // signs again and turn "a%2Fb" into "a%252Fb".
    address->setPath(path, QUrl::StrictMode);
    if (!address->isValid())
        return std::nullopt;
    return address;
}

QString OVSynchronizer::stateQueryValue()
{
    return OVPreferences::sharedInstance()->isTesting() ? QStringLiteral("test|prod") : QStringLiteral("prod");
}

// A GET on the address with "state" as the first query item and the further ones after it. Without
// an address, or when the query gives no valid one, there is no request.
std::optional<OVURLRequest> OVSynchronizer::stateQueryRequest(const std::optional<QUrl> &address,
                                                              const QList<QPair<QString, QString>> &furtherQueryItems) const
{
    if (!address)
        return std::nullopt;
    QList<QPair<QString, QString>> items{{QStringLiteral("state"), stateQueryValue()}};
    items += furtherQueryItems;
    const std::optional<QUrl> queried = url(*address, items);
    // The qualified call takes this class's own request, even for a subclass with a baseRequest()
    // of its own.
    std::optional<OVURLRequest> request = OVSynchronizer::baseRequest();
    if (!queried || !request)
        return std::nullopt;
    request->setHttpMethod(QStringLiteral("GET"));
    request->setUrl(*queried);
    return request;
}

// Reads a module's answer strictly: no data means no change, and text other than exactly "true" or
// "false" gives nullopt, so the caller can tell an unusable answer from a "no". "True" is such an
// answer here, while check() accepts it.
std::optional<bool> OVSynchronizer::moduleChangesAnswer(const std::optional<QByteArray> &data)
{
    if (!data)
        return false;
    // Drops a UTF-8 byte order mark of three bytes, which would make the comparison with "true"
    // fail.
    const QByteArray text = data->startsWith("\xEF\xBB\xBF") ? data->mid(3) : *data;
    if (text == "true")
        return true;
    if (text == "false")
        return false;
    return std::nullopt;
}

// Downloads the metadata to metadataFileURL(). The body is checked before the disk is touched, so
// an error answer or broken JSON leaves the stored document in place. The caller reads the file
// afterwards.
void OVSynchronizer::fetchMetadata(Completion completion)
{
    const std::optional<OVURLRequest> request = baseRequest();
    if (!request || request->url().isEmpty()) {
        completion(OVUtilities::errorWithTitle(OVLocalizedString("Error"), OVLocalizedString("Cannot create request"), -1));
        return;
    }
    auto manager = std::make_shared<OVRequestManager>();
    m_dataTransferManager = manager;
    OVSynchronizerGuard<OVSynchronizer> guard(this);
    const QString filePath = metadataFileURL().toLocalFile();
    manager->addWithRequest(*request, [guard, completion, filePath](const OVResponse &response) {
        // Records the error while the synchronizer still exists; the completion is called in
        // either case, because the run's gate depends on it.
        auto fail = [guard, completion](const OVError &error) {
            if (const OVSynchronizerPass<OVSynchronizer> synchronizer = guard.lock())
                synchronizer->setError(error);
            completion(error);
        };
        OVResponse validated = response;
        if (const std::optional<OVError> error = validated.validate()) {
            fail(*error);
            return;
        }
        if (!response.data() || response.data()->isEmpty()) {
            completion(std::nullopt); // the previous file stays and is read again
            return;
        }
        const QByteArray &body = *response.data();
        OVError parseError;
        // Only checked here (the parse that uses it reads the file): no document is built.
        if (!metadataJSONIsUsable(body, &parseError)) {
            fail(parseError);
            return;
        }
        QDir().mkpath(QFileInfo(filePath).absolutePath());
        // The previous document stays beside the new one until the new one has been parsed.
        const QString previous = filePath + QStringLiteral(".previous");
        // QFile::copy() does not overwrite, so an older copy has to go first. On a first download
        // there is no file yet and the copy is skipped.
        QFile::remove(previous);
        if (QFileInfo::exists(filePath) && !QFile::copy(filePath, previous)) {
            fail(ovSynchronizerMetadataError(OVLocalizedString("Cannot keep the previous metadata file")));
            return;
        }
        // QSaveFile writes to a temporary file and replaces the target in commit(), so a write
        // that breaks off leaves the old document whole.
        QSaveFile file(filePath);
        if (!file.open(QIODevice::WriteOnly) || file.write(body) != body.size() || !file.commit()) {
            fail(ovSynchronizerMetadataError(OVLocalizedString("Cannot write metadata file: %1").arg(file.errorString())));
            return;
        }
        completion(std::nullopt);
    });
}

// The default takes the document as read and changes nothing, so readMetadata() finds no error and
// has nothing of its own to save. An override reports a refused document through its return value,
// and its changes are then rolled back.
std::optional<OVError> OVSynchronizer::parseMetadata(const QByteArray &, const ProgressHandler &)
{
    return std::nullopt;
}

// Created on the first call and then kept, so parses of this object share one context and its
// queue. The synchronizer owns it; callers get a plain pointer.
OVManagedObjectContext *OVSynchronizer::childManagedObjectContext()
{
    if (!m_childContext)
        m_childContext = OVPersistency::sharedPersistency()->createChildManagedObjectContext();
    return m_childContext.get();
}

// The next childManagedObjectContext() creates a new one. No parse may be queued or running at
// this point, as readMetadata() hands the plain pointer to its block.
void OVSynchronizer::resetChildManagedObjectContext()
{
    m_childContext.reset();
}

// Reads the file on the calling thread, then parses on the child context's queue, or on a global
// queue without a child. Changes are saved in two steps, child first and then the shared context,
// and the completion gets the first error met.
void OVSynchronizer::readMetadata(const QString &filePath, ProgressHandler progress, Completion completion)
{
    const std::optional<QByteArray> data = OVUtilities::readDataAtFilePath(filePath);
    if (!data || data->isEmpty()) {
        // A missing and an empty file are treated alike. This is also what a first run meets when
        // the server sent an empty body and no earlier file exists.
        const OVError error = OVUtilities::errorWithTitle(OVLocalizedString("Read Metadata Error"),
                                                          OVLocalizedString("Cannot read metadata file"), -1);
        OVSynchronizerGuard<OVSynchronizer> guard(this);
        OVDispatch::async([guard, error, completion] {
            if (const OVSynchronizerPass<OVSynchronizer> synchronizer = guard.lock())
                synchronizer->setError(error);
            OVLog::error(QStringLiteral("Cannot read metadata file"));
            completion(error);
        });
        return;
    }
    OVManagedObjectContext *child = childManagedObjectContext();
    OVSynchronizerGuard<OVSynchronizer> guard(this);
    auto parse = [guard, child, bytes = *data, progress, completion]() {
        // Taken once for the whole parse: the destructor waits for it.
        const OVSynchronizerPass<OVSynchronizer> synchronizer = guard.lock();
        if (!synchronizer) {
            OVDispatch::async([completion] { completion(OVUtilities::errorWithText(OVLocalizedString("Cancelled"))); });
            return;
        }
        std::optional<OVError> error = synchronizer->parseMetadata(bytes, progress);
        bool saved = false;
        // Unsaved changes are looked for only after an error-free parse. Without changes both
        // saves are skipped and the run still counts as successful, so the release id moves on.
        if (!error && child && child->hasChanges()) {
            OVError saveError;
            // This hands the changes from the child to its parent; the saveContext() call further
            // down stores them from there. A failure here goes the same way as a parse error,
            // rollback included.
            if (OVPersistency::sharedPersistency()->saveChildContext(child, &saveError))
                saved = true;
            else
                error = saveError;
        }
        if (error) {
            // Nothing of a failed parse reaches the store: the rows stay as they were.
            if (child)
                child->rollback();
            synchronizer->setError(error);
            OVDispatch::async([completion, error] { completion(error); });
            return;
        }
        if (!saved) {
            OVDispatch::async([completion] { completion(std::nullopt); });
            return;
        }
        OVDispatch::async([completion] {
            // The completion waits for this save, so finishRun() does not store a release id for
            // rows that failed to be saved.
            OVPersistency::sharedPersistency()->saveContext([completion](std::optional<OVError> saveError) {
                completion(saveError);
            });
        });
    };
    if (child)
        child->performBlock(parse);
    else
        OVDispatch::asyncGlobal(parse);
}

// Parses a document under the limits or returns nothing and fills the error, if one was passed.
// Valid JSON that is a single value, such as 42 or "text", is refused as well. Size comes first,
// as the cheapest test; a document of exactly the limit passes.
std::optional<nlohmann::json> OVSynchronizer::parseMetadataJSON(const QByteArray &data, OVError *error)
{
    auto fail = [error](const QString &text) -> std::optional<nlohmann::json> {
        if (error)
            *error = ovSynchronizerMetadataError(text);
        return std::nullopt;
    };
    if (data.size() > metadataSizeLimit)
        return fail(OVLocalizedString("The metadata is larger than %1 bytes").arg(metadataSizeLimit));
    // Refuse deep nesting before the parser builds it.
    if (!OVUtilities::jsonNestingWithin(data, metadataDepthLimit))
        return fail(OVLocalizedString("The metadata is nested too deeply"));
    // The last argument turns exceptions off: broken input comes back as a discarded value, tested
    // below.
    nlohmann::json document = nlohmann::json::parse(data.constBegin(), data.constEnd(), nullptr, false);
    if (document.is_discarded())
        return fail(OVLocalizedString("The metadata is not valid JSON"));
    if (!document.is_object() && !document.is_array())
        return fail(OVLocalizedString("The metadata is neither an object nor a list"));
    return document;
}

// Applies the rules of parseMetadataJSON() in the same order but keeps no document, which spares
// the memory for a large one. The two have to change together, or a file could be stored that the
// later parse refuses.
bool OVSynchronizer::metadataJSONIsUsable(const QByteArray &data, OVError *error)
{
    auto fail = [error](const QString &text) {
        if (error)
            *error = ovSynchronizerMetadataError(text);
        return false;
    };
    if (data.size() > metadataSizeLimit)
        return fail(OVLocalizedString("The metadata is larger than %1 bytes").arg(metadataSizeLimit));
    if (!OVUtilities::jsonNestingWithin(data, metadataDepthLimit))
        return fail(OVLocalizedString("The metadata is nested too deeply"));
    if (!nlohmann::json::accept(data.constBegin(), data.constEnd()))
        return fail(OVLocalizedString("The metadata is not valid JSON"));
    // Valid JSON: its first character past a byte order mark and white space tells an object or
    // a list.
    const qsizetype start = data.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    // Looks at the first character that is not white space. For a byte order mark followed by a
    // newline and "{", the scan starts at 3, skips the newline and accepts; for 42 it stops at "4"
    // and the body is refused.
    for (const char c : QByteArrayView(data).sliced(start)) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r')
            continue;
        if (c == '{' || c == '[')
            return true;
        break;
    }
    return fail(OVLocalizedString("The metadata is neither an object nor a list"));
}

// Looks up a member that must be present, not null, and of one of the types in kind, a mask of the
// member flags. The result points into the given object and is good only as long as that object
// lives unchanged; on failure it is null and the error says why.
const nlohmann::json *OVSynchronizer::requiredMember(const nlohmann::json &object, const char *name, int kind,
                                                     OVError *error)
{
    const QString member = QString::fromUtf8(name);
    if (!object.is_object()) {
        if (error)
            *error = ovSynchronizerMetadataError(OVLocalizedString("Expected an object holding \"%1\"").arg(member));
        return nullptr;
    }
    const auto it = object.find(name);
    if (it == object.end() || it->is_null()) {
        if (error)
            *error = ovSynchronizerMetadataError(OVLocalizedString("The field \"%1\" is missing").arg(member));
        return nullptr;
    }
    // StringMember | NumberMember accepts "7" and 7 but refuses true. Numbers include whole and
    // floating ones.
    const bool fits = ((kind & StringMember) && it->is_string()) || ((kind & NumberMember) && it->is_number())
        || ((kind & BoolMember) && it->is_boolean()) || ((kind & ObjectMember) && it->is_object())
        || ((kind & ArrayMember) && it->is_array());
    if (!fits) {
        if (error)
            *error = ovSynchronizerMetadataError(OVLocalizedString("The field \"%1\" has the wrong type").arg(member));
        return nullptr;
    }
    return &*it;
}

namespace {
// The creation time of a version, or an invalid time when the entry is no object or "created_at"
// is missing or no text.
QDateTime ovSynchronizerCreatedAt(const nlohmann::json &version)
{
    if (!version.is_object())
        return {};
    const auto it = version.find("created_at");
    if (it == version.end() || !it->is_string())
        return {};
    OVICUDateFormat &formatter = OVDateFormatter::utcTimeFormatter();
    static QMutex formatterMutex;
    QMutexLocker locker(&formatterMutex);
    formatter.setPattern(ovSynchronizerReleaseIDPattern);
    return formatter.parse(QString::fromStdString(it->get<std::string>()));
}
} // namespace

// Returns a copy sorted from oldest to newest. The first entry decides: if it has no readable
// time, the list comes back in its given order, as do an empty list and a value that is no list.
nlohmann::json OVSynchronizer::sortVersionsByCreatedAt(const nlohmann::json &versions)
{
    if (!versions.is_array() || versions.empty() || !ovSynchronizerCreatedAt(versions.front()).isValid())
        return versions;
    QList<QPair<qint64, const nlohmann::json *>> keyed;
    for (const nlohmann::json &version : versions) {
        const QDateTime created = ovSynchronizerCreatedAt(version);
        // Entries without a readable time get the smallest key and go to the front. Keys of 30,
        // none and 10 come out as none, 10, 30. The pointers refer into versions, which stays
        // unchanged until the copy below.
        keyed.append({created.isValid() ? created.toMSecsSinceEpoch() : std::numeric_limits<qint64>::min(), &version});
    }
    // Stable, so entries of the same millisecond, and those without a time, keep their given
    // order.
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    nlohmann::json sorted = nlohmann::json::array();
    for (const auto &entry : keyed)
        sorted.push_back(*entry.second);
    return sorted;
}

// Builds the POST that confirms an item, or nothing without a token. The address is not set here.
// A null text leaves its field out, while an empty but non-null one is sent as "". With type
// "doc", idKey "doc_id" and id "7" the body is {"doc_id":"7","type":"doc"}.
std::optional<OVURLRequest> OVSynchronizer::confirmationRequest(const std::optional<QDateTime> &confirmed,
                                                                const QString &type, const QString &idKey,
                                                                const QString &id, const QString &versionGuid)
{
    const QString token = accessToken();
    if (token.isEmpty())
        return std::nullopt;
    OVURLRequest request = OVRequestBuilder::getBaseRequestWithToken(token);
    request.setHttpMethod(QStringLiteral("POST"));
    request.setValue(QStringLiteral("application/json"), QStringLiteral("Content-Type"));
    nlohmann::json body = nlohmann::json::object();
    if (!type.isNull())
        body["type"] = type.toStdString();
    if (!id.isNull() && !idKey.isEmpty())
        body[idKey.toStdString()] = id.toStdString();
    if (!versionGuid.isNull())
        body["version_guid"] = versionGuid.toStdString();
    // A missing or invalid time leaves "confirmed_at" out. The time is sent with three fraction
    // digits, not the seven of the release id.
    if (confirmed && confirmed->isValid()) {
        OVICUDateFormat &formatter = OVDateFormatter::utcTimeFormatter();
        static QMutex formatterMutex;
        QMutexLocker locker(&formatterMutex);
        formatter.setPattern(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.SSS'Z'"));
        body["confirmed_at"] = formatter.format(confirmed->toUTC()).toStdString();
    }
    const QByteArray data = QByteArray::fromStdString(body.dump());
    request.setHttpBody(data);
    // Counted on the encoded bytes, not on characters: a letter outside ASCII takes more than one
    // byte in UTF-8.
    request.setValue(QString::number(data.size()), QStringLiteral("Content-Length"));
    return request;
}

// Stores the confirmation address in m_url. Entity "a", item "7" and version "3" give
// "a/7/versions/3/confirmations" below the server address.
void OVSynchronizer::confirmURLForBaseItemForEntity(const QString &entity, const QString &itemID, const QString &versionID)
{
    // Cleared first, so that a refused id or a missing server leaves no address of an earlier item
    // behind.
    m_url.reset();
    const QUrl server(OVPreferences::sharedInstance()->lastValidServerUrl());
    if (server.isEmpty() || !server.isValid() || server.host().isEmpty())
        return;
    // Each id is one path segment of the address; one that would split or climb it is refused.
    for (const QString &segment : {entity, itemID, versionID})
        if (segment.isEmpty() || segment.contains(QLatin1Char('/')) || segment.contains(QLatin1Char('\\'))
            || segment == QLatin1String(".") || segment == QLatin1String(".."))
            return;
    // All three ids go into one arg() call, which fills the places in a single pass; with chained
    // calls an id containing "%2" would be taken for a place itself.
    m_url = OVRequestBuilder::urlByAppendingPathSegments(
        server, QStringLiteral("%1/%2/versions/%3/confirmations").arg(entity, itemID, versionID));
}

// Fetches an address and gives its JSON to the completion. Each failure arrives there as nullopt:
// a bad address, an error response, an empty body or unusable JSON. The reason is left in
// setError() for an error response and for unusable JSON, but not for the other two.
void OVSynchronizer::sendRequest(const std::optional<QUrl> &url,
                                 std::function<void(const std::optional<nlohmann::json> &json)> completion)
{
    // An empty std::function throws when called, so it is replaced here once instead of being
    // tested on each way out.
    if (!completion)
        completion = [](const std::optional<nlohmann::json> &) {};
    if (!url || !url->isValid() || url->isEmpty()) {
        completion(std::nullopt);
        return;
    }
    OVURLRequest request = OVRequestBuilder::getBaseRequestWithToken(accessToken());
    request.setUrl(*url);
    // The manager keeps itself alive until its request has ended.
    auto manager = std::make_shared<OVRequestManager>();
    OVSynchronizerGuard<OVSynchronizer> guard(this);
    manager->addWithRequest(request, [guard, completion](const OVResponse &response) {
        OVResponse validated = response;
        if (const std::optional<OVError> error = validated.validate()) {
            if (const OVSynchronizerPass<OVSynchronizer> synchronizer = guard.lock())
                synchronizer->setError(error);
            completion(std::nullopt);
            return;
        }
        const std::optional<QByteArray> body = response.data();
        if (!body || body->isEmpty()) {
            completion(std::nullopt);
            return;
        }
        OVError error;
        // The answer is held to the same size and depth limits as stored metadata, so a bare true
        // or number counts as a failure here.
        std::optional<nlohmann::json> json = parseMetadataJSON(*body, &error);
        if (!json) {
            if (const OVSynchronizerPass<OVSynchronizer> synchronizer = guard.lock())
                synchronizer->setError(error);
        }
        completion(json);
    });
}

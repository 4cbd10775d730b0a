#pragma once

#include "module/OVSynchronizeModule.h"
#include "network/OVURLRequest.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QMutex>
#include <QPointer>
#include <QStringList>
#include <QUrl>
#include <QWaitCondition>
#include <atomic>
#include <functional>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <utility>

class OVDataTransferManager;
class OVManagedObjectContext;

// Whether a synchronizer may still be reached through its guards, and which threads reach it
// now. The synchronizer and its guards share it, so a guard outlives the synchronizer. Any thread.
class OVSynchronizerLife
{
public:
    bool isEnding() const { return m_ending.load(std::memory_order_acquire); }
    // Counts the calling thread in; false (and nothing counted) once the synchronizer is ending.
    bool enter();
    void leave();
    // Nobody enters from now on.
    void beginEnding();
    // Returns once every thread but the caller's has left, true; false when the time ran out
    // first (a negative time waits for as long as it takes). The caller's own is not waited for: a
    // callback that ends the synchronizer from inside itself holds it further up the same stack.
    bool waitForOthersToLeave(int milliseconds = -1);

private:
    bool othersInside() const;

    mutable QMutex m_mutex;
    QWaitCondition m_left;
    std::atomic<bool> m_ending{false};
    QHash<Qt::HANDLE, int> m_inside; // by thread, how often it entered
};

// Base of every synchronizer that talks to the second-generation server (JSON with a bearer
// token). Its metadata run asks whether anything changed since the stored release id (first the
// identity service, then the module's own service), downloads the module's metadata document,
// keeps it in the module's metadata file, has the subclass parse it in a private child context of
// the object store and, when parse and save went without error, renews the release id.
//
// The release id is the time the run started, taken before the change check, so that nothing
// the server changed while the run was on its way is skipped by the next check. A check that
// fails fails the run; it never counts as "no changes". A parse error, or a failed save of the
// child context, fails the run, keeps the previous rows (the child context is dropped) and the
// previous release id.
//
// Runs of one module (same release-id key) never overlap: a run that starts while another is
// parsing the same module waits for it, so a synchronisation and the changes checker take turns.
class OVSynchronizer : public OVSynchronizeModule
{
    Q_OBJECT
public:
    using ProgressHandler = std::function<void(const QString &text)>;
    using Completion = std::function<void(const std::optional<OVError> &error)>;
    // Changed, unchanged, or the check failed with the error.
    enum class ChangeCheck { Unchanged, Changed, Failed };
    using CheckCompletion = std::function<void(ChangeCheck result, const std::optional<OVError> &error)>;

    // Metadata documents larger than this are refused before parsing.
    static constexpr qint64 metadataSizeLimit = 32 * 1024 * 1024;
    // Deeper nesting of arrays and objects is refused before parsing.
    static constexpr int metadataDepthLimit = 128;

    explicit OVSynchronizer(QObject *parent = nullptr);
    ~OVSynchronizer() override;

    // The whole metadata run; the completion runs on the main thread, except for a run that found
    // no changes, which completes on the thread of the answer.
    virtual void fetchMetadataWithProgressHandler(ProgressHandler progress, Completion completion);

    // Identity service, then the module service (only when the first said no).
    void checkAllChanges(CheckCompletion completion);
    virtual void checkChanges(CheckCompletion completion);
    virtual void checkModuleChanges(CheckCompletion completion);
    virtual void fetchMetadata(Completion completion);

    // The subclass's metadata request (the base: the token request without URL).
    virtual std::optional<OVURLRequest> baseRequest() const;
    std::optional<OVURLRequest> checkChangesRequest() const;
    virtual std::optional<OVURLRequest> createCheckChangesRequest() const;
    virtual QUrl metadataFileURL() const;
    virtual std::optional<QUrl> serverURL() const;
    static std::optional<QUrl> url(const QUrl &url, const QList<QPair<QString, QString>> &queryItems);
    // <server>/<service name> from the last valid server address; none without one with a host.
    static std::optional<QUrl> moduleServiceURL(const QString &serviceName);
    // The service address with the segments appended, each percent-encoded into exactly one path
    // segment (ids from the server or the store never become a path); none when a segment is
    // empty, "." or "..", or without a usable server address.
    static std::optional<QUrl> moduleServiceURL(const QString &serviceName, const QStringList &segments);
    // The "state" query value: "test|prod" on a testing device, "prod" otherwise.
    static QString stateQueryValue();
    // A GET token request for the address, queried by "state" and then the further items; none
    // without an address.
    std::optional<OVURLRequest> stateQueryRequest(const std::optional<QUrl> &address,
                                                  const QList<QPair<QString, QString>> &furtherQueryItems = {}) const;
    // A module service's answer to the change check: "true" or "false"; no body counts as no
    // changes; none for anything else.
    static std::optional<bool> moduleChangesAnswer(const std::optional<QByteArray> &data);

    // Parses the metadata file into childManagedObjectContext() (on its queue). Nothing in the base.
    virtual std::optional<OVError> parseMetadata(const QByteArray &data, const ProgressHandler &progress);
    void readMetadata(const QString &filePath, ProgressHandler progress, Completion completion);

    // Made on first use: a private-queue child of the main context.
    OVManagedObjectContext *childManagedObjectContext();
    // Lets the work still queued on the child context end (waitForCallbacks() does so first).
    void settleChildContext();
    void resetChildManagedObjectContext();

    QString releaseID() const;
    void resetReleaseID() override;
    // Removes the metadata document stored by the last run (and its previous copy).
    void removeStoredMetadata() const;

    // The JSON of a metadata document: size and depth limited, UTF-8 checked; unknown members are
    // left to the caller to ignore. None with a clear error otherwise.
    static std::optional<nlohmann::json> parseMetadataJSON(const QByteArray &data, OVError *error);
    // The same checks as parseMetadataJSON without building the document.
    static bool metadataJSONIsUsable(const QByteArray &data, OVError *error);
    // A required member of an object, of the given kind; none with an error naming the member.
    static const nlohmann::json *requiredMember(const nlohmann::json &object, const char *name, int kind,
                                                OVError *error);
    // Kinds for requiredMember.
    enum MemberKind { StringMember = 1, NumberMember = 2, BoolMember = 4, ObjectMember = 8, ArrayMember = 16 };

    static QString releaseIDText(const QDateTime &time);
    // Sets url() to <server>/<entity>/<item id>/versions/<version id>/confirmations; none without a
    // usable server URL, or when an id is empty or would leave its own path segment ("/", "..").
    void confirmURLForBaseItemForEntity(const QString &entity, const QString &itemID, const QString &versionID);
    // The confirmation address last built.
    std::optional<QUrl> url() const { return m_url; }
    // Sends the token request to the URL and hands the answer's JSON to the completion, on the
    // thread of the answer. A refused answer or a body that is no JSON document is recorded in
    // error() and gives none; an empty body gives none without an error; no URL sends nothing.
    void sendRequest(const std::optional<QUrl> &url, std::function<void(const std::optional<nlohmann::json> &json)> completion);
    // The access token for the synchronizers' requests. The secret store is read once and again
    // only after a secret was set (ovSecretsGeneration), so a batch of a thousand requests costs
    // one read, and a token refreshed while it runs is in the next request built. Any thread.
    static QString accessToken();
    // A read confirmation: POST with a JSON object of the given members ("type", the id under
    // idKey, "version_guid", "confirmed_at" in UTC with milliseconds); none without an access
    // token. The URL is the caller's.
    static std::optional<OVURLRequest> confirmationRequest(const std::optional<QDateTime> &confirmed,
                                                           const QString &type, const QString &idKey,
                                                           const QString &id, const QString &versionGuid);
    // Versions in ascending order of "created_at" (seven fraction digits, UTC), stable; a version
    // without a readable time counts as the distant past. A list whose first element has no
    // readable time, or anything that is not a list, comes back unchanged.
    static nlohmann::json sortVersionsByCreatedAt(const nlohmann::json &versions);

    // True once the synchronizer is ending: from the start of the subclass's destructor when it
    // calls beginEnding(), otherwise from the start of this base's destructor. Any thread.
    bool isEnding() const { return m_life->isEnding(); }
    // What the guards share with the synchronizer.
    const std::shared_ptr<OVSynchronizerLife> &life() const { return m_life; }

protected:
    // The first steps of a destructor whose members its callbacks read, in this order:
    // beginEnding() before anything is stopped or torn down (every guard gives no synchronizer
    // from then on, so no callback starts to use it); then the subclass cancels its transfers;
    // then waitForCallbacks() lets the work still queued on the child context end and returns
    // once the callbacks that took the synchronizer from a guard (OVSynchronizerGuard::lock())
    // on other threads have let it go. The base's destructor does both again (at no cost when
    // done): a subclass with nothing of its own to protect need not call them.
    //
    // Work queued on another context that holds the synchronizer is the subclass's to settle
    // before waitForCallbacks(): the wait serves no store queue, and such work may need the GUI
    // thread's context. A callback that holds the synchronizer on a transfer thread never waits
    // for the GUI thread.
    void beginEnding();
    void waitForCallbacks();

private:
    void runLocked(ProgressHandler progress, Completion completion, const QDateTime &started);
    void check(std::optional<OVURLRequest> request, CheckCompletion completion);
    void finishRun(const std::optional<OVError> &error, const QDateTime &started, Completion completion);

    std::unique_ptr<OVManagedObjectContext> m_childContext;
    std::optional<QUrl> m_url;
    std::shared_ptr<OVDataTransferManager> m_dataTransferManager;
    const std::shared_ptr<OVSynchronizerLife> m_life = std::make_shared<OVSynchronizerLife>();
};

// A synchronizer taken from its guard for the length of one callback: while it lives the
// synchronizer's destructor (waitForCallbacks()) waits for it, so its pointer stays good to the
// end of the callback. Take one per callback run and use only its pointer; keep it no longer
// than the run, and never hand it to another thread.
template <typename Synchronizer>
class OVSynchronizerPass
{
public:
    OVSynchronizerPass() = default;
    OVSynchronizerPass(std::shared_ptr<OVSynchronizerLife> life, Synchronizer *synchronizer)
        : m_life(std::move(life)), m_synchronizer(synchronizer)
    {
    }
    OVSynchronizerPass(OVSynchronizerPass &&other) noexcept
        : m_life(std::move(other.m_life)), m_synchronizer(std::exchange(other.m_synchronizer, nullptr))
    {
    }
    OVSynchronizerPass(const OVSynchronizerPass &) = delete;
    OVSynchronizerPass &operator=(const OVSynchronizerPass &) = delete;
    OVSynchronizerPass &operator=(OVSynchronizerPass &&) = delete;
    ~OVSynchronizerPass()
    {
        if (m_life)
            m_life->leave();
    }

    Synchronizer *get() const { return m_synchronizer; }
    Synchronizer *operator->() const { return m_synchronizer; }
    explicit operator bool() const { return m_synchronizer != nullptr; }

private:
    std::shared_ptr<OVSynchronizerLife> m_life;
    Synchronizer *m_synchronizer = nullptr;
};

// A synchronizer as its completions and child-context blocks hold it, in place of a QPointer of
// the subclass: empty once the synchronizer is gone, and already once it is ending (see
// OVSynchronizer::beginEnding()). Work still queued then finds no synchronizer, instead of
// calling into a subclass whose members have gone. The subclass is reached only while it is
// whole. The guard keeps nothing of a run: a callback may be called several times.
//
// data() answers for the moment it is asked: the synchronizer may begin ending just after.
// A callback that runs on another thread than the destructor's takes it once with lock() and
// uses that pass's pointer, never the guard again.
template <typename Synchronizer>
class OVSynchronizerGuard
{
public:
    OVSynchronizerGuard() = default;
    explicit OVSynchronizerGuard(Synchronizer *synchronizer)
        : m_life(synchronizer ? synchronizer->life() : nullptr), m_synchronizer(synchronizer)
    {
    }

    Synchronizer *data() const { return m_life && !m_life->isEnding() ? m_synchronizer : nullptr; }
    Synchronizer *operator->() const { return data(); }
    operator Synchronizer *() const { return data(); }
    // The synchronizer for the length of a callback; an empty pass once it is ending.
    OVSynchronizerPass<Synchronizer> lock() const
    {
        if (!m_life || !m_life->enter())
            return {};
        return OVSynchronizerPass<Synchronizer>(m_life, m_synchronizer);
    }

private:
    std::shared_ptr<OVSynchronizerLife> m_life;
    Synchronizer *m_synchronizer = nullptr;
};

#pragma once

#include "module/OVSynchronizer.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMutex>
#include <atomic>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <optional>

class OVDataTransferManager;
class OVDownloadOperation;
class OVDownloadResult;
class OVManagedObjectContext;
class OVNews;

// The synchronisation module of the news ticker, held by the Home module. Against the
// second-generation server its metadata run fetches the news list ("news" on the news service,
// kept as news.json in the private folder) and mirrors it into OVNews and OVNewsVersion: one
// entry per item with a text "guid", its released versions ("prod", every state while testing),
// the last one read becoming the entry's lastVersion. What the list no longer names is deleted
// with its file, unless the run was cancelled, failed or already carries an error.
//
// An entry is kept only when at least one of its own versions was accepted: an item without a
// released version is not shown, whatever its place in the list.
//
// A document that is no JSON, or has no "news" member, is an error ("Read Metadata Error") and
// changes nothing. A "news" member that is no list counts as an empty list, which clears all
// news (the server lists none).
//
// The parse runs on the queue of the context it is given (the run's child context).
class OVNewsSynchronizer : public OVSynchronizer
{
    Q_OBJECT
public:
    explicit OVNewsSynchronizer(QObject *parent = nullptr);
    ~OVNewsSynchronizer() override;

    // News lists larger than this are refused before parsing.
    static constexpr qint64 newsMetadataSizeLimit = 8 * 1024 * 1024;

    QString name() const override { return QStringLiteral("OVNewsSynchronizer"); }
    QString recentModuleReleaseIDAttributeName() const override { return QStringLiteral("recentNewsReleaseID"); }

    // A run: on the second generation the metadata run, then the files of every entry not on the
    // device; on the first generation "GetNews" into the news-ticker file (servers from 3.4 on).
    // Refused while a run is on (that run goes on untouched); without credentials the run ends at
    // once with "Failed to download News". The run keeps the first error it meets and hands it to
    // the delegate once, at its end.
    void synchronize() override;
    // Ends the run at once (state 4, the delegate told without an error). What is still running
    // goes on, but stores nothing; when it has ended the module is finished again (state 5)
    // without a second report.
    void stop() override;
    // One download per entry into the news folder: each file is checked against its version's
    // MD5 and only then replaces the file in place. The run ends when the last has ended.
    void downloadWithNewsArray(const QList<OVNews *> &news);
    // The error that a refused run reports: "Error" / "Failed to download News".
    static std::optional<OVError> newsDownloadError();
    // Reads the "GetNewsResult" text of a first-generation answer; writes it over the news-ticker
    // file only when it parses as JSON. False when nothing was written.
    static bool storeNewsResult(const QByteArray &answer);
    // The downloads of the current run still running.
    qsizetype runningDownloads() const;

    // GET news on the news service, with the state ("prod", or "test|prod" while testing) and the
    // versions; none without a usable server address.
    std::optional<OVURLRequest> baseRequest() const override;
    QUrl metadataFileURL() const override;
    std::optional<QUrl> serverURL() const override;
    std::optional<OVError> parseMetadata(const QByteArray &data, const ProgressHandler &progress) override;

    // The news metadata into the child context (on its queue). The progress handler is not used.
    std::optional<OVError> handleJSONData(const QByteArray &data, const ProgressHandler &progressHandler = {});
    // The same into the given context.
    std::optional<OVError> handleJSONDataInContext(const QByteArray &data, OVManagedObjectContext *context);
    // Reads the items (none: an absent list) and returns the entries kept by this read.
    QList<OVNews *> readNews(const nlohmann::json *jsonNewsArray, OVManagedObjectContext *context);

    // The body of the news service's change check: exactly "true" sets the count to 1, exactly
    // "false" to 0, no body to 0; any other text, or one that is no UTF-8, leaves it.
    static void handleCheckChangesResponseData(const std::optional<QByteArray> &data, int *newContentNewsTicker);
    std::optional<OVURLRequest> statusCheckRequest() override { return createCheckChangesRequest(); }
    void takeStatusCheckAnswer(const std::optional<QByteArray> &data, QHash<QString, qint64> &counts) override;

    // The first-generation ticker file that an empty list removes.
    static QString newstickerFilePath();

Q_SIGNALS:
    // The run has reported its end (after the delegate was told).
    void runEnded();

private:
    void synchronizeWithFirstGenerationServer(quint64 run);
    void metadataSynchronized(quint64 run, const std::optional<OVError> &error);
    void downloadPendingNews(quint64 run);
    std::shared_ptr<OVDownloadOperation> downloadOperation(quint64 run, OVNews *news);
    // Checks one finished download on the entry's queue; the completion hears its error.
    void finishDownload(quint64 run, const OVDownloadResult &result, OVNews *news, const QString &temporary,
                        std::function<void(const std::optional<OVError> &)> completion);
    void downloadEnded(quint64 run, const QString &id, const std::optional<OVError> &error);
    // Keeps the first error of the run.
    void noteError(quint64 run, const std::optional<OVError> &error);
    bool isCurrentRun(quint64 run) const { return m_run.load() == run; }
    bool isStopped(quint64 run) const { return !isCurrentRun(run) || syncState() == OVSyncStateCancelled; }
    void finishSynchronization(quint64 run);

    std::atomic<quint64> m_run{0};
    mutable QMutex m_mutex;
    std::optional<OVError> m_runError;
    std::shared_ptr<OVDataTransferManager> m_downloadManager;
    QHash<QString, std::shared_ptr<OVDownloadOperation>> m_downloadsDictionary;
    std::shared_ptr<OVDataTransferManager> m_newsRequestManager;
    bool m_finishSent = false;
};

#pragma once

#include "module/OVSynchronizer.h"
#include "network/OVDownloadResult.h"

#include <QDateTime>
#include <QList>
#include <QMutex>
#include <QSet>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class OVDownloadManager;
class OVManagedObjectContext;
class SystemFile;
class SystemFileVersion;

// Keeps the operator's system files on the device: configuration and asset archives, weather tile
// sets and whatever else the second-generation server publishes under its "systemfile" service.
// A run asks whether anything changed, fetches the list of files with their versions
// ("system-files", kept as systemfile.json), mirrors it into SystemFile and SystemFileVersion,
// removes what the server dropped, downloads every file whose local copy is missing or stale,
// checks each against the MD5 the server gave, and then unpacks the asset archive, imports the
// configuration it carries and extracts the weather tile sets. Against a first-generation server
// a run only fetches and unpacks the asset archive.
//
// Names from the server are confined: a file whose name is no plain file name (a separator,
// "..") is never downloaded, unpacked or removed, and the run ends with a warning naming it. A
// download lands in a temporary sibling and replaces the file only once its digest matched; a
// mismatch removes the download and leaves a warning, never a silent success. Archives unpack
// through the confined unzip, and the "assets" folder is swapped in whole once the archive has
// unpacked, so a broken archive leaves the previous assets in place. Unpacking is one at a time
// for the whole process: two runs, or a run and an on-demand call, never write the same folders
// together.
//
// synchronize() and stop() are called on the main thread. The metadata parse and the download
// list use the module's child context on its queue; unpacking runs on a worker; the configuration
// import, finishSynchronization() and the delegate's call happen on the main thread.
class OVSystemFileSynchronizer : public OVSynchronizer
{
    Q_OBJECT
public:
    explicit OVSystemFileSynchronizer(QObject *parent = nullptr);
    ~OVSystemFileSynchronizer() override;

    QString name() const override { return QStringLiteral("OVSystemFileSynchronizer"); }

    // The names of the asset archive's content.
    static QString resourceAssetsFolder() { return QStringLiteral("assets"); }
    static QString resourceConfigurationFolder() { return QStringLiteral("configuration"); }
    static QString resourceAppImagesFolder() { return QStringLiteral("appimages"); }
    static QString resourceAppHtmlZipFolder() { return QStringLiteral("htmlzip"); }
    static QString resourceConfigurationFile() { return QStringLiteral("configuration.plist"); }
    static QString resourceAssetsFile() { return QStringLiteral("assets.zip"); }
    static QString resourceTypeWeatherTileSet() { return QStringLiteral("WeatherTileSet"); }

    QString recentModuleReleaseIDAttributeName() const override { return QStringLiteral("recentSystemFileReleaseID"); }

    void synchronize() override;
    void stop() override;
    // Unpacks and imports what the last download pass left (the resource step on its own); the
    // completion runs on the main thread.
    void downloadResourcesWithCompletionBlock(std::function<void(const std::optional<OVError> &error)> completion);

    // GET system-files on the system-file service, with the state and the versions.
    std::optional<OVURLRequest> baseRequest() const override;
    QUrl metadataFileURL() const override;
    // The module has no change check of its own: the identity service's answer decides.
    std::optional<QUrl> serverURL() const override { return std::nullopt; }
    // So the identity service's "no changes" stands: only a missing release id asks again.
    void checkModuleChanges(CheckCompletion completion) override;
    std::optional<OVError> parseMetadata(const QByteArray &data, const ProgressHandler &progress) override;
    // The same parse into the given context (on its queue): mirrors the list, removes what it no
    // longer holds, local copies included.
    std::optional<OVError> parseMetadataInContext(const QByteArray &data, OVManagedObjectContext *context);

    // -- Pieces of a run, public for the tests.

    // Files whose local copy is due (downloadedAt none), in the given context.
    static QList<SystemFile *> systemFilesToDownload(OVManagedObjectContext *context);
    // A copy named like the file anywhere below the system-files folder whose MD5 equals the
    // current version's hash (letter case ignored).
    static bool isSystemFileValid(const SystemFile *file);
    static bool areSystemFilesValid(const QList<SystemFile *> &files);
    // The first file named so below the folder (recursive); empty when none.
    static QString findFile(const QString &name, const QString &folder);
    static std::optional<OVURLRequest> downloadRequestForSystemFile(const SystemFile *file);
    // Where a file lives on the device: the extracted folder of a weather tile set, the file in
    // the system-files folder otherwise; empty for a name that is no plain file name.
    static QString localPathForSystemFile(const QString &name, const QString &typeName);

    // The folder the asset archive is unpacked in: the system-files folder against the second
    // generation, the resources folder against the first.
    static QString baseFolder();
    // Unpacks <base>/assets.zip into <base>/assets (replacing the folder whole) and removes the
    // archive; false (archive and old folder kept) when it cannot.
    static bool extractAssetsArchive(OVError *error = nullptr);
    static void cleanResourcesFolder();
    // <base>/assets/configuration/configuration.plist into the preferences, unless a managed
    // configuration is present. Main thread.
    static void importConfigurationFile();
    // Extracts one weather tile archive into the weather tile folder.
    static bool extractWeatherTileSet(const QString &archivePath, OVError *error = nullptr);
    // Blocks until no unpacking is running or queued (for tests and shutdown).
    static void waitForExtractions();

Q_SIGNALS:
    // The run has ended (finished or cancelled), after the delegate was told.
    void runEnded();

private:
    using PassCompletion = std::function<void(const std::optional<OVError> &error)>;

    void updateSystemFile(const nlohmann::json &file, OVManagedObjectContext *context);
    void removeStaleSystemFiles(OVManagedObjectContext *context);
    void downloadSystemFiles(PassCompletion completion);
    void downloadFinished(const QString &typeID, const QString &name, const QString &expectedHash,
                          const QString &destination, const OVDownloadResult &result);
    void downloadPassEnded(const std::optional<OVError> &managerError, PassCompletion completion);
    void passEnded(const std::optional<OVError> &error);
    void processResources(PassCompletion completion);
    void extractWeatherTileSets(std::function<void()> completion);
    void downloadAssetsArchive();
    void finishSynchronization();
    void handleCancellation();
    void addWarning(const QString &text);
    bool isStopped() const;

    void setDownloadManager(const std::shared_ptr<OVDownloadManager> &manager);
    void setAssetFileDownloadManager(const std::shared_ptr<OVDownloadManager> &manager);

    // What the last parse met; kept for the stale clean-up, touched on the child's queue only.
    QList<SystemFile *> m_systemFileArray;
    QList<SystemFileVersion *> m_systemFileVersionArray;

    mutable QMutex m_managersMutex;
    std::shared_ptr<OVDownloadManager> m_downloadManager;
    std::shared_ptr<OVDownloadManager> m_assetFileDownloadManager;

    // Warnings of the current run (unsafe names, digest mismatches), joined into warning().
    QMutex m_warningsMutex;
    QStringList m_warnings;
    // Weather tile archives extracted in the current run, so the end of the run does not unpack
    // them a second time. Main thread.
    QSet<QString> m_extractedThisRun;
};

#include "sync/OVDataSeedManager.h"

#include "core/OVBundle.h"
#include "core/OVLocalized.h"
#include "core/OVUtilities.h"
#include "documentation/sync/OVDocumentSynchronizer.h"
#include "model/CoreDataHelper.h"
#include "model/Document.h"
#include "model/DocumentVersion.h"
#include "model/OVNews.h"
#include "model/OVPersistency.h"
#include "news/OVNewsSynchronizer.h"
#include "platform/foundation/OVSafePath.h"
#include "platform/foundation/OVClock.h"
#include "platform/foundation/OVDispatch.h"
#include "platform/foundation/OVMainThread.h"
#include "platform/logging/OVLog.h"
#include "platform/store/OVManagedObjectContext.h"
#include "weblinks/OVWeblinkSynchronizer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <memory>

namespace {

// The shipped answer's path, or empty (with a log line) when it is not shipped.
QString ovDataSeedAnswerPath(const QString &name)
{
    const QString path = OVDataSeedManager::resourcePath(name, QStringLiteral("json"));
    if (path.isEmpty())
        OVLog::info(QStringLiteral("Seed data: %1 is not shipped; its seed is skipped").arg(name));
    return path;
}

} // namespace

QString OVDataSeedManager::resourcePath(const QString &name, const QString &extension)
{
    const QString fileName = name + QLatin1Char('.') + extension;
    // Document hashes come from the seed's own metadata: still, only a plain file name is looked up.
    if (!OVSafePath::isSafeComponent(fileName))
        return QString();
    const QString path = OVBundle::pathForResource(QStringLiteral("seed/") + fileName);
    return QFileInfo(path).isFile() ? path : QString();
}

void OVDataSeedManager::load(std::function<void()> completion)
{
    OV_ASSERT_MAIN_THREAD();
    OVDispatch::async([completion] {
        seedNews([completion] {
            seedDocumentation([completion] {
                seedWeblinks([completion] {
                    if (completion)
                        completion();
                });
            });
        });
    });
}

void OVDataSeedManager::seedNews(std::function<void()> completion)
{
    const QString path = ovDataSeedAnswerPath(newsResourceName());
    if (path.isEmpty()) {
        completion();
        return;
    }
    // The news module's own metadata read: a child of the main context, saved into it.
    auto synchronizer = std::make_shared<OVNewsSynchronizer>();
    synchronizer->readMetadata(path, {}, [synchronizer, completion](const std::optional<OVError> &error) {
        if (error)
            OVLog::warning(QStringLiteral("Seed data: the news could not be read: %1").arg(error->description()));
        OVManagedObjectContext *context = OVPersistency::sharedPersistency()->managedObjectContext();
        QList<OVNews *> news = CoreDataHelper::allNewsInManagedObjectContext(context);
        if (news.isEmpty()) {
            completion();
            return;
        }
        // A missing sort order counts as 0.
        std::stable_sort(news.begin(), news.end(), [](OVNews *a, OVNews *b) {
            return a->sortOrder().toLongLong() < b->sortOrder().toLongLong();
        });
        for (qsizetype i = 0; i < news.size(); ++i)
            news.at(i)->setContent(i == 0 ? OVLocalizedString("Your Electronic Flight Bag")
                                          : OVLocalizedString("To start using Orvanta just sign in with your credentials and tap Synchronize button. "
                                                              "If you do not have an account yet, please contact your EFB administrator."));
        OVPersistency::sharedPersistency()->saveContext();
        completion();
    });
}

void OVDataSeedManager::seedDocumentation(std::function<void()> completion)
{
    const QString path = ovDataSeedAnswerPath(foldersResourceName());
    if (path.isEmpty()) {
        completion();
        return;
    }
    // The documentation's own metadata run reads the answer into a child of the main context and
    // saves it there; the synchronizer lives until it has.
    auto synchronizer = std::make_shared<OVDocumentSynchronizer>();
    synchronizer->readMetadata(path, {}, [synchronizer, completion](const std::optional<OVError> &error) {
        if (error)
            OVLog::warning(QStringLiteral("Seed data: the documentation could not be read: %1").arg(error->description()));
        OVManagedObjectContext *context = OVPersistency::sharedPersistency()->managedObjectContext();
        bool changed = false;
        for (Document *document : CoreDataHelper::getAllDocuments(context)) {
            DocumentVersion *version = document->lastVersion();
            if (!version)
                continue;
            const QString shipped = resourcePath(version->fileHash(), QStringLiteral("pdf"));
            const QString destination = version->filePath();
            if (shipped.isEmpty() || destination.isEmpty())
                continue;
            QDir().mkpath(QFileInfo(destination).absolutePath());
            if (!OVUtilities::copyFile(shipped, destination, true)) {
                OVLog::warning(QStringLiteral("Seed data: %1 could not be copied").arg(QFileInfo(shipped).fileName()));
                continue;
            }
            // Marked only once the file is in place, so a failed copy leaves a normal download.
            document->setVersionDownloaded(true);
            document->setDownloadedAt(OVClock::now());
            version->setIsDownloaded(true);
            version->didDownload();
            document->triggerChanges();
            changed = true;
        }
        if (changed)
            OVPersistency::sharedPersistency()->saveContext();
        completion();
    });
}

void OVDataSeedManager::seedWeblinks(std::function<void()> completion)
{
    const QString path = ovDataSeedAnswerPath(weblinksResourceName());
    if (path.isEmpty()) {
        completion();
        return;
    }
    // The web-link module's own metadata read, saved into the main context with the store.
    auto synchronizer = std::make_shared<OVWeblinkSynchronizer>();
    synchronizer->readMetadata(path, {}, [synchronizer, completion](const std::optional<OVError> &error) {
        if (error)
            OVLog::warning(QStringLiteral("Seed data: the web links could not be read: %1").arg(error->description()));
        completion();
    });
}

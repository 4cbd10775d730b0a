// The child of the documentation download kill test: in the app home its parent gives through
// the environment it starts the store and a fake document service with a library of documents
// (each file trickles in, so a run takes a while), checks what an earlier, killed run left, prints
// "READY <files verified on disk>" and runs one documentation synchronisation.
// Exit codes: 0 the run finished and every document's file is whole; 3 a file in place or a
// version marked downloaded was not whole; 5 a file that was already verified came again;
// 2 the run did not finish.
#include "authentication/OVAuthenticationController.h"
#include "core/OVPathUtilities.h"
#include "documentation/sync/OVSynchronizeDocuments.h"
#include "model/CoreDataHelper.h"
#include "model/Document.h"
#include "model/DocumentVersion.h"
#include "model/OVPersistency.h"
#include "module/OVSynchronizeModuleDelegate.h"
#include "platform/network/OVNetworkPathMonitor.h"
#include "preferences/OVPreferences.h"
#include "support/TestSession.h"
#include "support/TestWait.h"
#include "support/operator/OperatorDocumentService.h"
#include "support/operator/OperatorServer.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSet>
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>

namespace {

constexpr int documentCount = 30;
constexpr int fileSize = 96 * 1024;

QByteArray fileOf(int i)
{
    QByteArray bytes;
    bytes.reserve(fileSize);
    const QByteArray piece = QByteArray("document ") + QByteArray::number(i) + ' ';
    while (bytes.size() < fileSize)
        bytes.append(piece);
    bytes.truncate(fileSize);
    return bytes;
}

QString md5(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
}

QString fileMD5(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Md5);
    hash.addData(&file);
    return QString::fromLatin1(hash.result().toHex());
}

// The hash-named files in the documents folder; false when one does not hold its hash.
bool verifiedFiles(QSet<QString> *verified)
{
    const QDir folder(OVPathUtilities::orvantaDocumentsFolderPath());
    for (const QString &name : folder.entryList({QStringLiteral("*.pdf")}, QDir::Files)) {
        const QString hash = name.chopped(4);
        if (fileMD5(folder.filePath(name)) != hash) {
            std::fprintf(stdout, "BROKEN file %s\n", qPrintable(name));
            return false;
        }
        verified->insert(hash);
    }
    return true;
}

// Every version the store calls downloaded has its whole file.
bool downloadedVersionsAreWhole(int *downloaded)
{
    OVManagedObjectContext *context = OVPersistency::sharedPersistency()->managedObjectContext();
    *downloaded = 0;
    for (DocumentVersion *version : CoreDataHelper::allVersionsDownloaded(true, context)) {
        if (fileMD5(version->filePath()) != version->fileHash()) {
            std::fprintf(stdout, "BROKEN version %s\n", qPrintable(version->ovUIID()));
            return false;
        }
        ++*downloaded;
    }
    return true;
}

class ChildModuleEnd : public OVSynchronizeModuleDelegate
{
public:
    bool ended = false;
    void synchronizeDidSynchWithError(OVSynchronizeModule *, const std::optional<OVError> &) override { ended = true; }
    void synchronizeDidStopWithError(OVSynchronizeModule *, const std::optional<OVError> &) override { ended = true; }
    void synchronizeWillSynchItem(OVSynchronizeModule *, const QVariant &) override {}
    void synchronizeDidSynchItem(OVSynchronizeModule *, const QVariant &, const std::optional<OVError> &) override {}
};

}

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // What the root fills for the app, for a process that makes no root.
    TestSession::provideTheAppsSession();
    QApplication::setApplicationName(QStringLiteral("orvanta"));
    QApplication::setOrganizationName(QStringLiteral("orvanta"));
    OVPathUtilities::createOrvantaFolders();

    QSet<QString> verified;
    int downloadedBefore = 0;
    if (!verifiedFiles(&verified) || !downloadedVersionsAreWhole(&downloadedBefore))
        return 3;

    OperatorServer server;
    OperatorDocumentService documents(server.http(), server.serviceHost(QStringLiteral("document")));
    nlohmann::json list = nlohmann::json::array();
    QHash<QString, QString> hashOfVersion;
    for (int i = 0; i < documentCount; ++i) {
        const std::string id = "d-" + std::to_string(i);
        const std::string versionID = "v-" + std::to_string(i);
        const QByteArray bytes = fileOf(i);
        hashOfVersion.insert(QString::fromStdString(versionID), md5(bytes));
        list.push_back({{"guid", id},
                        {"folder_guid", "f"},
                        {"display_name", "Document " + std::to_string(i)},
                        {"versions",
                         {{{"guid", versionID},
                           {"created_at", "2026-01-01T00:00:00.000Z"},
                           {"file_hash", md5(bytes).toStdString()},
                           {"file_name", "doc.pdf"}}}}});
        documents.addFile(QString::fromStdString(id), QString::fromStdString(versionID), bytes);
        documents.answerDownload(QString::fromStdString(versionID), LocalHttpResponse::bytes(bytes).withPieces(16 * 1024, 4));
    }
    documents.setFolders(QByteArray::fromStdString(nlohmann::json{{"folders", {{{"guid", "f"}, {"display_name", "F"}, {"documents", list}}}}}.dump()));

    OperatorServer::signInSecondGeneration();
    OVPreferences *preferences = OVPreferences::sharedInstance();
    // Each start reads the metadata again, as after a lost release id.
    preferences->resetValueForKey(QStringLiteral("recentDocumentationReleaseID"));

    std::fprintf(stdout, "READY %lld %d\n", static_cast<long long>(verified.size()), downloadedBefore);
    std::fflush(stdout);

    OVSynchronizeDocuments module;
    ChildModuleEnd end;
    module.setDelegate(&end);
    module.activate();
    module.synchronize();
    TestWait::until([&end] { return end.ended; }, 60000);
    TestWait::processEventsFor(100);
    if (!end.ended || module.syncState() != OVSyncStateFinished) {
        std::fprintf(stdout, "DONE not finished %d\n", module.syncState());
        std::_Exit(2);
    }
    for (const QString &versionID : documents.downloadedVersions()) {
        if (verified.contains(hashOfVersion.value(versionID))) {
            std::fprintf(stdout, "TWICE %s\n", qPrintable(versionID));
            std::_Exit(5);
        }
    }
    QSet<QString> after;
    int downloadedAfter = 0;
    if (!verifiedFiles(&after) || !downloadedVersionsAreWhole(&downloadedAfter))
        std::_Exit(3);
    // Every file of the library came whole: nothing half-received is left beside them.
    const QStringList leftovers =
        QDir(OVPathUtilities::orvantaDocumentsFolderPath()).entryList({QStringLiteral("*.download*")}, QDir::Files);
    if (!leftovers.isEmpty()) {
        std::fprintf(stdout, "BROKEN leftover %s\n", qPrintable(leftovers.join(QLatin1Char(' '))));
        std::_Exit(3);
    }
    std::fprintf(stdout, "DONE downloaded=%lld whole=%d of %d\n", static_cast<long long>(documents.downloadCount()),
                 downloadedAfter, documentCount);
    std::fflush(stdout);
    std::_Exit(downloadedAfter == documentCount && after.size() == documentCount ? 0 : 2);
}

#pragma once

#include "module/OVModuleURLHandler.h"

#include <QPointer>
#include <functional>

class OVModule;

// The Transfer Area module's handler of files handed to the app. It accepts every file URL and
// sorts it by name: backups (".ovb") are copied and/or restored as the crew chooses, certificates
// (".pfx", ".ovfx") go to the private certificates folder, performance archives ("ePerf...")
// give their two results in the performance folder, the performance tool's output lands in that
// tool's folder, and everything else lands in the transfer root under its own name, replacing a
// file there.
//
// The handler works on a copy in Documents/"Inbox": the user's own file is never moved. Every
// target stays inside the documents folder (the certificates folder for certificates) and never
// touches the store's folder "peerStore"; what cannot be handled safely is refused through the
// error out-parameter and leaves nothing behind but the Inbox copy. The open options may name
// the source application under sourceApplicationOptionKey().
class OVTransferURLHandler : public OVModuleURLHandler
{
public:
    // The module whose tab comes to the front while the backup alert is up (may be null).
    explicit OVTransferURLHandler(OVModule *module = nullptr);

    static QString sourceApplicationOptionKey() { return QStringLiteral("sourceApplication"); }
    static QString backupHistoryFolderName() { return QStringLiteral("ePerf-history-files"); }
    // Whether name is, or holds, a result file name of the performance tool.
    static bool isPerformanceResultName(const QString &fileName);

    bool canOpenResource(const QString &) override { return false; }
    void openResource(const QString &, const QVariantMap &, OVError *) override {}
    bool canOpenFileURL(const QUrl &url) override { return url.isLocalFile(); }
    void openFileURL(const QUrl &url, const QVariantMap &options, OVError *error) override;

    // The handlers, on a file inside Documents/"Inbox".
    void handleOVBURL(const QString &inboxPath);
    bool handlePfxURL(const QString &inboxPath, OVError *error);
    bool handleEPerfURL(const QString &inboxPath, const QString &sourceApplication, OVError *error);
    bool handleDefaultURL(const QString &inboxPath, const QString &sourceApplication, OVError *error);

    // Removes "Inbox" and "wrapper_exceptions" of the documents folder when they are empty.
    static void removeObsoleteTransferFolders();
    // Puts a backup's folders and files back into the Documents folder, replacing files of the
    // same path: the archive is unpacked aside first, so a damaged one restores nothing. Any
    // thread; the progress handler is told per entry unpacked.
    static bool restoreBackup(const QString &archive, OVError *error = nullptr,
                              const std::function<void(qint64 done, qint64 all)> &progress = {});

private:
    QPointer<OVModule> m_module;
};

#pragma once

#include "module/OVModuleURLHandler.h"

// Takes every file handed to the app into the transfer area (the documents folder of the app
// home), under its own file name; an existing file of that name is kept and the new one gets a
// numbered name. No app-scheme resources.
class OVTransferURLHandler : public OVModuleURLHandler
{
public:
    QObject *moduleRootController() const override { return nullptr; }
    bool canOpenResource(const QString &) override { return false; }
    void openResource(const QString &, const QVariantMap &, OVError *) override {}
    bool canOpenFileURL(const QUrl &url) override { return url.isLocalFile(); }
    void openFileURL(const QUrl &url, const QVariantMap &options, OVError *error) override;

    // Where the last file was stored (empty before the first or after a failure).
    QString lastImportedFilePath() const { return m_lastImportedFilePath; }

private:
    QString m_lastImportedFilePath;
};

#pragma once

#include "platform/foundation/OVError.h"

#include <QString>
#include <functional>
#include <optional>

// A uniquely named directory in the platform's temporary folder that holds one attachment file
// while an image is handed to or taken from the store. It does not remove itself: its owner calls
// deleteDirectory (or keeps an OVPeerStoreChatTemporaryDirectoryGuard) when the file is done.
struct OVPeerStoreChatTemporaryFile
{
    QString directoryPath;
    QString filePath; // named by the owner, inside directoryPath
    std::function<bool(OVError *error)> deleteDirectory;

    // A fresh directory named after the name (a new UUID without one), then name-1, name-2, ...
    // while the name is taken. A name that is not one plain path component fails.
    static std::optional<OVPeerStoreChatTemporaryFile> makeDirectory(const QString &name = {}, OVError *error = nullptr);
    // The file of the given (plain, single-component) name inside the directory.
    void setFileName(const QString &fileName);
};

// Removes a temporary directory when the scope ends, unless removal was already asked for.
class OVPeerStoreChatTemporaryDirectoryGuard
{
public:
    explicit OVPeerStoreChatTemporaryDirectoryGuard(OVPeerStoreChatTemporaryFile file) : m_file(std::move(file)) {}
    ~OVPeerStoreChatTemporaryDirectoryGuard();
    OVPeerStoreChatTemporaryDirectoryGuard(const OVPeerStoreChatTemporaryDirectoryGuard &) = delete;
    OVPeerStoreChatTemporaryDirectoryGuard &operator=(const OVPeerStoreChatTemporaryDirectoryGuard &) = delete;

    const OVPeerStoreChatTemporaryFile &file() const { return m_file; }
    // Removes the directory now; the result of the removal.
    bool remove(OVError *error = nullptr);

private:
    OVPeerStoreChatTemporaryFile m_file;
    bool m_done = false;
};

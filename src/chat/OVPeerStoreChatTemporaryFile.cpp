/*
 * Makes uniquely named directories under the system's temporary folder and removes them again.
 * makeDirectory returns a value holding the path and a function that deletes it, so copies of that
 * value refer to the same directory. The guard calls that function at most once, either through
 * remove or from its destructor.
 */
#include "OVPeerStoreChatTemporaryFile.h"

#include <QDir>
#include <QFileInfo>
#include <QUuid>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace {

constexpr int chatTemporaryErrorCode = 3860;

bool chatTemporaryNameIsPlain(const QString &name)
{
    // A slash or a dot name would lead out of the temporary folder. The limit counts UTF-8 bytes,
    // not characters: 100 two-byte letters make 200 and pass, 101 fail.
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") && !name.contains(QLatin1Char('/'))
        && !name.contains(QChar(0)) && name.toUtf8().size() <= 200;
}

}

std::optional<OVPeerStoreChatTemporaryFile> OVPeerStoreChatTemporaryFile::makeDirectory(const QString &name, OVError *error)
{
    const QString base = name.isEmpty() ? QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() : name;
    if (!chatTemporaryNameIsPlain(base)) {
        OVError::fail(error, OVError(OVError::appDomain(), chatTemporaryErrorCode, QStringLiteral("Invalid directory name"), base));
        return std::nullopt;
    }
    // An unusable temporary folder gives an empty path here, which must not become the current one.
    const QString temporary = QDir::tempPath();
    if (temporary.isEmpty() || !QFileInfo(temporary).isDir()) {
        OVError::fail(error, OVError(OVError::appDomain(), chatTemporaryErrorCode,
                                     QStringLiteral("No temporary folder"),
                                     QStringLiteral("The temporary folder is missing or no folder")));
        return std::nullopt;
    }
    for (int n = 0;; ++n) {
        const QString candidate = n == 0 ? base : base + QLatin1Char('-') + QString::number(n);
        const QString path = QDir(temporary).filePath(candidate);
        // mkdir tests and claims the name in one step, so two callers can't get the same
        // directory. With "photo" and "photo-1" taken, the third try makes "photo-2". Mode 0700
        // gives access to the owner alone.
        if (::mkdir(QFile::encodeName(path).constData(), 0700) == 0) {
            OVPeerStoreChatTemporaryFile file;
            file.directoryPath = path;
            file.deleteDirectory = [path](OVError *removeError) {
                const QFileInfo info(path);
                // isDir follows symbolic links, so a link in the directory's place has to be
                // refused separately. A second call fails, because the path no longer exists.
                if (!info.exists() || info.isSymLink() || !info.isDir() || !QDir(path).removeRecursively())
                    return OVError::fail(removeError, OVError(OVError::appDomain(), chatTemporaryErrorCode,
                                                              QStringLiteral("Could not remove the directory"), path));
                return true;
            };
            return file;
        }
        if (errno != EEXIST) {
            OVError::fail(error, OVError(OVError::appDomain(), chatTemporaryErrorCode,
                                         QStringLiteral("Could not create the directory"),
                                         path + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno))));
            return std::nullopt;
        }
    }
}

void OVPeerStoreChatTemporaryFile::setFileName(const QString &fileName)
{
    filePath = QDir(directoryPath).filePath(fileName);
}

OVPeerStoreChatTemporaryDirectoryGuard::~OVPeerStoreChatTemporaryDirectoryGuard()
{
    if (!m_done && m_file.deleteDirectory)
        m_file.deleteDirectory(nullptr);
}

bool OVPeerStoreChatTemporaryDirectoryGuard::remove(OVError *error)
{
    // Set before the attempt, so a removal that fails is not tried again by the destructor.
    m_done = true;
    return m_file.deleteDirectory ? m_file.deleteDirectory(error) : true;
}

#include "platform/files/OVPrivateFiles.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <optional>

namespace {

// chmod without following a link; true when the entry had other modes and now has the wanted ones.
bool privateFilesTighten(const QString &path, mode_t wanted)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat info {};
    if (::lstat(native.constData(), &info) != 0 || S_ISLNK(info.st_mode))
        return false;
    if ((info.st_mode & 07777) == wanted)
        return false;
    return ::chmod(native.constData(), wanted) == 0;
}

}

unsigned OVPrivateFiles::restrictToUser(const QString &homePath)
{
    const mode_t previous = ::umask(S_IRWXG | S_IRWXO);
    if (!homePath.isEmpty()) {
        QDir().mkpath(homePath);
        privateFilesTighten(homePath, S_IRWXU);
    }
    return unsigned(previous);
}

int OVPrivateFiles::tightenTree(const QString &homePath)
{
    if (homePath.isEmpty() || !QFileInfo(homePath).isDir())
        return 0;
    int changed = privateFilesTighten(homePath, S_IRWXU) ? 1 : 0;
    QDirIterator it(homePath, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info = it.fileInfo();
        if (info.isSymLink())
            continue;
        if (privateFilesTighten(path, info.isDir() ? S_IRWXU : (S_IRUSR | S_IWUSR)))
            ++changed;
    }
    return changed;
}

namespace {

// The mask as the kernel reports it; reading it through umask() would change it for a moment
// for every thread of the process.
std::optional<mode_t> privateFilesReportedMask()
{
    std::FILE *status = std::fopen("/proc/self/status", "re");
    if (!status)
        return std::nullopt;
    std::optional<mode_t> mask;
    char line[256];
    while (std::fgets(line, sizeof line, status)) {
        unsigned value = 0;
        if (std::strncmp(line, "Umask:", 6) == 0 && std::sscanf(line + 6, "%o", &value) == 1) {
            mask = mode_t(value);
            break;
        }
    }
    std::fclose(status);
    return mask;
}

}

unsigned OVPrivateFiles::withinCreationMask(unsigned mode)
{
    mode_t mask = 0;
    if (const std::optional<mode_t> reported = privateFilesReportedMask()) {
        mask = *reported;
    } else {
        // For a moment the strictest mask the app uses, never a wider one.
        mask = ::umask(S_IRWXG | S_IRWXO);
        ::umask(mask);
    }
    return mode & ~unsigned(mask);
}

#include "documentation/search/OVCreateIndexOperation.h"

#include "platform/logging/OVLog.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

OVError OVCreateIndexOperation::operationError(const QString &text) const
{
    return OVError(OVError::appDomain(), -1, QString::fromLatin1(metaObject()->className()), text);
}

namespace {
// A fresh, empty file at the path, open for writing; -1 when it can't be made. What lies there
// already is emptied in the same call when it is a plain file of its own, else taken away first,
// so a link or a second name of another file is never written through.
int ovCreateIndexOpenEmpty(const QByteArray &path)
{
    const int flags = O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC;
    // Not blocking on a pipe that lies there; a plain file ignores it.
    int fd = ::open(path.constData(), flags | O_NONBLOCK, 0666);
    struct stat st;
    if (fd >= 0
        && (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 1 || (st.st_size > 0 && ::ftruncate(fd, 0) != 0))) {
        ::close(fd);
        fd = -1;
    }
    if (fd < 0) {
        ::unlink(path.constData());
        fd = ::open(path.constData(), flags | O_EXCL, 0666);
    }
    return fd;
}
}

void OVCreateIndexOperation::body()
{
    const QString finalPath = indexFilePath();
    const QString tempPath = tempIndexFilePath();
    const QByteArray tempName = QFile::encodeName(tempPath);
    // The index file is made straight through the system (one call, no look before it): a run
    // makes one for every document.
    const int fd = finalPath.isEmpty() ? -1 : ovCreateIndexOpenEmpty(tempName);
    QFile file;
    if (fd < 0 || !file.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
        if (fd >= 0)
            ::close(fd);
        QFile::remove(finalPath);
        setError(operationError(QStringLiteral("The index file could not be created: %1").arg(tempPath)));
        notifyFinishOperation();
        return;
    }
    OVError extractionError;
    Extraction outcome = createIndex(file, &extractionError);
    if (outcome == Extraction::Done && (!file.flush() || file.error() != QFileDevice::NoError)) {
        extractionError = operationError(QStringLiteral("The index file could not be written: %1").arg(file.errorString()));
        outcome = Extraction::Failed;
    }
    file.close();
    if (outcome == Extraction::Done && isCancelled())
        outcome = Extraction::Cancelled;

    switch (outcome) {
    case Extraction::Cancelled:
        notifyCancelOperation();
        return;
    case Extraction::Failed:
        // No text for this item: an older index file must not stand in for it.
        QFile::remove(tempPath);
        QFile::remove(finalPath);
        setError(extractionError);
        notifyFinishOperation();
        return;
    case Extraction::Done:
        break;
    }
    // rename(2) replaces a stale final file atomically.
    if (::rename(tempName.constData(), QFile::encodeName(finalPath).constData()) != 0) {
        const QString reason = QString::fromLocal8Bit(std::strerror(errno));
        ::unlink(tempName.constData());
        setError(operationError(QStringLiteral("The index file could not be moved into place: %1").arg(reason)));
    }
    notifyFinishOperation();
}

/*
 * Turns one item's file into text and hands it to the index database, with each failure set as the
 * operation's error before the finish is reported. indexFileContent keeps an empty text and a
 * failed read apart, so an item without a file still gets a row while an unreadable one does not.
 */
#include "documentation/search/OVReadIndexOperation.h"

#include "documentation/search/OVIndexDatabase.h"
#include "model/OVIndexItem.h"

#include <QFile>
#include <QStringDecoder>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

std::optional<QString> OVReadIndexOperation::indexFileContent() const
{
    if (indexFilePath().isEmpty())
        return QString();
    // Read straight through the system: a run reads one file for every document.
    const int fd = ::open(QFile::encodeName(indexFilePath()).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    QByteArray bytes;
    struct stat st;
    // A directory can also be opened for reading, so the type is checked before the first read.
    bool failed = ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode);
    if (!failed) {
        // The size only saves regrowing the buffer; the end is where read returns 0. A file of
        // 40000 bytes comes as up to 16384 bytes a turn, and one that grew meanwhile is still read
        // whole.
        bytes.reserve(qsizetype(st.st_size));
        char buffer[16384];
        for (;;) {
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n > 0) {
                bytes.append(buffer, qsizetype(n));
            } else if (n == 0) {
                break;
            } else if (errno != EINTR) {
                failed = true;
                break;
            }
        }
    }
    ::close(fd);
    if (failed)
        return std::nullopt;
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

void OVReadIndexOperation::body()
{
    const std::optional<QString> content = indexFileContent();
    if (!content) {
        setError(OVError(OVError::appDomain(), -1, QStringLiteral("Error"), QStringLiteral("Could not read index file")));
    } else if (!indexDatabase()) {
        setError(OVError(OVError::appDomain(), OVIndexDatabase::ErrorNotOpen, QStringLiteral("Error"),
                         QStringLiteral("The index database is not open")));
    } else {
        OVError error;
        if (!indexDatabase()->writeEntry(indexItem()->ovUIID(), indexItem()->indexType(), indexItem()->indexMetadata(),
                                         *content, &error, m_commit))
            setError(error);
    }
    // Reached from every branch, with or without an error.
    notifyFinishOperation();
}

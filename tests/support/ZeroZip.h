#pragma once

#include <QByteArray>
#include <QString>

// An archive of one entry of zeros that unpacks to far more than the file's size (a zip bomb),
// written without compressing the zeros: the entry's deflate stream is made of the longest
// back-references, so an entry of 2 GiB takes a file of about 13 MB and a moment to write.
namespace ZeroZip {

// declaredSize: what the archive's headers say the entry unpacks to (negative: the truth).
bool write(const QString &zipPath, const QByteArray &entryName, qint64 size, qint64 declaredSize = -1);

} // namespace ZeroZip

#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

// Writes bytes to a file, making its folder first; false when anything of it failed.
inline bool benchWriteFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The eff.xml of one flight (XY1, D-AXYZ) whose root folder holds the given content: a sub-folder
// of documents, or the documents themselves.
inline QByteArray benchFlightFolderXML(const QByteArray &rootContent)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<EFUSUB xmlns=\"http://aeec.aviation-ia.net/633\" fullPackage=\"1\">"
           "<M633Header timestamp=\"2024-03-05T06:15:00+0000\" versionNumber=\"1\"/>"
           "<M633SupplementaryHeader><Aircraft aircraftRegistration=\"D-AXYZ\"/>"
           "<Flight scheduledTimeOfDeparture=\"2024-03-05T08:30:00+0000\" flightNumber=\"XY1\"/></M633SupplementaryHeader>"
           "<SubFolder title=\"Root\">"
           + rootContent + "</SubFolder></EFUSUB>";
}

#include "pdf/PVDocument.h"

#include "core/OVPathUtilities.h"
#include "pdf/PVBookmarkParser.h"
#include "platform/files/OVSafePath.h"
#include "platform/logging/OVLog.h"

#include <QDir>

PVDocument::PVDocument(const QUrl &fileURL, const QString &uid) : m_fileURL(fileURL), m_uid(uid) {}

PVDocument::~PVDocument() = default;

QString PVDocument::dataDirectory() const
{
    if (!m_dataDirectory.isEmpty())
        return m_dataDirectory;
    const QString library = OVPathUtilities::applicationLibraryFolderPath();
    return library.isEmpty() ? QString() : QDir(library).filePath(QStringLiteral("PDFData"));
}

QString PVDocument::dataFolderPath() const
{
    const QString base = dataDirectory();
    if (base.isEmpty() || m_uid.isEmpty())
        return {};
    OVError error;
    const QString path = OVSafePath::childPath(base, m_uid, &error);
    if (path.isEmpty())
        OVLog::error(QStringLiteral("Refused the data folder name \"%1\" of a PDF document: %2").arg(m_uid, error.description()));
    return path;
}

PVBookmarkParser *PVDocument::bookmarkParser()
{
    std::call_once(m_bookmarkOnce, [this] { m_bookmarkParser = std::make_unique<PVBookmarkParser>(dataFolderPath()); });
    return m_bookmarkParser.get();
}

// Archiving of documents: their sources and settings as a property list.
#include "pdf/PVDocumentArchive.h"

#include "pdf/PVDocument.h"

#include "core/OVPathUtilities.h"
#include "platform/foundation/OVPropertyList.h"

namespace {

const QString kPVDocumentArchiveDomain = QStringLiteral("PVDocument");

bool pvDocumentArchiveFail(OVError *error, const QString &text)
{
    return OVError::fail(error, OVError(kPVDocumentArchiveDomain, 1, QStringLiteral("Cannot read the archived document"), text));
}

QString pvDocumentArchiveHomePath()
{
    // Trailing slashes are cut so that the prefix test and the length used for moving a path
    // agree: "/data/app/" becomes "/data/app". The size check keeps a lone "/" from shrinking to
    // nothing.
    QString home = OVPathUtilities::applicationHomeFolderPath();
    while (home.size() > 1 && home.endsWith(QLatin1Char('/')))
        home.chop(1);
    return home;
}

// Whether path lies in folder (the folder itself or below it).
bool pvDocumentArchiveIsInside(const QString &path, const QString &folder)
{
    // The added slash keeps siblings apart: "/data/app2/x" starts with "/data/app" but is not in
    // it. An empty folder is refused first, since with it every absolute path would pass.
    return !folder.isEmpty() && (path == folder || path.startsWith(folder + QLatin1Char('/')));
}

} // namespace

QByteArray PVDocumentArchive::archivedData(PVDocument &document, OVError *error)
{
    const QString home = pvDocumentArchiveHomePath();
    // Archiving can change the document itself: the home folder is stored in it as well as in the
    // archive. A folder already recorded is kept.
    if (document.m_basePathHomeFolder.isEmpty() && document.m_basePath.isLocalFile()
        && pvDocumentArchiveIsInside(document.m_basePath.toLocalFile(), home))
        document.m_basePathHomeFolder = QUrl::fromLocalFile(home);
    QVariantMap archive;
    // Empty values are left out here and below; the reader turns an absent key back into the same
    // empty value.
    if (!document.m_files.isEmpty())
        archive.insert(QStringLiteral("files"), QVariant(document.m_files).toList());
    if (!document.m_basePath.isEmpty())
        archive.insert(QStringLiteral("basePath"), document.m_basePath.toString());
    // Each element goes in as a byte array of its own, the type the reader insists on for this
    // key.
    if (!document.m_dataArray.isEmpty()) {
        QVariantList dataArray;
        for (const QByteArray &data : document.m_dataArray)
            dataArray << data;
        archive.insert(QStringLiteral("dataArray"), dataArray);
    }
    if (!document.m_uid.isEmpty())
        archive.insert(QStringLiteral("UID"), document.m_uid);
    if (!document.m_title.isEmpty())
        archive.insert(QStringLiteral("title"), document.m_title);
    // The two flags are written even when false, because an absent "isAnnotationsEnabled" is read
    // as true.
    archive.insert(QStringLiteral("isAspectRatioEqual"), document.m_aspectRatioEqual);
    archive.insert(QStringLiteral("isAnnotationsEnabled"), document.m_annotationsEnabled);
    // The mask is stored signed and cast back on reading, which keeps its bits: all 64 set is
    // written as -1 and comes back as all 64 set.
    archive.insert(QStringLiteral("allowedMenuActions"), qint64(document.m_allowedMenuActions));
    // A range that is set but empty is written as an empty list, so it stays different from no
    // range at all.
    if (document.m_pageRange) {
        QVariantList range;
        for (const quint64 page : *document.m_pageRange)
            range << qint64(page);
        archive.insert(QStringLiteral("pageRange"), range);
    }
    if (!document.m_renderOptions.isEmpty())
        archive.insert(QStringLiteral("renderOptions"), document.m_renderOptions);
    if (!document.m_basePathHomeFolder.isEmpty())
        archive.insert(QStringLiteral("basePathHomeFolder"), document.m_basePathHomeFolder.toString());
    return OVPropertyList::write(archive, OVPropertyList::Format::Binary, error);
}

std::unique_ptr<PVDocument> PVDocumentArchive::documentWithArchivedData(const QByteArray &data, OVError *error)
{
    // The reader's error is caught locally and only its text is passed on, so callers get this
    // archive's own domain and title.
    OVError readError;
    const std::optional<QVariant> root = OVPropertyList::read(data, &readError);
    if (!root) {
        pvDocumentArchiveFail(error, readError.text().isEmpty() ? QStringLiteral("not a property list") : readError.text());
        return nullptr;
    }
    if (root->typeId() != QMetaType::QVariantMap) {
        pvDocumentArchiveFail(error, QStringLiteral("the archive is not a dictionary"));
        return nullptr;
    }
    const QVariantMap archive = root->toMap();
    auto document = std::make_unique<PVDocument>();
    // Elements of another type are skipped and do not fail the whole archive.
    for (const QVariant &file : archive.value(QStringLiteral("files")).toList()) {
        if (file.typeId() == QMetaType::QString)
            document->m_files << file.toString();
    }
    document->m_basePath = QUrl(archive.value(QStringLiteral("basePath")).toString());
    for (const QVariant &element : archive.value(QStringLiteral("dataArray")).toList()) {
        if (element.typeId() == QMetaType::QByteArray)
            document->m_dataArray << element.toByteArray();
    }
    document->m_uid = archive.value(QStringLiteral("UID")).toString();
    document->m_title = archive.value(QStringLiteral("title")).toString();
    document->m_aspectRatioEqual = archive.value(QStringLiteral("isAspectRatioEqual")).toBool();
    document->m_annotationsEnabled = archive.value(QStringLiteral("isAnnotationsEnabled"), true).toBool();
    // Without the key the value given by PVDocument's constructor stands, where a plain read would
    // put 0 in its place.
    if (archive.contains(QStringLiteral("allowedMenuActions")))
        document->m_allowedMenuActions = quint64(archive.value(QStringLiteral("allowedMenuActions")).toLongLong());
    if (archive.contains(QStringLiteral("pageRange"))) {
        QList<quint64> range;
        for (const QVariant &page : archive.value(QStringLiteral("pageRange")).toList()) {
            bool ok = false;
            const qint64 value = page.toLongLong(&ok);
            // A negative page would wrap on the cast, -1 becoming 18446744073709551615, so it is
            // dropped along with values that are no number.
            if (ok && value >= 0)
                range << quint64(value);
        }
        document->m_pageRange = range;
    }
    document->m_renderOptions = archive.value(QStringLiteral("renderOptions")).toMap();
    document->m_basePathHomeFolder = QUrl(archive.value(QStringLiteral("basePathHomeFolder")).toString());

    // The app's home folder moves with its container: a base path under the home folder in force
    // when the document was archived moves under the current one.
    const QString oldHome = document->m_basePathHomeFolder.toLocalFile();
    const QString home = pvDocumentArchiveHomePath();
    const QString basePath = document->m_basePath.toLocalFile();
    // A base path already under the current home stays as it is, even where the old home encloses
    // the new one.
    if (document->m_basePathHomeFolder.isLocalFile() && document->m_basePath.isLocalFile() && !home.isEmpty()
        && pvDocumentArchiveIsInside(basePath, oldHome) && !pvDocumentArchiveIsInside(basePath, home)) {
        // With old home "/old/A" and base path "/old/A/Docs", mid(6) leaves "/Docs", which is put
        // behind the current home. The recorded folder changes too, so the pair still matches when
        // the document is archived again.
        document->m_basePath = QUrl::fromLocalFile(home + basePath.mid(oldHome.size()));
        document->m_basePathHomeFolder = QUrl::fromLocalFile(home);
    }
    return document;
}

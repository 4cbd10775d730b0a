#include "core/OVDocumentTypes.h"

#include "core/OVBundle.h"
#include "platform/foundation/OVPropertyList.h"
#include "platform/logging/OVLog.h"

#include <QMutex>
#include <QMutexLocker>
#include <optional>

namespace {

struct Cache
{
    QMutex mutex;
    std::optional<QVariantList> types;
};

Cache &cache()
{
    static Cache instance;
    return instance;
}

QVariantList readDocumentTypes()
{
    const QString path = OVBundle::pathForResource(QStringLiteral("Info.plist"));
    if (path.isEmpty()) {
        OVLog::warning(QStringLiteral("[DocumentTypes] Info.plist not found among the resources"));
        return {};
    }
    OVError error;
    const std::optional<QVariant> root = OVPropertyList::readFile(path, &error);
    if (!root) {
        OVLog::warning(QStringLiteral("[DocumentTypes] Info.plist unreadable: %1").arg(error.description()));
        return {};
    }
    return root->toMap().value(QStringLiteral("CFBundleDocumentTypes")).toList();
}

bool declares(const QVariantMap &type, const QString &uti)
{
    const QVariantList contentTypes = type.value(QStringLiteral("LSItemContentTypes")).toList();
    for (const QVariant &contentType : contentTypes) {
        if (contentType.toString().compare(uti, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

} // namespace

QVariantList OVDocumentTypes::documentTypes()
{
    Cache &c = cache();
    QMutexLocker lock(&c.mutex);
    if (!c.types)
        c.types = readDocumentTypes();
    return *c.types;
}

void OVDocumentTypes::resetDocumentTypes()
{
    Cache &c = cache();
    QMutexLocker lock(&c.mutex);
    c.types.reset();
}

QVariantMap OVDocumentTypes::documentTypeWithUTI(const QString &uti)
{
    const QVariantList types = documentTypes();
    for (const QVariant &entry : types) {
        const QVariantMap type = entry.toMap();
        if (declares(type, uti))
            return type;
    }
    return {};
}

QString OVDocumentTypes::typeNameForUTI(const QString &uti)
{
    const QVariantMap type = documentTypeWithUTI(uti);
    if (type.isEmpty())
        return QStringLiteral("[%1]").arg(uti);
    return type.value(QStringLiteral("CFBundleTypeName")).toString();
}

QStringList OVDocumentTypes::typeIconFilesForUTI(const QString &uti)
{
    QStringList icons;
    const QVariantList types = documentTypes();
    for (const QVariant &entry : types) {
        const QVariantMap type = entry.toMap();
        const QVariantList contentTypes = type.value(QStringLiteral("LSItemContentTypes")).toList();
        for (const QVariant &contentType : contentTypes) {
            if (contentType.toString().compare(uti, Qt::CaseInsensitive) != 0)
                continue;
            for (const QVariant &icon : type.value(QStringLiteral("CFBundleTypeIconFiles")).toList())
                icons.append(icon.toString());
        }
    }
    return icons;
}

QString OVDocumentTypes::utiForFileExtension(const QString &extension)
{
    const QString ext = extension.toLower();
    if (ext == QLatin1String("pdf"))
        return QStringLiteral("public.pdf");
    if (ext == QLatin1String("ovb"))
        return backupPackageUTI();
    if (ext == QLatin1String("epub"))
        return QStringLiteral("org.idpf.epub-container");
    if (ext == QLatin1String("zip"))
        return QStringLiteral("public.zip-archive");
    if (ext == QLatin1String("eff"))
        return electronicFlightFolderUTI();
    if (ext == QLatin1String("erp"))
        return QStringLiteral("public.erp-archive");
    return QString(QLatin1String(""));
}

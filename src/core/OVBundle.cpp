#include "core/OVBundle.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

QString OVBundle::resourcesFolderPath()
{
    const QString fromEnv = qEnvironmentVariable("ORVANTA_RESOURCES_DIR");
    if (!fromEnv.isEmpty())
        return fromEnv;
    const QString appDir = QCoreApplication::applicationDirPath();
    for (const QString &candidate : {QStringLiteral("/../resources"), QStringLiteral("/../share/orvanta/resources"),
                                     QStringLiteral("/../../resources")}) {
        const QString path = QDir::cleanPath(appDir + candidate);
        if (QFileInfo(path).isDir())
            return path;
    }
    return QDir::cleanPath(appDir + QStringLiteral("/../resources"));
}

QString OVBundle::pathForResource(const QString &relativePath)
{
    const QString path = QDir(resourcesFolderPath()).filePath(relativePath);
    return QFileInfo::exists(path) ? path : QString();
}

QString OVBundle::bundleIdentifier() { return QStringLiteral("com.orvanta.app"); }
QString OVBundle::shortVersionString() { return QStringLiteral(ORVANTA_VERSION); }
QString OVBundle::bundleVersion() { return shortVersionString(); }

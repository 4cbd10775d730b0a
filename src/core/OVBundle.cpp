#include "core/OVBundle.h"

#include "core/OVBuildInfo.h"
#include "platform/foundation/OVPropertyList.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <mutex>

QString OVBundle::resourcesFolderPath()
{
    const QString fromEnv = qEnvironmentVariable("ORVANTA_RESOURCES_DIR");
    if (!fromEnv.isEmpty())
        return fromEnv;
    // Looked for once per place of the executable: every icon, table and page asks.
    const QString appDir = QCoreApplication::applicationDirPath();
    static std::mutex mutex;
    static QString searchedFrom;
    static QString found;
    const std::lock_guard<std::mutex> lock(mutex);
    if (!searchedFrom.isEmpty() && searchedFrom == appDir)
        return found;
    for (const QString &candidate : {QStringLiteral("/../resources"), QStringLiteral("/../share/orvanta/resources"),
                                     QStringLiteral("/../../resources")}) {
        const QString path = QDir::cleanPath(appDir + candidate);
        if (QFileInfo(path).isDir()) {
            searchedFrom = appDir;
            found = path;
            return found;
        }
    }
    // None there (yet): looked for again next time.
    return QDir::cleanPath(appDir + QStringLiteral("/../resources"));
}

QString OVBundle::preparedFolderPath()
{
    if (qEnvironmentVariableIsSet("ORVANTA_PREPARED_DIR"))
        return qEnvironmentVariable("ORVANTA_PREPARED_DIR");
    const QString appDir = QCoreApplication::applicationDirPath();
    for (const QString &candidate : {QStringLiteral("/../prepared"), QStringLiteral("/../share/orvanta/prepared")}) {
        const QString path = QDir::cleanPath(appDir + candidate);
        if (QFileInfo(path).isDir())
            return path;
    }
    return QString();
}

QString OVBundle::pathForResource(const QString &relativePath)
{
    const QString path = QDir(resourcesFolderPath()).filePath(relativePath);
    return QFileInfo::exists(path) ? path : QString();
}

QString OVBundle::bundleIdentifier() { return QStringLiteral("com.orvanta.app"); }
QString OVBundle::shortVersionString() { return QStringLiteral(ORVANTA_VERSION); }
QString OVBundle::bundleVersion() { return shortVersionString(); }

QVariantMap OVBundle::infoDictionary()
{
    QVariantMap table;
    const std::optional<QVariant> info = OVPropertyList::readFile(pathForResource(QStringLiteral("Info.plist")));
    if (info && info->typeId() == QMetaType::QVariantMap)
        table = info->toMap();
    // A value the shipped table sets wins over the build's.
    const QString buildNumber = OVBuildInfo::buildNumber();
    if (!buildNumber.isEmpty() && !table.contains(QStringLiteral("CFBuildNumber")))
        table.insert(QStringLiteral("CFBuildNumber"), buildNumber);
    const QString buildDate = OVBuildInfo::buildDate();
    if (!buildDate.isEmpty() && !table.contains(QStringLiteral("CFBuildDate")))
        table.insert(QStringLiteral("CFBuildDate"), buildDate);
    return table;
}

/*
 * Finds the app's resource and prepared folders and reads its identity and information table. An
 * environment variable takes precedence; otherwise a finder tries places relative to the
 * executable and remembers the first hit. Resource look-ups and the information table build on the
 * resources folder.
 */
#include "core/OVBundle.h"

#include "core/OVBuildInfo.h"
#include "platform/foundation/OVPropertyList.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <initializer_list>
#include <mutex>
#include <vector>

namespace {

// The first of the folders relative to the executable's that is there. Looked for once per place
// of the executable, as every icon, table and page asks; while none is there, looked for again at
// the next ask. Empty when none is.
class OVBundleFolderBesideApp
{
public:
    explicit OVBundleFolderBesideApp(std::initializer_list<const char *> candidates) : m_candidates(candidates) {}

    QString find()
    {
        const QString appDir = QCoreApplication::applicationDirPath();
        // The finders are function-local statics shared by all callers, so the search and both
        // remembered fields need the lock.
        const std::lock_guard<std::mutex> lock(m_mutex);
        // A remembered folder is returned without looking at the disk again, even if it has since
        // been removed; only a different executable folder starts a new search.
        if (!m_searchedFrom.isEmpty() && m_searchedFrom == appDir)
            return m_found;
        for (const char *candidate : m_candidates) {
            // With the executable in /opt/app/bin, "/../resources" becomes /opt/app/resources; the
            // ".." is resolved in the text, without following symbolic links.
            const QString path = QDir::cleanPath(appDir + QLatin1String(candidate));
            if (QFileInfo(path).isDir()) {
                m_searchedFrom = appDir;
                m_found = path;
                return m_found;
            }
        }
        return QString();
    }

private:
    const std::vector<const char *> m_candidates;
    std::mutex m_mutex;
    QString m_searchedFrom;
    QString m_found;
};

}

QString OVBundle::resourcesFolderPath()
{
    // An empty value counts as unset here, unlike in preparedFolderPath(), where a variable set to
    // nothing yields an empty path and so switches the search off.
    const QString fromEnv = qEnvironmentVariable("ORVANTA_RESOURCES_DIR");
    if (!fromEnv.isEmpty())
        return fromEnv;
    static OVBundleFolderBesideApp resources {"/../resources", "/../share/orvanta/resources", "/../../resources"};
    const QString found = resources.find();
    // The fallback path need not exist; callers always get a path to build on, and
    // pathForResource() checks for the file itself.
    return found.isEmpty() ? QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../resources")) : found;
}

QString OVBundle::preparedFolderPath()
{
    if (qEnvironmentVariableIsSet("ORVANTA_PREPARED_DIR"))
        return qEnvironmentVariable("ORVANTA_PREPARED_DIR");
    static OVBundleFolderBesideApp prepared {"/../prepared", "/../share/orvanta/prepared"};
    return prepared.find();
}

QString OVBundle::pathForResource(const QString &relativePath)
{
    // An absolute relativePath is returned by filePath() unchanged, outside the resources folder.
    const QString path = QDir(resourcesFolderPath()).filePath(relativePath);
    return QFileInfo::exists(path) ? path : QString();
}

QString OVBundle::bundleIdentifier() { return QStringLiteral("com.orvanta.app"); }
QString OVBundle::shortVersionString() { return QStringLiteral(ORVANTA_VERSION); }
QString OVBundle::bundleVersion() { return shortVersionString(); }

QString OVBundle::infoDictionaryPath()
{
    return pathForResource(QStringLiteral("Info.plist"));
}

QVariantMap OVBundle::infoDictionary()
{
    QVariantMap table;
    const std::optional<QVariant> info = OVPropertyList::readFile(infoDictionaryPath());
    // A file that cannot be read, or whose root is not a dictionary, leaves the table empty at
    // this point, and the build's values are still added below.
    if (info && info->typeId() == QMetaType::QVariantMap)
        table = info->toMap();
    // A value the shipped table sets wins over the build's.
    const QString buildNumber = OVBuildInfo::buildNumber();
    // The test is for the key and not its value, so even an empty shipped entry is kept.
    if (!buildNumber.isEmpty() && !table.contains(QStringLiteral("CFBuildNumber")))
        table.insert(QStringLiteral("CFBuildNumber"), buildNumber);
    const QString buildDate = OVBuildInfo::buildDate();
    if (!buildDate.isEmpty() && !table.contains(QStringLiteral("CFBuildDate")))
        table.insert(QStringLiteral("CFBuildDate"), buildDate);
    return table;
}

/*
 * Settings are filled here from several sources: the defaults of a settings bundle table, the
 * global property list, the unpacked asset archive and device management. The bundle table fills
 * gaps, whereas the global list overwrites what is stored. Asset and managed dictionaries both go
 * through importConfigurationDictionary, which leaves the mapping to OVConfigurationImportTable.
 * Bulk writes are bracketed by raising and lowering m_deferSync, with sync() called once the
 * counter is back down. Input that is missing or of the wrong type ends a step early and leaves
 * the stored settings alone.
 */
#include "preferences/OVPreferences.h"

#include "core/OVBundle.h"
#include "core/OVPathUtilities.h"
#include "preferences/OVConfigurationImportTable.h"
#include "platform/foundation/OVSafePath.h"
#include "platform/foundation/OVPropertyList.h"
#include "platform/foundation/OVUserDefaults.h"
#include "platform/logging/OVLog.h"

#include <QDir>
#include <QFileInfo>

namespace {

// Compares the exact type instead of asking whether the value converts to text. A number such as 5
// would convert to "5", but it is refused as a key.
bool isConfigurationText(const QVariant &value)
{
    return value.typeId() == QMetaType::QString;
}

const QString kConfigurationModulesKey = QStringLiteral("Modules");

}

// ---- Configuration sources ---------------------------------------------------------------------

std::optional<QVariantMap> OVPreferences::mdmDictionary() const
{
    // The optional keeps two cases apart: no managed configuration, and one that is present but
    // empty. readAssetsZip gives way to both a filled and an empty one, while readMDMValues
    // imports only a filled one.
    return OVUserDefaults::managedConfiguration();
}

QString OVPreferences::globalConfigPath()
{
    return OVBundle::pathForResource(QStringLiteral("OrvantaGlobal.plist"));
}

QString OVPreferences::settingsPlistPath(const QString &fileName)
{
    // The name is checked before it is joined to the bundle folder. A refused name gives an empty
    // path, which setupDefaultsForPlist takes as nothing to do.
    if (!OVSafePath::isSafeComponent(fileName))
        return {};
    return OVBundle::pathForResource(QStringLiteral("Settings.bundle/") + fileName);
}

namespace {
// The settings bundle's table whose defaults every start sets up.
const char *const kRootSettingsPlist = "Root.plist";
}

QString OVPreferences::rootSettingsPlistPath()
{
    return settingsPlistPath(QLatin1String(kRootSettingsPlist));
}

void OVPreferences::setupDefaultValuesInRootPlist()
{
    setupDefaultsForPlist(QLatin1String(kRootSettingsPlist));
    // setupDefaultsForPlist stores its values with syncing deferred and does not sync itself, so
    // any caller has to follow it with this call.
    sync();
}

void OVPreferences::setupDefaultsForPlist(const QString &fileName)
{
    const QString path = settingsPlistPath(fileName);
    if (path.isEmpty())
        return;
    const std::optional<QVariant> root = OVPropertyList::readFile(path);
    if (!root || root->typeId() != QMetaType::QVariantMap)
        return;
    const QVariant specifiers = root->toMap().value(QStringLiteral("PreferenceSpecifiers"));
    if (!specifiers.isValid())
        return;
    if (specifiers.typeId() != QMetaType::QVariantList) {
        OVLog::warning(QStringLiteral("Settings defaults: PreferenceSpecifiers of %1 is not a list; skipped").arg(fileName));
        return;
    }
    // Raised only after the last early return, and the loop below leaves entries with continue,
    // never return. Keep it so: a path that skips the matching decrement would leave syncing
    // deferred for good. Being a counter, it also allows one deferred section inside another.
    ++m_deferSync;
    for (const QVariant &entry : specifiers.toList()) {
        const QVariantMap specifier = entry.toMap();
        const QVariant key = specifier.value(QStringLiteral("Key"));
        // An entry without a key, such as a group heading, is normal in a settings table and is
        // passed over without a warning. An entry that is not a dictionary ends here too, because
        // toMap() turns it into an empty map.
        if (!key.isValid())
            continue;
        if (!isConfigurationText(key) || key.toString().isEmpty()) {
            OVLog::warning(QStringLiteral("Settings defaults: an entry of %1 has a key that is not text; skipped").arg(fileName));
            continue;
        }
        const QVariant defaultValue = specifier.value(QStringLiteral("DefaultValue"));
        // A default only fills a gap. With a DefaultValue of 5, a setting already stored as 3
        // stays 3, and an absent one becomes 5. This is why the step can be repeated at every
        // start without undoing changes.
        if (defaultValue.isValid() && !objectForKey(key.toString()).isValid())
            setObject(defaultValue, key.toString());
    }
    --m_deferSync;
}

std::optional<QVariantMap> OVPreferences::readGlobalConfig() const
{
    const QString path = globalConfigPath();
    if (path.isEmpty())
        return std::nullopt;
    const std::optional<QVariant> root = OVPropertyList::readFile(path);
    if (!root || root->typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    return root->toMap();
}

bool OVPreferences::saveGlobalConfig(const QVariantMap &dictionary, OVError *error)
{
    // Built from the folder and the file name rather than taken from globalConfigPath, whose
    // result can be empty. The stored settings are not touched; the outcome is that of writeFile,
    // which also receives the error pointer.
    const QString path = QDir(OVBundle::resourcesFolderPath()).filePath(QStringLiteral("OrvantaGlobal.plist"));
    return OVPropertyList::writeFile(dictionary, path, OVPropertyList::Format::XML, error);
}

void OVPreferences::importGlobalDefaults()
{
    const std::optional<QVariantMap> global = readGlobalConfig();
    if (!global)
        return;
    // Unlike the bundle defaults, these values replace what is stored: a setting of 3 becomes 5 if
    // the global list says 5. Settings the list does not name keep their value.
    ++m_deferSync;
    for (auto it = global->cbegin(); it != global->cend(); ++it)
        setObject(it.value(), it.key());
    --m_deferSync;
    sync();
}

void OVPreferences::readAssetsZip()
{
    // Both generations read the file where the asset archive was unpacked: the "assets" folder of
    // the system-files folder, or of the resources folder against the first generation.
    const QString folder = (isOrvanta20() ? OVPathUtilities::orvantaSystemFilesFolderPath()
                                          : OVPathUtilities::orvantaResourcesFolderPath())
        + QStringLiteral("/assets/configuration");
    const QString path = QDir(folder).filePath(QStringLiteral("configuration.plist"));
    if (!QFileInfo::exists(path))
        return;
    const std::optional<QVariant> root = OVPropertyList::readFile(path);
    if (!root || root->typeId() != QMetaType::QVariantMap || root->toMap().isEmpty())
        return;
    // Device management, even with an empty dictionary, takes precedence over the system file.
    if (mdmDictionary())
        return;
    importConfigurationDictionary(root->toMap());
}

void OVPreferences::readMDMValues()
{
    const std::optional<QVariantMap> managed = mdmDictionary();
    if (!managed || managed->isEmpty())
        return;
    importConfigurationDictionary(*managed);
}

void OVPreferences::updateModuleStatus(const QString &moduleName, const QString &enabledStatus)
{
    // The raw stored object is read so that an absent list, which is passed over silently, can be
    // told from a value of the wrong type, which is logged.
    const QVariant stored = defaults()->objectForKey(kConfigurationModulesKey);
    if (!stored.isValid())
        return;
    if (stored.typeId() != QMetaType::QVariantList) {
        OVLog::warning(QStringLiteral("Setting Modules is not a list; module %1 not switched").arg(moduleName));
        return;
    }
    QVariantList modules = stored.toList();
    for (QVariant &entry : modules) {
        // This is a copy of the entry, so the change takes effect only through the assignment back
        // to entry below.
        QVariantMap module = entry.toMap();
        if (entry.typeId() == QMetaType::QVariantMap && module.value(QStringLiteral("name")).toString() == moduleName) {
            // Whatever spelling boolFromText accepts, the list receives the text "1" or "0", not a
            // boolean. Only the first module of that name is switched, because the loop then ends.
            module.insert(QStringLiteral("enabled"), boolFromText(enabledStatus) ? QStringLiteral("1") : QStringLiteral("0"));
            entry = module;
            break;
        }
    }
    // Reached even if no module matched; the list is then stored again with its contents
    // unchanged.
    setObject(modules, kConfigurationModulesKey);
}

// ---- Configuration import table ----------------------------------------------------------------

void OVPreferences::importConfigurationDictionary(const QVariantMap &dictionary)
{
    // The whole dictionary reaches the settings file in one write.
    ++m_deferSync;
    // The qualified call goes to the import table, not back into this method. The table receives
    // this object to write to, so its writes fall within the deferred section.
    OVConfigurationImportTable::importConfigurationDictionary(*this, dictionary);
    --m_deferSync;
    sync();
}

/*
 * Gathers the device and build facts in one pass: current() fills a fresh value from Qt, the
 * device identifier, the reachability text, the storage and the app's information table, and
 * sizeText() turns an optional byte count into text.
 */
#include "diagnostics/screens/OVSystemFacts.h"

#include "core/OVBundle.h"
#include "core/OVDeviceIdentifier.h"
#include "core/OVPathUtilities.h"
#include "core/OVUtilities.h"
#include "network/OVInternetReachability.h"

#include <QStorageInfo>
#include <QSysInfo>
#include <QVariantMap>

OVSystemFacts OVSystemFacts::current()
{
    OVSystemFacts facts;
    facts.systemVersion = QSysInfo::prettyProductName();
    // The stable device identifier, written in UUID form.
    const QString identifier = OVDeviceIdentifier::uniqueDeviceIdentifier().toUpper();
    // 32 characters are cut 8-4-4-4-12, with dashes before positions 8, 12, 16 and 20; an
    // identifier of another length is passed on unchanged.
    facts.vendorIdentifier = identifier.size() == 32 ? identifier.left(8) + u'-' + identifier.mid(8, 4) + u'-' + identifier.mid(12, 4) + u'-' + identifier.mid(16, 4) + u'-' + identifier.mid(20) : identifier;
    facts.connectionType = OVInternetReachability().stringForReachability();
    const QStorageInfo storage(OVPathUtilities::applicationDocumentsFolderPath());
    // When the volume cannot be read both sizes stay unset, which sizeText() shows differently
    // from a real byte count.
    if (storage.isValid() && storage.isReady()) {
        facts.storageCapacity = storage.bytesTotal();
        facts.storageAvailable = storage.bytesAvailable();
    }
    facts.bundleIdentifier = OVBundle::bundleIdentifier();
    {
        const QVariantMap table = OVBundle::infoDictionary();
        auto text = [&table](const char *key) {
            const QVariant value = table.value(QLatin1String(key));
            // A missing key or a value that is not a string gives an empty text, not a converted
            // one.
            return value.typeId() == QMetaType::QString ? value.toString() : QString();
        };
        facts.buildNumber = text("CFBuildNumber");
        facts.buildDate = text("CFBuildDate");
    }
    return facts;
}

QString OVSystemFacts::sizeText(const std::optional<qint64> &bytes)
{
    return bytes ? OVUtilities::humanReadableSize(*bytes) : QStringLiteral("0");
}

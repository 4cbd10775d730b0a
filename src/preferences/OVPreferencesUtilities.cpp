/*
 * Feeds values from the shared settings into a device name and into the lookup of a stylesheet,
 * where a delivered file wins over the shipped one.
 */
#include "preferences/OVPreferencesUtilities.h"

#include "core/OVBundle.h"
#include "core/OVPathUtilities.h"
#include "core/OVUtilities.h"
#include "platform/foundation/OVSafePath.h"
#include "preferences/OVPreferences.h"

#include <QDir>
#include <QFileInfo>

QString OVPreferencesUtilities::generatedDeviceName()
{
    OVPreferences *preferences = OVPreferences::sharedInstance();
    return OVUtilities::generatedDeviceName(preferences->deviceName(), preferences->deviceId(),
                                            preferences->signedInUser(), preferences->user());
}

// An empty URL means that the name was refused or that neither place has the file.
QUrl OVPreferencesUtilities::htmlZipStyleURLForResource(const QString &name, const QString &extension)
{
    // "toc" and "css" give "toc.css"; the check covers the joined name, so the extension cannot
    // bring in a folder either.
    const QString fileName = name + QLatin1Char('.') + extension;
    // The name comes from a document's manifest: it must stay one file name in its folder.
    if (!OVSafePath::isSafeComponent(fileName))
        return QUrl();
    QUrl result;
    const QString shipped = OVBundle::pathForResource(fileName);
    if (!shipped.isEmpty())
        result = QUrl::fromLocalFile(shipped);
    const QString folder = OVPreferences::sharedInstance()->isOrvanta20()
        ? OVPathUtilities::orvantaSystemFilesFolderPath()
        : QDir(OVPathUtilities::orvantaResourcesFolderPath()).filePath(QStringLiteral("htmlzip"));
    const QString candidate = QDir(folder).filePath(fileName);
    // Looked up last so that it overwrites the shipped result; a folder of that name does not
    // count.
    if (QFileInfo(candidate).isFile())
        result = QUrl::fromLocalFile(candidate);
    return result;
}

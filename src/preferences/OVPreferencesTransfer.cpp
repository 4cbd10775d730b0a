#include "preferences/OVPreferences.h"

#include "platform/foundation/OVUserDefaults.h"

// The preference keys of device-to-device transfer, the peer-to-peer store, the transfer area and
// web links: one part of the catalogue of OVPreferences, in the sections of its header.

// ---- Device-to-device transfer and peer-to-peer store (lazy values and the shared key) ---------

QString OVPreferences::peerStoreSharedKey() const { return secret(QStringLiteral("peerStoreSharedKey")); }

bool OVPreferences::tcpModeEnabled() const
{
    const QString key = QStringLiteral("tcpModeEnabled");
    if (!defaults()->containsKey(key)) {
        const_cast<OVPreferences *>(this)->setTcpModeEnabled(false);
        return false;
    }
    return integerForKey(key) != 0;
}

void OVPreferences::setTcpModeEnabled(bool value) { setBool(value, QStringLiteral("tcpModeEnabled")); }

bool OVPreferences::multiPeerModeEnabled() const
{
    const QString key = QStringLiteral("multiPeerModeEnabled");
    if (defaults()->containsKey(key) || peerStoreEnabled())
        return boolForKey(key);
    const_cast<OVPreferences *>(this)->setMultiPeerModeEnabled(true);
    return true;
}

void OVPreferences::setMultiPeerModeEnabled(bool value) { setBool(value, QStringLiteral("multiPeerModeEnabled")); }

bool OVPreferences::transferringDataViaProtocolMessageEnabled() const
{
    const QString key = QStringLiteral("transferringDataViaProtocolMessageEnabled");
    if (!defaults()->containsKey(key)) {
        const_cast<OVPreferences *>(this)->setTransferringDataViaProtocolMessageEnabled(false);
        return false;
    }
    return integerForKey(key) != 0;
}

void OVPreferences::setTransferringDataViaProtocolMessageEnabled(bool value)
{
    setBool(value, QStringLiteral("transferringDataViaProtocolMessageEnabled"));
}

bool OVPreferences::peerStoreEnabled() const
{
    const QString key = QStringLiteral("peerStoreEnabled");
    if (!defaults()->containsKey(key)) {
        const_cast<OVPreferences *>(this)->setPeerStoreEnabled(false);
        return false;
    }
    return boolForKey(key);
}

void OVPreferences::setPeerStoreEnabled(bool value) { setBool(value, QStringLiteral("peerStoreEnabled")); }

bool OVPreferences::peerStoreChatEnabled() const
{
    const QString key = QStringLiteral("peerStoreChatEnabled");
    return defaults()->containsKey(key) && boolForKey(key);
}

// ---- Transfer area (derived and fixed values) --------------------------------------------------

bool OVPreferences::isOneDriveEnabled() const
{
    if (!trasferOneDriveEnabled())
        return false;
    const QString key = QStringLiteral("trasferOneDriveEnabledUserDefaults");
    return defaults()->containsKey(key) ? boolForKey(key) : true;
}

QString OVPreferences::boeingOPTFile() const { return QStringLiteral("output.txt"); }
QString OVPreferences::boeingOPTFolderInTransfer() const { return QStringLiteral("com.orvanta.performance.takeoff"); }
QString OVPreferences::ePerfTxtFile() const { return QStringLiteral("output.txt"); }
QString OVPreferences::ePerfJSONFile() const { return QStringLiteral("output.json"); }
QString OVPreferences::ePerfFolderInTransfer() const { return QStringLiteral("zod.iZivi"); }

// ---- Device-to-device transfer and peer-to-peer store ------------------------------------------

QString OVPreferences::peerStoreAppID() const { return stringForKey(QStringLiteral("peerStoreAppID")); }
QString OVPreferences::lastConnectedPeerID() const { return stringForKey(QStringLiteral("lastConnectedPeerID")); }
void OVPreferences::setLastConnectedPeerID(const QString &value) { setString(value, QStringLiteral("lastConnectedPeerID")); }
bool OVPreferences::shouldReconnectOnStart() const { return boolForKey(QStringLiteral("shouldReconnectOnStart")); }
void OVPreferences::setShouldReconnectOnStart(bool value) { setBool(value, QStringLiteral("shouldReconnectOnStart")); }

// ---- Transfer area and web links ---------------------------------------------------------------

bool OVPreferences::transferImportEnabled() const { return boolForKey(QStringLiteral("transferImportEnabled")); }
void OVPreferences::setTransferImportEnabled(bool value) { setBool(value, QStringLiteral("transferImportEnabled")); }
bool OVPreferences::transferExportEnabled() const { return boolForKey(QStringLiteral("transferExportEnabled")); }
void OVPreferences::setTransferExportEnabled(bool value) { setBool(value, QStringLiteral("transferExportEnabled")); }
bool OVPreferences::transferBackupEnabled() const { return boolForKey(QStringLiteral("transferBackupEnabled")); }
void OVPreferences::setTransferBackupEnabled(bool value) { setBool(value, QStringLiteral("transferBackupEnabled")); }
bool OVPreferences::transferClearAllEnabled() const { return boolForKey(QStringLiteral("transferClearAllEnabled")); }
void OVPreferences::setTransferClearAllEnabled(bool value) { setBool(value, QStringLiteral("transferClearAllEnabled")); }
bool OVPreferences::trasferOneDriveEnabled() const { return boolForKey(QStringLiteral("trasferOneDriveEnabled")); }
void OVPreferences::setTrasferOneDriveEnabledUserDefaults(bool value) { setBool(value, QStringLiteral("trasferOneDriveEnabledUserDefaults")); }
bool OVPreferences::transferOneDriveSynchronizationEnabled() const { return boolForKey(QStringLiteral("transferOneDriveSynchronizationEnabled")); }
QString OVPreferences::weblinksCurrentView() const { return stringForKey(QStringLiteral("weblinksCurrentView")); }
void OVPreferences::setWeblinksCurrentView(const QString &value) { setString(value, QStringLiteral("weblinksCurrentView")); }
QString OVPreferences::currentWeblinkFolder() const { return stringForKey(QStringLiteral("currentWeblinkFolder")); }
void OVPreferences::setCurrentWeblinkFolder(const QString &value) { setString(value, QStringLiteral("currentWeblinkFolder")); }

/*
 * Gives the transfer tests a hand-driven TCP peer, briefing packages built from real files, and
 * settings that keep test devices on ports of their own. The peer appends what the socket delivers
 * to one buffer; message reads cut it at the byte 0x04 and raw reads cut it by length, so the two
 * can follow each other on one stream. A wait that runs out shows in the return value and fails no
 * test by itself. The functions that set preferences or the store's configuration belong before
 * the start of the mode that reads them.
 */
#include "TransferTestSupport.h"

#include "briefings/model/BriefingPackage.h"
#include "core/OVPathUtilities.h"
#include "model/Briefing.h"
#include "model/BriefingDescription.h"
#include "model/CoreDataHelper.h"
#include "platform/files/OVZipArchive.h"
#include "peerstore/PeerStoreTestSupport.h"
#include "platform/peerstore/OVPeerStore.h"
#include "preferences/OVPreferences.h"
#include "store/OVPeerStoreManager.h"
#include "support/FreePorts.h"
#include "support/FixtureBuilders.h"
#include "support/TestWait.h"
#include "transfer/devices/OVDeviceTransferSettings.h"
#include "transfer/devices/OVProtocolJson.h"
#include "transfer/devices/OVPeerSessionSettings.h"
#include "transfer/devices/OVProtocolMessageManager.h"

#include <QDir>
#include <QRandomGenerator>
#include <QTcpServer>

bool TransferRawPeer::connectTo(quint16 port, const QString &address, const QString &from)
{
    // Having been connected counts, not being so still: a device that is turned away is closed at
    // once, and on a busy machine that can happen before anyone looks.
    bool connected = false;
    const QMetaObject::Connection watch = QObject::connect(&m_socket, &QTcpSocket::connected, [&connected] { connected = true; });
    // Port 0 lets the system choose the source port; only the address is fixed, so one machine can
    // pose as several devices.
    if (!from.isEmpty() && !m_socket.bind(QHostAddress(from), 0))
        return false;
    m_socket.connectToHost(QHostAddress(address), port);
    const bool reached = TestWait::until([&connected] { return connected; });
    QObject::disconnect(watch);
    return reached;
}

void TransferRawPeer::send(const QByteArray &bytes)
{
    m_socket.write(bytes);
    // write() only queues the bytes. flush() hands over what the system takes at once, so a large
    // payload still needs waitForSent().
    m_socket.flush();
}

void TransferRawPeer::sendMessage(int status, const nlohmann::json &customProperties, qint64 size, int version)
{
    nlohmann::json message = OVProtocolMessageManager::shared()->createProtocolMessage(
        status, std::nullopt, QStringLiteral("briefing"), std::nullopt, size, customProperties);
    // The version is overwritten after the message is built, so a test can pose as a device that
    // speaks another one.
    message["Version"] = version;
    send(OVProtocolMessageManager::appendingEndOfMessage(OVProtocolJson::serialize(message)));
}

// On a timeout the partial text stays in m_buffer and the next call carries on from it. Text that
// does not parse also gives an empty object, so a caller cannot tell it from silence.
nlohmann::json TransferRawPeer::nextMessage(int timeoutMs)
{
    const bool complete = TestWait::until(
        [this] {
            m_buffer += m_socket.readAll();
            return m_buffer.contains('\x04');
        },
        timeoutMs);
    if (!complete)
        return nlohmann::json::object();
    const qsizetype end = m_buffer.indexOf('\x04');
    const QByteArray text = m_buffer.left(end);
    // The end byte goes too, and what follows it stays: with {"Status":9}, 0x04 and abc in the
    // buffer, end is 12, 13 bytes are removed and abc is left.
    m_buffer.remove(0, end + 1);
    return OVProtocolJson::parse(text).value_or(nlohmann::json::object());
}

// Skipped messages are dropped for good. The timeout counts anew for each message, so 20 messages
// at 5000 ms can take up to 100 s; the limit of 20 keeps a steady run of pings from holding the
// test for ever.
nlohmann::json TransferRawPeer::waitForStatus(int status, int timeoutMs)
{
    for (int i = 0; i < 20; ++i) {
        nlohmann::json message = nextMessage(timeoutMs);
        if (message.empty() || message.value("Status", -1) == status)
            return message;
    }
    return nlohmann::json::object();
}

bool TransferRawPeer::waitForSent(int timeoutMs)
{
    return TestWait::until(
        [this] {
            m_socket.flush();
            // Zero means the system has taken the bytes, not that the other side has read them.
            return m_socket.bytesToWrite() == 0;
        },
        timeoutMs);
}

// Starts with what an earlier message read left in m_buffer, since payload bytes often arrive
// together with the message before them. Bytes beyond size stay there for the next read.
QByteArray TransferRawPeer::readRaw(qint64 size, int timeoutMs)
{
    TestWait::until(
        [this, size] {
            m_buffer += m_socket.readAll();
            return m_buffer.size() >= size;
        },
        timeoutMs);
    const QByteArray bytes = m_buffer.left(qsizetype(size));
    // Removes the count really taken, which is below size after a timeout.
    m_buffer.remove(0, bytes.size());
    return bytes;
}

// Bytes that arrive during this wait are thrown away, so read expected messages first. A socket
// that never connected counts as disconnected at once.
bool TransferRawPeer::waitForDisconnect(int timeoutMs)
{
    return TestWait::until(
        [this] {
            m_socket.readAll();
            return m_socket.state() == QAbstractSocket::UnconnectedState;
        },
        timeoutMs);
}

QByteArray transferBriefingPackage(const QString &folder, const QMap<QString, QByteArray> &flightFolder,
                                   const QList<FixtureBuilders::ZipEntry> &extraEntries)
{
    const QString eff = folder + QStringLiteral("/eff");
    const QString dat = folder + QStringLiteral("/eff.dat");
    if (!FixtureBuilders::writeTree(eff, flightFolder) || !OVZipArchive::zipFolder(eff, dat))
        return {};
    // The digests are made from the folder and the finished eff.dat, so the zipping above has to
    // come first.
    const QByteArray lst = BriefingPackage::hashListForFolder(eff, dat);
    if (lst.isEmpty())
        return {};
    QList<FixtureBuilders::ZipEntry> entries{FixtureBuilders::ZipEntry::file("eff.lst", lst),
                                             FixtureBuilders::ZipEntry::file("eff.dat", FixtureBuilders::readFile(dat))};
    entries += extraEntries;
    const QString path = folder + QStringLiteral("/package.zip");
    if (!FixtureBuilders::writeZip(path, entries))
        return {};
    return FixtureBuilders::readFile(path);
}

QByteArray transferBriefingEffXml(const QStringList &documents)
{
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                     "<EFUSUB xmlns=\"http://aeec.aviation-ia.net/633\" fullPackage=\"1\">"
                     "<M633Header timestamp=\"2024-03-05T06:15:00+0000\" versionNumber=\"1\"/>"
                     "<M633SupplementaryHeader><Aircraft aircraftRegistration=\"D-AXYZ\"/>"
                     "<Flight scheduledTimeOfDeparture=\"2024-03-05T08:30:00+0000\" flightNumber=\"XY1\"/></M633SupplementaryHeader>"
                     "<SubFolder title=\"Root\">";
    // Ids count up from 1, so two names become D1 and D2. Names enter the attributes unescaped and
    // must hold no XML special characters.
    int n = 0;
    for (const QString &name : documents)
        xml += "<Document id=\"D" + QByteArray::number(++n) + "\" type=\"text/plain\" file=\"" + name.toUtf8() + "\" title=\""
             + name.toUtf8() + "\" updateDateTime=\"2024-03-05T05:30:00+0000\" originalDateTime=\"2024-03-05T05:00:00+0000\">"
             + "<Topic name=\"MET\"/></Document>";
    xml += "</SubFolder></EFUSUB>";
    return xml;
}

QList<Briefing *> transferBriefingsOf(const QString &ovID, OVManagedObjectContext *context)
{
    QList<Briefing *> found;
    for (BriefingDescription *d : CoreDataHelper::briefingDescriptionsForOVID(ovID, context))
        found += d->briefings();
    return found;
}

QStringList transferStoredPackages()
{
    return QDir(OVPathUtilities::orvantaBriefingsFolderPath()).entryList({"*.zip"}, QDir::Files);
}

quint16 transferFreeTcpPort()
{
    return FreePorts::tcp();
}

quint16 transferFreeUdpPort()
{
    // An empty list gives port 0 here instead of an access out of range.
    return PeerStoreTestSupport::freeUdpPorts(1).value(0);
}

void transferUseFreeDiscoveryPorts()
{
    OVPreferences *preferences = OVPreferences::sharedInstance();
    preferences->setString(QString::number(transferFreeUdpPort()), OVDeviceTransferSettings::udpPortKey());
    preferences->setString(QString::number(transferFreeUdpPort()), OVPeerSessionSettings::discoveryPortKey());
}

// The last part of the group runs from 1 to 249, as the upper bound is exclusive: block 7 and a
// draw of 42 give 239.255.7.42. The block must fit one address byte, and both pointers must be
// valid.
void transferConfigureRadio(const QString &user, int groupBlock, QString *group, QString *port)
{
    *group = QStringLiteral("239.255.%1.%2").arg(groupBlock).arg(QRandomGenerator::global()->bounded(1, 250));
    *port = QString::number(transferFreeUdpPort());
    OVPreferences *preferences = OVPreferences::sharedInstance();
    preferences->setSignedInUser(user);
    preferences->setMultiPeerModeEnabled(true);
    preferences->setString(*group, OVPeerSessionSettings::multicastGroupKey());
    preferences->setString(*port, OVPeerSessionSettings::discoveryPortKey());
    preferences->setString(QStringLiteral("200"), OVPeerSessionSettings::discoveryIntervalKey());
}

void transferUseLocalPeerStore(const QString &folder, quint16 port, int announceIntervalMs)
{
    // The values are captured by copy because the provider is called after this function has
    // returned.
    OVPeerStoreManager::setConfigurationProvider([port, folder, announceIntervalMs](const QString &appID, const QByteArray &key) {
        OVPeerStore::Configuration c;
        c.appID = appID;
        c.sharedKey = key;
        c.folder = folder;
        c.discoveryPort = port;
        if (announceIntervalMs > 0)
            c.announceIntervalMs = announceIntervalMs;
        return c;
    });
}

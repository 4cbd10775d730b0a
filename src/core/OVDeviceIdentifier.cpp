#include "core/OVDeviceIdentifier.h"

#include "core/OVBundle.h"
#include "core/OVDataExtensions.h"

#include <QNetworkInterface>
#include <QSysInfo>

namespace {

int preference(const QString &name)
{
    if (name == QLatin1String("en0"))
        return 0;
    if (name.startsWith(QLatin1String("en")) || name.startsWith(QLatin1String("eth")))
        return 1;
    if (name.startsWith(QLatin1String("wl")))
        return 2;
    return 3;
}

QByteArray addressBytes(const QString &text)
{
    QByteArray bytes;
    for (const QString &part : text.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        bool ok = false;
        const uint value = part.toUInt(&ok, 16);
        if (!ok || value > 0xFF)
            return {};
        bytes.append(char(value));
    }
    return bytes;
}

} // namespace

QString OVDeviceIdentifier::formatAddress(const QByteArray &bytes)
{
    if (bytes.size() != 6)
        return QString();
    QStringList parts;
    for (const char byte : bytes)
        parts << QStringLiteral("%1").arg(uint(quint8(byte)), 2, 16, QLatin1Char('0')).toUpper();
    return parts.join(QLatin1Char(':'));
}

QString OVDeviceIdentifier::primaryAddress(const QList<Interface> &interfaces)
{
    const Interface *best = nullptr;
    int bestRank = 4;
    for (const Interface &candidate : interfaces) {
        if (candidate.loopback || candidate.address.size() != 6 || candidate.address == QByteArray(6, '\0'))
            continue;
        const int rank = preference(candidate.name);
        if (rank < bestRank) {
            best = &candidate;
            bestRank = rank;
        }
    }
    return best ? formatAddress(best->address) : QString();
}

QString OVDeviceIdentifier::macaddress()
{
    QList<Interface> interfaces;
    for (const QNetworkInterface &entry : QNetworkInterface::allInterfaces()) {
        Interface item;
        item.name = entry.name();
        item.address = addressBytes(entry.hardwareAddress());
        item.loopback = entry.flags().testFlag(QNetworkInterface::IsLoopBack);
        interfaces.append(item);
    }
    return primaryAddress(interfaces);
}

QString OVDeviceIdentifier::uniqueDeviceIdentifier()
{
    QString address = macaddress();
    if (address.isEmpty())
        address = QString::fromLatin1(QSysInfo::machineUniqueId());
    return OVDataExtensions::md5HexString(address + OVBundle::bundleIdentifier());
}

QString OVDeviceIdentifier::uniqueGlobalDeviceIdentifier()
{
    const QString address = macaddress();
    if (address.isEmpty())
        return QString();
    return OVDataExtensions::md5HexString(address);
}

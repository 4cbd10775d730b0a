#pragma once

#include <QString>
#include <QStringList>

// The hardware address of the device's primary network interface and the identifiers derived
// from it, as the first-generation device registration and the usage log report them.
class OVDeviceIdentifier
{
public:
    // "AA:BB:CC:DD:EE:FF" of the primary interface, or an empty text when there is none. The
    // primary interface is "en0" where it exists, else the first wired ("en*", "eth*"), else the
    // first wireless ("wl*"), else any other non-loopback interface with a six-byte address.
    static QString macaddress();
    static QString MACAddress() { return macaddress(); }
    // MD5 (hexadecimal) of the address followed by the app's identifier. Without an address the
    // machine's own identifier stands in, so the value stays stable across starts.
    static QString uniqueDeviceIdentifier();
    // MD5 of the address alone; an empty text without an address.
    static QString uniqueGlobalDeviceIdentifier();

    // The choice among (name, hardware address) pairs, kept apart from the system for tests.
    struct Interface
    {
        QString name;
        QByteArray address; // raw bytes
        bool loopback = false;
    };
    static QString primaryAddress(const QList<Interface> &interfaces);
    static QString formatAddress(const QByteArray &bytes);
};

/*
 * Checks the free-space text and the device identifiers inside a temporary app home. The helpers
 * that take their input as arguments are tested with exact results, while the calls that ask the
 * running machine are checked only for form and for agreement with each other.
 */
#include "support/FixtureBuilders.h"
#include "support/TestAppHome.h"
#include "core/OVBundle.h"
#include "core/OVDataExtensions.h"
#include "core/OVDeviceIdentifier.h"
#include "core/OVPathUtilities.h"
#include "core/OVSystemHelper.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

namespace {

using DeviceFacts = TestAppHomeFixture;

TEST_F(DeviceFacts, FreeDiskspaceInWholeMebibytes)
{
    // Whole mebibytes, rounded down: 1572864 bytes are 1.5 and give 1, one byte less than 1048576
    // gives 0. Five tebibytes need the cast to quint64 before the shift, as an int would overflow.
    // An unknown size also reads 0, so callers cannot tell it from a full disk.
    EXPECT_EQ(OVSystemHelper::megabytesText(1572864), QStringLiteral("1"));
    EXPECT_EQ(OVSystemHelper::megabytesText(1048575), QStringLiteral("0"));
    EXPECT_EQ(OVSystemHelper::megabytesText(quint64(5) << 40), QStringLiteral("5242880"));
    EXPECT_EQ(OVSystemHelper::megabytesText(std::nullopt), QStringLiteral("0"));
    EXPECT_EQ(OVSystemHelper::freeDiskspaceAtPath(QStringLiteral("/no/such/folder")), QStringLiteral("0"));

    EXPECT_EQ(OVSystemHelper::getFreeDiskspace(), QStringLiteral("0")); // no Documents folder yet
    OVPathUtilities::createOrvantaFolders();
    bool ok = false;
    EXPECT_GT(OVSystemHelper::getFreeDiskspace().toULongLong(&ok), 0u);
    EXPECT_TRUE(ok);
}

TEST_F(DeviceFacts, PrimaryInterfaceChoice)
{
    // The length is given because the first byte is zero, where a plain C string would end.
    const QByteArray a("\x00\x1a\x2b\x3c\x4d\x5e", 6);
    const QByteArray b("\xf0\x0d\xba\xbe\x00\x01", 6);
    const QByteArray c("\x02\x42\xac\x11\x00\x02", 6);
    using I = OVDeviceIdentifier::Interface;
    EXPECT_EQ(OVDeviceIdentifier::formatAddress(a), QStringLiteral("00:1A:2B:3C:4D:5E"));
    // The name decides, not the position: en0 wins from the last place and eth1 wins over the
    // earlier wlp2s0. An interface such as docker0 is used when nothing better is there.
    EXPECT_EQ(OVDeviceIdentifier::primaryAddress({I{"docker0", c}, I{"enp3s0", b}, I{"en0", a}}),
              QStringLiteral("00:1A:2B:3C:4D:5E"));
    EXPECT_EQ(OVDeviceIdentifier::primaryAddress({I{"docker0", c}, I{"wlp2s0", a}, I{"eth1", b}}),
              QStringLiteral("F0:0D:BA:BE:00:01"));
    EXPECT_EQ(OVDeviceIdentifier::primaryAddress({I{"docker0", c}}), QStringLiteral("02:42:AC:11:00:02"));
    // Loopback, empty and short addresses never count.
    EXPECT_TRUE(OVDeviceIdentifier::primaryAddress({I{"lo", QByteArray(6, '\0'), true}, I{"tun0", QByteArray()},
                                                    I{"en0", QByteArray("\x01\x02", 2)}})
                    .isEmpty());
    EXPECT_TRUE(OVDeviceIdentifier::primaryAddress({}).isEmpty());
}

TEST_F(DeviceFacts, IdentifiersFollowTheAddress)
{
    const QString address = OVDeviceIdentifier::macaddress();
    EXPECT_EQ(OVDeviceIdentifier::MACAddress(), address);
    // A machine without a usable interface gives an empty address, so both outcomes are accepted.
    EXPECT_TRUE(address.isEmpty() || QRegularExpression(QStringLiteral("^([0-9A-F]{2}:){5}[0-9A-F]{2}$")).match(address).hasMatch())
        << address.toStdString();
    const QString unique = OVDeviceIdentifier::uniqueDeviceIdentifier();
    EXPECT_EQ(unique.size(), 32);
    EXPECT_EQ(unique, OVDeviceIdentifier::uniqueDeviceIdentifier());
    if (address.isEmpty()) {
        EXPECT_TRUE(OVDeviceIdentifier::uniqueGlobalDeviceIdentifier().isEmpty());
    } else {
        // The unique identifier mixes in the bundle identifier and so differs between apps; the
        // global one depends on the address alone.
        EXPECT_EQ(unique, OVDataExtensions::md5HexString(address + OVBundle::bundleIdentifier()));
        EXPECT_EQ(OVDeviceIdentifier::uniqueGlobalDeviceIdentifier(), OVDataExtensions::md5HexString(address));
    }
}

} // namespace

/*
 * Checks the list of found devices and the reading of the datagrams that announce them. Reports go
 * in under an address together with the time they were heard, then the list is aged, merged with
 * the radio peers and sorted for display. The current time is passed in as an argument, so the
 * tests compute it from a fixed start and never wait.
 */
#include "support/TestAppHome.h"
#include "transfer/devices/InterDevice.h"
#include "transfer/devices/OVDiscoveryDatagram.h"

#include <gtest/gtest.h>

namespace {

class TransferFoundDevices : public TestAppHomeFixture
{
protected:
    // A fixed moment in UTC, so neither the clock nor the time zone of the machine plays a part.
    const QDateTime start = QDateTime(QDate(2026, 3, 1), QTime(10, 0), Qt::UTC);
};

TEST_F(TransferFoundDevices, UdpDevicesAgeOutAfterFiveSeconds)
{
    OVFoundDevices devices;
    devices.reportUDPDevice("10.0.0.2", "fresh", start.addMSecs(100));
    devices.reportUDPDevice("10.0.0.3", "stale", start.addMSecs(-100));
    devices.removeExpiredUDPDevices(start.addMSecs(5000));
    EXPECT_TRUE(devices.udpDevices().contains("10.0.0.2")) << "heard 4.9 s ago";
    EXPECT_FALSE(devices.udpDevices().contains("10.0.0.3")) << "heard 5.1 s ago";
}

TEST_F(TransferFoundDevices, TheFirstNameOfAnAddressWinsAndLaterReportsRefreshIt)
{
    OVFoundDevices devices;
    devices.reportUDPDevice("10.0.0.2", "first", start);
    // A later report moves the timestamp but not the name, so a device cannot change its label
    // while it is listed.
    devices.reportUDPDevice("10.0.0.2", "second", start.addSecs(4));
    ASSERT_EQ(devices.udpDevices().size(), 1);
    EXPECT_EQ(devices.udpDevices().value("10.0.0.2").displayName, "first");
    EXPECT_EQ(devices.udpDevices().value("10.0.0.2").timestamp, start.addSecs(4));
    EXPECT_EQ(devices.udpDevices().value("10.0.0.2").address.toString(), "10.0.0.2");
    // At 8 s the last report is 4 s old and the device stays. Measured from the first report it
    // would be 8 s old and gone.
    devices.removeExpiredUDPDevices(start.addSecs(8));
    EXPECT_EQ(devices.udpDevices().size(), 1);
}

TEST_F(TransferFoundDevices, ListedByNameIgnoringCaseRadioPeersWinClashes)
{
    OVFoundDevices udp;
    udp.reportUDPDevice("a", "charlie", start);
    udp.reportUDPDevice("b", "alpha", start);
    // The same key stands in both lists with different names, which shows whose entry survives the
    // merge.
    udp.reportUDPDevice("clash", "from udp", start);
    QMap<QString, InterDevice> radio;
    radio.insert("c", InterDevice{InterDeviceType::multipeer, start, QVariant(), "Bravo"});
    radio.insert("clash", InterDevice{InterDeviceType::multipeer, start, QVariant(), "delta"});

    // Merging goes by key: three UDP devices and two radio peers with one key in common give 2 + 3
    // - 1 = 4 entries.
    const auto listed = OVFoundDevices::sortedByName(OVFoundDevices::merged(radio, udp.udpDevices(), true, true));
    QStringList names;
    for (const auto &pair : listed)
        names << pair.second.displayName;
    // Bravo stands second because case is ignored; by character code it would come first.
    EXPECT_EQ(names, QStringList({"alpha", "Bravo", "charlie", "delta"}));

    // The two flags choose the sources, radio first and then UDP. With radio off, the UDP entry
    // under the common key counts again, which makes three.
    EXPECT_EQ(OVFoundDevices::merged(radio, udp.udpDevices(), false, true).size(), 3);
    EXPECT_EQ(OVFoundDevices::merged(radio, udp.udpDevices(), true, false).size(), 2);
    EXPECT_FALSE(interDeviceTypeFromRaw(2).has_value());
    EXPECT_EQ(interDeviceTypeFromRaw(1), InterDeviceType::udp);
}

struct DatagramCase
{
    const char *name;
    QByteArray bytes;
    // Empty means the datagram is ignored. That differs from the text "null", which is the name
    // given to readable JSON that has no DeviceName.
    std::optional<QString> deviceName;
    // Independent of the name: a datagram can be accepted and still report a problem.
    bool logged;
};

class TransferDiscoveryDatagram : public TestAppHomeFixture, public ::testing::WithParamInterface<DatagramCase>
{
};

TEST_P(TransferDiscoveryDatagram, NamesTheDeviceOrIgnoresTheDatagram)
{
    const DatagramCase &c = GetParam();
    const OVDiscoveryDatagram::Reading reading = OVDiscoveryDatagram::read(c.bytes);
    EXPECT_EQ(reading.deviceName, c.deviceName);
    EXPECT_EQ(!reading.problem.isEmpty(), c.logged) << reading.problem.toStdString();
}

// Values that are not text are turned into it: 7 becomes "7" and an object its compact JSON. In
// terminatorsRemoved a 0x04 byte splits the key DeviceName, so the name is found only because such
// bytes are taken out before parsing; the removal is reported as a problem.
INSTANTIATE_TEST_SUITE_P(
    Cases, TransferDiscoveryDatagram,
    ::testing::Values(
        DatagramCase{"plain", R"j({"Status":0,"CustomProperties":{"DeviceName":"alpha (1234)"}})j", QString("alpha (1234)"), false},
        DatagramCase{"missingName", R"j({"Status":0,"CustomProperties":{}})j", QString("null"), false},
        DatagramCase{"noProperties", R"j({"Status":0})j", QString("null"), false},
        DatagramCase{"numberName", R"j({"CustomProperties":{"DeviceName":7}})j", QString("7"), false},
        DatagramCase{"objectName", R"j({"CustomProperties":{"DeviceName":{"a":1}}})j", QString(R"j({"a":1})j"), false},
        DatagramCase{"terminatorsRemoved", QByteArray("{\"CustomProperties\":{\"Device\x04Name\":\"x\"}}\x04"), QString("x"), true},
        DatagramCase{"notUtf8", QByteArray("{\"CustomProperties\":{\"DeviceName\":\"\xff\"}}"), std::nullopt, true},
        DatagramCase{"notJson", "hello", std::nullopt, true},
        DatagramCase{"cutAt4096", QByteArray("{\"CustomProperties\":{\"DeviceName\":\"") + QByteArray(4096, 'a'), std::nullopt,
                     true},
        DatagramCase{"empty", QByteArray(), std::nullopt, true}),
    [](const ::testing::TestParamInfo<DatagramCase> &caseInfo) { return std::string(caseInfo.param.name); });

}

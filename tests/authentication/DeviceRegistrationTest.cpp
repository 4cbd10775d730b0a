/*
 * Checks the device record both in memory and as it travels. One test builds the record and reads
 * its child nodes; the other registers it with the first-generation service of a local server,
 * then parses the request body that server received. The stored credentials and the chosen
 * generation have to be in place before the registration call.
 */
#include "authentication/AuthenticationFixture.h"

#include "authentication/OVDeviceRegistration.h"
#include "core/OVBundle.h"

#include <QXmlStreamReader>

namespace {

class DeviceRegistrationTest : public AuthenticationFixture
{
};

TEST_F(DeviceRegistrationTest, RecordHoldsTheTenElementsInOrder)
{
    const OVXMLElement record = OVDeviceRegistration().xmlElement();
    EXPECT_EQ(record.name(), QStringLiteral("RegisterDeviceXML"));
    QStringList names;
    for (const OVXMLNode &child : record.children())
        names << child.name();
    EXPECT_EQ(names, (QStringList{"WLANAddress", "FreeMemory", "DeviceID", "DeviceType", "OSVersion", "DeviceName",
                                  "TokenID", "OrvantaDeviceID", "ClientBuildNumber", "ClientBuildDate"}));
    // The indexes follow the name list above: 2 is DeviceID and 7 is OrvantaDeviceID, and both
    // must carry the same stored id; 3 is DeviceType and 8 is ClientBuildNumber.
    const QList<OVXMLNode> children = record.children();
    EXPECT_EQ(children[2].stringValue(), preferences()->deviceId());
    EXPECT_EQ(children[7].stringValue(), preferences()->deviceId());
    EXPECT_EQ(children[3].stringValue(), QStringLiteral("iPad"));
    EXPECT_EQ(children[8].stringValue(), OVBundle::bundleVersion());
}

TEST_F(DeviceRegistrationTest, SendsTheRecordNestedUnderTheUsersCredentials)
{
    useFirstGeneration();
    storeCredentials();
    AuthOutcome accepted;
    OVDeviceRegistration().registerDeviceWithCompletionHandler(accepted.errors());
    ASSERT_TRUE(waitFor(accepted));
    EXPECT_FALSE(accepted.error);

    const QList<LocalHttpRequest> requests = server.firstGeneration().requestsFor(QStringLiteral("RegisterDeviceXML_Tenant"));
    ASSERT_EQ(requests.size(), 1);
    QXmlStreamReader reader(requests.first().body);
    QStringList order;
    bool inAction = false;
    while (!reader.atEnd()) {
        reader.readNext();
        if (!reader.isStartElement())
            continue;
        // The action element only flips the flag and is not recorded itself, so the envelope
        // around it is skipped and the list starts with its first descendant, tenantName.
        if (reader.name() == QLatin1String("RegisterDeviceXML_Tenant"))
            inAction = true;
        else if (inAction)
            order << reader.name().toString();
    }
    // The credentials come first; the record is an element inside "xml", not escaped text.
    ASSERT_GE(order.size(), 5);
    EXPECT_EQ(order.mid(0, 5), (QStringList{"tenantName", "userName", "password", "xml", "RegisterDeviceXML"}));
    EXPECT_FALSE(requests.first().body.contains("&lt;"));
    EXPECT_EQ(OperatorFirstGenService::argument(requests.first(), QStringLiteral("tenantName")), QStringLiteral("acme"));

    // The next registration is answered with a failure; the completion must hand on the HTTP
    // status itself as the error code, here 500.
    server.firstGeneration().answer(QStringLiteral("RegisterDeviceXML_Tenant"), OperatorFault::status(500), 1);
    AuthOutcome refused;
    OVDeviceRegistration().registerDeviceWithCompletionHandler(refused.errors());
    ASSERT_TRUE(waitFor(refused));
    ASSERT_TRUE(refused.error);
    EXPECT_EQ(refused.error->code(), 500);
}

}

/*
 * Pins down the JSON messages of the device transfer: how the manager builds them, how
 * OVProtocolMessage reads them back and what the parser refuses. Building goes from arguments to a
 * JSON object, reading from JSON to typed fields with a fallback for odd values. The reading rules
 * run as a table of cases, with one named test per row. read() parses with the JSON library
 * itself, while malformed text goes through OVProtocolJson::parse(), which answers with an empty
 * optional.
 */
#include "support/TestAppHome.h"
#include "transfer/devices/OVProtocolJson.h"
#include "transfer/devices/OVProtocolMessage.h"
#include "transfer/devices/OVProtocolMessageManager.h"

#include <QCryptographicHash>
#include <gtest/gtest.h>

namespace {

class TransferProtocolMessage : public TestAppHomeFixture
{
protected:
    // By default nlohmann's parse() throws on malformed text, so this is for well-formed JSON; an
    // unexpected shape, such as an array, may still be passed.
    static OVProtocolMessage read(const char *json) { return OVProtocolMessage(nlohmann::json::parse(json)); }
};

TEST_F(TransferProtocolMessage, BuildsTheNineMembersWithFreshIdentifiers)
{
    OVProtocolMessageManager *manager = OVProtocolMessageManager::shared();
    const nlohmann::json first = manager->createProtocolMessage(7, std::nullopt, QStringLiteral("briefing"),
                                                                QStringLiteral("My Briefing 2.zip"), 12);
    const nlohmann::json second = manager->createProtocolMessage(9);
    EXPECT_EQ(first.size(), 9u);
    EXPECT_EQ(first["Version"], 2);
    EXPECT_EQ(first["Status"], 7);
    EXPECT_EQ(first["Module"], "briefing");
    EXPECT_EQ(first["Size"], 12);
    // Spaces are taken out of the file name: "My Briefing 2.zip" becomes "MyBriefing2.zip".
    EXPECT_EQ(first["CustomProperties"]["FileName"], "MyBriefing2.zip");
    // Absent data gives null in both members, unlike empty data, which gives an empty string and a
    // real digest.
    EXPECT_TRUE(first["Data"].is_null());
    EXPECT_TRUE(first["DataHash"].is_null());
    EXPECT_TRUE(second["Module"].is_null());
    EXPECT_EQ(second["Size"], 0);
    EXPECT_EQ(second["CustomProperties"]["FileName"], "");
    EXPECT_NE(first["InstanceID"], second["InstanceID"]);
    EXPECT_NE(first["MessageId"], second["MessageId"]);
    EXPECT_EQ(first["InstanceID"].get<std::string>().size(), 36u);
}

TEST_F(TransferProtocolMessage, DataTravelsAsBase64WithItsLowerCaseDigestEvenWhenEmpty)
{
    OVProtocolMessageManager *manager = OVProtocolMessageManager::shared();
    const nlohmann::json withData = manager->createProtocolMessage(1, QByteArray("abc"));
    EXPECT_EQ(withData["Data"], "YWJj");
    // The MD5 of the three raw bytes, not of the Base64 text YWJj.
    EXPECT_EQ(withData["DataHash"], "900150983cd24fb0d6963f7d28e17f72");
    const nlohmann::json empty = manager->createProtocolMessage(1, QByteArray());
    EXPECT_EQ(empty["Data"], "");
    EXPECT_EQ(empty["DataHash"], "d41d8cd98f00b204e9800998ecf8427e");
    const OVProtocolMessage back(withData);
    ASSERT_TRUE(back.data.has_value());
    EXPECT_EQ(*back.data, QByteArray("abc"));
    // An optional without a value does not equal a QByteArray, so this also proves that empty data
    // is read back as present.
    EXPECT_EQ(OVProtocolMessage(empty).data, QByteArray());
}

TEST_F(TransferProtocolMessage, FileNameFromThePropertiesWhenNoneIsGiven)
{
    const nlohmann::json properties = {{"FileName", "a b.pdf"}, {"RequestId", "R"}};
    const nlohmann::json message = OVProtocolMessageManager::shared()->createProtocolMessage(
        7, std::nullopt, std::nullopt, std::nullopt, std::nullopt, properties);
    // A name taken from the properties loses its spaces just like one passed as an argument, and
    // the other property comes through unchanged.
    EXPECT_EQ(message["CustomProperties"]["FileName"], "ab.pdf");
    EXPECT_EQ(message["CustomProperties"]["RequestId"], "R");
}

// One row of the table: a JSON text and the fields expected from it. `name` becomes part of the
// test's name, so it must be unique and made of letters, digits or underscores.
struct ReadingCase
{
    const char *name;
    const char *json;
    int status;
    qint64 size;
    qint64 version;
    const char *module;
    bool hasData;
    const char *instanceID;
};

class TransferProtocolMessageReading : public TransferProtocolMessage, public ::testing::WithParamInterface<ReadingCase>
{
};

TEST_P(TransferProtocolMessageReading, FollowsTheReadingRules)
{
    const ReadingCase &c = GetParam();
    const OVProtocolMessage message = read(c.json);
    EXPECT_EQ(int(message.protocolStatus), c.status);
    EXPECT_EQ(message.size, c.size);
    EXPECT_EQ(message.version, c.version);
    EXPECT_EQ(message.module, QString::fromUtf8(c.module));
    EXPECT_EQ(message.data.has_value(), c.hasData);
    EXPECT_EQ(message.instanceID, QString::fromUtf8(c.instanceID));
}

// The fields convert differently. Status 11 and -1 both become 10, the text "3" becomes 3 and the
// text "x" becomes 0. Size does not take text, so "12" gives 0, while Version reads "1" as 1. An
// array in place of an object leaves the defaults.
INSTANTIATE_TEST_SUITE_P(
    Cases, TransferProtocolMessageReading,
    ::testing::Values(
        ReadingCase{"statusElevenIsClose", R"({"Status":11})", 10, 0, 0, "", false, ""},
        ReadingCase{"negativeStatusIsClose", R"({"Status":-1})", 10, 0, 0, "", false, ""},
        ReadingCase{"statusAsText", R"({"Status":"3"})", 3, 0, 0, "", false, ""},
        ReadingCase{"statusNotANumber", R"({"Status":"x"})", 0, 0, 0, "", false, ""},
        ReadingCase{"statusTrue", R"({"Status":true})", 1, 0, 0, "", false, ""},
        ReadingCase{"missingStatusIsRequest", R"({})", 0, 0, 0, "", false, ""},
        ReadingCase{"sizeAsTextIsZero", R"({"Size":"12"})", 0, 0, 0, "", false, ""},
        ReadingCase{"sizeTrueIsOne", R"({"Size":true})", 0, 1, 0, "", false, ""},
        ReadingCase{"sizeNumber", R"({"Size":4096,"Version":2})", 0, 4096, 2, "", false, ""},
        ReadingCase{"nullModuleIsEmpty", R"({"Module":null})", 0, 0, 0, "", false, ""},
        ReadingCase{"numberModuleIsText", R"({"Module":5})", 0, 0, 0, "5", false, ""},
        ReadingCase{"dataNumberIsNoData", R"({"Data":7})", 0, 0, 0, "", false, ""},
        ReadingCase{"dataNotBase64IsNoData", R"({"Data":"%%%"})", 0, 0, 0, "", false, ""},
        ReadingCase{"numberInstanceIsText", R"({"InstanceID":42})", 0, 0, 0, "", false, "42"},
        ReadingCase{"boolInstanceIsText", R"({"InstanceID":false})", 0, 0, 0, "", false, "false"},
        ReadingCase{"notAnObject", R"([1,2,3])", 0, 0, 0, "", false, ""},
        ReadingCase{"versionAsText", R"({"Version":"1"})", 0, 0, 1, "", false, ""}),
    [](const ::testing::TestParamInfo<ReadingCase> &caseInfo) { return std::string(caseInfo.param.name); });

TEST_F(TransferProtocolMessage, DictionaryFormCarriesBytesAndRenderedProperties)
{
    const OVProtocolMessage message = read(
        R"({"Status":1,"Data":"YWJj","DataHash":"h","CustomProperties":{"FileName":"x.zip","OriginFileType":7,"n":{"a":1}}})");
    const QVariantMap dictionary = OVProtocolMessageManager::shared()->messageDictionary(message);
    // The dictionary holds the decoded bytes, not the Base64 text. The number 7 turns into text at
    // the top level, while the nested properties keep their structure.
    EXPECT_EQ(dictionary.value("Data").toByteArray(), QByteArray("abc"));
    EXPECT_EQ(dictionary.value("FileName").toString(), "x.zip");
    EXPECT_EQ(dictionary.value("OriginFileType").toString(), "7");
    EXPECT_EQ(dictionary.value("CustomProperties").toMap().value("n").toMap().value("a").toInt(), 1);
    const QVariantMap withoutData = OVProtocolMessageManager::shared()->messageDictionary(read(R"({"Status":9})"));
    EXPECT_FALSE(withoutData.contains("Data"));
    EXPECT_EQ(withoutData.value("FileName").toString(), "");
}

TEST_F(TransferProtocolMessage, OriginFileTypesMatchExactly)
{
    // Matching is case-sensitive, so PDF gives an empty string where pdf gives a type. "unknown"
    // is an entry of its own and not a fallback, as jpg shows by giving an empty string.
    const std::pair<const char *, const char *> cases[] = {
        {"zip", "application/zip"}, {"PDF", ""}, {"pdf", "application/pdf"}, {"gif", "image/gif"},
        {"unknown", "application/octet-stream"}, {"", ""}, {"jpg", ""},
    };
    for (const auto &[extension, type] : cases)
        EXPECT_EQ(OVProtocolMessageManager::originFileType(QString::fromLatin1(extension)), QString::fromLatin1(type)) << extension;
    // One byte, 0x04, is added after the text, so two characters become three bytes.
    EXPECT_EQ(OVProtocolMessageManager::appendingEndOfMessage("{}"), QByteArray("{}\x04"));
}

TEST_F(TransferProtocolMessage, HostileJsonIsRefusedNotCrashedOn)
{
    EXPECT_FALSE(OVProtocolJson::parse(QByteArray(100000, '[')).has_value());
    // The bytes ff and fe never occur in valid UTF-8.
    EXPECT_FALSE(OVProtocolJson::parse("{\"a\":\"\xff\xfe\"}").has_value());
    EXPECT_FALSE(OVProtocolJson::parse("{\"Status\":1").has_value());
    // Sixty nested arrays are valid and must be accepted, so a nesting limit may not lie below 60.
    EXPECT_TRUE(OVProtocolJson::parse(QByteArray(60, '[') + QByteArray(60, ']')).has_value());
}

}

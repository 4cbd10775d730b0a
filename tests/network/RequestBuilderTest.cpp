/*
 * Builds requests from stored preferences and checks them field by field without sending anything.
 * The fixture stores a server address, a user and a password; each test then changes the settings
 * its case depends on and asks the builder for a request. SOAP bodies are parsed back into an
 * action and ordered arguments, while URLs, headers and JSON bodies are compared directly.
 * Settings have to be in place before a request is built, because a builder that already exists
 * picks up later changes on its next call.
 */
#include "NetworkTestFixture.h"

#include "network/OVRequestBuilder.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

namespace {

// The action element's name and its children as (name, text) pairs, read back from an envelope.
struct Envelope
{
    // Local name of the third-level element, without any prefix; it stays empty when the body has
    // no element that deep.
    QString action;
    // A list rather than a map, because the tests also check the order of the arguments.
    QList<QPair<QString, QString>> arguments;
};

// Finds its parts by nesting depth alone: the envelope is 1, the body 2, the action 3 and each
// argument 4. Element names at the first two levels and namespaces are not looked at, so a test
// that cares about them has to compare the raw bytes.
Envelope readEnvelope(const QByteArray &body)
{
    Envelope envelope;
    QXmlStreamReader reader(body);
    int depth = 0;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement()) {
            ++depth;
            if (depth == 3) {
                envelope.action = reader.name().toString();
            } else if (depth == 4) {
                const QString name = reader.name().toString();
                envelope.arguments.append({name, reader.readElementText()});
                // readElementText() has already consumed the argument's end tag, so the end branch
                // below does not see it and the depth is lowered here. Without this, the second
                // argument would be counted at depth 5 and be left out of the list.
                --depth;
            }
        } else if (reader.isEndElement()) {
            --depth;
        }
    }
    // A malformed body fails the test here, yet what was read up to the error is still returned.
    // An element nested inside an argument also ends up here, since readElementText() treats it as
    // an error.
    EXPECT_FALSE(reader.hasError()) << reader.errorString().toStdString();
    return envelope;
}

QStringList names(const Envelope &envelope)
{
    QStringList list;
    for (const auto &argument : envelope.arguments)
        list << argument.first;
    return list;
}

// The address has a port and a path of its own, so the URL checks show that both survive when a
// service path or a host prefix is added.
class RequestBuilderTest : public NetworkTestFixture
{
protected:
    void SetUp() override
    {
        // The base has to run first: it provides the fresh app home that the settings below are
        // stored in.
        NetworkTestFixture::SetUp();
        preferences()->setLastValidServerUrl(QStringLiteral("https://ops.example.com:8443/base"));
        preferences()->setUser(QStringLiteral("jdoe"));
        preferences()->setPassword(QStringLiteral("s3cret"));
    }
};

// The action name follows the backend version alone, while the tenantName argument needs both the
// version and the tenant switch. A tenant that is switched on without a version therefore changes
// nothing.
TEST_F(RequestBuilderTest, CredentialsFollowBackendVersionAndTenantSwitch)
{
    struct Case
    {
        const char *label;
        QString backendVersion;
        bool tenantEnabled;
        QString tenant;
        QString action;
        QStringList arguments;
        // Empty when the row expects no tenantName argument; the value check is then skipped.
        QString tenantValue;
    };
    // With version 2.1 and the switch off, the action is already CheckUser_Tenant but two
    // arguments remain. With the switch on there are three, and an empty tenant is sent as
    // "default" rather than as an empty text.
    const QList<Case> cases = {
        {"no backend version", {}, true, "acme", "CheckUser", {"userName", "password"}, {}},
        {"version, tenant switch off", "2.1", false, "acme", "CheckUser_Tenant", {"userName", "password"}, {}},
        {"version and tenant", "2.1", true, "acme", "CheckUser_Tenant", {"tenantName", "userName", "password"}, "acme"},
        {"version, empty tenant", "2.1", true, {}, "CheckUser_Tenant", {"tenantName", "userName", "password"}, "default"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        // All three settings are written on every pass, because the preferences live through the
        // whole loop and would otherwise carry over from the row before.
        preferences()->setBackendVersion(c.backendVersion);
        preferences()->setBool(c.tenantEnabled, QStringLiteral("tenantEnabled"));
        preferences()->setTenant(c.tenant);
        const SOAPRequest request = OVRequestBuilder().checkUserRequest();
        const Envelope envelope = readEnvelope(request.httpBody());
        EXPECT_EQ(envelope.action, c.action);
        EXPECT_EQ(names(envelope), c.arguments);
        if (!c.tenantValue.isEmpty()) {
            // tenantName is expected ahead of the user name, so the first argument holds the
            // tenant.
            EXPECT_EQ(envelope.arguments.first().second, c.tenantValue);
        }
        // The header has to name the same action as the body, including the _Tenant ending.
        EXPECT_EQ(request.valueForHTTPHeaderField(QStringLiteral("Soapaction")),
                  preferences()->iPadManagementContextPath() + c.action);
    }
}

// Compared as text because readEnvelope() ignores the XML declaration, the namespaces and the way
// an empty element is written. This request carries no credentials, so its body does not depend on
// the stored user.
TEST_F(RequestBuilderTest, ServiceVersionEnvelopeIsExact)
{
    const SOAPRequest request = OVRequestBuilder().backendVersionRequest();
    const QString expected = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
        "<soap:Envelope xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
        "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\" "
        "xmlns=\"%1\"><soap:Body><GetServiceVersion/></soap:Body></soap:Envelope>").arg(SOAPRequest::serviceNamespaceURI());
    EXPECT_EQ(QString::fromUtf8(request.httpBody()), expected);
    EXPECT_EQ(request.httpMethod(), QStringLiteral("POST"));
    EXPECT_EQ(request.timeoutInterval(), 180.0);
    EXPECT_EQ(request.valueForHTTPHeaderField(QStringLiteral("Content-Type")), QStringLiteral("text/xml; charset=utf-8"));
    // The service path is appended to the stored address, keeping port 8443 and the /base path.
    EXPECT_EQ(request.url().toString(),
              QStringLiteral("https://ops.example.com:8443/base") + preferences()->iPadManagementServicePath());
}

TEST_F(RequestBuilderTest, ActionArgumentsAndRequiredTexts)
{
    OVRequestBuilder builder;
    // The provider belongs to the class, not to this builder. With none set, connectionID is still
    // listed as an argument, with an empty value.
    OVRequestBuilder::setConnectionIDProvider({});
    const Envelope menu = readEnvelope(builder.getMenuXmlRequest().httpBody());
    EXPECT_EQ(names(menu), (QStringList{"userName", "password", "isTesting", "connectionID"}));
    EXPECT_EQ(menu.arguments.last().second, QString());
    EXPECT_TRUE(builder.getMenuXmlRequest().url().path().endsWith(preferences()->iPadManagementServicePathNew()));

    // An empty revision is left out of the arguments altogether, whereas "3" in the second request
    // adds it as the last one.
    const auto finalize = builder.getFinalizeBriefingRequestForOVId("B1", "/srv/b1.dat", "120", "abc", "");
    ASSERT_TRUE(finalize);
    EXPECT_EQ(names(readEnvelope(finalize->httpBody())),
              (QStringList{"userName", "password", "isTesting", "orvantaID", "fileServerPath", "packageSize", "packageHash"}));
    const auto revised = builder.getFinalizeBriefingRequestForOVId("B1", "/srv/b1.dat", "120", "abc", "3");
    EXPECT_EQ(readEnvelope(revised->httpBody()).arguments.last(), qMakePair(QStringLiteral("revision"), QStringLiteral("3")));
    // An empty required text gives no request at all, which is why the results are optional and
    // are checked before they are dereferenced.
    EXPECT_FALSE(builder.getFinalizeBriefingRequestForOVId("B1", "", "120", "abc", "3"));
    EXPECT_FALSE(builder.getBriefingRequestForOVId(""));
    EXPECT_FALSE(builder.removeBriefingRequestForOVId(""));
    EXPECT_FALSE(builder.getBriefingHistoryRequestForOVId(""));
    const auto briefing = builder.getBriefingRequestForOVId("B1");
    ASSERT_TRUE(briefing);
    EXPECT_TRUE(briefing->url().path().endsWith(preferences()->iPadManagementBriefingServicePath()));
    // Briefing requests have their own service path and their own context path, so the URL and the
    // Soapaction header both differ from those of the management service.
    EXPECT_EQ(briefing->valueForHTTPHeaderField("Soapaction"), preferences()->iPadManagementBriefingContextPath() + "GetBriefing");

    // An empty credential text (no cipher key set) is an empty argument, never a missing one;
    // values are escaped.
    preferences()->setString(QString(), OVAuthenticationController::credentialCipherKeySetting());
    const SOAPRequest update = builder.updateConfirmationRequest(QStringLiteral("<c a=\"1\">R&D</c>"));
    const Envelope updateEnvelope = readEnvelope(update.httpBody());
    // Index 1 is the password, right after the user name.
    EXPECT_EQ(updateEnvelope.arguments.at(1), qMakePair(QStringLiteral("password"), QString()));
    EXPECT_EQ(updateEnvelope.arguments.last().second, QStringLiteral("<c a=\"1\">R&D</c>"));
    // The reader has undone the escaping in the check above, so the raw bytes are searched as
    // well. In element text the angle brackets and the ampersand become entities while the quotes
    // stay as they are.
    EXPECT_TRUE(update.httpBody().contains("&lt;c a=\"1\"&gt;R&amp;D&lt;/c&gt;"));

    OVError error;
    // Names and values come in pairs, so a list with a single element cannot be matched up. The
    // result is an empty body, and the reason is given through the error argument.
    EXPECT_TRUE(SOAPRequest::soapBodyDataForFunction("F", QStringList{"only a value"}, &error).isEmpty());
    EXPECT_EQ(error.title(), QStringLiteral("Invalid number of array elements"));
}

// Covers the requests that carry the user, password, tenant and testing flag as headers instead of
// as SOAP arguments.
TEST_F(RequestBuilderTest, FirstGenerationFileRequests)
{
    OVRequestBuilder builder;
    OVURLRequest plain = builder.downloadRequestWithURL(QUrl("https://ops.example.com/OrvantaDownload/GetDocs/x"));
    EXPECT_EQ(plain.valueForHTTPHeaderField("user"), QStringLiteral("jdoe"));
    EXPECT_EQ(plain.valueForHTTPHeaderField("password"), OVAuthenticationController::encryptWithString(QStringLiteral("s3cret")));
    // No backend version is set yet, so there is no tenant header.
    EXPECT_FALSE(plain.hasHeaderField("tenant"));
    EXPECT_EQ(plain.valueForHTTPHeaderField("isTesting"), QStringLiteral("false"));
    EXPECT_EQ(plain.cachePolicy(), OVURLRequest::CachePolicy::ReloadIgnoringLocalCacheData);
    EXPECT_EQ(plain.timeoutInterval(), 180.0);

    // The builder is the one created above; the tenant and the testing flag appear in its next
    // request all the same.
    preferences()->setBackendVersion("2.1");
    preferences()->setTenant("acme");
    preferences()->setIsTesting(true);
    const auto file = builder.getFileRequestWithFilePath(QStringLiteral("Manuals/Ops Manual #2.pdf"));
    ASSERT_TRUE(file);
    // Each path segment is percent-encoded while the slash between them stays a separator. An
    // unescaped # would start a fragment and cut the file name off at "Ops Manual ".
    EXPECT_EQ(file->url().toString(QUrl::FullyEncoded),
              QStringLiteral("https://ops.example.com:8443/base/OrvantaDownload/GetFile/Manuals/Ops%20Manual%20%232.pdf"));
    EXPECT_EQ(file->valueForHTTPHeaderField("tenant"), QStringLiteral("acme"));
    EXPECT_EQ(file->valueForHTTPHeaderField("isTesting"), QStringLiteral("true"));

    // A folder path with its trailing slash names the folder.
    const auto folder = builder.getFileRequestWithFilePath(QStringLiteral("Manuals/"));
    ASSERT_TRUE(folder);
    EXPECT_EQ(folder->url().toString(QUrl::FullyEncoded),
              QStringLiteral("https://ops.example.com:8443/base/OrvantaDownload/GetFile/Manuals/"));

    // Dot segments and empty segments are refused. "a//" fails although "Manuals/" passes, because
    // it holds an empty segment besides its one trailing slash.
    for (const QString &bad : {QStringLiteral("../etc/passwd"), QStringLiteral("a/../../b"), QStringLiteral("a//b"),
                               QStringLiteral("a/./b"), QStringLiteral("/"), QStringLiteral("a//")}) {
        OVError error;
        EXPECT_FALSE(builder.getFileRequestWithFilePath(bad, &error)) << bad.toStdString();
        EXPECT_FALSE(error.text().isEmpty());
    }

    // The upload request comes without an address, so the caller has to set one before sending it.
    // The last argument ends up in the PutType header.
    const OVURLRequest upload = builder.uploadOperationRequestForFile("report.zip", "PK..", "EFORM");
    EXPECT_EQ(upload.httpMethod(), QStringLiteral("PUT"));
    EXPECT_TRUE(upload.url().isEmpty());
    EXPECT_EQ(upload.valueForHTTPHeaderField("PutType"), QStringLiteral("EFORM"));
    EXPECT_EQ(upload.valueForHTTPHeaderField("FileName"), QStringLiteral("report.zip"));
    EXPECT_EQ(upload.httpBody(), QByteArray("PK.."));

    // Without a signed-in user or a credential text the headers are left out.
    OVAuthenticationController::sharedAuthenticationController()->firstGenAuthentication()->logout();
    preferences()->setString(QString(), OVAuthenticationController::credentialCipherKeySetting());
    const OVURLRequest anonymous = builder.downloadRequestWithURL(QUrl("https://ops.example.com/x"));
    EXPECT_FALSE(anonymous.hasHeaderField("user"));
    EXPECT_FALSE(anonymous.hasHeaderField("password"));
}

// The service name and the tenant become two labels in front of the host, while scheme, port, path
// and query stay as they were.
TEST_F(RequestBuilderTest, SecondGenerationHostRewrite)
{
    struct Case
    {
        QString url;
        QString tenant;
        QString expected; // empty: no URL
    };
    // Tenant-01 comes out in lower case. A tenant has to be one valid host label: a dot would add
    // another level, a slash would end the host, and 64 characters exceed the DNS limit of 63 by
    // one. An empty tenant or an address without a host gives no URL either.
    const QList<Case> cases = {
        {"https://ops.example.com:8443/base/path?q=1", "acme", "https://documents.acme.ops.example.com:8443/base/path?q=1"},
        {"http://10.0.0.5/", "Tenant-01", "http://documents.tenant-01.10.0.0.5/"},
        {"https://ops.example.com", "evil.com/", ""},
        {"https://ops.example.com", "a.b", ""},
        {"https://ops.example.com", "", ""},
        {"https://ops.example.com", QString(64, 'a'), ""},
        {"", "acme", ""},
    };
    for (const Case &c : cases) {
        // Both inputs are in the trace because several rows share one address.
        SCOPED_TRACE(c.url.toStdString() + " / " + c.tenant.toStdString());
        const std::optional<QUrl> url = OVRequestBuilder::prependServiceName("documents", QUrl(c.url), c.tenant);
        if (c.expected.isEmpty()) {
            EXPECT_FALSE(url);
        } else {
            ASSERT_TRUE(url);
            EXPECT_EQ(url->toString().toStdString(), c.expected.toStdString());
        }
    }
}

TEST_F(RequestBuilderTest, TokenAndBearerRequests)
{
    preferences()->setTenant("acme");
    preferences()->setPassword("s3cret");
    const OVURLRequest token = OVRequestBuilder().getTokenRequest();
    EXPECT_EQ(token.httpMethod(), QStringLiteral("POST"));
    // The token address combines the host rewrite for "identity" with /tokens appended to the
    // server's own path.
    EXPECT_EQ(token.url().toString(), QStringLiteral("https://identity.acme.ops.example.com:8443/base/tokens"));
    EXPECT_EQ(token.valueForHTTPHeaderField("Content-Type"), QStringLiteral("application/json"));
    const QJsonObject body = QJsonDocument::fromJson(token.httpBody()).object();
    EXPECT_EQ(body.value("user").toString(), QStringLiteral("jdoe"));
    EXPECT_EQ(body.value("password").toString(), QStringLiteral("s3cret"));
    // The JSON is written in its indented form; the compact form would have no line breaks.
    EXPECT_TRUE(token.httpBody().contains('\n'));

    preferences()->setLastValidServerUrl(QString());
    // With no server stored a request still comes back, but its URL is empty, so a caller has to
    // look at the URL to notice.
    EXPECT_TRUE(OVRequestBuilder().getTokenRequest().url().isEmpty());

    const OVURLRequest base = OVRequestBuilder::getBaseRequestWithToken("tok-1");
    EXPECT_EQ(base.httpMethod(), QStringLiteral("GET"));
    // This is a template with headers only; the address is set by the caller.
    EXPECT_TRUE(base.url().isEmpty());
    EXPECT_EQ(base.valueForHTTPHeaderField("Authorization"), QStringLiteral("Bearer tok-1"));
    EXPECT_EQ(base.valueForHTTPHeaderField("Accept-Encoding"), QStringLiteral("gzip, deflate"));
}

}

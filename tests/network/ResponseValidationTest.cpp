/*
 * Feeds hand-made answers to the response class and checks which error, if any, comes out. A
 * response combines a status, a body held in memory or in a file, and a possible transport error;
 * validate() turns these into an optional error, returns it and keeps it on the response. An
 * ErrorCode element in an XML body counts even with status 200, whereas a bracketed number in
 * plain text matters only when the status is already a failure. No server is involved, so the URLs
 * are placeholders.
 */
#include "NetworkTestFixture.h"

#include "network/OVResponse.h"
#include "network/OVURLError.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The default type is plain text, so the XML bodies in the table below are recognised by their
// content and not by their header.
OVURLResponse http(int status, const QString &contentType = QStringLiteral("text/plain"))
{
    return OVURLResponse(QUrl(QStringLiteral("http://127.0.0.1/x")), status, {{QStringLiteral("Content-Type"), contentType}});
}

class ResponseValidationTest : public NetworkTestFixture
{
};

// Code, title and text are compared only in rows that expect an error.
struct ValidationCase
{
    const char *label;
    int status;
    QByteArray body;
    bool expectError;
    int code;
    QString title;
    QString text;
};

TEST_F(ResponseValidationTest, StatusesCodesAndBodies)
{
    // The element has a prefix bound to urn:x, so it has to be matched by its local name.
    const QByteArray xml906 = "<?xml version=\"1.0\"?><r xmlns:a=\"urn:x\"><a:ErrorCode>906</a:ErrorCode></r>";
    // The blanks around 951 are ignored, and the 906 that follows must not replace it.
    const QByteArray xmlTwo = "<r><ErrorCode> 951 </ErrorCode><ErrorCode>906</ErrorCode></r>";
    const QByteArray xmlOdd = "<r><ErrorCode>busy</ErrorCode></r>";
    // The code is complete, but the root element is left open. The whole document has to parse
    // before its code counts, so with status 200 this is no error.
    const QByteArray brokenXml = "<r><ErrorCode>906</ErrorCode>";
    // "[905]" is ignored at status 200 but gives code 905 at 401. The last row's number does not
    // fit an int, so the code falls back to -1 while the text is kept whole. 907 and 908 arrive
    // here as statuses without a body and still get the titles that belong to those codes.
    const QList<ValidationCase> cases = {
        {"204 without body", 204, {}, false, 0, {}, {}},
        {"200 with plain body", 200, "all fine [905]", false, 0, {}, {}},
        {"200 with ErrorCode in a namespace", 200, xml906, true, 906, "Password Error", "Wrong Password \n"},
        {"only the first ErrorCode counts", 500, xmlTwo, true, 951, "Server busy",
         "Content release in progress. \n Synchronization will be aborted. \n Please try again later \n"},
        {"ErrorCode that is no number", 200, xmlOdd, true, -1, "Error", "Unexpected response"},
        {"malformed XML has no code", 200, brokenXml, false, 0, {}, {}},
        {"404 without body", 404, {}, true, 404, "Error", "HTTP Error: 404"},
        {"907", 907, {}, true, 907, "File not found", "File not found on server"},
        {"908", 908, {}, true, 908, "Tenant Error", "Wrong Tenant \n"},
        {"401 with bracketed code", 401, "Unauthorized [905]", true, 905, "Error", "Unauthorized [905]"},
        {"500 with plain text", 500, "Internal trouble", true, -1, "Error", "Internal trouble"},
        {"negative bracketed code", 400, "bad [-12] request", true, -12, "Error", "bad [-12] request"},
        {"bracketed number too large", 400, "x [99999999999999999999]", true, -1, "Error", "x [99999999999999999999]"},
    };
    for (const ValidationCase &c : cases) {
        SCOPED_TRACE(c.label);
        OVResponse response(std::nullopt, http(c.status), c.body, std::nullopt);
        const std::optional<OVError> error = response.validate();
        // This must stop the test on a mismatch, because the lines below dereference the error.
        ASSERT_EQ(error.has_value(), c.expectError);
        if (!c.expectError) {
            EXPECT_FALSE(response.error().has_value());
            continue;
        }
        EXPECT_EQ(error->code(), c.code);
        EXPECT_EQ(error->title(), c.title);
        EXPECT_EQ(error->text(), c.text);
        EXPECT_EQ(error->domain(), OVError::appDomain());
        ASSERT_TRUE(response.error().has_value());
        // The error kept on the response has to equal the returned one, since completion handlers
        // read it from there.
        EXPECT_EQ(*response.error(), *error);
    }
}

// A SOAP answer with one element of 150,000 attributes would hold the reader for minutes; it is
// not read at all, from memory or from a downloaded file, and counts as no server error code.
TEST_F(ResponseValidationTest, AnAnswerPastTheAttributeBudgetIsNotRead)
{
    // The document is well formed and does contain 906, so finding no code can only come from the
    // limit.
    QByteArray wide = "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body><r";
    for (int i = 0; i < 150000; ++i)
        wide += " a" + QByteArray::number(i) + "='1'";
    wide += "><ErrorCode>906</ErrorCode></r></soap:Body></soap:Envelope>";
    EXPECT_FALSE(OVResponse::errorCodeInXML(wide));
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QFile file(folder.filePath("answer.xml"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(wide);
    // Closing the file writes out what is buffered, so the response finds the whole body on disk.
    file.close();
    OVResponse downloaded = OVResponse::withBodyFile(std::nullopt, http(200, "text/xml"), file.fileName(), std::nullopt);
    // With status 200 and no code read from the body, nothing is left that would make this a
    // failure.
    EXPECT_FALSE(downloaded.validate());
    // The same answer within the budget still says what failed.
    EXPECT_EQ(OVResponse::errorCodeInXML(QByteArray("<r a0='1'><ErrorCode>906</ErrorCode></r>"))->code(), 906);
}

// The body's 905 becomes the code of the outer error, and the HTTP status 401 it displaced stays
// available one level down.
TEST_F(ResponseValidationTest, BodyErrorCarriesTheStatusAsUnderlyingError)
{
    OVResponse response(std::nullopt, http(401), QByteArray("Unauthorized [905]"), std::nullopt);
    const std::optional<OVError> error = response.validate();
    ASSERT_TRUE(error);
    ASSERT_NE(error->underlyingError(), nullptr);
    EXPECT_EQ(error->underlyingError()->title(), QStringLiteral("Response Validation Error with Code: 401"));
    EXPECT_EQ(error->underlyingError()->text(), QStringLiteral("Validation Error"));
    EXPECT_EQ(error->underlyingError()->code(), 401);
}

TEST_F(ResponseValidationTest, UserErrorNamesTheFirstGenerationUser)
{
    // No user is set at this point, so the quotes are empty; the text picks up the current user
    // each time the error is made.
    EXPECT_EQ(OVResponse::errorForCode(905).text(), QStringLiteral("User does not Exist: '' \n"));
    OVAuthenticationController::sharedAuthenticationController()->firstGenAuthentication()->setUser(QStringLiteral("jdoe"));
    const OVError error = OVResponse::errorForCode(905);
    EXPECT_EQ(error.title(), QStringLiteral("User Error"));
    EXPECT_EQ(error.text(), QStringLiteral("User does not Exist: 'jdoe' \n"));
}

// With no answer at all there is nothing to examine, so the transport error has to come back
// unchanged, whichever way isOAuthEnabled is set.
TEST_F(ResponseValidationTest, TransportFailureIsAnErrorOnBothGenerations)
{
    for (const bool secondGeneration : {false, true}) {
        preferences()->setBool(secondGeneration, QStringLiteral("isOAuthEnabled"));
        const OVError lost = OVURLError::error(OVURLError::CannotConnectToHost);
        OVResponse response(std::nullopt, std::nullopt, std::nullopt, lost);
        const std::optional<OVError> error = response.validate();
        ASSERT_TRUE(error) << secondGeneration;
        EXPECT_EQ(*error, lost);
        EXPECT_EQ(*response.error(), lost);
    }
}

TEST_F(ResponseValidationTest, DownloadedFileIsExaminedOnlyWhenSmallOrXml)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("body"));
    // Each call replaces the contents at the same path. The file object is local to the lambda, so
    // the data is flushed and closed before a response opens it.
    auto write = [&](const QByteArray &data) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(data);
    };

    // A large document that happens to begin like an error reply is not searched...
    QByteArray large = "<r><ErrorCode>906</ErrorCode></r><!--";
    // The padding sits in an XML comment after the root element, so the file stays well formed
    // while passing the limit by more than ten bytes.
    large += QByteArray(OVResponse::smallBodyLimit + 10, 'x');
    large += "-->";
    write(large);
    OVResponse pdf = OVResponse::withBodyFile(std::nullopt, http(200, QStringLiteral("application/pdf")), path, std::nullopt);
    EXPECT_FALSE(pdf.validate());

    // ...unless it says it is XML, and then it is streamed from the file.
    OVResponse xml = OVResponse::withBodyFile(std::nullopt, http(200, QStringLiteral("text/xml")), path, std::nullopt);
    const std::optional<OVError> xmlError = xml.validate();
    ASSERT_TRUE(xmlError);
    EXPECT_EQ(xmlError->code(), 906);

    // The file is now far below the limit, so it is searched although its type is plain text.
    write("Not found [907]");
    OVResponse small = OVResponse::withBodyFile(std::nullopt, http(404), path, std::nullopt);
    const std::optional<OVError> smallError = small.validate();
    ASSERT_TRUE(smallError);
    EXPECT_EQ(smallError->code(), 907);
    EXPECT_EQ(smallError->text(), QStringLiteral("Not found [907]"));
}

}

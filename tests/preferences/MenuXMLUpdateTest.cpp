/*
 * Fetches the menu through OVMenuXMLUpdate from a fake server in the same process and checks the
 * file that is left on disk. A test first sets the canned answer, then fetches, then compares the
 * stored bytes with an earlier copy. The fake server needs this thread's event loop, so the
 * blocking fetch runs on a worker thread and the callback fetch is awaited with TestWait. The
 * first test also parses the stored file into the object store.
 */
#include "authentication/OVAuthenticationController.h"
#include "core/OVPathUtilities.h"
#include "diagnostics/metadata/OVMenuXMLParser.h"
#include "diagnostics/metadata/OVMenuXMLParserDelegate.h"
#include "diagnostics/metadata/OVMenuXMLUpdate.h"
#include "model/CoreDataHelper.h"
#include "model/Document.h"
#include "model/OVPersistency.h"
#include "platform/network/OVNetworkPathMonitor.h"
#include "platform/store/OVManagedObjectContext.h"
#include "preferences/OVPreferences.h"
#include "support/TestAppHome.h"
#include "support/TestWait.h"
#include "support/operator/OperatorFault.h"
#include "support/operator/OperatorFirstGenService.h"
#include "support/operator/OperatorServer.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>

namespace {

// The result goes in unescaped, so a caller can pass whole elements or deliberately broken XML.
// The menu file holds this complete envelope, which is why later checks compare stored() with an
// envelope and not with the bare menu.
QByteArray menuXMLUpdateEnvelope(const QByteArray &result)
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?><s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body>"
           "<GetMenuXml_ConnIDResponse>" + result + "</GetMenuXml_ConnIDResponse></s:Body></s:Envelope>";
}

QByteArray menuXMLUpdateFixtureBody()
{
    QByteArray menu = OperatorServer::fixture(QStringLiteral("menu/menu.xml"));
    // An XML declaration may stand only at the start of a document, so it is cut before the menu
    // is embedded. indexOf gives the position of the mark and + 2 takes the mark itself along. The
    // fixture must have a declaration for this to cut the right bytes.
    menu.remove(0, menu.indexOf("?>") + 2);
    return "<GetMenuXmlResult>" + menu + "</GetMenuXmlResult>";
}

class MenuXMLUpdateTest : public TestAppHomeFixture
{
protected:
    void SetUp() override
    {
        TestAppHomeFixture::SetUp();
        // A fatal failure in SetUp keeps googletest from running the test body, so a server
        // without a port shows up here and not as a string of timeouts.
        ASSERT_TRUE(server.isListening());
        OVNetworkPathMonitor::shared()->setFollowsSystem(false); // the tests set the path
        OVNetworkPathMonitor::shared()->updatePath({true, false});
        OVPreferences *preferences = OVPreferences::sharedInstance();
        preferences->setIsOAuthEnabled(false);
        preferences->setTenant(QStringLiteral("acme"));
        preferences->setBool(true, QStringLiteral("tenantEnabled"));
        preferences->setDefaultServerUrl(OperatorServer::serverURL().toString());
        preferences->setLastValidServerUrl(OperatorServer::serverURL().toString());
        preferences->setString(QStringLiteral("device-0001"), QStringLiteral("deviceID"));
        OVAuthenticationController::sharedAuthenticationController()->setUser(QStringLiteral("jdoe"));
        OVAuthenticationController::sharedAuthenticationController()->setPassword(QStringLiteral("s3cret"));
    }

    void answer(const QByteArray &body)
    {
        // Both actions get the same envelope, so the tests do not depend on which of the two the
        // client sends. Calling this again changes the answer for the next fetch.
        for (const char *action : {"GetMenuXml_ConnID", "GetMenuXml_ConnID_Tenant"})
            server.firstGeneration().answer(QLatin1String(action), LocalHttpResponse::text(menuXMLUpdateEnvelope(body), "text/xml; charset=utf-8"));
    }

    // Fetches on a worker while this thread serves the fake server.
    std::optional<OVError> fetch()
    {
        // Atomic because this thread polls it while the worker sets it. The error needs no lock:
        // it is written before done is set and read after the join.
        std::atomic_bool done = false;
        std::optional<OVError> error;
        std::thread worker([&] {
            OVMenuXMLUpdate update;
            update.updateMenuXMLSynchronously();
            error = update.error();
            if (error)
                qWarning() << "fetch error" << error->description();
            done = true;
        });
        // An EXPECT and not an ASSERT, because the join must follow even after a timeout:
        // destroying a joinable std::thread ends the process.
        EXPECT_TRUE(TestWait::until([&] { return done.load(); }, 20000));
        worker.join();
        return error;
    }

    static QByteArray stored()
    {
        // A missing or unreadable file reads as empty bytes, so a lost menu fails the comparison
        // with the earlier content.
        QFile file(OVPathUtilities::orvantaMenuXMLFilePath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    OperatorServer server;
};

TEST_F(MenuXMLUpdateTest, FetchedMenuIsStoredOnceAndParsedIntoTheStore)
{
    answer(menuXMLUpdateFixtureBody());
    EXPECT_FALSE(fetch().has_value());
    const QByteArray first = stored();
    // Proves that the baseline has content; otherwise the equality below could hold between two
    // empty arrays.
    ASSERT_TRUE(first.contains("<Category ID=\"cat-docs\""));
    EXPECT_FALSE(QFile::exists(OVPathUtilities::orvantaMenuXMLBackupFilePath())); // nothing to back up

    // The same bytes again: no error, file untouched.
    const QDateTime modified = QFileInfo(OVPathUtilities::orvantaMenuXMLFilePath()).lastModified();
    EXPECT_FALSE(fetch().has_value());
    EXPECT_EQ(stored(), first);
    // Equal bytes would not reveal a rewrite, but the modification time would.
    EXPECT_EQ(QFileInfo(OVPathUtilities::orvantaMenuXMLFilePath()).lastModified(), modified);

    struct Delegate : OVMenuXMLParserDelegate
    {
        int ends = 0;
        void parserDidEndParsingData(OVXMLParser *) override { ++ends; }
    } delegate;
    OVMenuXMLParser parser;
    parser.setDelegate(&delegate);
    parser.parseMenuXMLForOnlyConfirmations(false);
    ASSERT_TRUE(TestWait::until([&] { return delegate.ends == 1; }));
    // The end callback has arrived by now; the extra 30 ms let work that is still queued run
    // before the store is read.
    TestWait::processEventsFor(30);
    OVManagedObjectContext *context = OVPersistency::sharedPersistency()->managedObjectContext();
    EXPECT_NE(CoreDataHelper::documentById(QStringLiteral("d-1"), context), nullptr);
    EXPECT_EQ(context->fetchObjectsForEntityName(Document::entityName()).size(), 2);
}

TEST_F(MenuXMLUpdateTest, BadAnswersLeaveTheStoredMenuInPlace)
{
    answer(menuXMLUpdateFixtureBody());
    ASSERT_FALSE(fetch().has_value());
    const QByteArray first = stored();

    struct Case { const char *name; QByteArray body; bool error; };
    const QByteArray full = menuXMLUpdateFixtureBody();
    // The two cases differ in what is reported, not in what is kept. A nil result is an error.
    // Half of the body loses its closing GetMenuXmlResult tag, which is expected to pass without
    // an error and still not to be stored.
    for (const Case &c : {Case{"empty result", QByteArray("<GetMenuXmlResult i:nil=\"true\" xmlns:i=\"http://www.w3.org/2001/XMLSchema-instance\"/>"), true},
                          Case{"not well-formed", full.left(full.size() / 2), false}}) {
        SCOPED_TRACE(c.name);
        answer(c.body);
        EXPECT_EQ(fetch().has_value(), c.error);
        EXPECT_EQ(stored(), first);
    }
}

TEST_F(MenuXMLUpdateTest, AsynchronousFetchStoresFailsCleanlyAndStopPutsTheFileBack)
{
    answer(menuXMLUpdateFixtureBody());
    ASSERT_FALSE(fetch().has_value());
    const QByteArray first = stored();

    struct Delegate : OVMenuXMLUpdateDelegate
    {
        // Shared by the three fetches below: one entry after the first, still one after the
        // stopped fetch, two after the server error.
        QList<std::optional<OVError>> calls;
        void didFinishMenuXMLUpdate(OVMenuXMLUpdate *, const std::optional<OVError> &error) override { calls.append(error); }
    } delegate;
    const auto answerAll = [&](const LocalHttpResponse &response) {
        for (const char *action : {"GetMenuXml_ConnID", "GetMenuXml_ConnID_Tenant"})
            server.firstGeneration().answer(QLatin1String(action), response);
    };

    // A newer menu replaces the stored one.
    const QByteArray second = menuXMLUpdateEnvelope(menuXMLUpdateFixtureBody() + "<!-- second -->");
    // The trailing XML comment changes the bytes but not the menu, which is enough to tell the
    // stored versions apart.
    answerAll(LocalHttpResponse::text(second, "text/xml; charset=utf-8"));
    {
        OVMenuXMLUpdate update;
        update.setDelegate(&delegate);
        update.updateMenuXML();
        ASSERT_TRUE(TestWait::until([&] { return delegate.calls.size() == 1; }, 15000));
        EXPECT_FALSE(delegate.calls.last().has_value());
        EXPECT_EQ(stored(), second);
    }

    // Stopped while the answer is on its way: the file is the one from before this fetch (not the
    // older backup of the previous one), and the late answer is ignored.
    const QByteArray third = menuXMLUpdateEnvelope(menuXMLUpdateFixtureBody() + "<!-- third -->");
    answerAll(OperatorFault::slow(LocalHttpResponse::text(third, "text/xml; charset=utf-8"), 1500));
    {
        OVMenuXMLUpdate update;
        update.setDelegate(&delegate);
        // Counted before the fetch, so that the wait below ends on this fetch's request and not on
        // an earlier one. stop() then falls within the 1500 ms delay of the answer.
        const qsizetype received = server.firstGeneration().actionsReceived().size();
        update.updateMenuXML();
        ASSERT_TRUE(TestWait::until([&] { return server.firstGeneration().actionsReceived().size() > received; }, 15000));
        update.stop();
        EXPECT_TRUE(update.isStopping());
        EXPECT_EQ(stored(), second);
        // Longer than the 1500 ms delay, so the late answer falls due within this wait, and the
        // checks after it would see its effect.
        TestWait::processEventsFor(2000);
        EXPECT_EQ(delegate.calls.size(), 1);
        EXPECT_EQ(stored(), second);
    }
    // A server error is reported and leaves the file.
    answerAll(OperatorFault::status(500, "busy"));
    {
        OVMenuXMLUpdate update;
        update.setDelegate(&delegate);
        update.updateMenuXML();
        ASSERT_TRUE(TestWait::until([&] { return delegate.calls.size() == 2; }, 15000));
        EXPECT_TRUE(delegate.calls.last().has_value());
        EXPECT_EQ(stored(), second);
    }

    // The first menu was replaced by the second, and neither the stop nor the server error brought
    // it back.
    EXPECT_NE(stored(), first);
}

TEST_F(MenuXMLUpdateTest, NeverFetchesOnTheGuiThread)
{
    answer(menuXMLUpdateFixtureBody());
    OVMenuXMLUpdate update;
    // Called on the test's own thread, which also serves the fake server, so waiting here for an
    // answer would block the one who gives it. A good answer is set up, hence the error must come
    // from the refusal itself, before a request is sent.
    update.updateMenuXMLSynchronously();
    EXPECT_TRUE(update.error().has_value());
    EXPECT_TRUE(server.firstGeneration().actionsReceived().isEmpty());
}

} // namespace

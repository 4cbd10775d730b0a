/*
 * Drives the briefing upload, activation and attachment code against the fixture's HTTP service
 * and checks both the requests received there and the state the briefing is left in. A briefing
 * goes through three requests: the package file, a link that gives it a new version guid, and a
 * finalise that names this guid. Completions are collected in a locked list, so a test can wait
 * for an expected number of calls and then notice a surplus one. Scripted answers must be set
 * before the upload that is to meet them, because several are limited to a number of uses.
 */
#include "BriefingSyncFixture.h"

#include "authentication/OVAuthenticationController.h"
#include "briefings/model/BriefingPackage.h"
#include "briefings/model/BriefingStateOperations.h"
#include "briefings/sync/OVBriefingAttachmentUploader.h"
#include "briefings/sync/OVBriefingSynchronizerUpload.h"
#include "briefings/sync/OVSynchronizeBriefingsUpload.h"
#include "support/operator/OperatorIdentityProvider.h"

#include <QDir>
#include <QRegularExpression>

namespace {

// Every call of a completion, from whichever thread it came.
struct Calls
{
    // Mutable because the const readers lock it too; a completion may append from another thread
    // while the test polls count().
    mutable QMutex mutex;
    // One entry for each call, in order of arrival; an empty optional means the call reported
    // success.
    QList<std::optional<OVError>> errors;

    // The returned function keeps a bare pointer to this object, so a Calls must outlive the last
    // completion that could reach it. That is one reason the tests wait for their calls before the
    // object leaves its scope.
    std::function<void(const std::optional<OVError> &)> handler()
    {
        return [this](const std::optional<OVError> &error) {
            QMutexLocker locker(&mutex);
            errors.append(error);
        };
    }
    int count() const
    {
        QMutexLocker locker(&mutex);
        return int(errors.size());
    }
    // Gives an empty string for a success and equally for an index that has not arrived, so it
    // proves nothing without a check of count().
    QString text(int i) const
    {
        QMutexLocker locker(&mutex);
        return i < errors.size() && errors.at(i) ? errors.at(i)->text() : QString();
    }
    // An index beyond the list reads as "not failed". A test that expects success must therefore
    // check count() first, as upload() does, or a completion that never came would pass as a
    // success.
    bool failed(int i) const
    {
        QMutexLocker locker(&mutex);
        return i < errors.size() && errors.at(i).has_value();
    }
};

class BriefingUploadTest : public BriefingSyncFixture
{
protected:
    // The base set-up runs first because it provides the context in which the definition is
    // inserted. The version guid set here is the one later expected as definitionversionguid in
    // the finalise and activate queries.
    void SetUp() override
    {
        BriefingSyncFixture::SetUp();
        definition = BriefingDefinition::insertNewObjectInContext(main);
        definition->setOvID(QStringLiteral("def-1"));
        definition->setVersionGuid(QStringLiteral("def-1-v1"));
    }

    // A finalised briefing whose package the screens have packed into its upload file.
    Briefing *finalised(const QString &ovID, const QByteArray &package = "PACKAGE BYTES")
    {
        // Static, so the count runs on across all tests of the process and no two briefings made
        // here get the same package hash: hash1, hash2 and so on, even when they share an ovID.
        static int counter = 0;
        Briefing *b = Briefing::insertNewObjectInContext(main);
        b->setOvID(ovID);
        b->setGuid(ovID + QStringLiteral("-v1"));
        b->setPackageHash(QStringLiteral("hash%1").arg(++counter));
        // The U before the time stamp matters to the last test of this file, which expects the
        // upload's file name to end in F260301080000.zip.
        b->setServerPath(QStringLiteral("XY123_FRA_JFK_U260301080000.zip"));
        b->setRevision(QStringLiteral("7"));
        b->setComment(QStringLiteral("checked"));
        b->setIsUUpdate(false);
        b->setState(BriefingState::Finalized);
        b->setBriefingDefinition(definition);
        // Asked for after the fields are set, so the bytes land where the uploader will look for
        // this briefing. The folder has to be made first, or writing the file would fail.
        const QString file = OVBriefingSynchronizerUpload::uploadFilePath(b);
        EXPECT_TRUE(QDir().mkpath(QFileInfo(file).absolutePath()));
        EXPECT_TRUE(FixtureBuilders::writeFile(file, package));
        EXPECT_TRUE(main->save());
        return b;
    }

    // Uploads, waits for the expected number of calls and a little longer for any extra one.
    void upload(OVBriefingSynchronizerUpload &uploader, const QList<Briefing *> &briefings, Calls &calls, int expected)
    {
        uploader.uploadBriefingWithBriefings(briefings, nullptr, calls.handler());
        // The limit of 15 seconds only bounds a failing run; the wait ends as soon as enough calls
        // are in.
        EXPECT_TRUE(TestWait::until([&] { return calls.count() >= expected; }, 15000));
        // Waiting for "at least expected" cannot see a completion called twice. These extra 150 ms
        // let a surplus call arrive before the exact comparison below.
        TestWait::processEventsFor(150);
        EXPECT_EQ(calls.count(), expected);
    }

    // Turns a stored body into the one expected for this request. The boundary is taken from the
    // request's own header, since it differs from the text in the fixture, and put in for each
    // BOUNDARY marker, so the rest can be compared byte for byte.
    static QByteArray withBoundary(const QByteArray &golden, const LocalHttpRequest &request)
    {
        const QByteArray type = request.header("Content-Type");
        // "boundary=" is 9 characters long, so a header ending in boundary=abc yields abc.
        // Everything up to the end of the header is taken, which means the boundary has to be its
        // last parameter and unquoted.
        const QByteArray boundary = type.mid(type.indexOf("boundary=") + 9);
        QByteArray body = golden;
        return body.replace("BOUNDARY", boundary);
    }

    // Shared by all briefings that finalised() makes in one test. A test that needs a briefing
    // without a definition detaches it from that briefing instead of changing this one.
    BriefingDefinition *definition = nullptr;
};

// Follows one briefing through all three requests and then a second one as an update, comparing
// the bodies with stored ones so that a change in field names, order or formatting shows up.
TEST_F(BriefingUploadTest, UploadLinksFinalisesAndArchivesWithGoldenBodies)
{
    Briefing *briefing = finalised(QStringLiteral("brf-1"));
    OVBriefingSynchronizerUpload uploader;
    Calls calls;
    // Atomic because the progress callback may run on another thread than the test. It keeps the
    // total of the latest report, not the bytes sent so far.
    std::atomic<qint64> sent{0};
    uploader.uploadBriefingWithBriefings({briefing}, [&sent](Briefing *, qint64, qint64 total, qint64) { sent = total; },
                                         calls.handler());
    ASSERT_TRUE(TestWait::until([&] { return calls.count() >= 1; }, 15000));
    TestWait::processEventsFor(100);
    ASSERT_EQ(calls.count(), 1);
    EXPECT_FALSE(calls.failed(0)) << calls.text(0).toStdString();
    EXPECT_EQ(briefing->state(), BriefingState::Archived);
    // The briefing began as brf-1-v1; the guid from the link's answer has replaced it, and the
    // finalise below has to carry the new one.
    EXPECT_EQ(briefing->guid(), "version-2");

    // value(0) gives an empty request when none has arrived, so a missing upload shows as failed
    // comparisons and not as an access out of range.
    const LocalHttpRequest file = service().requests("POST", QStringLiteral("/file-upload")).value(0);
    EXPECT_EQ(file.body, withBoundary(OperatorServer::fixture(QStringLiteral("briefings/file-upload.multipart")), file));
    EXPECT_EQ(file.bearerToken(), "token-1");
    EXPECT_EQ(file.header("Content-Length"), QByteArray::number(file.body.size()));
    // The progress total covers the whole multipart body, with boundaries and part headers, and
    // not just the 13 bytes of the package.
    EXPECT_EQ(sent.load(), file.body.size());

    const LocalHttpRequest link = service().requests("POST", QStringLiteral("/briefings/brf-1/versions/linked-file")).value(0);
    EXPECT_EQ(link.body, OperatorServer::fixture(QStringLiteral("briefings/linked-file.json")));
    EXPECT_EQ(link.header("Content-Type"), "application/json");
    EXPECT_EQ(link.bearerToken(), "token-1");

    const LocalHttpRequest finalize = service().requests("PUT", QStringLiteral("/briefings/brf-1/finalize")).value(0);
    EXPECT_EQ(finalize.body, OperatorServer::fixture(QStringLiteral("briefings/finalize.json")));
    EXPECT_EQ(finalize.queryItem(QStringLiteral("definitionversionguid")), "def-1-v1");
    EXPECT_EQ(finalize.queryItem(QStringLiteral("briefingversionguid")), "version-2");

    // An update without revision or comment: "update", empty texts, and a null revision.
    Briefing *update = finalised(QStringLiteral("brf-2"));
    // Changed after finalised() has saved, so the uploader has to read these values from the live
    // object.
    update->setIsUUpdate(true);
    update->setRevision(QString());
    update->setComment(QString());
    Calls second;
    upload(uploader, {update}, second, 1);
    // The server's numbers run on over files and versions: version-2 above is followed by file-3
    // here. A further upload or link placed earlier in this test would shift them.
    EXPECT_EQ(service().requests("POST", QStringLiteral("/briefings/brf-2/versions/linked-file")).value(0).body,
              R"({"comment":"","file_guid":"file-3","package_type":"update","revision":""})");
    // The same missing revision is an empty string in the link's body but null in the finalise's
    // body.
    EXPECT_EQ(service().requests("PUT", QStringLiteral("/briefings/brf-2/finalize")).value(0).body, R"({"revision":null})");
}

// A 409 from the finalise ends well in one case: the server says the briefing was finalised
// before. Any other refusal must leave the briefing Finalized, so that it can be sent again.
TEST_F(BriefingUploadTest, OnlyAlreadyFinalisedCountsAsASuccessOfTheFinalise)
{
    // In the third row the accepted code stands in the text, but behind another code. A plain
    // search for 110209 would archive that briefing wrongly; the leading code has to decide.
    struct Case
    {
        const char *name;
        QByteArray body;
        bool archived;
    } cases[] = {
        {"already finalised", "[110209] Briefing was finalized already", true},
        {"another code", "[110208] Briefing is locked", false},
        {"named only later", "[110208] Briefing is locked, not [110209]", false},
        {"no code", "Briefing is locked", false},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case has its own ovID, and with it its own finalise path, so the answer set for one
        // case cannot be met by the next.
        const QString id = QStringLiteral("brf-f%1").arg(++n);
        Briefing *briefing = finalised(id);
        service().answer("PUT", QStringLiteral("/briefings/%1/finalize").arg(id), OperatorFault::status(409, c.body));
        OVBriefingSynchronizerUpload uploader;
        Calls calls;
        upload(uploader, {briefing}, calls, 1);
        // The completion and the state must agree: an archived briefing reports no error, and a
        // refused one reports its error and stays Finalized.
        EXPECT_EQ(calls.failed(0), !c.archived);
        EXPECT_EQ(briefing->state(), c.archived ? BriefingState::Archived : BriefingState::Finalized);
        EXPECT_TRUE(briefing->guid().startsWith(QLatin1String("version-"))); // the link's guid is kept
    }
}

// Shows that an upload resumes after the last step the server accepted. Repeating an earlier step
// would store the file twice or create a second linked version.
TEST_F(BriefingUploadTest, AFailedFinaliseGoesOnFromWhatTheServerTookWithoutUploadingAgain)
{
    Briefing *briefing = finalised(QStringLiteral("brf-r"));
    const QString link = QStringLiteral("/briefings/brf-r/versions/linked-file");
    const QString finalize = QStringLiteral("/briefings/brf-r/finalize");
    // Counts the requests that reached the service, including those it answered with an error.
    auto count = [&](const char *method, const QString &path) { return int(service().requests(method, path).size()); };
    OVBriefingSynchronizerUpload uploader;

    // The link fails once, then the finalise twice: one upload, one linked version in all.
    service().answer("POST", link, OperatorFault::status(502, "gateway"), 1);
    service().answer("PUT", finalize, OperatorFault::status(500, "busy"), 2);
    // Attempt 0 uploads the file and fails at the link. Attempt 1 links with the file already
    // there and fails at the finalise. Attempt 2 goes straight to the finalise and fails again.
    // That makes one upload, two links and two finalises.
    for (int attempt = 0; attempt < 3; ++attempt) {
        SCOPED_TRACE(attempt);
        Calls calls;
        upload(uploader, {briefing}, calls, 1);
        EXPECT_TRUE(calls.failed(0));
        EXPECT_EQ(briefing->state(), BriefingState::Finalized);
    }
    EXPECT_EQ(count("POST", QStringLiteral("/file-upload")), 1);
    EXPECT_EQ(count("POST", link), 2);
    EXPECT_EQ(count("PUT", finalize), 2);
    // Taken after the successful link and before the last attempt, to prove that the later
    // finalise names this version and not a fresh one.
    const QString linked = briefing->guid();
    Calls last;
    upload(uploader, {briefing}, last, 1);
    EXPECT_FALSE(last.failed(0)) << last.text(0).toStdString();
    EXPECT_EQ(briefing->state(), BriefingState::Archived);
    EXPECT_EQ(count("POST", QStringLiteral("/file-upload")), 1);
    EXPECT_EQ(count("POST", link), 2);
    EXPECT_EQ(service().requests("PUT", finalize).last().queryItem(QStringLiteral("briefingversionguid")), linked.toUtf8());
    // The record of the steps taken is a file of its own and has to be gone after success, or a
    // later upload could pick up from it.
    EXPECT_FALSE(QFile::exists(OVBriefingSynchronizerUpload::takenStepsPath(briefing)));

    // A new finalisation of the same briefing is a new package: uploaded again.
    BriefingStateOperations::changeBriefingState(briefing, BriefingState::Finalized);
    ASSERT_TRUE(main->save());
    // Plants a record for the present finalisation. Were it honoured, the next upload would skip
    // the file and the link and finalise version-old.
    OVBriefingSynchronizerUpload::recordTakenSteps(briefing, {QStringLiteral("file-old"), QStringLiteral("version-old")});
    // Has to come after the record is written: moving the state change date by 60 seconds makes
    // the record belong to an earlier finalisation, so it must be ignored.
    briefing->setStateChangeDate(briefing->stateChangeDate().addSecs(60));
    Calls again;
    upload(uploader, {briefing}, again, 1);
    EXPECT_FALSE(again.failed(0));
    // One upload from the first round and one from this round; a count of 1 would mean that the
    // old record had been used.
    EXPECT_EQ(count("POST", QStringLiteral("/file-upload")), 2);
}

// Mixes failures at different steps and counts completions: a briefing that fails must neither
// keep the others from ending nor report twice.
TEST_F(BriefingUploadTest, EveryBriefingEndsInExactlyOneCallAndNothingHalfDoneIsArchived)
{
    // Link answers without a guid: an error, nothing archived, no finalise.
    Briefing *unlinked = finalised(QStringLiteral("brf-nolink"));
    // An answer with a success status but no guid in it has to count as a failed link, since the
    // finalise would have no version to name.
    service().answer("POST", QStringLiteral("/briefings/brf-nolink/versions/linked-file"), LocalHttpResponse::json(QByteArray("{}")));
    // The upload of both of these fails: each reports its own error.
    Briefing *failedA = finalised(QStringLiteral("brf-a"));
    Briefing *failedB = finalised(QStringLiteral("brf-b"));
    // Limited to two uses, one for each of the two briefings, so that the upload of the unlinked
    // briefing further down gets the normal answer and reaches its link.
    service().answer("POST", QStringLiteral("/file-upload"), OperatorFault::status(500, "disk full"), 2);
    OVBriefingSynchronizerUpload uploader;
    Calls failures;
    upload(uploader, {failedA, failedB}, failures, 2);
    EXPECT_TRUE(failures.failed(0));
    EXPECT_TRUE(failures.failed(1));

    Calls linkCalls;
    upload(uploader, {unlinked}, linkCalls, 1);
    EXPECT_TRUE(linkCalls.failed(0));
    EXPECT_EQ(unlinked->state(), BriefingState::Finalized);
    EXPECT_TRUE(service().requests("PUT", QStringLiteral("/briefings/brf-nolink/finalize")).isEmpty());

    // The upload answer has no file guid; the package cannot be read; no definition version.
    Briefing *noFileGuid = finalised(QStringLiteral("brf-nofile"));
    Briefing *unreadable = finalised(QStringLiteral("brf-unreadable"));
    // Removes the packed file that finalised() wrote, so this briefing fails on reading, before
    // there is anything to send.
    QFile::remove(OVBriefingSynchronizerUpload::uploadFilePath(unreadable));
    Briefing *noDefinition = finalised(QStringLiteral("brf-nodef"));
    noDefinition->setBriefingDefinition(nullptr);
    Briefing *good = finalised(QStringLiteral("brf-good"));
    // The guid is a number here and not a string, which has to be treated as missing. It is given
    // once, and the checks below rely on noFileGuid making the first upload request: if another
    // briefing took this answer, the wrong one would fail.
    service().answer("POST", QStringLiteral("/file-upload"), LocalHttpResponse::json(QByteArray(R"({"guid":7})")), 1);
    Calls mixed;
    upload(uploader, {noFileGuid, unreadable, noDefinition, good}, mixed, 4);
    // Calls carry no briefing and may come in any order, so failures are counted and the states
    // then tell which briefings they belonged to.
    int failed = 0;
    for (int i = 0; i < mixed.count(); ++i)
        failed += mixed.failed(i) ? 1 : 0;
    EXPECT_EQ(failed, 3);
    for (Briefing *b : {noFileGuid, unreadable, noDefinition})
        EXPECT_EQ(b->state(), BriefingState::Finalized);
    EXPECT_EQ(good->state(), BriefingState::Archived);
    EXPECT_TRUE(service().requests("PUT", QStringLiteral("/briefings/brf-nodef/finalize")).isEmpty());

    // Nothing to upload still answers, once.
    Calls none;
    // With an empty list there is no request whose end could trigger the completion, yet a caller
    // waiting for it must still be released, without an error.
    upload(uploader, {}, none, 1);
    EXPECT_FALSE(none.failed(0));
}

// Checks which version guids an activation names, that a refusal reaches the completion, and that
// a lost network path stops the request before it is sent.
TEST_F(BriefingUploadTest, ActivationSendsTheVersionsAndNeedsTheNetwork)
{
    // A second-generation session whose token the identity provider grants.
    preferences()->setIsKeycloakAuthEnabled(true);
    preferences()->setKeycloakBaseURL(server.identityProvider().baseURL());
    preferences()->setOAuthClientID(server.identityProvider().clientID());
    OVAuthenticationController::sharedAuthenticationController()->setUser(QStringLiteral("jdoe"));
    OVAuthenticationController::sharedAuthenticationController()->setPassword(QStringLiteral("s3cret"));

    // Three briefings share the ovID brf-1 and so the same activate path; what tells them apart in
    // the request is the version guid.
    Briefing *merged = finalised(QStringLiteral("brf-1"));
    Briefing *source = finalised(QStringLiteral("brf-1"));
    // finalised() gives the same guid brf-1-v1 to each of the three, so this one is renamed. The
    // expected query then shows that the guid comes from a merged-from briefing and not from the
    // merged one itself; of the two, it is the one added last.
    source->setGuid(QStringLiteral("brf-1-merged-from"));
    merged->addMergedFromBriefingsObject(finalised(QStringLiteral("brf-1")));
    merged->addMergedFromBriefingsObject(source);
    Briefing *withoutDefinition = finalised(QStringLiteral("brf-2"));
    withoutDefinition->setBriefingDefinition(nullptr);
    ASSERT_TRUE(main->save());

    struct Case
    {
        // Without merged-from briefings, as in the second row, the briefing's own guid is sent:
        // brf-2-v1.
        Briefing *briefing;
        QString path;
        QString definitionVersion;
        QString briefingVersion;
    } cases[] = {
        {merged, QStringLiteral("/briefings/brf-1/activate"), QStringLiteral("def-1-v1"), QStringLiteral("brf-1-merged-from")},
        {withoutDefinition, QStringLiteral("/briefings/brf-2/activate"), QString(), QStringLiteral("brf-2-v1")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        OVBriefingSynchronizerUpload uploader;
        Calls calls;
        uploader.activateBriefingWithBriefing(c.briefing, calls.handler());
        ASSERT_TRUE(TestWait::until([&] { return calls.count() >= 1; }, 15000));
        EXPECT_FALSE(calls.failed(0)) << calls.text(0).toStdString();
        const LocalHttpRequest request = service().requests("PUT", c.path).value(0);
        EXPECT_EQ(request.queryItem(QStringLiteral("definitionversionguid")), c.definitionVersion);
        // An empty queryItem would look the same if the parameter were left out. This makes sure
        // that it is present, with an empty value, for the briefing without a definition.
        EXPECT_TRUE(request.query.contains(QStringLiteral("definitionversionguid=")));
        EXPECT_EQ(request.queryItem(QStringLiteral("briefingversionguid")), c.briefingVersion);
        // The token is granted by the identity provider during the test, so its presence is
        // checked and not a fixed text.
        EXPECT_FALSE(request.bearerToken().isEmpty());
    }
    // The server refuses: the completion hears it. Without a network path nothing is sent.
    service().answer("PUT", QStringLiteral("/briefings/brf-2/activate"), OperatorFault::status(403, "not yours"), 1);
    OVBriefingSynchronizerUpload refused;
    Calls refusedCalls;
    refused.activateBriefingWithBriefing(withoutDefinition, refusedCalls.handler());
    ASSERT_TRUE(TestWait::until([&] { return refusedCalls.count() >= 1; }, 15000));
    EXPECT_TRUE(refusedCalls.failed(0));

    // Reports that there is no path while the server itself keeps running, so the unchanged
    // request count below is due to the uploader's own check.
    OVNetworkPathMonitor::shared()->updatePath({false, false});
    TestWait::processEventsFor(50);
    // Taken over all requests of the server, so that a token request sent before the offline check
    // would be noticed as well.
    const int before = server.http().requestCount();
    OVBriefingSynchronizerUpload offline;
    Calls offlineCalls;
    offline.activateBriefingWithBriefing(merged, offlineCalls.handler());
    ASSERT_TRUE(TestWait::until([&] { return offlineCalls.count() >= 1; }, 15000));
    EXPECT_EQ(offlineCalls.text(0), "No Internet connectivity");
    EXPECT_EQ(server.http().requestCount(), before);
}

// Looks at requests as they are built, without sending them, and at which file names are accepted
// into the multipart header.
TEST_F(BriefingUploadTest, AttachmentRequestsAreGoldenAndNamesAreChecked)
{
    OVBriefingAttachmentUploader uploader;
    // The request is built only once an upload has started (it needs the upload's manager).
    EXPECT_FALSE(uploader.attachmentRequest("x", std::nullopt, QStringLiteral("a.erp"), QStringLiteral("brf-1")).has_value());
    // Called for its side effect: after this start attachmentRequest can build a request, which it
    // refused just before.
    uploader.uploadWithContent({}, std::nullopt, QStringLiteral("a.erp"), QStringLiteral("brf-1"), nullptr, nullptr);

    // The slash in brf/1 has to become %2F in the address; left as it is, it would split the id
    // into two path segments.
    const std::optional<OVURLRequest> request =
        uploader.attachmentRequest("ATTACHMENT", std::nullopt, QStringLiteral("working.erp"), QStringLiteral("brf/1"));
    ASSERT_TRUE(request.has_value());
    EXPECT_EQ(request->url().toString(QUrl::FullyEncoded), "http://briefing.acme.ops.example.test/briefings/brf%2F1/attachments/new-file");
    EXPECT_EQ(request->httpMethod(), "POST");
    EXPECT_EQ(request->timeoutInterval(), 60.0);
    EXPECT_EQ(request->valueForHTTPHeaderField(QStringLiteral("Authorization")), "Bearer token-1");
    // withBoundary() reads the boundary from a received request, so the header of the built
    // request is copied into one to reuse it.
    LocalHttpRequest asSent;
    asSent.headers.append({"Content-Type", request->valueForHTTPHeaderField(QStringLiteral("Content-Type")).toUtf8()});
    EXPECT_EQ(request->httpBody(), withBoundary(OperatorServer::fixture(QStringLiteral("briefings/attachment.multipart")), asSent));

    struct Case
    {
        const char *name;
        QString fileName;
        QByteArray contentType; // empty: refused
    } cases[] = {
        {"unknown extension", QStringLiteral("notes.qqq"), "application/octet-stream"},
        {"no extension", QStringLiteral("notes"), "application/octet-stream"},
        {"folder part", QStringLiteral("../notes.erp"), ""},
        {"quote", QStringLiteral("a\".erp"), ""},
        {"line break", QStringLiteral("a\r\nX-Evil: 1.erp"), ""},
        {"empty", QString(), ""},
    };
    // The refused names would change the meaning of the part's header: a quote ends the quoted
    // name early, and a line break would start a header line of its own. The "pdf" passed beside
    // the name does not alter the type: notes and notes.qqq both stay application/octet-stream.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<OVURLRequest> built = uploader.attachmentRequest("x", QStringLiteral("pdf"), c.fileName, QStringLiteral("brf-1"));
        ASSERT_EQ(built.has_value(), !c.contentType.isEmpty());
        if (built) {
            // The blank line ends the part's headers, so this also fixes that the type is the last
            // of them and that the content follows unchanged.
            EXPECT_TRUE(built->httpBody().contains("Content-Type: " + c.contentType + "\r\n\r\nx"));
        }
    }
}

// An upload outlives a synchronisation or a sign-out that deletes its briefing: it then has no
// briefing, and the file it sends keeps the name and path it was made with.
TEST_F(BriefingUploadTest, AnUploadWhoseBriefingIsDeletedHoldsNoBriefingButKeepsItsFile)
{
    Briefing *briefing = finalised(QStringLiteral("brf-gone"));
    const OVBriefingUploadObject object(briefing);
    // Read while the briefing still exists, to have something to compare with after the deletion.
    const QString name = object.fileName();
    const QString path = object.filePath();
    ASSERT_EQ(object.briefing(), briefing);
    // The briefing's server path has U260301080000; the name used for the upload carries the same
    // time with an F.
    EXPECT_TRUE(name.endsWith(QStringLiteral("F260301080000.zip"))) << name.toStdString();
    main->deleteObject(briefing);
    ASSERT_TRUE(main->save());
    // The object must notice the deletion and return null; a kept pointer would refer to a deleted
    // briefing.
    EXPECT_EQ(object.briefing(), nullptr);
    EXPECT_EQ(object.fileName(), name);
    EXPECT_EQ(object.filePath(), path);
}

} // namespace

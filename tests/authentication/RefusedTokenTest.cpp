#include "authentication/AuthenticationFixture.h"

#include "authentication/screens/OVLoginViewController.h"
#include "authentication/screens/OVSignInScreens.h"
#include "network/OVDownloadOperation.h"
#include "network/OVRequestBuilder.h"
#include "network/OVRequestManager.h"
#include "platform/foundation/OVClock.h"
#include "shell/OVAppRoot.h"
#include "support/operator/OperatorTokenCheck.h"
#include "sync/OVSynchronization.h"
#include "sync/OVSynchronizationManager.h"
#include "ui/OVSnackbarView.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMainWindow>
#include <QTemporaryDir>

namespace {

// What one request of a synchronisation run heard.
struct Answer
{
    std::atomic<bool> done{false};
    int status = 0;
    QString name;
    std::optional<OVError> error;
};

// A request for the token owner's details, sent as every second-generation request is: with the
// stored token as its bearer token, through a transfer manager.
class RefusedTokenTest : public AuthenticationFixture
{
protected:
    void TearDown() override
    {
        OVClock::setTimeSource({});
        AuthenticationFixture::TearDown();
    }

    // Signs in with the identity provider's password grant (the provider's tokens expire in two
    // hours; the refresh token is "refresh-1").
    QString signIn(bool passwordGrant)
    {
        useSecondGeneration(passwordGrant);
        storeCredentials();
        AuthOutcome granted;
        session()->acquireKeycloakAuthTokenWithUser(QStringLiteral("jdoe"), QStringLiteral("s3cret"), granted.tokens());
        EXPECT_TRUE(waitFor(granted));
        EXPECT_TRUE(granted.success) << granted.errorText().toStdString();
        return session()->token();
    }

    void askWhoIAm(Answer &answer)
    {
        OVURLRequest request = OVRequestBuilder::getBaseRequestWithToken(session()->token());
        request.setUrl(QUrl(QStringLiteral("http://%1/users/me").arg(server.serviceHost(QStringLiteral("identity")))));
        auto manager = std::make_shared<OVRequestManager>();
        manager->addWithRequest(request, [&answer](const OVResponse &response) {
            OVResponse validated = response;
            answer.error = validated.validate();
            answer.status = response.response() ? response.response()->statusCode() : 0;
            if (response.data())
                answer.name = QJsonDocument::fromJson(*response.data()).object().value(QStringLiteral("name")).toString();
            answer.done = true;
        });
        ASSERT_TRUE(TestWait::until([&answer] { return answer.done.load(); }, 15000));
    }

    QList<LocalHttpRequest> detailRequests() const
    {
        return const_cast<RefusedTokenTest *>(this)->server.identity().requestsTo(QStringLiteral("/users/me"));
    }
    QList<LocalHttpRequest> grants(const QString &type) const
    {
        QList<LocalHttpRequest> found;
        for (const LocalHttpRequest &request : const_cast<RefusedTokenTest *>(this)->server.identityProvider().requestsTo(QStringLiteral("token"))) {
            if (OperatorIdentityProvider::formOf(request).queryItemValue(QStringLiteral("grant_type")) == type)
                found << request;
        }
        return found;
    }
};

// A token that expires during a long run: the request it is refused for refreshes it once and
// repeats itself with the new one, and the run's remaining requests carry the new one.
TEST_F(RefusedTokenTest, AnExpiredTokenIsRefreshedOnceAndTheRequestRepeated)
{
    const QString first = signIn(false);
    ASSERT_FALSE(first.isEmpty());
    server.http().clearRequests();
    OperatorTokenCheck tokens(server.http());
    tokens.refuse(first);
    const QDateTime later = QDateTime::currentDateTimeUtc().addSecs(3 * 3600);
    OVClock::setTimeSource([later] { return later; });
    ASSERT_TRUE(session()->isAccessTokenExpired());

    Answer answer;
    askWhoIAm(answer);
    EXPECT_FALSE(answer.error) << answer.error->description().toStdString();
    EXPECT_EQ(answer.status, 200);
    EXPECT_EQ(answer.name, QStringLiteral("Jo Doe"));
    const QList<LocalHttpRequest> sent = detailRequests();
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(sent.at(0).bearerToken(), first.toUtf8());
    EXPECT_EQ(sent.at(1).bearerToken(), session()->token().toUtf8());
    EXPECT_NE(session()->token(), first);
    ASSERT_EQ(grants(QStringLiteral("refresh_token")).size(), 1);
    EXPECT_EQ(OperatorIdentityProvider::formOf(grants(QStringLiteral("refresh_token")).first()).queryItemValue(QStringLiteral("refresh_token")),
              QStringLiteral("refresh-1"));

    // The next request of the run goes out with the new token at once.
    Answer next;
    askWhoIAm(next);
    EXPECT_EQ(next.status, 200);
    EXPECT_EQ(detailRequests().size(), 3);
    EXPECT_EQ(grants(QStringLiteral("refresh_token")).size(), 1);
}

// A token the server refuses again after its renewal: no second renewal, no loop; the refusal is
// the answer, and its code is the run's authentication failure (the login screen comes up).
TEST_F(RefusedTokenTest, ASecondRefusalIsTheAnswer)
{
    const QString first = signIn(false);
    server.http().clearRequests();
    OperatorTokenCheck tokens(server.http());
    tokens.refuse(first);
    tokens.refuse(QStringLiteral("renewed-and-refused"));
    server.identityProvider().answer(
        "POST", QStringLiteral("token"),
        LocalHttpResponse::json(QByteArray(R"({"access_token":"renewed-and-refused","refresh_token":"refresh-9"})")));
    const QDateTime later = QDateTime::currentDateTimeUtc().addSecs(3 * 3600);
    OVClock::setTimeSource([later] { return later; });

    Answer answer;
    askWhoIAm(answer);
    EXPECT_EQ(answer.status, 401);
    ASSERT_TRUE(answer.error);
    EXPECT_EQ(answer.error->code(), 905);
    EXPECT_EQ(detailRequests().size(), 2);
    EXPECT_EQ(tokens.refusals(), 2);
    EXPECT_EQ(grants(QStringLiteral("refresh_token")).size(), 1);
}

// A token revoked before its time, while the app holds the password (the identity provider's
// password grant): a new grant, and the request succeeds the first time, not at the second tap.
TEST_F(RefusedTokenTest, ARevokedTokenIsGrantedAnewWithTheStoredPassword)
{
    const QString first = signIn(true);
    ASSERT_FALSE(session()->isAccessTokenExpired());
    server.http().clearRequests();
    OperatorTokenCheck tokens(server.http());
    tokens.refuse(first);

    Answer answer;
    askWhoIAm(answer);
    EXPECT_FALSE(answer.error) << answer.error->description().toStdString();
    EXPECT_EQ(answer.status, 200);
    EXPECT_EQ(detailRequests().size(), 2);
    EXPECT_EQ(grants(QStringLiteral("password")).size(), 1);
    EXPECT_TRUE(grants(QStringLiteral("refresh_token")).isEmpty());
    EXPECT_NE(session()->token(), first);
}

// A download refused for its token is written only from the repeated request: the refusal's
// text never reaches the file.
TEST_F(RefusedTokenTest, ARefusedDownloadKeepsOnlyTheRepeatedAnswer)
{
    const QString first = signIn(true);
    server.http().clearRequests();
    // The file's route stands behind the token check, as every service's does.
    server.http().addRoute(LocalHttpRoute::exact("GET", QStringLiteral("/files/manual.pdf"))
                               .onHost(server.serviceHost(QStringLiteral("documents")))
                               .respond(LocalHttpResponse::withStatus(200, "%PDF-1.4 manual")));
    OperatorTokenCheck tokens(server.http());
    tokens.refuse(first);
    QTemporaryDir folder;
    const QString target = folder.filePath(QStringLiteral("manual.pdf"));
    OVURLRequest request = OVRequestBuilder::getBaseRequestWithToken(session()->token());
    request.setUrl(QUrl(QStringLiteral("http://%1/files/manual.pdf").arg(server.serviceHost(QStringLiteral("documents")))));
    auto manager = std::make_shared<OVDataTransferManager>();
    std::atomic<bool> done{false};
    std::optional<OVError> failure;
    manager->createDownloadOperation(request, QUrl::fromLocalFile(target), nullptr,
                                     [&done, &failure](const OVDownloadResult &result) {
                                         failure = result.error();
                                         done = true;
                                     });
    ASSERT_TRUE(TestWait::until([&done] { return done.load(); }, 15000));
    EXPECT_FALSE(failure) << failure->description().toStdString();
    QFile file(target);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("%PDF-1.4 manual"));
    EXPECT_EQ(tokens.refusals(), 1);
}

// A run that ends as an authentication failure brings up the login screen, and every run's end
// is told in the snackbar: the app's window listens to both.
TEST_F(RefusedTokenTest, TheAppShowsTheLoginScreenAndTheSnackbarARunAsksFor)
{
    useFirstGeneration();
    preferences()->setSignedInUser(QString());
    QMainWindow window;
    window.resize(900, 640);
    window.show();
    OVAppRoot::fillWindowSeams(&window);
    OVSynchronization *run = OVSynchronizationManager::shared();

    Q_EMIT run->snackbarRequested(QStringLiteral("synchronization failed"));
    ASSERT_TRUE(TestWait::until([&window] { return !window.findChildren<OVSnackbarView *>().isEmpty(); }, 5000));
    Q_EMIT run->loginScreenRequested();
    ASSERT_TRUE(TestWait::until([] { return OVLoginViewController::lastPresented() && OVLoginViewController::lastPresented()->isVisible(); }, 5000));
    OVLoginViewController::lastPresented()->window()->close();
    TestWait::processEventsFor(20);
    OVSignInScreens::uninstall();
}

}

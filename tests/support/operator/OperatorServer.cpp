/*
 * Sets up the fake operator by pointing the application's proxy at the local HTTP server and then
 * building the services, which share that one server and tell their requests apart by host name.
 * The host name and the fixture folder belong to the whole process and sit behind one mutex;
 * everything else belongs to the instance. The destructor puts the earlier proxy back.
 */
#include "support/operator/OperatorServer.h"

#include "support/TestPaths.h"
#include "support/operator/OperatorFirstGenService.h"
#include "support/operator/OperatorIdentityProvider.h"
#include "support/operator/OperatorIdentityService.h"
#include "support/operator/OperatorUploadService.h"
#include "support/operator/OperatorChangesService.h"
#include "support/operator/OperatorNewsService.h"
#include "support/operator/OperatorNotificationService.h"
#include "support/operator/OperatorEnvironmentService.h"
#include "support/operator/OperatorBriefingService.h"
#include "support/operator/OperatorStatusService.h"
#include "support/operator/OperatorSystemFileService.h"

#include <QFile>
#include <QMutex>

namespace {
// Guards both the host and the fixture folder. It is not recursive, so code holding it must not
// call host() or fixture().
QMutex operatorServerHostMutex;
QString &operatorServerHost()
{
    // The reference leads to the shared string itself, so callers hold the mutex while they read
    // or assign it.
    static QString host = QStringLiteral("ops.example.test");
    return host;
}
QString &operatorServerFixtureFolder()
{
    static QString folder;
    return folder;
}
}

QString OperatorServer::host()
{
    QMutexLocker locker(&operatorServerHostMutex);
    return operatorServerHost();
}

void OperatorServer::setHost(const QString &host)
{
    QMutexLocker locker(&operatorServerHostMutex);
    // Set the host before making a server: the services are handed their host names during
    // construction, while serviceHost() reads the current value on each call.
    operatorServerHost() = host;
}

// The initializer list saves the current proxy before the body replaces it; m_http is declared
// first and so already exists when its port is read.
OperatorServer::OperatorServer(const QString &tenant)
    : m_tenant(tenant)
    , m_previousProxy(QNetworkProxy::applicationProxy())
{
    QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), m_http.port()));
    m_firstGeneration = std::make_unique<OperatorFirstGenService>(m_http, host());
    m_identity = std::make_unique<OperatorIdentityService>(m_http, serviceHost(QStringLiteral("identity")));
    m_identityProvider = std::make_unique<OperatorIdentityProvider>(m_http, QStringLiteral("sso.") + host());
    m_uploads = std::make_unique<OperatorUploadService>(m_http, host());
    m_changes = std::make_unique<OperatorChangesService>(m_http, m_tenant, host());
    m_environment = std::make_unique<OperatorEnvironmentService>(m_http, host(), serviceHost(QStringLiteral("environment")));
    m_briefings = std::make_unique<OperatorBriefingService>(m_http, serviceHost(QStringLiteral("briefing")));
    m_status = std::make_unique<OperatorStatusService>(m_http, host());
    // Every second-generation run asks for the system files: none by default.
    m_systemFiles = std::make_unique<OperatorSystemFileService>(m_http, serviceHost(QStringLiteral("systemfile")));
    // Gives {"files":[]}; without this call the list request would be answered with 404.
    m_systemFiles->setFiles(OperatorSystemFileService::fileList({}));
    m_news = std::make_unique<OperatorNewsService>(m_http, serviceHost(QStringLiteral("news")));
    m_notifications = std::make_unique<OperatorNotificationService>(m_http, serviceHost(QStringLiteral("notification")));
    // The identity service knows the tokens its identity provider issued.
    OperatorIdentityProvider *provider = m_identityProvider.get();
    // The provider is asked at each check, so tokens it issues after construction can be accepted
    // too.
    m_identity->acceptTokensWhere([provider](const QString &token) { return provider->issuedAccessTokens().contains(token); });
}

OperatorServer::~OperatorServer()
{
    // This body runs before the members are destroyed, so the proxy stops pointing at m_http while
    // that server still exists.
    QNetworkProxy::setApplicationProxy(m_previousProxy);
}

QString OperatorServer::serviceHost(const QString &service) const
{
    // With tenant "Acme" and the default host, "news" becomes "news.acme.ops.example.test".
    return QStringLiteral("%1.%2.%3").arg(service, m_tenant.toLower(), host());
}

void OperatorServer::setFixtureFolder(const QString &folder)
{
    QMutexLocker locker(&operatorServerHostMutex);
    operatorServerFixtureFolder() = folder;
}

QByteArray OperatorServer::fixture(const QString &relativePath)
{
    QString folder;
    {
        // Only the copy is made under the lock, which is released before the file is read.
        QMutexLocker locker(&operatorServerHostMutex);
        folder = operatorServerFixtureFolder();
    }
    if (folder.isEmpty())
        folder = TestPaths::dataFile(QStringLiteral("operator"));
    QFile file(folder + QLatin1Char('/') + relativePath);
    // A file that cannot be opened gives the same empty result as an empty file.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

#include "platform/keychain/OVSecretStore.h"
#include "platform/peersession/OVPeerSessionIdentity.h"
#include "preferences/OVKeychainItemWrapper.h"
#include "preferences/OVPreferences.h"
#include "support/AssembledApp.h"
#include "support/TestWait.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

// Set in the child run of the road below, which finds the private session bus in its environment.
const char *const secretServiceRoadChild = "ORVANTA_SECRET_SERVICE_ROAD_CHILD";

// A private D-Bus session with a real Secret Service on it: dbus-daemon, and gnome-keyring-daemon
// with its keyring unlocked, both keeping their files in a folder of their own (the desktop's,
// not the app's). Both go with the object.
//
// The bus starts no service on demand: with the system's session configuration, a call to the
// Secret Service before this daemon has taken its name starts a second daemon from the system's
// service file, which takes the name first, keeps its keyring under the real home and cannot make
// its login keyring without a prompt; this daemon then gives up the service ("another secret
// service is running") and no secret can be kept.
const char *const privateBusConfiguration = R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:tmpdir=%1</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";

class PrivateSecretService
{
public:
    PrivateSecretService()
    {
        QFile configuration(m_desktop.filePath(QStringLiteral("bus.conf")));
        if (!configuration.open(QIODevice::WriteOnly)
            || configuration.write(QString::fromLatin1(privateBusConfiguration).arg(m_desktop.path()).toUtf8()) < 0) {
            m_why = QStringLiteral("the bus configuration could not be written: ") + configuration.errorString();
            return;
        }
        configuration.close();
        m_bus.setProgram(QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")));
        m_bus.setArguments({QStringLiteral("--config-file=") + configuration.fileName(), QStringLiteral("--nofork"),
                            QStringLiteral("--print-address=1")});
        m_bus.start();
        if (!m_bus.waitForStarted(10000) || !TestWait::until([this] { return m_bus.canReadLine(); }, 10000)) {
            m_why = QStringLiteral("dbus-daemon did not start: ") + QString::fromUtf8(m_bus.readAllStandardError());
            return;
        }
        m_address = QString::fromUtf8(m_bus.readLine()).trimmed();
        QProcessEnvironment environment = this->environment();
        m_keyring.setProcessEnvironment(environment);
        m_keyring.setProgram(QStandardPaths::findExecutable(QStringLiteral("gnome-keyring-daemon")));
        m_keyring.setArguments({QStringLiteral("--foreground"), QStringLiteral("--unlock"), QStringLiteral("--components=secrets")});
        m_keyring.start();
        if (!m_keyring.waitForStarted(10000)) {
            m_why = QStringLiteral("gnome-keyring-daemon did not start (scripts/setup.sh installs gnome-keyring)");
            return;
        }
        // The login keyring's password, on standard input as a session manager hands it over.
        m_keyring.write("desktop-login");
        m_keyring.waitForBytesWritten(5000);
        m_keyring.closeWriteChannel();
        // Ready once the service keeps a secret in its default collection: the name is unknown on
        // the bus until the daemon has taken it, and the daemon answers there before it has made
        // the login keyring, which a loaded machine may take a while for.
        const bool answers = TestWait::until([this] {
            QProcess store;
            store.setProcessEnvironment(this->environment());
            store.start(QStandardPaths::findExecutable(QStringLiteral("secret-tool")),
                        {QStringLiteral("store"), QStringLiteral("--label=probe"), QStringLiteral("probe"), QStringLiteral("probe")});
            store.write("probe");
            store.closeWriteChannel();
            store.waitForFinished(5000);
            return store.exitStatus() == QProcess::NormalExit && store.exitCode() == 0;
        }, 20000);
        if (!answers)
            m_why = QStringLiteral("the Secret Service does not answer: ") + QString::fromUtf8(m_keyring.readAllStandardError());
    }
    ~PrivateSecretService()
    {
        for (QProcess *process : {&m_keyring, &m_bus}) {
            if (process->state() == QProcess::NotRunning)
                continue;
            process->terminate();
            if (!process->waitForFinished(5000)) {
                process->kill();
                process->waitForFinished(5000);
            }
        }
    }
    bool isRunning() const { return m_why.isEmpty(); }
    QString daemonOutput() { return QString::fromUtf8(m_keyring.readAllStandardError() + m_keyring.readAllStandardOutput() + m_bus.readAllStandardError()); }
    QString why() const { return m_why; }
    QString address() const { return m_address; }
    // The environment of a program of this desktop session.
    QProcessEnvironment environment() const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_address);
        environment.insert(QStringLiteral("HOME"), m_desktop.path());
        environment.insert(QStringLiteral("XDG_DATA_HOME"), m_desktop.filePath(QStringLiteral("data")));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_desktop.filePath(QStringLiteral("config")));
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), m_desktop.filePath(QStringLiteral("cache")));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_desktop.path());
        return environment;
    }
    // What secret-tool finds in the service, secrets included, for the items of this service.
    QByteArray itemsOf(const QString &service) const
    {
        QProcess search;
        search.setProcessEnvironment(environment());
        search.start(QStandardPaths::findExecutable(QStringLiteral("secret-tool")),
                     {QStringLiteral("search"), QStringLiteral("--all"), QStringLiteral("service"), service});
        if (!search.waitForFinished(10000))
            return "secret-tool: " + search.errorString().toUtf8();
        return search.readAllStandardOutput() + search.readAllStandardError();
    }

private:
    QTemporaryDir m_desktop;
    QProcess m_bus;
    QProcess m_keyring;
    QString m_address;
    QString m_why;
};

}

// A desktop session with a Secret Service: the second-generation password-form sign-in keeps the
// password, the tokens and the device's peer-session key there, and nothing secret under the
// app's home; the app says once which store it uses. The road runs in a child run of this
// program, so that its session bus is the private one from its first use on.
class SecretServiceRoad : public AssembledAppFixture
{
protected:
    void childRoad();
};

void SecretServiceRoad::childRoad()
{
    qunsetenv("ORVANTA_SECRET_BACKEND");
    OVSecretStore::resetSharedInstance();
    publishDemoContent();
    ASSERT_TRUE(startApp());
    ASSERT_EQ(OVSecretStore::sharedInstance()->backend(), OVSecretStore::Backend::SecretService);
    ASSERT_TRUE(signInByClicks()) << visibleAlerts().join('\n').toStdString();
    ASSERT_TRUE(synchroniseByClicks()) << lastRunOutcome().toStdString();
    OVPreferences *preferences = OVPreferences::sharedInstance();
    const QList<QByteArray> secrets = {password().toUtf8(), preferences->accessToken().toUtf8(), preferences->refreshToken().toUtf8()};
    for (const QByteArray &secret : secrets)
        ASSERT_FALSE(secret.isEmpty());
    quitApp();
    // What the app said while it ran: the store made afresh below says it again.
    const QString appLog = logText();
    // Kept in the service: a store made afresh reads them back.
    OVSecretStore::resetSharedInstance();
    EXPECT_EQ(OVSecretStore::sharedInstance()->secret(OVPreferences::secretServiceName(), QStringLiteral("accessToken")).value_or(QByteArray()),
              secrets.at(1));
    EXPECT_EQ(OVSecretStore::sharedInstance()->secret(OVPreferences::secretServiceName(), QStringLiteral("refreshToken")).value_or(QByteArray()),
              secrets.at(2));

    QStringList found;
    QDirIterator walk(appHome().rootPath(), QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (walk.hasNext()) {
        const QString path = walk.next();
        EXPECT_FALSE(path.contains(QLatin1String("/Library/Keychain/"))) << path.toStdString();
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QByteArray content = file.readAll();
        for (const QByteArray &secret : secrets) {
            if (content.contains(secret) || content.contains(secret.toBase64()))
                found << path + QStringLiteral(" holds ") + QString::fromUtf8(secret.left(4)) + QStringLiteral("...");
        }
        if (content.contains("PRIVATE KEY-----"))
            found << path + QStringLiteral(" holds a private key");
    }
    EXPECT_TRUE(found.isEmpty()) << found.join('\n').toStdString();
    EXPECT_EQ(appLog.count(QStringLiteral("Secrets are kept in the desktop Secret Service.")), 1) << appLog.toStdString();
    EXPECT_EQ(appLog.count(QStringLiteral("Secrets are kept in the app's encrypted secret files.")), 0);
}

TEST_F(SecretServiceRoad, ThePasswordFormsSignInKeepsEverySecretInTheServiceAndNoneUnderTheHome)
{
    if (qEnvironmentVariableIsSet(secretServiceRoadChild)) {
        childRoad();
        return;
    }
    PrivateSecretService service;
    ASSERT_TRUE(service.isRunning()) << service.why().toStdString();
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(secretServiceRoadChild), QStringLiteral("1"));
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), service.address());
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=SecretServiceRoad.ThePasswordFormsSignInKeepsEverySecretInTheServiceAndNoneUnderTheHome")});
    ASSERT_TRUE(child.waitForFinished(240000));
    const QString output = QString::fromUtf8(child.readAll());
    ASSERT_EQ(child.exitCode(), 0) << output.toStdString();
    ASSERT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << output.toStdString();

    // And the service holds them: the password and the tokens among the settings' secrets, the
    // peer-session key beside them.
    const QByteArray settings = service.itemsOf(OVPreferences::secretServiceName()) + service.itemsOf(OVKeychainItemWrapper::secretServiceName());
    EXPECT_TRUE(settings.contains(password().toUtf8())) << settings.toStdString() << service.daemonOutput().toStdString();
    EXPECT_TRUE(service.itemsOf(OVPeerSessionIdentity::secretService()).contains("PRIVATE KEY"))
        << service.itemsOf(OVPeerSessionIdentity::secretService()).toStdString();
}

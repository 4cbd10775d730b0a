// The demo operator server: the fake operator server of the tests with a small data set of its own,
// on 127.0.0.1 and a free port, for a person to try the app with (scripts/run.sh starts it and the
// app). It answers both generations and the identity provider under loopback names:
//   first generation        http://localhost:PORT
//   second generation       http://<service>.<tenant>.localhost:PORT  (identity, document, news, ...)
//   identity provider       http://sso.localhost:PORT/realms/crew/protocol/openid-connect
// It writes only into the data folder it is given:
//   content/                           the demo documents, packages and pages, made on the first start
//   managed-configuration.plist        the app's managed configuration for this server
//   address                            the server's address, once it listens
//   uploads/                           what the app sent: a finalised briefing, an eForm, their files
//                                      and the usage logs, one file per request
//   requests.log                       one line per request: time, method, host and path
// The user and password are demo values ("demo" / "orvanta" unless --user, --password or
// ORVANTA_DEMO_USER, ORVANTA_DEMO_PASSWORD say otherwise); they are printed on the terminal only.
//
//   orvanta_demo_server --data DIR [--tenant demo] [--user U] [--password P]
#include "support/operator/DemoDataSet.h"

#include "core/OVBundle.h"
#include "platform/crypto/OVCrypto.h"
#include "platform/foundation/OVPropertyList.h"
#include "support/operator/OperatorFirstGenService.h"
#include "support/operator/OperatorIdentityProvider.h"
#include "support/operator/OperatorIdentityService.h"
#include "support/operator/OperatorServer.h"
#include "support/operator/OperatorUploadService.h"

#include <QCommandLineParser>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QNetworkProxy>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSocketNotifier>
#include <csignal>
#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>

namespace {

const char *const demoDefaultUser = "demo";
const char *const demoDefaultPassword = "orvanta";

// The password as the first generation's sign-in sends it: enciphered with the app's shipped
// credential cipher (the same settings the app reads), so the first generation checks it too.
QString demoFirstGenerationPasswordText(const QString &password)
{
    const std::optional<QVariant> global = OVPropertyList::readFile(OVBundle::pathForResource(QStringLiteral("OrvantaGlobal.plist")));
    if (!global)
        return QString();
    const QVariantMap values = global->toMap();
    const QByteArray key = QByteArray::fromBase64(values.value(QStringLiteral("credentialCipherKey")).toString().toLatin1());
    const QByteArray iv = QByteArray::fromBase64(values.value(QStringLiteral("credentialCipherIV")).toString().toLatin1());
    if (key.isEmpty() || iv.isEmpty())
        return QString();
    const std::optional<QByteArray> cipher = OVCrypto::aesCbcEncrypt(key, iv, password.toUtf8());
    return cipher ? QString::fromLatin1(cipher->toBase64()) : QString();
}

bool demoWriteText(const QString &path, const QByteArray &text)
{
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size() && file.commit();
}

// SIGTERM and SIGINT end the event loop, so the server closes its port and the address file goes.
int demoSignalPipe[2] = {-1, -1};
void demoOnSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(demoSignalPipe[1], &byte, 1);
}

// The folder after --data on the command line, read before the application object exists.
QByteArray demoDataArgument(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        const QByteArray argument(argv[i]);
        if ((argument == "--data" || argument == "-data") && i + 1 < argc)
            return QByteArray(argv[i + 1]);
        if (argument.startsWith("--data="))
            return argument.mid(7);
    }
    return {};
}

// What the libraries below keep for themselves (font caches, settings, temporary files) goes
// into the data folder too: the server writes nothing anywhere else.
void demoKeepLibraryFilesIn(const QByteArray &dataFolder)
{
    if (dataFolder.isEmpty())
        return;
    const QString base = QDir(QString::fromLocal8Bit(dataFolder)).absolutePath();
    for (const auto &[variable, folder] : {std::pair{"XDG_CACHE_HOME", ".cache"}, std::pair{"XDG_CONFIG_HOME", ".config"},
                                           std::pair{"XDG_DATA_HOME", ".local"}, std::pair{"TMPDIR", ".tmp"}}) {
        const QString path = QDir(base).filePath(QString::fromLatin1(folder));
        QDir().mkpath(path);
        qputenv(variable, QFile::encodeName(path));
    }
    const QString runtime = QDir(base).filePath(QStringLiteral(".runtime"));
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
}

// Whether the request hands the operator something the crew made (its body is kept): a write
// to the briefing or eForm service, or the first generation's upload. Sign-in requests carry the
// password and are never among them.
bool demoKeepsBody(const LocalHttpRequest &request, const QString &tenant)
{
    if (request.method != "POST" && request.method != "PUT")
        return false;
    if (request.path == OperatorUploadService::path())
        return true;
    for (const QString &service : {QStringLiteral("briefing"), QStringLiteral("eform")}) {
        if (request.host.startsWith(service + QLatin1Char('.') + tenant + QLatin1Char('.')))
            return true;
    }
    return false;
}

// Keeps what the app sent in the data folder, so a user can see what a Finalize or an eForm sent:
// each request the server has recorded since the last call, one line in requests.log, and the
// body of an upload under uploads/.
class DemoRequestKeeper
{
public:
    DemoRequestKeeper(const QString &dataFolder, const QString &tenant)
        : m_uploads(QDir(dataFolder).filePath(QStringLiteral("uploads"))),
          m_log(QDir(dataFolder).filePath(QStringLiteral("requests.log"))), m_tenant(tenant)
    {
        QDir().mkpath(m_uploads);
        m_log.open(QIODevice::WriteOnly | QIODevice::Append);
    }

    void keepNew(const QList<LocalHttpRequest> &requests)
    {
        static const QRegularExpression unsafe(QStringLiteral("[^A-Za-z0-9._-]+"));
        for (; m_kept < requests.size(); ++m_kept) {
            const LocalHttpRequest &request = requests.at(m_kept);
            const QString time = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-hhmmss-zzz"));
            QByteArray line = time.toLatin1() + ' ' + request.method + ' ' + request.host.toUtf8() + request.path.toUtf8();
            if (demoKeepsBody(request, m_tenant)) {
                QString name = QStringLiteral("%1-%2-%3-%4%5").arg(time).arg(m_kept + 1).arg(QString::fromLatin1(request.method),
                                                                                            request.host.section(QLatin1Char('.'), 0, 0),
                                                                                            QString(request.path).replace(unsafe, QStringLiteral("_")));
                const QByteArray fileName = request.header("FileName");
                if (!fileName.isEmpty())
                    name += QLatin1Char('-') + QString::fromUtf8(fileName).replace(unsafe, QStringLiteral("_"));
                name = name.left(200);
                if (demoWriteText(QDir(m_uploads).filePath(name), request.body))
                    line += " -> uploads/" + name.toUtf8();
            }
            m_log.write(line + '\n');
        }
        m_log.flush();
    }

private:
    QString m_uploads;
    QFile m_log;
    QString m_tenant;
    qsizetype m_kept = 0;
};

} // namespace

int main(int argc, char **argv)
{
    demoKeepLibraryFilesIn(demoDataArgument(argc, argv));
    // PDFs are painted without a screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("orvanta_demo_server"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Demo operator server for Orvanta"));
    parser.addHelpOption();
    const QCommandLineOption dataOption(QStringLiteral("data"), QStringLiteral("The folder the server keeps its files in."),
                                        QStringLiteral("folder"));
    const QCommandLineOption tenantOption(QStringLiteral("tenant"), QStringLiteral("The tenant (default demo)."),
                                          QStringLiteral("name"), QStringLiteral("demo"));
    const QCommandLineOption userOption(QStringLiteral("user"), QStringLiteral("The demo user's name."), QStringLiteral("name"));
    const QCommandLineOption passwordOption(QStringLiteral("password"), QStringLiteral("The demo user's password."),
                                            QStringLiteral("password"));
    parser.addOptions({dataOption, tenantOption, userOption, passwordOption});
    parser.process(app);
    if (!parser.isSet(dataOption)) {
        std::fprintf(stderr, "orvanta_demo_server: --data FOLDER is needed\n");
        return 2;
    }
    const QString dataFolder = QDir(parser.value(dataOption)).absolutePath();
    const QString tenant = parser.value(tenantOption).toLower();
    auto pick = [&parser](const QCommandLineOption &option, const char *variable, const char *fallback) {
        if (parser.isSet(option))
            return parser.value(option);
        const QString fromEnvironment = qEnvironmentVariable(variable);
        return fromEnvironment.isEmpty() ? QString::fromLatin1(fallback) : fromEnvironment;
    };
    const QString user = pick(userOption, "ORVANTA_DEMO_USER", demoDefaultUser);
    const QString password = pick(passwordOption, "ORVANTA_DEMO_PASSWORD", demoDefaultPassword);
    if (!QDir().mkpath(dataFolder)) {
        std::fprintf(stderr, "orvanta_demo_server: cannot make %s\n", qPrintable(dataFolder));
        return 1;
    }

    DemoDataSet data(dataFolder);
    QString error;
    if (!data.prepare(&error)) {
        std::fprintf(stderr, "orvanta_demo_server: %s\n", qPrintable(error));
        return 1;
    }
    // Every name the server answers to is a loopback name, so the app reaches it directly.
    OperatorServer::setHost(QStringLiteral("localhost"));
    OperatorServer::setFixtureFolder(QStringLiteral(":/operator"));
    OperatorServer server(tenant);
    QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
    if (!server.isListening()) {
        std::fprintf(stderr, "orvanta_demo_server: cannot listen: %s\n", qPrintable(server.http().errorString()));
        return 1;
    }
    server.identity().acceptUser(user, password, user);
    server.identityProvider().acceptUser(user, password);
    server.firstGeneration().acceptUser(user, demoFirstGenerationPasswordText(password), tenant);
    data.publish(server, user);

    const quint16 port = server.http().port();
    const QString serverURL = QStringLiteral("http://localhost:%1").arg(port);
    const QString identityProviderURL =
        QStringLiteral("http://sso.localhost:%1/realms/crew/protocol/openid-connect").arg(port);
    const QString configurationPath = QDir(dataFolder).filePath(QStringLiteral("managed-configuration.plist"));
    const QString addressPath = QDir(dataFolder).filePath(QStringLiteral("address"));
    OVError writeError;
    if (!OVPropertyList::writeFile(
            DemoDataSet::managedConfiguration(serverURL, identityProviderURL, server.identityProvider().clientID(), tenant),
            configurationPath, OVPropertyList::Format::XML, &writeError)) {
        std::fprintf(stderr, "orvanta_demo_server: cannot write %s: %s\n", qPrintable(configurationPath), qPrintable(writeError.text()));
        return 1;
    }
    // The server answers on a thread of its own: what it records is kept from before anyone can
    // know its address, so no request comes before the keeper listens.
    DemoRequestKeeper keeper(dataFolder, tenant);
    QObject::connect(&server.http(), &LocalHttpServer::requestReceived, &app,
                     [&keeper, &server](const QByteArray &, const QString &) { keeper.keepNew(server.http().requests()); },
                     Qt::QueuedConnection);
    // Written last: whoever waits for it finds the configuration in place.
    if (!demoWriteText(addressPath, serverURL.toUtf8() + '\n')) {
        std::fprintf(stderr, "orvanta_demo_server: cannot write %s\n", qPrintable(addressPath));
        return 1;
    }

    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, demoSignalPipe) == 0) {
        std::signal(SIGTERM, demoOnSignal);
        std::signal(SIGINT, demoOnSignal);
    }
    QSocketNotifier signalNotifier(demoSignalPipe[0], QSocketNotifier::Read);
    QObject::connect(&signalNotifier, &QSocketNotifier::activated, &app, [] { QCoreApplication::quit(); });

    std::fprintf(stdout,
                 "Demo operator server on %s (tenant %s, second generation at <service>.%s.localhost:%u)\n"
                 "Managed configuration: %s\n"
                 "Sign in with user \"%s\" and password \"%s\"\n",
                 qPrintable(serverURL), qPrintable(tenant), qPrintable(tenant), unsigned(port), qPrintable(configurationPath),
                 qPrintable(user), qPrintable(password));
    std::fflush(stdout);
    const int result = app.exec();
    keeper.keepNew(server.http().requests());
    QFile::remove(addressPath);
    return result;
}

/*
 * Points the whole process at a temporary folder through environment variables and puts the old
 * values back afterwards. The constructor saves the variables, sets its own and then resets the
 * shared instances; the destructor resets them again before it restores the variables. Environment
 * and instances belong to the process, so a second home made while one is alive takes over both.
 * The fixture at the end wraps one home around each test.
 */
#include "support/TestAppHome.h"

#include "platform/foundation/OVOperationQueue.h"
#include "platform/foundation/OVPropertyList.h"
#include "platform/foundation/OVSharedInstance.h"

#include <QDir>
#include <QFile>

namespace {

// Only names in this list are saved and restored. A variable that this class or a test changes
// must be here, or its value leaks into later tests.
const char *const managedEnvironment[] = {
    "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME",
    "ORVANTA_SECRET_BACKEND", "ORVANTA_MANAGED_CONFIGURATION", "ORVANTA_LOG_QUIET",
    "ORVANTA_RESOURCES_DIR", "ORVANTA_TRANSFER_LOOPBACK",
    // Not set here (the app finds the build's own), but a test that points it elsewhere gets it back.
    "ORVANTA_PREPARED_DIR",
};

}

TestAppHome::TestAppHome()
{
    for (const char *name : managedEnvironment) {
        // Keeps unset apart from set but empty: no value here leads to qunsetenv() in the
        // destructor, an empty one to qputenv().
        std::optional<QByteArray> previous;
        if (qEnvironmentVariableIsSet(name))
            previous = qgetenv(name);
        m_savedEnvironment.append({QByteArray(name), previous});
    }
    const QString root = m_dir.path();
    for (const char *sub : {"data", "config", "cache"})
        QDir(root).mkpath(QString::fromLatin1(sub));
    // Paths go through encodeName() because the environment holds bytes in the file system's
    // encoding.
    qputenv("XDG_DATA_HOME", QFile::encodeName(dataHomePath()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(configHomePath()));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(cacheHomePath()));
    qputenv("ORVANTA_SECRET_BACKEND", "file");
    qputenv("ORVANTA_MANAGED_CONFIGURATION", QFile::encodeName(managedConfigurationPath()));
    qputenv("ORVANTA_LOG_QUIET", "1");
    // Device-to-device transfer stays on the loopback network unless a test says otherwise.
    qputenv("ORVANTA_TRANSFER_LOOPBACK", "1");
    // Comes after the variables are set, so that instances made from now on see this home.
    runResetHooks();
}

TestAppHome::~TestAppHome()
{
    // Singletons drop what they hold of this home while it still exists.
    runResetHooks();
    for (const auto &saved : m_savedEnvironment) {
        if (saved.second)
            qputenv(saved.first.constData(), *saved.second);
        else
            qunsetenv(saved.first.constData());
    }
}

QString TestAppHome::dataHomePath() const { return m_dir.filePath(QStringLiteral("data")); }
QString TestAppHome::configHomePath() const { return m_dir.filePath(QStringLiteral("config")); }
QString TestAppHome::cacheHomePath() const { return m_dir.filePath(QStringLiteral("cache")); }
QString TestAppHome::homePath() const { return dataHomePath() + QStringLiteral("/orvanta"); }

QString TestAppHome::filePath(const QString &relativePath) const
{
    // For "a/b.txt" this gives data/orvanta/a/b.txt under the temporary folder, while path() gives
    // a/b.txt directly under it.
    return homePath() + QLatin1Char('/') + relativePath;
}

QString TestAppHome::writeFile(const QString &relativePath, const QByteArray &bytes) const
{
    const QString target = path(relativePath);
    QFile file(target);
    // EXPECT rather than ASSERT, which needs a function returning void; the path is therefore
    // returned after a failure too. Missing parent folders are not created, so opening a file in
    // one fails.
    EXPECT_TRUE(file.open(QIODevice::WriteOnly)) << target.toStdString();
    EXPECT_EQ(file.write(bytes), bytes.size()) << target.toStdString();
    return target;
}

QString TestAppHome::writeScript(const QString &relativePath, const QByteArray &body) const
{
    // writeFile() has closed the file when it returns, so the script is completely written before
    // it becomes runnable.
    const QString target = writeFile(relativePath, "#!/bin/sh\n" + body + "\n");
    EXPECT_TRUE(QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)) << target.toStdString();
    return target;
}

void TestAppHome::useOwnResources()
{
    // No reset runs here, so call this before the code under test reads its resources.
    QDir().mkpath(resourcesPath());
    qputenv("ORVANTA_RESOURCES_DIR", QFile::encodeName(resourcesPath()));
}

QString TestAppHome::managedConfigurationPath() const
{
    return m_dir.filePath(QStringLiteral("managed/managed-configuration.plist"));
}

bool TestAppHome::writeManagedConfiguration(const QVariantMap &configuration, QString *errorText) const
{
    OVError error;
    if (OVPropertyList::writeFile(configuration, managedConfigurationPath(), OVPropertyList::Format::XML, &error))
        return true;
    // The text is written on failure alone; after a success the caller's string is unchanged.
    if (errorText)
        *errorText = error.description();
    return false;
}

void TestAppHome::removeManagedConfiguration() const
{
    QFile::remove(managedConfigurationPath());
}

int TestAppHome::addResetHook(std::function<void()> hook)
{
    // The hook outlives the home and the test that added it. If it captures objects of a test,
    // remove it by its token before they go away.
    return OVSharedInstances::addResetHook(std::move(hook));
}

void TestAppHome::removeResetHook(int token)
{
    OVSharedInstances::removeResetHook(token);
}

void TestAppHome::runResetHooks()
{
    // Work a test left running on a worker (a connection check, say) must not find the shared
    // instances it uses gone from under it.
    if (!OVOperationQueue::waitForExecutingOperations(5000))
        qWarning("TestAppHome: operations still running after 5 s; shared instances reset anyway");
    OVSharedInstances::resetAll();
}

void TestAppHomeFixture::SetUp()
{
    // A subclass with its own SetUp() must call this one first, since appHome() and homePath()
    // dereference the pointer without a check.
    m_appHome = std::make_unique<TestAppHome>();
    ASSERT_TRUE(m_appHome->isValid()) << "cannot create a temporary app home";
}

void TestAppHomeFixture::TearDown()
{
    // Dropped here and not in the destructor, so members of a derived test still exist while the
    // reset hooks run.
    m_appHome.reset();
}

QString TestAppHomeFixture::logText() const
{
    const QDir logs(homePath() + QStringLiteral("/Library/Private/Logs"));
    QString text;
    // Files are sorted by name, which gives their age only as far as the names sort by time. A
    // missing folder lists nothing, so the text is empty.
    for (const QFileInfo &info : logs.entryInfoList({QStringLiteral("*.log")}, QDir::Files, QDir::Name)) {
        QFile file(info.absoluteFilePath());
        if (file.open(QIODevice::ReadOnly))
            text += QString::fromUtf8(file.readAll());
    }
    return text;
}

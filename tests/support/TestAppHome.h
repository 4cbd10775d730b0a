#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QTemporaryDir>
#include <QVariantMap>
#include <functional>
#include <gtest/gtest.h>
#include <optional>

// Gives a test an app home of its own: a temporary folder with XDG_DATA_HOME, XDG_CONFIG_HOME
// and XDG_CACHE_HOME inside it, the file backend of the secret store, the managed configuration
// read from a file inside it (not created until a test writes it) and a quiet log. The previous
// environment comes back when the object goes away (ORVANTA_PREPARED_DIR too, which a test may
// point elsewhere: left alone, the app finds the build's prepared folder), and the folder is
// removed.
//
// Every shared instance of the app registers its reset when it is made (OVSharedInstance); the
// registry drops them all, latest made first, when a home is set up and again when it is torn
// down, so no test sees another's state. State that is not an instance registers a hook
// (addResetHook), which runs after the instances.
class TestAppHome
{
public:
    TestAppHome();
    ~TestAppHome();
    TestAppHome(const TestAppHome &) = delete;
    TestAppHome &operator=(const TestAppHome &) = delete;

    bool isValid() const { return m_dir.isValid(); }
    // The temporary folder that holds everything.
    QString rootPath() const { return m_dir.path(); }
    // The app home: $XDG_DATA_HOME/orvanta (the folder itself is left for the app to create).
    QString homePath() const;
    QString dataHomePath() const;
    QString configHomePath() const;
    QString cacheHomePath() const;
    // A path inside the app home.
    QString filePath(const QString &relativePath) const;
    // A path inside the temporary folder, beside the app home.
    QString path(const QString &relativePath) const { return m_dir.filePath(relativePath); }
    // Writes the bytes to a file of that name in the temporary folder (a test failure when it
    // cannot) and answers its path.
    QString writeFile(const QString &relativePath, const QByteArray &bytes) const;
    // Writes a shell script of that body (after its #! line) and makes it runnable by its owner
    // only; answers its path.
    QString writeScript(const QString &relativePath, const QByteArray &body) const;

    // Makes the app read its shipped resources (settings defaults, global file, tables) from a
    // folder of this home instead of the build's, so a test can write them as it likes.
    void useOwnResources();
    QString resourcesPath() const { return path(QStringLiteral("resources")); }

    // Where ORVANTA_MANAGED_CONFIGURATION points.
    QString managedConfigurationPath() const;
    // Writes the dictionary as the administrator's managed configuration (an XML plist).
    bool writeManagedConfiguration(const QVariantMap &configuration, QString *errorText = nullptr) const;
    void removeManagedConfiguration() const;

    // Registers a reset for the whole test process; returns a token for removeResetHook.
    static int addResetHook(std::function<void()> hook);
    static void removeResetHook(int token);
    // Drops every shared instance and runs the hooks: what a restart of the app starts from.
    static void runResetHooks();

private:
    QTemporaryDir m_dir;
    QList<QPair<QByteArray, std::optional<QByteArray>>> m_savedEnvironment;
};

// Base class for tests that need a fresh app home: class MyTest : public TestAppHomeFixture {}.
class TestAppHomeFixture : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;
    TestAppHome &appHome() { return *m_appHome; }
    const TestAppHome &appHome() const { return *m_appHome; }
    QString homePath() const { return m_appHome->homePath(); }
    // What the app wrote to its log files in this home, oldest file first.
    QString logText() const;

private:
    std::unique_ptr<TestAppHome> m_appHome;
};

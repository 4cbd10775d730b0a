#pragma once

#include "platform/foundation/OVPropertyList.h"
#include "platform/foundation/OVUserDefaults.h"
#include "platform/keychain/OVSecretStore.h"
#include "platform/logging/OVLog.h"
#include "preferences/OVLoggerProvider.h"
#include "preferences/OVPreferences.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// A fresh app home with its own shipped resources (settings-bundle defaults and global file) and
// its own managed-configuration file, so that every test starts as a first launch would.
class PreferencesFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_saved = {{"XDG_DATA_HOME", qgetenv("XDG_DATA_HOME")},
                   {"XDG_CONFIG_HOME", qgetenv("XDG_CONFIG_HOME")},
                   {"ORVANTA_RESOURCES_DIR", qgetenv("ORVANTA_RESOURCES_DIR")},
                   {"ORVANTA_SECRET_BACKEND", qgetenv("ORVANTA_SECRET_BACKEND")}};
        qputenv("XDG_DATA_HOME", path("data").toUtf8());
        qputenv("XDG_CONFIG_HOME", path("config").toUtf8());
        qputenv("ORVANTA_RESOURCES_DIR", resourcesPath().toUtf8());
        qputenv("ORVANTA_SECRET_BACKEND", "file");
        QDir().mkpath(resourcesPath() + QStringLiteral("/Settings.bundle"));
        OVUserDefaults::setManagedConfigurationPath(path("managed-configuration.plist"));
        resetSingletons();
    }

    void TearDown() override
    {
        resetSingletons();
        OVUserDefaults::setManagedConfigurationPath(QString());
        for (const auto &[name, value] : m_saved) {
            if (value.isNull())
                qunsetenv(name);
            else
                qputenv(name, value);
        }
    }

    static void resetSingletons()
    {
        OVLoggerProvider::resetShared();
        OVPreferences::resetSharedInstance();
        OVUserDefaults::resetStandardUserDefaults();
        OVSecretStore::resetSharedInstance();
    }

    // What the next start of the app sees: the same files, new objects.
    OVPreferences *restart()
    {
        resetSingletons();
        return OVPreferences::sharedInstance();
    }

    QString path(const QString &name) const { return m_dir.filePath(name); }
    QString resourcesPath() const { return m_dir.filePath(QStringLiteral("resources")); }
    QString settingsFilePath() const
    {
        return path("data") + QStringLiteral("/orvanta/Library/Preferences/com.orvanta.app.plist");
    }
    QByteArray settingsFileBytes() const
    {
        QFile file(settingsFilePath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    static void writePlist(const QString &file, const QVariant &value)
    {
        OVError error;
        ASSERT_TRUE(OVPropertyList::writeFile(value, file, OVPropertyList::Format::XML, &error))
            << error.description().toStdString();
    }

    void writeSettingsBundle(const QVariantMap &defaults)
    {
        QVariantList specifiers;
        specifiers << QVariantMap{{"Type", "PSGroupSpecifier"}, {"Title", "Group"}};
        for (auto it = defaults.cbegin(); it != defaults.cend(); ++it)
            specifiers << QVariantMap{{"Type", "PSTextFieldSpecifier"}, {"Key", it.key()}, {"DefaultValue", it.value()}};
        writePlist(resourcesPath() + QStringLiteral("/Settings.bundle/Root.plist"),
                   QVariantMap{{"PreferenceSpecifiers", specifiers}});
    }
    void writeGlobalFile(const QVariantMap &values) { writePlist(resourcesPath() + QStringLiteral("/OrvantaGlobal.plist"), values); }
    void writeManagedConfiguration(const QVariantMap &values) { writePlist(path("managed-configuration.plist"), values); }
    // The configuration file among the system files of the given server generation.
    void writeConfigurationFile(const QVariantMap &values, bool secondGeneration)
    {
        const QString folder = path("data") + (secondGeneration
                                                   ? QStringLiteral("/orvanta/Library/Private/SystemFiles/assets/configuration")
                                                   : QStringLiteral("/orvanta/Library/Private/Resources/configuration"));
        QDir().mkpath(folder);
        writePlist(folder + QStringLiteral("/configuration.plist"), values);
    }
    // Writes a value into the settings file as an older version or another writer would.
    void writeSettingsFile(const QVariantMap &values)
    {
        QDir().mkpath(QFileInfo(settingsFilePath()).path());
        writePlist(settingsFilePath(), values);
    }

    // Collects log lines while alive.
    struct LogCapture
    {
        LogCapture()
        {
            token = OVLog::addObserver([this](OVLog::Level, const QDateTime &, const QString &message) {
                lines << message;
            });
        }
        ~LogCapture() { OVLog::removeObserver(token); }
        bool contains(const QString &text) const
        {
            for (const QString &line : lines)
                if (line.contains(text))
                    return true;
            return false;
        }
        int token;
        QStringList lines;
    };

private:
    QTemporaryDir m_dir;
    std::vector<std::pair<const char *, QByteArray>> m_saved;
};

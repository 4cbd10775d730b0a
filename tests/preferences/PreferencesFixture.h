#pragma once

#include "platform/foundation/OVPropertyList.h"
#include "platform/foundation/OVUserDefaults.h"
#include "platform/keychain/OVSecretStore.h"
#include "preferences/OVLoggerProvider.h"
#include "preferences/OVPreferences.h"
#include "support/TestAppHome.h"
#include "support/TestLogCapture.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <memory>

// A fresh app home with its own shipped resources (settings-bundle defaults and global file) and
// its own managed-configuration file, so that every test starts as a first launch would.
class PreferencesFixture : public TestAppHomeFixture
{
protected:
    using LogCapture = TestLogCapture;

    void SetUp() override
    {
        TestAppHomeFixture::SetUp();
        appHome().useOwnResources();
        QDir().mkpath(resourcesPath() + QStringLiteral("/Settings.bundle"));
    }

    // What the next start of the app sees: the same files, new objects.
    OVPreferences *restart()
    {
        TestAppHome::runResetHooks();
        return OVPreferences::sharedInstance();
    }

    QString path(const QString &name) const { return appHome().path(name); }
    QString resourcesPath() const { return appHome().resourcesPath(); }
    QString settingsFilePath() const
    {
        return appHome().filePath(QStringLiteral("Library/Preferences/com.orvanta.app.plist"));
    }

    QByteArray settingsFileBytes() const
    {
        QFile file(settingsFilePath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    static void writePlist(const QString &file, const QVariant &value)
    {
        QDir().mkpath(QFileInfo(file).path());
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
    void writeManagedConfiguration(const QVariantMap &values) { writePlist(appHome().managedConfigurationPath(), values); }
    // The configuration file among the system files of the given server generation.
    void writeConfigurationFile(const QVariantMap &values, bool secondGeneration)
    {
        const QString folder = appHome().filePath(secondGeneration
                                                    ? QStringLiteral("Library/Private/SystemFiles/assets/configuration")
                                                    : QStringLiteral("Library/Private/Resources/assets/configuration"));
        QDir().mkpath(folder);
        writePlist(folder + QStringLiteral("/configuration.plist"), values);
    }
    // Writes a value into the settings file as an older version or another writer would.
    void writeSettingsFile(const QVariantMap &values)
    {
        QDir().mkpath(QFileInfo(settingsFilePath()).path());
        writePlist(settingsFilePath(), values);
    }
};

#pragma once

#include "appcore/OVModuleManager.h"
#include "appcore/OVOrvantaAppCore.h"
#include "appcore/OrvantaAppDelegate.h"
#include "core/OVAlertPresenter.h"
#include "core/OVAppCoreServices.h"
#include "documentation/search/OVIndexManager.h"
#include "model/OVPersistency.h"
#include "platform/application/OVApplication.h"
#include "platform/application/OVBackgroundTaskScheduler.h"
#include "platform/application/OVUserNotificationCenter.h"
#include "platform/foundation/OVClock.h"
#include "platform/foundation/OVDispatch.h"
#include "platform/foundation/OVPropertyList.h"
#include "platform/foundation/OVUserDefaults.h"
#include "platform/keychain/OVSecretStore.h"
#include "platform/logging/OVLog.h"
#include "preferences/OVLoggerProvider.h"
#include "preferences/OVPreferences.h"
#include "shell/OVAppRoot.h"
#include "store/OVPeerStoreManager.h"
#include "support/TestAppHome.h"
#include "support/TestLogCapture.h"
#include "support/TestWait.h"
#include "sync/OVEnvironmentVars.h"
#include "sync/OVServerStatusManager.h"
#include "sync/OVServerStatusManager20.h"
#include "sync/OVSynchronizationManager.h"
#include "transfer/devices/OVDeviceConnectionManager.h"
#include "transfer/devices/OVMultiPeerHandler.h"
#include "ui/OVThemeManager.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

// Records what the core would show the user, and answers confirmations as the test says.
class RecordingAlertPresenter : public OVAlertPresenter
{
public:
    struct Alert
    {
        QString title;
        QString message;
    };
    void showAlertWithTitle(const QString &title, const QString &message) override { alerts.append({title, message}); }
    void confirmWithTitle(const QString &title, const QString &message, const QString &, const QString &,
                          std::function<void(bool)> completion) override
    {
        confirmations.append({title, message});
        if (completion)
            completion(answer);
    }
    void showMessageAlertOnTop() override { ++banners; }

    bool hasAlertTitled(const QString &title) const
    {
        return std::any_of(alerts.cbegin(), alerts.cend(), [&](const Alert &a) { return a.title == title; });
    }

    QList<Alert> alerts;
    QList<Alert> confirmations;
    int banners = 0;
    bool answer = false;
};

using LogCapture = TestLogCapture;

// A fresh app home with its own shipped resources and managed-configuration file, every
// singleton of the core made anew, and a recording alert presenter installed.
class AppCoreFixture : public TestAppHomeFixture
{
protected:
    void SetUp() override
    {
        TestAppHomeFixture::SetUp();
        appHome().useOwnResources();
        // The seams as the app's root fills them; the core is then built without a window.
        OVAppRoot::fillSeams();
        OVAlertPresenter::setCurrent(&presenter);
    }

    void TearDown() override
    {
        OVAlertPresenter::setCurrent(nullptr);
        // Queued work of this test (deferred deletions, main-queue calls) runs before the shared
        // instances go.
        QCoreApplication::processEvents();
        OVClock::setTimeSource({});
        TestAppHomeFixture::TearDown();
    }

    QString path(const QString &name) const { return appHome().path(name); }
    QString resourcesPath() const { return appHome().resourcesPath(); }

    void writeManagedConfiguration(const QVariantMap &values)
    {
        QString errorText;
        ASSERT_TRUE(appHome().writeManagedConfiguration(values, &errorText)) << errorText.toStdString();
    }
    static void writeFile(const QString &file, const QByteArray &bytes)
    {
        QDir().mkpath(QFileInfo(file).path());
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
    }
    static QByteArray readFile(const QString &file)
    {
        QFile in(file);
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
    }

    static QVariantMap moduleEntry(const QString &className, const QString &name, const QVariant &enabled)
    {
        return {{QStringLiteral("class"), className},
                {QStringLiteral("name"), name},
                {QStringLiteral("title"), name.mid(6)},
                {QStringLiteral("enabled"), enabled}};
    }
    static QVariantList allModules()
    {
        return {moduleEntry("OVModuleHome", "moduleHome", "1"),
                moduleEntry("OVModuleBriefing", "moduleBriefing", "1"),
                moduleEntry("OVModuleDocumentation", "moduleDocumentation", "1"),
                moduleEntry("OVModuleEForms", "moduleEReporting", "0"),
                moduleEntry("OVModuleTransfer", "moduleTransfer", "1"),
                moduleEntry("OVModuleWebInterface", "moduleWebInterface", "1")};
    }

    static OVPreferences *preferences() { return OVPreferences::sharedInstance(); }
    static OVOrvantaAppCore *core() { return OVOrvantaAppCore::shared(); }

    // Runs the event loop until the condition holds or the time is up.
    static bool waitFor(const std::function<bool()> &condition, int milliseconds = 3000)
    {
        return TestWait::until(condition, milliseconds);
    }
    // Returns once everything queued to the main queue so far has run (it runs in order).
    static void drainEvents()
    {
        auto done = std::make_shared<bool>(false);
        OVDispatch::async([done] { *done = true; });
        waitFor([done] { return *done; });
        QCoreApplication::processEvents();
    }

    RecordingAlertPresenter presenter;
};

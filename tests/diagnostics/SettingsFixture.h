#pragma once

#include "core/OVAlertPresenter.h"
#include "core/OVPathUtilities.h"
#include "diagnostics/screens/OVDiagnosticsServices.h"
#include "preferences/OVLoggerProvider.h"
#include "preferences/OVPreferences.h"
#include "support/TestAppHome.h"
#include "support/TestWait.h"
#include "ui/OVThemeManager.h"

#include "core/OVLocalized.h"

#include <QApplication>
#include <QTimeZone>
#include <QDir>
#include <QFile>
#include <QWidget>
#include <gtest/gtest.h>

// Records each emission of a signal with its first argument (the tests link no Qt Test).
template <typename Sender, typename... Args>
class SignalRecorder
{
public:
    SignalRecorder(Sender *sender, void (Sender::*signal)(Args...))
    {
        QObject::connect(sender, signal, &m_context, [this](Args... args) {
            QList<QVariant> values{QVariant::fromValue(args)...};
            m_emissions.append(values);
        });
    }
    int count() const { return int(m_emissions.size()); }
    QList<QVariant> at(int index) const { return m_emissions.at(index); }
    QList<QList<QVariant>>::const_iterator begin() const { return m_emissions.cbegin(); }
    QList<QList<QVariant>>::const_iterator end() const { return m_emissions.cend(); }

private:
    QObject m_context;
    QList<QList<QVariant>> m_emissions;
};

// A fresh app home for the settings and diagnostics screens, with a presenter that answers the
// app's confirmations as the test says and records its alerts.
class SettingsFixture : public TestAppHomeFixture
{
protected:
    class Presenter : public OVAlertPresenter
    {
    public:
        void showAlertWithTitle(const QString &title, const QString &message) override { alerts << title + ": " + message; }
        void confirmWithTitle(const QString &title, const QString &, const QString &, const QString &,
                              std::function<void(bool)> completion) override
        {
            confirmations << title;
            if (completion)
                completion(answer);
        }
        void showMessageAlertOnTop() override {}
        QStringList alerts;
        QStringList confirmations;
        bool answer = true;
    };

    void SetUp() override
    {
        TestAppHomeFixture::SetUp();
        OVDiagnosticsServices::reset();
        OVAlertPresenter::setCurrent(&presenter);
        QDir().mkpath(OVLoggerProvider::logsFolderPath());
        QDir().mkpath(OVPathUtilities::applicationDocumentsFolderPath());
    }
    void TearDown() override
    {
        // Alerts the screens raised stay open otherwise.
        for (QWidget *window : QApplication::topLevelWidgets())
            window->close();
        QCoreApplication::processEvents();
        OVAlertPresenter::setCurrent(nullptr);
        OVDiagnosticsServices::reset();
        TestAppHomeFixture::TearDown();
    }

    static OVPreferences *preferences() { return OVPreferences::sharedInstance(); }

    // A log file as the logger names them; the name orders the files.
    static QString writeLogFile(const QString &day, const QByteArray &content)
    {
        const QString path = QDir(OVLoggerProvider::logsFolderPath()).filePath(QStringLiteral("orvanta-%1.log").arg(day));
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(content);
        return path;
    }

    static void useTheme(bool day)
    {
        if (day != OVThemeManager::sharedThemeManager()->isDayMode())
            OVThemeManager::sharedThemeManager()->nextTheme();
    }

    // Grabs a screen to ORVANTA_SCREENSHOT_DIR (when set) and answers whether it painted anything
    // other than one colour.
    static bool grabScreen(QWidget *screen, const QString &name)
    {
        screen->resize(540, 720);
        screen->show();
        QCoreApplication::processEvents();
        const QImage image = screen->grab().toImage();
        const QString folder = qEnvironmentVariable("ORVANTA_SCREENSHOT_DIR");
        if (!folder.isEmpty()) {
            QDir().mkpath(folder);
            image.save(QDir(folder).filePath(name + QStringLiteral(".png")));
        }
        const QRgb first = image.pixel(0, image.height() - 1);
        for (int y = 0; y < image.height(); y += 7) {
            for (int x = 0; x < image.width(); x += 7) {
                if (image.pixel(x, y) != first)
                    return true;
            }
        }
        return false;
    }

    Presenter presenter;
};

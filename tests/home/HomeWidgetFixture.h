/*
 * Sets up the surroundings in which the home widget tests run, with helpers to fill the store,
 * move time and wait for widget rows. SetUp hooks the test's own time and module list into shared
 * services, and TearDown takes them out again before the app home goes away. The add helpers only
 * insert objects into the main context, so a test calls save() once its data is complete. The
 * waiting helpers count a signal while the event loop turns, because rows arrive later and not as
 * a return value.
 */
#pragma once

#include "core/OVAppCoreServices.h"
#include "model/Briefing.h"
#include "model/Document.h"
#include "model/DocumentVersion.h"
#include "model/EReport.h"
#include "model/OVPersistency.h"
#include "module/OVModule.h"
#include "platform/foundation/OVClock.h"
#include "platform/foundation/OVNotificationCenter.h"
#include "platform/store/OVManagedObjectContext.h"
#include "support/TestAppHome.h"
#include "support/TestWait.h"
#include "ui/OVThemeManager.h"
#include "ui/OVUITheme.h"
#include "ui/OVWidgetTableViewController.h"

#include <QTimeZone>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

// A fresh app home with a real store file, the shipped themes (day in force), a clock the test
// moves, and the registry's module list as the app core services give it to the home screens.
class HomeWidgetFixture : public TestAppHomeFixture
{
protected:
    void SetUp() override
    {
        TestAppHomeFixture::SetUp();
        // The source reads the member at each call, so changing now changes the time. It captures
        // this and therefore has to be removed in TearDown.
        OVClock::setTimeSource([this] { return now; });
        OVThemeManager *themes = OVThemeManager::sharedThemeManager();
        themes->setCurrentTheme(themes->dayTheme());
        // Built afresh at each call, so modules that a test adds after SetUp are seen too. The
        // pointers are borrowed; the vector keeps ownership.
        OVAppCoreServices::current().modules = [this] {
            QList<OVModule *> list;
            for (const auto &module : modules)
                list << module.get();
            return list;
        };
        ASSERT_NE(mainContext(), nullptr);
    }
    void TearDown() override
    {
        // Work still queued in the event loop gets its turn here, while the modules and the test's
        // clock still exist.
        TestWait::processEventsFor(20);
        modules.clear();
        OVAppCoreServices::current().modules = {};
        OVClock::setTimeSource({});
        TestAppHomeFixture::TearDown();
    }

    static OVManagedObjectContext *mainContext() { return OVPersistency::sharedPersistency()->managedObjectContext(); }
    // The assertion returns from this helper only: a failed save marks the test as failed, but the
    // test's body goes on.
    static void save() { ASSERT_TRUE(mainContext()->save()); }

    void moveClock(qint64 milliseconds)
    {
        // The time has to change before the clock is told, so that whoever reacts to the call
        // reads the new value. No real time passes here.
        now = now.addMSecs(milliseconds);
        OVClock::timeDidChange();
    }

    static void switchTheme(bool night)
    {
        OVThemeManager *themes = OVThemeManager::sharedThemeManager();
        themes->setCurrentTheme(night ? themes->nightTheme() : themes->dayTheme());
        OVNotificationCenter::defaultCenter()->postNotification(QStringLiteral("colorSchemaChanged"));
        TestWait::processEventsFor(50);
    }

    // Shows the widget in a window and waits for the rows its appearance calculates.
    static bool showAndWaitForRows(OVWidgetTableViewController *widget, int timeoutMs = 10000)
    {
        int applied = 0;
        // Connected before show(), so that rows applied during the appearance itself are counted
        // too.
        auto connection = QObject::connect(widget, &OVWidgetTableViewController::widgetRowsApplied, [&] { ++applied; });
        widget->resize(420, 240);
        widget->show();
        const bool ok = TestWait::until([&] { return applied > 0 && !widget->isReloadingTable(); }, timeoutMs);
        // The lambda refers to the local counter, so it must be disconnected before the function
        // returns, after a timeout as well.
        QObject::disconnect(connection);
        return ok;
    }
    // Asks again and waits for the next rows.
    static bool reloadAndWait(OVWidgetTableViewController *widget, int timeoutMs = 10000)
    {
        // Counting starts at zero, so rows applied by an earlier calculation do not end this wait.
        int applied = 0;
        auto connection = QObject::connect(widget, &OVWidgetTableViewController::widgetRowsApplied, [&] { ++applied; });
        widget->reloadTableData();
        const bool ok = TestWait::until([&] { return applied > 0 && !widget->isReloadingTable(); }, timeoutMs);
        QObject::disconnect(connection);
        return ok;
    }
    static QStringList rowTexts(const QList<OVWidgetRow> &rows)
    {
        QStringList texts;
        for (const OVWidgetRow &row : rows)
            texts << row.number() + QLatin1Char('|') + row.prompt();
        return texts;
    }

    // A document with an optional last version: downloaded true, false or unset (invalid).
    Document *addDocument(const QString &id, const QString &name, bool withVersion, const QVariant &downloaded,
                          qint64 size = 0)
    {
        Document *document = Document::insertNewObjectInContext(mainContext());
        document->setOvUIID(id);
        // A null name leaves the attribute unset, while an empty but non-null string would be
        // stored. A size of 0 is not written either.
        if (!name.isNull())
            document->setDisplayName(name);
        if (size)
            document->setFileSize(size);
        if (withVersion) {
            DocumentVersion *version = DocumentVersion::insertNewObjectInContext(mainContext());
            version->setOvUIID(id + QStringLiteral("-v"));
            // An invalid variant leaves the flag unset, which tests treat as a case of its own
            // beside a stored false.
            if (downloaded.isValid())
                version->setIsDownloaded(downloaded);
            version->setDocument(document);
            document->addVersionsObject(version);
            document->setLastVersion(version);
        }
        return document;
    }
    Briefing *addBriefing(const QString &id, const QString &state, const QDateTime &departure = {})
    {
        Briefing *briefing = Briefing::insertNewObjectInContext(mainContext());
        briefing->setOvID(id);
        // The text is converted to a state here, whereas an EReport below takes its state text as
        // it is.
        briefing->setState(briefingStateFromText(state));
        if (departure.isValid())
            briefing->setScheduledTimeOfDeparture(departure);
        return briefing;
    }
    EReport *addEReport(const QString &id, const QString &state, const QDateTime &downloadedAt = {})
    {
        EReport *report = EReport::insertNewObjectInContext(mainContext());
        report->setOvUIID(id);
        report->setState(state);
        if (downloadedAt.isValid())
            report->setDownloadedAt(downloadedAt);
        return report;
    }

    QDateTime now = QDateTime(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC);
    std::vector<std::unique_ptr<OVModule>> modules;
};

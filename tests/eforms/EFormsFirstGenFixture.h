/*
 * Runs the eForms synchronisation module against a fake operator server inside the test process
 * and gathers what comes out of it. Set-up fixes the clock, signs in, attaches the form service,
 * starts the usage log and gives the module its delegate; runOnce then starts a run and pumps
 * events until the delegate's counter moves. Results are read from the main Core Data context,
 * from the log and from the sub-module states copied when the run ended. Tests advance time by
 * changing the clock value that the fixture's time source reads.
 */
#pragma once

#include "EFormsRecordFixture.h"

#include "authentication/OVAuthenticationController.h"
#include "eforms/OVEFormsSyncHooks.h"
#include "eforms/record/EReportUploadObject.h"
#include "eforms/synchronisation/OVSynchronizeEReports.h"
#include "eforms/synchronisation/OVSynchronizeEReportsDownload.h"
#include "eforms/synchronisation/OVSynchronizeEReportsUpload.h"
#include "model/CoreDataHelper.h"
#include "module/OVSynchronizeModuleDelegate.h"
#include "network/LogData.h"
#include "network/OVLogger.h"
#include "platform/foundation/OVClock.h"
#include "platform/network/OVNetworkPathMonitor.h"
#include "preferences/OVPreferences.h"
#include "support/TestSignIn.h"
#include "support/TestWait.h"
#include "support/operator/OperatorEFormFirstGenService.h"
#include "support/operator/OperatorServer.h"
#include "support/operator/OperatorUploadService.h"

#include <QCryptographicHash>
#include <atomic>
#include <memory>

// What the eForms synchronisation module tells its owner, with the sub-modules' states at the
// moment the run ended.
class EFormsRunOwner : public OVSynchronizeModuleDelegate
{
public:
    void synchronizeDidSynchWithError(OVSynchronizeModule *module, const std::optional<OVError> &error) override
    {
        // The cast is valid because the fixture sets this delegate on nothing but an
        // OVSynchronizeEReports.
        auto *run = static_cast<OVSynchronizeEReports *>(module);
        subStatesAtEnd = {run->synchronizeEReportsDownload()->syncState(), run->synchronizeEReportsUpload()->syncState()};
        errors.append(error);
        // Counted last: a waiter that sees the new count finds the error and the states already
        // stored.
        ++finished;
    }
    // Not counted, so a stopped run is seen as ended only through synchronizeDidSynchWithError.
    void synchronizeDidStopWithError(OVSynchronizeModule *, const std::optional<OVError> &) override {}
    void synchronizeWillSynchItem(OVSynchronizeModule *, const QVariant &) override {}
    void synchronizeDidSynchItem(OVSynchronizeModule *, const QVariant &, const std::optional<OVError> &) override {}

    std::atomic<int> finished{0};
    QList<std::optional<OVError>> errors;
    QPair<int, int> subStatesAtEnd;
};

// A fresh app home signed in as a first-generation user against the fake operator server, with
// its eForms list and file service, an eForms synchronisation module and a usage log running.
class EFormsFirstGenFixture : public EFormsRecordFixture
{
protected:
    void SetUp() override
    {
        EFormsRecordFixture::SetUp();
        ASSERT_TRUE(server.isListening());
        // The lambda reads the member at each call, so a test moves the module's clock by
        // assigning to it.
        OVClock::setTimeSource([this] { return now; });
        TestSignIn::signInFirstGeneration(OperatorServer::serverURL().toString());
        OVPreferences::sharedInstance()->setDefaultServerUrl(OperatorServer::serverURL().toString());
        service = std::make_unique<OperatorEFormFirstGenService>(server.http(), OperatorServer::host());
        OVLogger::sharedLogger()->start();
        module = std::make_unique<OVSynchronizeEReports>();
        module->setDelegate(&owner);
    }
    void TearDown() override
    {
        // Events are drained while the module still exists, and again after it is gone, so queued
        // callbacks run before the service they may talk to is removed.
        TestWait::processEventsFor(50);
        module.reset();
        TestWait::processEventsFor(30);
        // The hooks are shared by the whole process and may hold lambdas that capture this
        // fixture; left in place they would dangle in the next test. The time source is emptied
        // below for the same reason.
        OVEFormsSyncHooks::shared() = OVEFormsSyncHooks();
        service.reset();
        OVClock::setTimeSource({});
        EFormsRecordFixture::TearDown();
    }

    // One run to its end.
    void runOnce()
    {
        // Taken before the start, so a run that ends inside synchronize() is noticed too.
        const int before = owner.finished;
        module->activate();
        module->synchronize();
        // A timeout leaves only this helper; the calling test goes on and its own checks then
        // fail.
        ASSERT_TRUE(TestWait::until([&] { return owner.finished > before; }, 60000));
        // Extra time for late events, so that a second end report would show up in the owner's
        // count.
        TestWait::processEventsFor(100);
    }

    static QString md5(const QByteArray &bytes) { return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex()); }
    // A definition served with its file.
    QByteArray served(const QString &guid, const QString &name, const QString &serverPath, const QByteArray &bytes)
    {
        // The file and the hash come from the same bytes, so the download passes the digest check.
        // For a mismatch, call setFile and definition separately.
        service->setFile(serverPath, bytes);
        return OperatorEFormFirstGenService::definition(guid, name, serverPath, md5(bytes));
    }
    static EReport *definitionWithGuid(const QString &guid)
    {
        // Null when no template has the GUID. The object is looked up afresh on each call, which
        // matters after a run that may have deleted the earlier one.
        const QList<EReport *> found = CoreDataHelper::eReportWithGUID(guid, EReport::stateDefinition(), mainContext());
        return found.isEmpty() ? nullptr : found.first();
    }
    static QList<EReport *> templates() { return CoreDataHelper::eReportsWithState(EReport::stateDefinition(), mainContext()); }
    static void saveMain()
    {
        OVError error;
        ASSERT_TRUE(mainContext()->save(&error)) << qPrintable(error.description());
    }
    // The usage log's records of eForms, one line each with the values that do not change from
    // run to run; sorted, since transfers end in any order.
    static QStringList usageLog()
    {
        // Only these fields take part in the comparison with the golden file; adding one changes
        // the expected text.
        static const QList<LogData::Property> shown{LogData::logTypeString, LogData::fileItemID, LogData::fileName,
                                                    LogData::filePath, LogData::fileHash, LogData::status};
        QStringList lines;
        for (const LogData &record : OVLogger::sharedLogger()->lines()) {
            QStringList fields;
            for (LogData::Property property : shown)
                fields << LogData::propertyNames().at(property) + QLatin1Char('=') + record.value(property);
            // The folder and the device identifier differ between machines, so fixed marks replace
            // them before sorting.
            lines << fields.join(QLatin1Char('|'))
                         .replace(OVPathUtilities::orvantaEReportsFolderPath(), QStringLiteral("<eReports>"))
                         .replace(EReportUploadObject::vendorIdentifier(), QStringLiteral("<device>"));
        }
        lines.sort();
        return lines;
    }
    static QStringList statusesInLog()
    {
        QStringList statuses;
        for (const LogData &record : OVLogger::sharedLogger()->lines())
            statuses << record.value(LogData::status);
        return statuses;
    }
    void useServerStatus(qint64 uploadLogs, qint64 newContentEForms)
    {
        // The hook returns the fixture's own copy, so a reset by the module is visible to the test
        // afterwards.
        m_status = OVEFormsSyncHooks::ServerStatusCounts{uploadLogs, newContentEForms};
        OVEFormsSyncHooks &hooks = OVEFormsSyncHooks::shared();
        hooks.lastServerStatus = [this] { return m_status; };
        // Only the new-content count goes to zero; the log request count stays, and the call is
        // counted even when there is no status.
        hooks.resetNewContentEForms = [this] {
            ++resets;
            if (m_status)
                m_status->newContentEForms = 0;
        };
    }

    QDateTime now = QDateTime(QDate(2026, 3, 1), QTime(12, 0, 0), Qt::UTC);
    OperatorServer server;
    std::unique_ptr<OperatorEFormFirstGenService> service;
    std::unique_ptr<OVSynchronizeEReports> module;
    // Declared after the module and therefore destroyed before it, which is why TearDown releases
    // the module explicitly while its delegate is still alive.
    EFormsRunOwner owner;
    std::optional<OVEFormsSyncHooks::ServerStatusCounts> m_status;
    std::atomic<int> resets{0};
};

/*
 * Test support that runs the eForms synchronisation against a local fake server and records what a
 * run reports. A test builds version and definition objects, hands them to the service, then runs
 * the metadata phase followed by the transfer. Both phases answer through callbacks, so the
 * helpers process events until a flag or counter changes. Callback data is kept behind a mutex,
 * while the end counter is atomic so it can be polled without that lock.
 */
#pragma once

#include "EFormsRecordFixture.h"

#include "eforms/synchronisation/OVEFormsDownloadDelegate.h"
#include "eforms/synchronisation/OVEFormsSynchronizer.h"
#include "model/CoreDataHelper.h"
#include "platform/foundation/OVClock.h"
#include "preferences/OVPreferences.h"
#include "support/TestWait.h"
#include "support/operator/OperatorEFormService.h"
#include "support/operator/OperatorServer.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QUrlQuery>
#include <nlohmann/json.hpp>
#include <atomic>
#include <memory>

// Records what the eForms synchronizer reports to its module.
class EFormsRecorder : public OVEFormsDownloadDelegate
{
public:
    // Mutable so that the const errorsOf can lock it. The lists are public, so code reading them
    // directly must take this lock or wait until the run is over.
    mutable QMutex mutex;
    QStringList started;
    QList<QPair<QString, std::optional<OVError>>> finished; // display name, error
    QList<quint64> counts;
    // A counter rather than a flag, so transfer can tell one end from two.
    std::atomic<int> ends{0};

    void didStartDownloadingItem(EReport *item) override
    {
        QMutexLocker locker(&mutex);
        started.append(item->displayName());
    }
    void didChangeProgress(double, EReport *, quint64, quint64) override {}
    void didFinishDownloadingItem(EReport *item, const std::optional<OVError> &error) override
    {
        QMutexLocker locker(&mutex);
        // A null item is stored under an empty name, so its error is still recorded.
        finished.append({item ? item->displayName() : QString(), error});
    }
    void didChangeNumberOfDownloads(quint64 count) override
    {
        QMutexLocker locker(&mutex);
        counts.append(count);
    }
    void didChangeNumberOfConfirmDownloads(quint64, quint64) override {}
    void didFinishDownload() override { ++ends; }
    // Gives one entry per finish report, in order of arrival. A form that failed and then
    // succeeded yields its error text followed by "none"; one that did not finish yields an empty
    // list.
    QStringList errorsOf(const QString &name) const
    {
        QMutexLocker locker(&mutex);
        QStringList errors;
        for (const auto &[item, error] : finished) {
            if (item == name)
                errors.append(error ? error->text() : QStringLiteral("none"));
        }
        return errors;
    }
};

// A fresh app home signed in to the fake operator server with its eForms service, the clock at
// 1 March 2026 noon.
class EFormsSyncFixture : public EFormsRecordFixture
{
protected:
    void SetUp() override
    {
        EFormsRecordFixture::SetUp();
        ASSERT_TRUE(server.isListening());
        // The lambda reads the member on each call, so a test moves the clock by assigning now. It
        // captures this, hence TearDown must remove it.
        OVClock::setTimeSource([this] { return now; });
        OperatorServer::signInSecondGeneration();
        eforms = std::make_unique<OperatorEFormService>(server.http(), server.serviceHost(QStringLiteral("eform")));
    }
    void TearDown() override
    {
        TestWait::processEventsFor(30);
        // The service was built on server.http(), so it goes while the server still exists.
        eforms.reset();
        OVClock::setTimeSource({});
        EFormsRecordFixture::TearDown();
    }

    static QString md5(const QByteArray &bytes) { return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex()); }
    static QByteArray templateBytes(const QString &version) { return "template archive " + version.toUtf8(); }

    // One version of a template whose file the service hands out.
    QJsonObject version(const QString &definition, const QString &guid, const QString &createdAt)
    {
        // The guid also determines the content: "v1" gives "template archive v1", 19 bytes. Hash
        // and size come from the same bytes the service hands out, so they agree.
        const QByteArray bytes = templateBytes(guid);
        eforms->addFile(definition, guid, bytes);
        return QJsonObject{{QStringLiteral("guid"), guid},
                           {QStringLiteral("created_at"), createdAt},
                           {QStringLiteral("file_hash"), md5(bytes)},
                           {QStringLiteral("file_name"), guid + QStringLiteral(".zip")},
                           {QStringLiteral("file_size"), bytes.size()}};
    }
    static QJsonObject definition(const QString &guid, const QString &name, const QJsonArray &versions)
    {
        QJsonObject d{{QStringLiteral("guid"), guid}, {QStringLiteral("display_name"), name}};
        // With no versions the key is left out altogether, not sent as an empty array.
        if (!versions.isEmpty())
            d.insert(QStringLiteral("versions"), versions);
        return d;
    }
    void serveDefinitions(const QJsonArray &definitions)
    {
        eforms->setDefinitions(QJsonDocument(QJsonObject{{QStringLiteral("definitions"), definitions}}).toJson(QJsonDocument::Compact));
    }

    // The template list phase of a new synchronizer; its completion's error.
    std::optional<OVError> fetch(OVEFormsSynchronizer &synchronizer)
    {
        std::atomic<bool> done{false};
        std::optional<OVError> result;
        synchronizer.fetchMetadataWithProgressHandler({}, [&](const std::optional<OVError> &error) {
            // Stored before done is set, so whoever sees the flag also sees the finished result.
            result = error;
            done = true;
        });
        EXPECT_TRUE(TestWait::until([&] { return done.load(); }, 10000));
        TestWait::processEventsFor(20);
        return result;
    }
    // The transfer run; waits for its end and a little longer, to see a second end if one came.
    void transfer(OVEFormsSynchronizer &synchronizer, EFormsRecorder &recorder)
    {
        synchronizer.setDownloadDelegate(&recorder);
        synchronizer.transferEForms();
        EXPECT_TRUE(TestWait::until([&] { return recorder.ends.load() > 0; }, 15000));
        TestWait::processEventsFor(300);
        // Needs a fresh recorder for each run: ends is not reset here, so an earlier end would
        // satisfy the wait at once and break this count.
        EXPECT_EQ(recorder.ends.load(), 1) << "the run ends once";
    }
    // Metadata and transfer with a new synchronizer, as the module runs them.
    std::optional<OVError> runAll(EFormsRecorder &recorder)
    {
        OVEFormsSynchronizer synchronizer;
        const std::optional<OVError> error = fetch(synchronizer);
        // Runs even after a metadata error, which then takes precedence in the returned value.
        transfer(synchronizer, recorder);
        return error ? error : synchronizer.error();
    }

    static QList<EReport *> templates() { return CoreDataHelper::eReportsWithState(EReport::stateDefinition(), mainContext()); }
    static EReport *templateNamed(const QString &name)
    {
        for (EReport *report : CoreDataHelper::allEReportsInManagedObjectContext(mainContext())) {
            if (report->displayName() == name)
                return report;
        }
        return nullptr;
    }
    // ASSERT_TRUE leaves only this helper, so the calling test continues after a failed save.
    static void saveMain()
    {
        OVError error;
        ASSERT_TRUE(mainContext()->save(&error)) << qPrintable(error.description());
    }

    QDateTime now = QDateTime(QDate(2026, 3, 1), QTime(12, 0, 0), Qt::UTC);
    OperatorServer server;
    std::unique_ptr<OperatorEFormService> eforms;
};

#pragma once

#include "BriefingSectionFixture.h"

#include "authentication/OVAuthenticationController.h"
#include "briefings/sync/OVBriefingDownloadHandler.h"
#include "briefings/sync/OVBriefingDownloadManager20.h"
#include "briefings/sync/OVBriefingSynchronizer.h"
#include "model/BriefingDefinition.h"
#include "model/BriefingDescription.h"
#include "model/CoreDataHelper.h"
#include "model/OVPersistency.h"
#include "platform/foundation/OVClock.h"
#include "platform/network/OVNetworkPathMonitor.h"
#include "preferences/OVPreferences.h"
#include "support/TestWait.h"
#include "support/operator/OperatorBriefingService.h"
#include "support/operator/OperatorFault.h"
#include "support/operator/OperatorServer.h"

#include <QCryptographicHash>
#include <QMutex>
#include <atomic>
#include <nlohmann/json.hpp>

// The fake operator server with its briefing service, a second-generation session (tenant "acme",
// an access token, "Jo Doe" signed in), the app's own object store (OVPersistency, main context on
// this thread), the network path up and a clock the test sets. Packages are real: built from the
// flight folder fixture of BriefingStoreFixture.
class BriefingSyncFixture : public BriefingSectionFixture
{
protected:
    void SetUp() override
    {
        BriefingSectionFixture::SetUp();
        ASSERT_TRUE(server.isListening());
        OVClock::setTimeSource([this] { return now; });
        OVNetworkPathMonitor::shared()->setFollowsSystem(false);
        OVNetworkPathMonitor::shared()->updatePath({true, false});
        OVPreferences *preferences = OVPreferences::sharedInstance();
        // The session the requests are built from, as the app has it from its start.
        OVAuthenticationController::sharedAuthenticationController()->setTenant(QStringLiteral("acme"));
        preferences->setIsOAuthEnabled(true);
        preferences->setLastValidServerUrl(OperatorServer::serverURL().toString());
        preferences->setDefaultServerUrl(OperatorServer::serverURL().toString());
        preferences->setAccessToken(QStringLiteral("token-1"));
        preferences->setSignedInUser(QStringLiteral("Jo Doe"));
        main = OVPersistency::sharedPersistency()->managedObjectContext();
        ASSERT_NE(main, nullptr);
    }
    void TearDown() override
    {
        TestWait::processEventsFor(30);
        OVClock::setTimeSource({});
        BriefingSectionFixture::TearDown();
    }

    OperatorBriefingService &service() { return server.briefings(); }

    // The definition "def-1" with one production version, served by the second-generation
    // service with a package holding mapping.xml.
    void serveDefinition20()
    {
        const QString zip = scratch(QStringLiteral("definition20.zip"));
        ASSERT_TRUE(FixtureBuilders::writeZip(zip, {FixtureBuilders::ZipEntry::file("mapping.xml", mappingXml())}));
        const QByteArray bytes = FixtureBuilders::readFile(zip);
        const QString hash = QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
        service().setDefinitions(LocalHttpResponse::json(QByteArray::fromStdString(
            nlohmann::json{{"definitions",
                            {{{"guid", "def-1"},
                              {"name", "Standard"},
                              {"versions",
                               {{{"guid", "def-1-v1"}, {"state", "prod"}, {"file_name", "definition_1.zip"},
                                 {"file_hash", hash.toStdString()}}}}}}}}
                .dump())));
        service().setPackage(QStringLiteral("def-1-v1"), LocalHttpResponse::bytes(bytes));
    }
    static OVPreferences *preferences() { return OVPreferences::sharedInstance(); }

    // Runs the metadata run to its end and lets the main context take the saves.
    std::optional<OVError> readMetadata(OVBriefingSynchronizer &synchronizer)
    {
        std::atomic<bool> done{false};
        std::optional<OVError> result;
        synchronizer.readBriefingMetaDataWithCompletionHandler([&](const std::optional<OVError> &error) {
            result = error;
            done = true;
        });
        EXPECT_TRUE(TestWait::until([&] { return done.load(); }, 15000));
        TestWait::processEventsFor(30);
        return result;
    }

    Briefing *briefing(const QString &guid) const { return CoreDataHelper::briefingForGUID(guid, main); }
    BriefingDescription *description(const QString &ovID) const { return CoreDataHelper::briefingDescriptionForOVID(ovID, main); }

    // A real briefing package (zip of eff.dat and eff.lst) and its MD5, lower-case hex.
    struct Package
    {
        QByteArray bytes;
        QString md5;
    };
    Package makePackage(const QMap<QString, QByteArray> &files = flightFolderFiles())
    {
        static int counter = 0;
        const QString path = scratch(QStringLiteral("package-%1.zip").arg(++counter));
        EXPECT_TRUE(writePackage(path, packageParts(files)));
        Package package;
        package.bytes = FixtureBuilders::readFile(path);
        package.md5 = QString::fromLatin1(QCryptographicHash::hash(package.bytes, QCryptographicHash::Md5).toHex());
        return package;
    }

    // One version record of the briefings answer.
    static nlohmann::json versionRecord(const QString &guid, const QString &briefingGuid, const QString &hash,
                                        const QString &modified, const char *type = "full")
    {
        return {{"guid", guid.toStdString()},
                {"briefing_guid", briefingGuid.toStdString()},
                {"package_type", type},
                {"revision", "1"},
                {"file_name", QStringLiteral("%1_F260301080000.zip").arg(guid).toStdString()},
                {"file_hash", hash.toStdString()},
                {"created_at", modified.toStdString()},
                {"modified_at", modified.toStdString()}};
    }
    static nlohmann::json briefingRecord(const QString &guid, const nlohmann::json &versions)
    {
        return {{"guid", guid.toStdString()},
                {"definition_guid", "def-1"},
                {"flight_number", "XY123"},
                {"departure_airport_iata", "FRA"},
                {"arrival_airport_iata", "JFK"},
                {"master_user", {{"name", "Jo Doe"}}},
                // A single record in braces reaches here as the record itself.
                {"versions", versions.is_array() ? versions : nlohmann::json::array({versions})}};
    }
    void serveBriefings(const nlohmann::json &briefings)
    {
        service().setBriefings(LocalHttpResponse::json(QByteArray::fromStdString(nlohmann::json{{"briefings", briefings}}.dump())));
    }

    // Downloads the items with the second-generation manager and has each finished file checked
    // and set up in the main context, as the briefing module's package phase does. The errors of
    // the items, by position; empty text for an item that was set up.
    QStringList downloadAndSetUp(const QList<OVManagedObject *> &items)
    {
        auto manager = std::make_shared<OVBriefingDownloadManager20>();
        std::atomic<bool> finished{false};
        manager->setCompletionHandler([&finished](const std::optional<OVError> &) { finished = true; });
        QStringList errors(items.size());
        QList<std::shared_ptr<OVDataTransferOperation>> operations;
        for (qsizetype i = 0; i < items.size(); ++i) {
            OVManagedObject *item = items.at(i);
            auto operation = manager->makeDownload(item, nullptr, [this, item, i, &errors](const OVDownloadResult &result) {
                main->performBlockAndWait([&] {
                    OVError error;
                    if (!OVBriefingDownloadHandler::handleDownloadedItem(item, result, &error))
                        errors[i] = error.text().isEmpty() ? QStringLiteral("failed") : error.text();
                });
            });
            if (operation)
                operations.append(operation);
            else
                errors[i] = QStringLiteral("no request");
        }
        if (operations.isEmpty())
            return errors;
        manager->appendOperations(operations);
        EXPECT_TRUE(TestWait::until([&] { return finished.load(); }, 60000));
        TestWait::processEventsFor(20);
        return errors;
    }

    QDateTime now = QDateTime(QDate(2026, 3, 1), QTime(12, 0, 0), Qt::UTC);
    OperatorServer server;
    OVManagedObjectContext *main = nullptr;
};

/*
 * Opens a SQLite store in the test home before each test and puts a context over it, so that
 * briefings can be inserted and read back. Tests either expand a flight folder straight into a
 * briefing's working folder or turn the same files into a package file. For a package,
 * packageParts makes the two inner pieces and writePackage zips them together, and a test can
 * change either piece between the two calls. The base fixture is set up first and torn down last,
 * because the store file lies in its folder.
 */
#pragma once

#include "briefings/model/BriefingPackage.h"
#include "core/OVPathUtilities.h"
#include "model/Briefing.h"
#include "model/OVDatastoreModel.h"
#include "model/arinc/ArincEFF.h"
#include "platform/files/OVZipArchive.h"
#include "platform/store/OVManagedObjectContext.h"
#include "platform/store/OVPersistentStoreCoordinator.h"
#include "support/FixtureBuilders.h"
#include "support/TestAppHome.h"
#include "support/TestPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <memory>

// A real store file in the test app home, a main-queue context over it, and builders for briefing
// packages made from the project's own flight folder fixture.
class BriefingStoreFixture : public TestAppHomeFixture
{
protected:
    void SetUp() override
    {
        TestAppHomeFixture::SetUp();
        OVPathUtilities::createOrvantaFolders();
        coordinator = std::make_shared<OVPersistentStoreCoordinator>(OVDatastoreModel::currentModel());
        OVError error;
        ASSERT_TRUE(coordinator->addSQLiteStore(appHome().path(QStringLiteral("store.sqlite")),
                                                OVPersistentStoreCoordinator::JournalMode::WAL, false, &error))
            << error.description().toStdString();
        context = std::make_unique<OVManagedObjectContext>(OVManagedObjectContext::MainQueueConcurrencyType);
        context->setPersistentStoreCoordinator(coordinator);
    }

    void TearDown() override
    {
        // The limit is set through a static call, so it would outlast the test that changed it;
        // putting it to 0 here keeps one test's limit away from the next.
        BriefingPackage::setMaximumExpandedSize(0);
        // The context goes before the coordinator it works through, and both go before the base
        // class ends the test home that holds their store file.
        context.reset();
        coordinator.reset();
        TestAppHomeFixture::TearDown();
    }

    QString scratch(const QString &name) const { return appHome().path(name); }

    // The flight folder of the fixture: eff.xml and its documents, a subfolder, names that sort
    // capitals first.
    static QMap<QString, QByteArray> flightFolderFiles()
    {
        // QMap orders by key, not by the order written here: Attachments/a.txt, Zeta.txt,
        // dest.pdf, eff.xml, metar.xml, ofp.pdf.
        return {
            {QStringLiteral("eff.xml"), FixtureBuilders::readFile(TestPaths::dataFile(QStringLiteral("arinc/eff.xml")))},
            {QStringLiteral("ofp.pdf"), QByteArray("%PDF-1.4 operational flight plan\n%%EOF\n")},
            {QStringLiteral("metar.xml"), QByteArray("<metar>EDDF 050620Z 27010KT CAVOK</metar>")},
            {QStringLiteral("Zeta.txt"), QByteArray("capital first")},
            {QStringLiteral("dest.pdf"), QByteArray("%PDF-1.4 destination\n%%EOF\n")},
            {QStringLiteral("Attachments/a.txt"), QByteArray("inside a folder")},
        };
    }

    // Inserts without saving: a test that needs the briefing in the store file has to save the
    // context itself.
    Briefing *insertBriefing(const QString &hash, const QString &name = QStringLiteral("XY123 FRA-JFK"))
    {
        Briefing *briefing = Briefing::insertNewObjectInContext(context.get());
        briefing->setPackageHash(hash);
        briefing->setDisplayName(name);
        briefing->setState(BriefingState::Ready);
        return briefing;
    }

    // A briefing with an expanded flight folder written straight into its EFF working folder.
    Briefing *briefingWithFlightFolder(const QString &hash, const QMap<QString, QByteArray> &files = flightFolderFiles())
    {
        Briefing *briefing = insertBriefing(hash);
        const QString effFolder = BriefingPackage::effWorkingFolderPath(briefing);
        // EXPECT rather than ASSERT, because ASSERT returns without a value and does not compile
        // in a function that returns a pointer.
        EXPECT_TRUE(FixtureBuilders::writeTree(effFolder, files));
        EXPECT_TRUE(BriefingPackage::readEFFDataAtPath(briefing, effFolder));
        return briefing;
    }

    // The pieces of a package, built by hand so that tests can spoil any of them.
    struct PackageParts
    {
        QByteArray dat;
        QByteArray lst;
    };

    PackageParts packageParts(const QMap<QString, QByteArray> &files = flightFolderFiles())
    {
        // Counts on through the whole test process, so two calls in one test write to parts-1 and
        // parts-2 and do not mix their files.
        static int counter = 0;
        const QString folder = scratch(QStringLiteral("parts-%1").arg(++counter));
        EXPECT_TRUE(FixtureBuilders::writeTree(folder + QStringLiteral("/eff"), files));
        const QString dat = folder + QStringLiteral("/eff.dat");
        // The archive is written beside the eff folder, not into it, so it is not among the files
        // being packed.
        EXPECT_TRUE(OVZipArchive::zipFolder(folder + QStringLiteral("/eff"), dat));
        PackageParts parts;
        parts.dat = FixtureBuilders::readFile(dat);
        // The list is made from the folder and the finished eff.dat, so zipping has to come first.
        // A test that changes dat afterwards keeps a list made for the old bytes.
        parts.lst = BriefingPackage::hashListForFolder(folder + QStringLiteral("/eff"), dat);
        return parts;
    }

    static bool writePackage(const QString &path, const PackageParts &parts,
                             const QList<FixtureBuilders::ZipEntry> &extra = {})
    {
        QList<FixtureBuilders::ZipEntry> entries{FixtureBuilders::ZipEntry::file("eff.lst", parts.lst),
                                                 FixtureBuilders::ZipEntry::file("eff.dat", parts.dat)};
        // Extra entries follow the two standard ones and are not compared with them, so a test can
        // also add a second entry of the same name.
        entries += extra;
        return FixtureBuilders::writeZip(path, entries);
    }

    // Declared before the context: members are destroyed in reverse order, so the context goes
    // first even without TearDown.
    std::shared_ptr<OVPersistentStoreCoordinator> coordinator;
    std::unique_ptr<OVManagedObjectContext> context;
};

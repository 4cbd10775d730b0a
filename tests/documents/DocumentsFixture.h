/*
 * Gives each test its own SQLite store in the test home, one managed object context over it and a
 * clock that stands still. The helpers insert linked folders, documents and versions into that
 * context, with names and hashes derived from the ids they are given. Objects stay in memory until
 * a test saves; saveAndReset() also empties the context, so later fetches have to read the file.
 * Teardown lets go of the context before the coordinator it works on.
 */
#pragma once
// A real store file in a temporary app home, a fixed clock and fresh preferences.

#include "model/Document.h"
#include "model/DocumentVersion.h"
#include "model/Folder.h"
#include "model/OVDatastoreModel.h"
#include "platform/foundation/OVClock.h"
#include "platform/foundation/OVUserDefaults.h"
#include "platform/store/OVManagedObjectContext.h"
#include "platform/store/OVPersistentStoreCoordinator.h"
#include "preferences/OVPreferences.h"
#include "support/TestAppHome.h"

#include <gtest/gtest.h>
#include <memory>

class DocumentsFixture : public TestAppHomeFixture
{
protected:
    void SetUp() override
    {
        TestAppHomeFixture::SetUp();
        const QDateTime fixed = now;
        // Captures a copy of the time, so the source does not depend on the fixture, and a test
        // can install a later one to move the clock.
        OVClock::setTimeSource([fixed] { return fixed; });
        coordinator = std::make_shared<OVPersistentStoreCoordinator>(OVDatastoreModel::currentModel());
        coordinator->addSQLiteStore(appHome().path(QStringLiteral("test.sqlite")), OVPersistentStoreCoordinator::JournalMode::WAL, true);
        context = std::make_unique<OVManagedObjectContext>();
        context->setPersistentStoreCoordinator(coordinator);
    }
    void TearDown() override
    {
        context.reset();
        coordinator.reset();
        OVClock::setTimeSource({});
        TestAppHomeFixture::TearDown();
    }

    // Saves and forgets every object, so that what follows is read from the file.
    void saveAndReset()
    {
        OVError error;
        ASSERT_TRUE(context->save(&error)) << error.description().toStdString();
        // Object pointers obtained before this call must not be used afterwards; fetch the objects
        // again.
        context->reset();
    }

    Folder *folder(const QString &id, Folder *parent = nullptr, bool group = false)
    {
        Folder *f = Folder::insertNewObjectInContext(context.get());
        f->setFolderID(id);
        f->setFolderName(id);
        f->setFolderMenuName(id);
        f->setDocumentGroup(group);
        if (parent)
            f->setParentFolder(parent);
        return f;
    }

    Document *document(const QString &id, Folder *parent = nullptr)
    {
        Document *d = Document::insertNewObjectInContext(context.get());
        d->setFileID(id);
        // The id "D" gives the file name "D.pdf", so a document is a PDF unless the test changes
        // it. No display name is set.
        d->setFileName(id + QStringLiteral(".pdf"));
        if (parent)
            d->setParentFolder(parent);
        return d;
    }

    DocumentVersion *version(Document *d, const QString &number, const QString &revision = {}, bool makeLast = true)
    {
        DocumentVersion *v = DocumentVersion::insertNewObjectInContext(context.get());
        v->setVersion(number);
        if (!revision.isEmpty())
            v->setRevisionNumber(revision);
        // Version 1 of document "D" gets "hash-D-1". Hashes therefore differ between versions
        // until a test makes two of them share a file.
        v->setFileHash(QStringLiteral("hash-%1-%2").arg(d->fileID(), number));
        d->addVersionsObject(v);
        // With the default, each call moves the last version on to the one just made.
        if (makeLast)
            d->setLastVersion(v);
        return v;
    }

    // Takes fractions of an hour: 0.5 gives 11:30 on the fixed day.
    QDateTime hoursAgo(double h) const { return now.addMSecs(qint64(-h * 3600000.0)); }

    const QDateTime now = QDateTime(QDate(2026, 6, 15), QTime(12, 0), Qt::UTC);
    std::shared_ptr<OVPersistentStoreCoordinator> coordinator;
    std::unique_ptr<OVManagedObjectContext> context;
};

/*
 * Each test starts with the app folders created and the shared store and index database confirmed
 * to exist. The add helpers insert objects into the shared context and leave them unsaved, so a
 * test calls save() when it needs them stored before an indexer runs. runIndexer() then blocks
 * until the run is over, and the two id helpers query the same index database that the index
 * manager hands out.
 */
#pragma once
// The object store and the index database of a temporary app home, with helpers that store real
// files as downloaded documentation versions and eForms, run indexers and read the marks back.

#include "core/OVPathUtilities.h"
#include "documentation/search/OVFullTextQuery.h"
#include "documentation/search/OVIndexDatabase.h"
#include "documentation/search/OVIndexManager.h"
#include "documentation/search/OVQueuedModuleIndexer.h"
#include "model/Document.h"
#include "model/DocumentVersion.h"
#include "model/EReport.h"
#include "model/LinkListItem.h"
#include "model/OVPersistency.h"
#include "platform/foundation/OVOperationQueue.h"
#include "platform/store/OVManagedObjectContext.h"
#include "support/TestAppHome.h"
#include "support/TestPaths.h"
#include "support/TestWait.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPdfWriter>
#include <gtest/gtest.h>

class FullTextSearchFixture : public TestAppHomeFixture
{
protected:
    void SetUp() override
    {
        TestAppHomeFixture::SetUp();
        OVPathUtilities::createOrvantaFolders();
        context = OVPersistency::sharedPersistency()->managedObjectContext();
        // A failed ASSERT in SetUp() makes GoogleTest skip the test body, so the helpers can use
        // context without a null check.
        ASSERT_NE(context, nullptr);
        ASSERT_NE(OVIndexManager::sharedIndexManager()->indexDatabase(), nullptr);
    }

    // Asks the index manager on each call instead of keeping a pointer, so a test sees the
    // manager's current database.
    std::shared_ptr<OVIndexDatabase> database() { return OVIndexManager::sharedIndexManager()->indexDatabase(); }

    // A downloaded document whose last version's stored file is a copy of source.
    DocumentVersion *addDocument(const QString &name, const QString &fileName, const QString &source,
                                 const QString &appType = {})
    {
        // The name doubles as file ID, display name and part of the hash: "Asn" gives the hash
        // "hashAsn". Give each document in a test its own name.
        Document *document = Document::insertNewObjectInContext(context);
        document->setFileID(name);
        document->setDisplayName(name);
        document->setFileName(fileName);
        // An empty type leaves the attribute as insertion set it, which is not the same as storing
        // an empty string.
        if (!appType.isEmpty())
            document->setAppType(appType);
        DocumentVersion *version = DocumentVersion::insertNewObjectInContext(context);
        version->setVersion(QStringLiteral("1"));
        version->setVersionInfoText(QStringLiteral("Edition"));
        version->setFileHash(QStringLiteral("hash") + name);
        document->addVersionsObject(version);
        document->setLastVersion(version);
        version->setIsDownloaded(true);
        const qint64 size = QFileInfo(source).size();
        document->setFileSize(size);
        version->setFileSize(size);
        // QFile::copy() refuses to overwrite, so a file left at this path would make the copy
        // fail.
        QFile::remove(version->filePath());
        EXPECT_TRUE(QFile::copy(source, version->filePath())) << source.toStdString();
        return version;
    }

    EReport *addEForm(const QString &name, const QString &archive, const QString &remark = {})
    {
        EReport *form = EReport::insertNewObjectInContext(context);
        form->setDisplayName(name);
        if (!remark.isEmpty())
            form->setUserRemark(remark);
        // A file hash names the archive only when it is an MD5 digest.
        form->setFileHash(QString::fromLatin1(QCryptographicHash::hash(name.toUtf8(), QCryptographicHash::Md5).toHex()));
        // Nothing is removed first, so the copy fails if a file already stands at the archive
        // path.
        EXPECT_TRUE(QFile::copy(archive, form->localURL_()));
        return form;
    }

    LinkListItem *addLink(const QString &name, const QString &comment = {})
    {
        LinkListItem *link = LinkListItem::insertNewObjectInContext(context);
        link->setDisplayName(name);
        if (!comment.isEmpty())
            link->setLinkComment(comment);
        return link;
    }

    // The ASSERT leaves only this function. A test goes on after a failed save, though it is
    // marked as failed.
    void save() { ASSERT_TRUE(context->save()); }

    // Runs one indexing run to its end; the marks are in the main context afterwards.
    void runIndexer(OVQueuedModuleIndexer &indexer)
    {
        indexer.startIndexing();
        // The state alone is not enough: operations may still be queued when it reads Finished, so
        // the queue must be empty too.
        ASSERT_TRUE(TestWait::until([&] {
            return indexer.indexState() == OVModuleIndexer::Finished && indexer.indexQueue()->operationCount() == 0;
        }, 60000));
        // Gives events that are still pending on this thread a chance to be delivered before the
        // caller reads the marks.
        TestWait::processEventsFor(20);
    }

    // Takes a raw match expression, while kindIdsFor() turns plain text into a prefix phrase. No
    // value means the query failed and is reported with its error; an empty list is a valid answer
    // without matches.
    QStringList idsFor(const QString &matchExpression)
    {
        OVError error;
        const std::optional<QStringList> ids = database()->matchingIds(matchExpression, {}, &error);
        EXPECT_TRUE(ids.has_value()) << error.description().toStdString();
        return ids.value_or(QStringList());
    }

    QStringList kindIdsFor(const QString &indexType, const QString &searchText)
    {
        OVError error;
        const std::optional<QStringList> ids
            = database()->matchingIdsOfKind(indexType, OVFullTextQuery::prefixPhrase(searchText), {}, &error);
        EXPECT_TRUE(ids.has_value()) << error.description().toStdString();
        return ids.value_or(QStringList());
    }

public:
    // A PDF of the given pages, with selectable text.
    static void writePdf(const QString &path, const QStringList &pages)
    {
        QPdfWriter writer(path);
        QPainter painter(&writer);
        // The painter opens the first page itself, so three texts need only two newPage() calls.
        for (int i = 0; i < pages.size(); ++i) {
            if (i > 0)
                writer.newPage();
            painter.setFont(QFont(QStringLiteral("DejaVu Sans"), 14));
            // The point is the start of the baseline in device units. This overload does not wrap,
            // so keep each page's text to one short line.
            painter.drawText(QPointF(200, 400), pages.at(i));
        }
        painter.end();
    }

protected:
    // Borrowed from the shared persistency and null until SetUp() has run.
    OVManagedObjectContext *context = nullptr;
};

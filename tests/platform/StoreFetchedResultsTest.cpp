// The fetched-results controller: sections and change reports after saves.
#include "platform/store/OVFetchedResultsController.h"
#include "platform/store/OVManagedObject.h"
#include "platform/store/OVManagedObjectContext.h"
#include "platform/store/OVManagedObjectModel.h"
#include "platform/store/OVPersistentStoreCoordinator.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
// Writes each callback as one line of text, so a test can compare the whole sequence, order
// included. Changes are written with the number of their type: in the expectations below 1 is an
// insert, 2 a delete, 3 a move and 4 an update.
struct Recorder : OVFetchedResultsControllerDelegate
{
    QStringList events;
    void controllerWillChangeContent(OVFetchedResultsController *) override { events << QStringLiteral("will"); }
    void controllerDidChangeSection(OVFetchedResultsController *, const OVFetchedResultsSectionInfo &s, int index, ChangeType type) override
    {
        events << QStringLiteral("section %1 %2 %3").arg(type).arg(index).arg(s.name());
    }
    void controllerDidChangeObject(OVFetchedResultsController *, OVManagedObject *o, const OVIndexPath &from, ChangeType type, const OVIndexPath &to) override
    {
        // The form is "type title from>to", each place as section.row. A place that does not exist
        // reads -1.-1, so "1 a -1.-1>0.0" is an insert of "a" at the top.
        events << QStringLiteral("%1 %2 %3.%4>%5.%6").arg(type).arg(o->valueForKey(QStringLiteral("title")).toString())
                      .arg(from.section).arg(from.row).arg(to.section).arg(to.row);
    }
    void controllerDidChangeContent(OVFetchedResultsController *) override { events << QStringLiteral("did"); }
};
}

TEST(StoreFetchedResultsTest, ReportsInsertsMovesUpdatesAndDeletes)
{
    QTemporaryDir dir;
    auto model = std::make_shared<OVManagedObjectModel>(QStringLiteral("1"));
    model->addEntity(QStringLiteral("Doc"))
        .addAttribute(QStringLiteral("title"), OVAttributeDescription::Type::String)
        .addAttribute(QStringLiteral("group"), OVAttributeDescription::Type::String)
        .addAttribute(QStringLiteral("note"), OVAttributeDescription::Type::String);
    model->addEntity(QStringLiteral("Other")).addAttribute(QStringLiteral("x"), OVAttributeDescription::Type::String);
    ASSERT_TRUE(model->finalize());
    auto coordinator = std::make_shared<OVPersistentStoreCoordinator>(model);
    ASSERT_TRUE(coordinator->addSQLiteStore(dir.filePath(QStringLiteral("f.sqlite")), OVPersistentStoreCoordinator::JournalMode::WAL, true));
    OVManagedObjectContext main;
    main.setPersistentStoreCoordinator(coordinator);
    auto add = [&](OVManagedObjectContext &c, const char *title, const char *group) {
        OVManagedObject *d = c.insertNewObjectForEntityForName(QStringLiteral("Doc"));
        d->setValueForKey(QString::fromLatin1(title), QStringLiteral("title"));
        d->setValueForKey(QString::fromLatin1(group), QStringLiteral("group"));
        return d;
    };
    OVManagedObject *b = add(main, "b", "A");
    add(main, "c", "A");
    OVManagedObject *d = add(main, "d", "A");
    ASSERT_TRUE(main.save());

    OVFetchRequest request(QStringLiteral("Doc"));
    // The group comes first because it also names the sections: sorted this way, the objects of
    // one section stand together.
    request.setSortDescriptors({OVSortDescriptor(QStringLiteral("group")), OVSortDescriptor(QStringLiteral("title"))});
    OVFetchedResultsController controller(request, &main, QStringLiteral("group"));
    Recorder recorder;
    controller.setDelegate(&recorder);
    ASSERT_TRUE(controller.performFetch());
    ASSERT_EQ(controller.sections().size(), 1);
    // The saved titles b, c, d take rows 0 to 2 of the only section.
    EXPECT_EQ(controller.indexPathForObject(d), OVIndexPath(0, 2));

    // A child inserts "a"; the main context saves: one insert at the top.
    OVManagedObjectContext child(OVManagedObjectContext::PrivateQueueConcurrencyType);
    child.setParentContext(&main);
    child.performBlockAndWait([&] {
        add(child, "a", "A");
        ASSERT_TRUE(child.save());
    });
    // The child's save reaches only the main context; the controller watches that one, and the
    // report is expected after its own save.
    ASSERT_TRUE(main.save());
    QCoreApplication::processEvents();
    // The insert pushes b, c, d to rows 1 to 3, yet objects that are merely shifted are not
    // reported.
    EXPECT_EQ(recorder.events, (QStringList{QStringLiteral("will"), QStringLiteral("1 a -1.-1>0.0"), QStringLiteral("did")}));

    // "b" renamed to "e" moves to the end; "d" changes a field that doesn't move it: an update.
    recorder.events.clear();
    b->setValueForKey(QStringLiteral("e"), QStringLiteral("title"));
    d->setValueForKey(QStringLiteral("seen"), QStringLiteral("note"));
    ASSERT_TRUE(main.save());
    // Rows a, b, c, d become a, c, d, e. "d" slides from row 3 to 2 only because "b" left its
    // place above, so it is an update that carries both places; "e" goes from row 1 to 3 by its
    // own change and is a move.
    EXPECT_EQ(recorder.events, (QStringList{QStringLiteral("will"), QStringLiteral("4 d 0.3>0.2"), QStringLiteral("3 e 0.1>0.3"), QStringLiteral("did")}));

    // Moving to a new group makes a section; deleting reports a delete.
    recorder.events.clear();
    d->setValueForKey(QStringLiteral("B"), QStringLiteral("group"));
    ASSERT_TRUE(main.deleteObject(b));
    ASSERT_TRUE(main.save());
    // The new section is announced before the objects. "From" places count in the old rows a, c,
    // d, e and "to" places in the new sections, so "d" goes from 0.2 to 1.0, and "e" is reported
    // from 0.3 although "d" above it leaves too.
    EXPECT_EQ(recorder.events, (QStringList{QStringLiteral("will"), QStringLiteral("section 1 1 B"), QStringLiteral("2 e 0.3>-1.-1"),
                                            QStringLiteral("3 d 0.2>1.0"), QStringLiteral("did")}));
    EXPECT_EQ(controller.sections().size(), 2);

    // A save of another entity says nothing.
    recorder.events.clear();
    main.insertNewObjectForEntityForName(QStringLiteral("Other"));
    ASSERT_TRUE(main.save());
    // Not even the will and did pair is sent when no fetched entity changed.
    EXPECT_TRUE(recorder.events.isEmpty());
}

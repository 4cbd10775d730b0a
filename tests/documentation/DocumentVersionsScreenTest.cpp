// A document's versions screen in its navigation stack, tapped as a person would: version order,
// headers, opening and coming back, versions that are not on the device, and the rows' lines.
#include "core/OVAlertPresenter.h"
#include "core/OVPathUtilities.h"
#include "documentation/screens/OVDocumentViewControllerDelegate.h"
#include "documentation/screens/list/OVDocumentContentListView.h"
#include "documentation/screens/list/OVDocumentListProgressView.h"
#include "documentation/screens/versions/DetailDocumentViewController.h"
#include "documentation/screens/versions/DetailDocumentViewControllerDelegate.h"
#include "documentation/screens/versions/DocumentViewCell.h"
#include "documentation/screens/versions/VersionTableViewCell.h"
#include "model/Document.h"
#include "model/DocumentVersion.h"
#include "model/OVPersistency.h"
#include "platform/store/OVManagedObjectContext.h"
#include "support/TestAppHome.h"
#include "support/TestWait.h"
#include "ui/OVNavigationController.h"
#include "ui/OVTableView.h"
#include "ui/OVThemeManager.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

// One object takes all three roles the screen reports to, so openings, closings, viewer requests
// and alerts land in a single list in order of arrival and a test can compare the whole sequence.
// Callbacks these tests don't look at are left empty.
struct VersionsScreenRecorder : DetailDocumentViewControllerDelegate, OVDocumentViewControllerDelegate, OVAlertPresenter
{
    QStringList events;
    QWidget *viewer = nullptr;
    // Borrowed from the fixture and set by open(). A version can be selected only after that,
    // because didSelectDocumentVersion uses it without a null check.
    OVNavigationController *navigation = nullptr;
    void didOpenVersion(DocumentVersion *v) override { events << QStringLiteral("open ") + v->version(); }
    void didCloseVersion(DocumentVersion *v) override { events << QStringLiteral("close ") + v->version(); }
    void didSelectDocumentVersion(DocumentVersion *v, OVNavigationController *, QWidget *, const QString &) override
    {
        events << QStringLiteral("viewer ") + v->version();
        // The viewer covers the screen as the split screen pushes it.
        viewer = new QWidget;
        // Pushed without animation, so the stack has changed before the tap returns to the test.
        navigation->pushViewController(viewer, false);
    }
    void didSelectDetailDocument(Document *, const QIcon &) override {}
    QString appTypeForDocument(Document *) override { return {}; }
    void showConfirmationAlertForDocument(Document *) override {}
    void executeConfirmDocument(Document *) override {}
    void switchViewToViewMode(qint64, std::function<void()>) override {}
    // Drops the title and keeps the message, so tests compare the wording alone.
    void showAlertWithTitle(const QString &, const QString &message) override { events << QStringLiteral("alert ") + message; }
    void confirmWithTitle(const QString &, const QString &, const QString &, const QString &, std::function<void(bool)>) override {}
    void showMessageAlertOnTop() override {}
};

class DocumentVersionsScreenTest : public TestAppHomeFixture
{
protected:
    void SetUp() override
    {
        TestAppHomeFixture::SetUp();
        // Comes before any call of version(), which writes files: QFile::open does not create
        // missing directories.
        OVPathUtilities::createOrvantaFolders();
        context = OVPersistency::sharedPersistency()->managedObjectContext();
        OVAlertPresenter::setCurrent(&recorder);
        document = Document::insertNewObjectInContext(context);
        document->setDisplayName(QStringLiteral("Flight Crew Operating Manual"));
        document->setFileName(QStringLiteral("fcom.pdf"));
    }
    void TearDown() override
    {
        // The stack goes first, while the recorder its screen reports to is still the current
        // presenter and the base fixture is still set up.
        navigation.reset();
        // The recorder is a member of this fixture and dies with it, so it must not stay
        // registered for the next test.
        OVAlertPresenter::setCurrent(nullptr);
        TestAppHomeFixture::TearDown();
    }
    // Dates count back from a fixed noon UTC, so the order never depends on the clock: daysAgo 30
    // gives 2026-01-30. The downloaded flag and the file on disk are set independently, which lets
    // a test build a version marked as downloaded whose file is absent.
    DocumentVersion *version(const QString &name, const QString &revision, int daysAgo, bool downloaded, bool withFile = true)
    {
        DocumentVersion *v = DocumentVersion::insertNewObjectInContext(context);
        v->setVersion(name);
        v->setVersionInfoText(QStringLiteral("Edition ") + name);
        v->setRevisionNumber(revision);
        v->setFileHash(QStringLiteral("hash") + name);
        v->setModifiedDate(QDateTime(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC).addDays(-daysAgo));
        v->setIsDownloaded(downloaded);
        document->addVersionsObject(v);
        // The version made last becomes the last version, whatever its date. Tests that use the
        // document's own row depend on this call order.
        document->setLastVersion(v);
        if (withFile) {
            QFile file(v->filePath());
            // EXPECT rather than ASSERT, because a fatal assertion needs a function returning void
            // and this one returns the version.
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("%PDF-1.4\n");
        }
        return v;
    }
    // Saves what the test has built and shows the screen on a fresh stack. Delegates are in place
    // before the document is set and the screen is pushed, so no report is lost. Versions added
    // afterwards need another setDocument().
    DetailDocumentViewController *open()
    {
        EXPECT_TRUE(context->save());
        // A plain widget forms the bottom of the stack, so the screen under test is a pushed one,
        // as in use.
        auto *root = new QWidget;
        navigation = std::make_unique<OVNavigationController>(root);
        recorder.navigation = navigation.get();
        screen = new DetailDocumentViewController;
        screen->setDelegate(&recorder);
        screen->setDocumentViewControllerDelegate(&recorder);
        screen->setDocument(document);
        navigation->pushViewController(screen, false);
        navigation->resize(600, 700);
        navigation->show();
        TestWait::processEventsFor(30);
        return screen;
    }
    // Section 0 holds the document's own row and section 1 its versions. The result is null if the
    // cell is of another class.
    VersionTableViewCell *versionRow(int row) const
    {
        return qobject_cast<VersionTableViewCell *>(screen->tableView()->cellForRowAtIndexPath(OVIndexPath(1, row)));
    }
    QString badge() const
    {
        QWidget *header = screen->tableView()->headerViewForSection(1);
        QLabel *count = header ? header->findChild<QLabel *>(QStringLiteral("countLabel")) : nullptr;
        return count ? count->text() : QStringLiteral("<none>");
    }

    OVManagedObjectContext *context = nullptr;
    Document *document = nullptr;
    VersionsScreenRecorder recorder;
    std::unique_ptr<OVNavigationController> navigation;
    DetailDocumentViewController *screen = nullptr;
};

TEST_F(DocumentVersionsScreenTest, HeadersCountRevisionsAndVersions)
{
    open();
    EXPECT_EQ(screen->tableView()->numberOfSections(), 2);
    EXPECT_EQ(screen->versionsHeaderTitle(), QStringLiteral("No Revision"));
    EXPECT_EQ(badge(), QStringLiteral("0"));
    EXPECT_EQ(screen->tableView()->numberOfRowsInSection(1), 0);

    // Three versions share revision "7": the title counts distinct revisions and gives one, while
    // the badge counts versions and gives 3. The fourth, with revision "8", makes it two.
    for (int i = 0; i < 3; ++i)
        version(QString::number(i), QStringLiteral("7"), i, true);
    screen->setDocument(document);
    EXPECT_EQ(screen->versionsHeaderTitle(), QStringLiteral("One Revision"));
    EXPECT_EQ(badge(), QStringLiteral("3"));
    version(QStringLiteral("3"), QStringLiteral("8"), 9, true);
    screen->setDocument(document);
    EXPECT_EQ(screen->versionsHeaderTitle(), QStringLiteral("2 Revisions"));
}

TEST_F(DocumentVersionsScreenTest, VersionsShowNewestFirstAndOpenOnlyFromTheDevice)
{
    // Made in an order that differs from the expected one, so a list in order of creation would
    // fail. The dates fall on January 30, February 28 and February 19.
    version(QStringLiteral("old"), QStringLiteral("1"), 30, true);
    // Its file exists on disk, but the flag says it isn't downloaded: the flag alone must stop the
    // tap.
    version(QStringLiteral("newest"), QStringLiteral("3"), 1, false);
    version(QStringLiteral("middle"), QStringLiteral("2"), 10, true);
    open();
    QStringList order;
    for (DocumentVersion *v : screen->sortedDocumentVersionsArray())
        order << v->version();
    EXPECT_EQ(order, (QStringList{QStringLiteral("newest"), QStringLiteral("middle"), QStringLiteral("old")}));

    screen->tableView()->tapRowAtIndexPath(OVIndexPath(1, 0));
    EXPECT_TRUE(recorder.events.isEmpty()) << "a version not on the device takes no tap";
    EXPECT_TRUE(screen->tableView()->indexPathsForSelectedRows().isEmpty());

    screen->tableView()->tapRowAtIndexPath(OVIndexPath(1, 1));
    EXPECT_EQ(recorder.events, (QStringList{QStringLiteral("viewer middle"), QStringLiteral("open middle")}));
    navigation->popViewControllerAnimated(false);
    // The test deletes the viewer itself, and only once it is off the stack.
    delete recorder.viewer;
    TestWait::processEventsFor(20);
    EXPECT_EQ(recorder.events.last(), QStringLiteral("close middle"));
    EXPECT_EQ(recorder.events.count(QStringLiteral("close middle")), 1);
    // Showing the screen again with no version open must not report another closing, so the list
    // stays at viewer, open and close.
    screen->hide();
    screen->show();
    EXPECT_EQ(recorder.events.size(), 3) << "closed once only";
}

TEST_F(DocumentVersionsScreenTest, AVersionWhoseFileIsGoneOpensNothingAndSaysSo)
{
    // Marked as downloaded but without a file, so the tap is accepted and fails only at the file
    // check, with an alert instead of silence.
    DocumentVersion *gone = version(QStringLiteral("gone"), QStringLiteral("1"), 2, true, false);
    open();
    screen->tableView()->tapRowAtIndexPath(OVIndexPath(1, 0));
    EXPECT_EQ(recorder.events, QStringList{QStringLiteral("alert Document cannot be opened, it has to be downloaded first")});
    recorder.events.clear();
    // The document's own row checks its last version's file as well.
    ASSERT_EQ(document->lastVersion(), gone);
    screen->tableView()->tapRowAtIndexPath(OVIndexPath(0, 0));
    EXPECT_EQ(recorder.events, QStringList{QStringLiteral("alert Document cannot be opened, it has to be downloaded first")});
    EXPECT_EQ(screen->selectedVersion(), nullptr);
}

TEST_F(DocumentVersionsScreenTest, VersionLinesAreSetAnewForEveryVersion)
{
    DocumentVersion *valid = version(QStringLiteral("valid"), QStringLiteral("2"), 3, true);
    valid->setValidityDate(QDateTime(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC));
    valid->setFileSize(2048);
    valid->setIsIndexed(true);
    document->setIsExportable(1);
    DocumentVersion *bare = version(QStringLiteral("bare"), QStringLiteral("1"), 40, false, false);
    bare->setExpirationDate(QDateTime(QDate(2026, 6, 1), QTime(0, 0), Qt::UTC));
    open();
    // A single cell outside the table takes both versions in turn, so anything left over from the
    // one before shows up.
    VersionTableViewCell row;
    row.setVersion(valid);
    EXPECT_TRUE(row.isLineShown(QStringLiteral("validity")));
    EXPECT_EQ(row.textOf(QStringLiteral("validity")), QStringLiteral("2026-01-01 00:00"));
    EXPECT_EQ(row.textOf(QStringLiteral("exportable")), QStringLiteral("YES"));
    EXPECT_EQ(row.textOf(QStringLiteral("indexed")), QStringLiteral("YES"));
    EXPECT_EQ(row.textOf(QStringLiteral("searchable")), QStringLiteral("NO"));
    EXPECT_NE(row.textOf(QStringLiteral("size")), QStringLiteral("-"));
    EXPECT_EQ(row.opacityOf(QStringLiteral("info")), 1.0);

    // Exportability belongs to the document, which both versions share, so it is cleared before
    // the row is filled again: 1 reads "YES", an unset value "-".
    document->setIsExportable(QVariant());
    row.setVersion(bare);
    EXPECT_FALSE(row.isLineShown(QStringLiteral("validity"))) << "no validity of the version before";
    EXPECT_EQ(row.textOf(QStringLiteral("size")), QStringLiteral("-"));
    EXPECT_EQ(row.textOf(QStringLiteral("exportable")), QStringLiteral("-"));
    EXPECT_EQ(row.textOf(QStringLiteral("downloaded")), QStringLiteral("never"));
    EXPECT_EQ(row.opacityOf(QStringLiteral("info")), 0.5);
    EXPECT_EQ(row.opacityOf(QStringLiteral("size")), 0.5);
    EXPECT_EQ(row.opacityOf(QStringLiteral("expiration")), 1.0) << "the expiry line keeps its look";
    row.setVersion(valid);
    EXPECT_TRUE(row.isLineShown(QStringLiteral("validity"))) << "shown again on reuse";
}

TEST_F(DocumentVersionsScreenTest, TheDocumentRowShowsItsRingOnlyWhileDownloading)
{
    version(QStringLiteral("1"), QStringLiteral("1"), 1, false, false);
    document->setIsDownloading(true);
    open();
    auto *row = qobject_cast<DocumentViewCell *>(screen->tableView()->cellForRowAtIndexPath(OVIndexPath(0, 0)));
    ASSERT_TRUE(row);
    OVDocumentListProgressView *ring = row->contentListView()->downloadProgressView();
    ASSERT_TRUE(TestWait::until([&] { return !ring->isHidden(); }));
    EXPECT_EQ(ring->width(), 30);
    EXPECT_TRUE(row->contentListView()->confirmButton()->isHidden());
    document->lastVersion()->setIsDownloaded(true);
    document->setIsDownloading(false);
    screen->setDocument(document);
    // The row is fetched again, since setting the document may have given the table another cell.
    row = qobject_cast<DocumentViewCell *>(screen->tableView()->cellForRowAtIndexPath(OVIndexPath(0, 0)));
    TestWait::processEventsFor(200);
    EXPECT_TRUE(row->contentListView()->downloadProgressView()->isHidden());
    // isVisibleTo() ignores whether the window itself is shown, so this tests the ring's own state
    // within its row.
    EXPECT_EQ(row->contentListView()->downloadProgressView()->isVisibleTo(row) ? 30 : 0, 0);
}

TEST_F(DocumentVersionsScreenTest, ScreenshotsInBothThemes)
{
    // Covers three looks in one picture: an older version, one with a validity date, and the
    // newest, not downloaded, which comes first.
    version(QStringLiteral("2025"), QStringLiteral("4"), 90, true);
    DocumentVersion *current = version(QStringLiteral("2026"), QStringLiteral("5"), 2, true);
    current->setValidityDate(QDateTime(QDate(2026, 2, 1), QTime(0, 0), Qt::UTC));
    version(QStringLiteral("next"), QStringLiteral("6"), 0, false, false);
    open();
    const QString folder = qEnvironmentVariable("DOCUMENTATION_PNG_DIR", QDir(homePath()).filePath(QStringLiteral("png")));
    QDir().mkpath(folder);
    OVThemeManager *themes = OVThemeManager::sharedThemeManager();
    for (int theme = 0; theme < 2; ++theme) {
        // Gives the theme change of the previous round time to reach the widgets before the
        // picture is taken.
        TestWait::processEventsFor(250);
        EXPECT_GE(versionRow(0)->height(), 44);
        // The file is named after the theme in force, not the loop counter, so the starting theme
        // doesn't matter. A failed save fails the test.
        EXPECT_TRUE(navigation->grab().toImage().save(
            QStringLiteral("%1/versions-%2.png").arg(folder, themes->isDayMode() ? QStringLiteral("day") : QStringLiteral("night"))));
        themes->nextTheme();
    }
}

} // namespace

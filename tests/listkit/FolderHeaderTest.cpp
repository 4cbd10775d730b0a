// Folder headers count from the store off the GUI thread; headers with a count badge.
#include "ListKitFixtures.h"

#include "ui/OVActivityIndicator.h"
#include "ui/OVTableViewHeaderFooterView.h"
#include "ui/SectionHeaderView.h"
#include "ui/SectionHeaderViewDelegate.h"
#include "ui/SectionInfo.h"

#include <QLabel>
#include <QToolButton>
#include <condition_variable>
#include <mutex>

using namespace ListKit;

namespace {

// Covers the section headers of a list: those that count a folder's contents in the background,
// the one with a count badge and the self-drawn one. Giving a header a folder starts a count whose
// result arrives later, so the tests wait for it before reading labels. A folder that holds back
// its first answer shows that late results are dropped. Small delegates log the section index of
// each tap, and opening a header is always a separate call.
class FolderHeaderTest : public ListKitTest
{
protected:
    // isVisibleTo leaves out whether the window itself is shown. An image view without a pixmap
    // counts as not shown, even if the label is visible.
    static bool iconShown(QLabel *view) { return view->isVisibleTo(view->parentWidget()) && !view->pixmap().isNull(); }
};

struct Taps : OVSectionHeaderViewDelegate
{
    QList<int> sections;
    void sectionHeaderView(OVSectionHeaderView *, int sectionIndex) override { sections << sectionIndex; }
};

TEST_F(FolderHeaderTest, ShowsTheCountsOfAStoreFolder)
{
    themes()->switchToDefaultTheme();
    SampleStore store(appHome().path(QStringLiteral("sample.sqlite")));
    SampleFolder *manuals = store.addFolder(QStringLiteral("F1"), QStringLiteral("Manuals"));
    SampleFolder *notices = store.addFolder(QStringLiteral("F2"), QStringLiteral("Notices"));
    // Archive gets F2 as its parent, which makes it a subfolder of Notices.
    store.addFolder(QStringLiteral("F3"), QStringLiteral("Archive"), QStringLiteral("F2"));
    for (const char *name : {"OM-A", "OM-B", "OM-C"})
        store.addItem(QString::fromLatin1(name), QStringLiteral("x.pdf"), QStringLiteral("F1"));
    // Lies in Archive and not in Notices itself, so it can reach the counts of Notices only if
    // subfolders are included.
    OVManagedObject *due = store.addItem(QStringLiteral("NOTAM"), QStringLiteral("n.pdf"), QStringLiteral("F3"));
    due->setValueForKey(true, QStringLiteral("needsConfirmation"));
    due->setValueForKey(QDateTime(QDate(2026, 12, 20), QTime(0, 0), Qt::UTC), QStringLiteral("confirmBy"));
    // Saved before any header counts, because the count is taken from the store.
    ASSERT_TRUE(store.save());

    Taps taps;
    OVSectionHeaderView header(QRect(0, 0, 400, 50), QStringLiteral("Manuals"), 4, false, &taps);
    header.show();
    EXPECT_FALSE(header.disclosureButton()->isVisible());
    header.setFolder(manuals);
    // The flag is set before setFolder() returns, so waiting for it to clear cannot end before the
    // count has begun.
    EXPECT_TRUE(header.isCounting());
    ASSERT_TRUE(waitFor([&]() { return !header.isCounting(); }));
    // 3 documents beside the document symbol, and nothing else.
    EXPECT_EQ(header.numberOfDocuments()->text(), QStringLiteral("3"));
    EXPECT_TRUE(iconShown(header.documentsImageView()));
    // A count of zero is shown as empty text, not as "0", and its symbol is left out as well.
    EXPECT_EQ(header.numberOfSubfolders()->text(), QString());
    EXPECT_EQ(header.numberOfConfirmations()->text(), QString());
    EXPECT_FALSE(iconShown(header.subfolderImageView()));
    EXPECT_FALSE(iconShown(header.confirmationsImageView()));

    // A folder with documents due by a date shows its confirmations in the error colour.
    header.setFolder(notices);
    ASSERT_TRUE(waitFor([&]() { return !header.isCounting(); }));
    // Notices has no item of its own: the one document is the NOTAM in Archive, Archive is the one
    // subfolder, and the NOTAM is the one confirmation.
    EXPECT_EQ(header.numberOfDocuments()->text(), QStringLiteral("1"));
    EXPECT_EQ(header.numberOfSubfolders()->text(), QStringLiteral("1"));
    EXPECT_EQ(header.numberOfConfirmations()->text(), QStringLiteral("1"));
    EXPECT_EQ(header.numberOfConfirmations()->palette().color(QPalette::WindowText),
              themes()->currentTheme()->colorForName(QStringLiteral("errorColor")));

    // A structure change recounts; only the first notification name is taken.
    header.setNotificationName(QStringLiteral("DocumentStructureDidChange"));
    header.setNotificationName(QStringLiteral("TransferDocumentStructureDidChange"));
    EXPECT_EQ(header.notificationName(), QStringLiteral("DocumentStructureDidChange"));
    // Added to Notices directly, so the document count goes from 1 to 2.
    store.addItem(QStringLiteral("NOTAM 2"), QStringLiteral("n2.pdf"), QStringLiteral("F2"));
    ASSERT_TRUE(store.save());
    OVNotificationCenter::defaultCenter()->postNotification(QStringLiteral("DocumentStructureDidChange"));
    // Waits for the text itself, so it ends only when the recount has reached the label.
    ASSERT_TRUE(waitFor([&]() { return header.numberOfDocuments()->text() == QLatin1String("2"); }));

    // Taps on the folder go to the delegate; opening changes the buttons once.
    click(header.disclosureFolderButton());
    EXPECT_EQ(taps.sections, QList<int>({4}));
    header.setOpened(true);
    EXPECT_TRUE(header.disclosureFolderButton()->isChecked());
    // Opening an open header again must leave it open and not toggle it.
    header.setOpened(true);
    EXPECT_TRUE(header.opened());
    EXPECT_EQ(header.palette().color(QPalette::Window), themes()->currentTheme()->colorForName(QStringLiteral("tableFolderSelectedItemColor")));
}

// A folder outside the store whose first count is slow and out of date.
class SlowFolder : public OVFolder
{
public:
    QString folderID() const override { return QStringLiteral("T1"); }
    QString folderName() const override { return QStringLiteral("Transfer"); }
    QList<OVFolder *> subFolders() const override { return {}; }
    // Runs on the counting threads, so everything it touches is guarded by the mutex. The first
    // call blocks until it is released and then gives 1 document; later calls give 7 documents and
    // 2 subfolders at once.
    QList<qint64> countItemsInFolderRec() const override
    {
        std::unique_lock<std::mutex> lock(mutex);
        // Numbered under the lock, so exactly one caller is the first.
        const int call = ++calls;
        if (call == 1) {
            // Waiting gives up the mutex, which lets the second count pass meanwhile. The
            // condition covers spurious wake-ups and a release that came before the wait.
            released.wait(lock, [this]() { return release; });
            return {1, 0, 0, 0};
        }
        return {7, 2, 0, 0};
    }
    void letFirstFinish()
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Set under the mutex, so the waiting thread cannot miss it between its check and its
        // sleep.
        release = true;
        released.notify_all();
    }
    // Mutable because the counting method is const but has to lock and count its calls.
    mutable std::mutex mutex;
    mutable std::condition_variable released;
    mutable int calls = 0;
    bool release = false;
};

TEST_F(FolderHeaderTest, AnOlderRecountNeverOverwritesANewerOne)
{
    // Declared before the header and so destroyed after it, as the header holds its address.
    SlowFolder folder;
    OVSectionHeaderView header;
    int shown = 0;
    QObject::connect(&header, &OVSectionHeaderView::folderInfoUpdated, &header, [&]() { ++shown; });
    header.setFolder(&folder);                    // slow, old
    // The slow count must be inside the folder before the second starts. Otherwise the new one
    // could be call 1 and block.
    ASSERT_TRUE(waitFor([&]() { std::lock_guard<std::mutex> l(folder.mutex); return folder.calls == 1; }));
    header.calculateFolderInfo(&folder);           // quick, new
    ASSERT_TRUE(waitFor([&]() { return shown == 1; }));
    EXPECT_EQ(header.numberOfDocuments()->text(), QStringLiteral("7"));
    folder.letFirstFinish();
    // Give the old count every chance to arrive.
    waitFor([&]() { return false; });
    // The old result is dropped whole: no second signal, and the labels stay at 7 and 2 instead of
    // changing to 1 and nothing.
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(header.numberOfDocs(), 7);
    EXPECT_EQ(header.numberOfDocuments()->text(), QStringLiteral("7"));
    EXPECT_EQ(header.numberOfSubfolders()->text(), QStringLiteral("2"));
}

TEST_F(FolderHeaderTest, CountBadgeAndSectionInfo)
{
    OVTableViewHeaderFooterView header(QStringLiteral("header"));
    header.textLabel()->setText(QStringLiteral("Briefings"));
    header.resize(320, 44);
    header.show();
    EXPECT_FALSE(header.countLabel()->isVisible());
    // The badge is hidden until a number is set. Zero is a number too and is shown, unlike in the
    // folder headers.
    header.setNumberOfElements(0);
    EXPECT_TRUE(header.countLabel()->isVisible());
    EXPECT_EQ(header.countLabel()->text(), QStringLiteral("0"));
    EXPECT_EQ(header.countLabel()->size(), QSize(20, 20));
    EXPECT_GT(header.countLabel()->x(), header.textLabel()->x());

    SampleStore store(appHome().path(QStringLiteral("s.sqlite")));
    // Equality goes by folder id: two different folders with id X match in spite of their names,
    // and Y does not.
    SectionInfo a, b, c;
    a.setFolder(store.addFolder(QStringLiteral("X"), QStringLiteral("One")));
    b.setFolder(store.addFolder(QStringLiteral("X"), QStringLiteral("Same id")));
    c.setFolder(store.addFolder(QStringLiteral("Y"), QStringLiteral("Other")));
    EXPECT_TRUE(a.isEqualToSectionInfo(b));
    EXPECT_FALSE(a.isEqualToSectionInfo(c));
    a.insertObjectInRowHeightsAtIndex(44, 0);
    // Inserted at the front, so the heights are 60, 44 and the first one has moved to index 1.
    a.insertObjectInRowHeightsAtIndex(60, 0);
    EXPECT_EQ(a.countOfRowHeights(), 2);
    EXPECT_EQ(a.objectInRowHeightsAtIndex(1), 44);
}

// The self-drawn header has its own delegate type, so the log used for the other headers does not
// fit it.
struct SelfDrawnHeaderTaps : SectionHeaderViewDelegate
{
    QList<int> sections;
    void sectionHeaderView(SectionHeaderView *, int sectionIndex) override { sections << sectionIndex; }
};

TEST_F(FolderHeaderTest, SelfDrawnHeaderPaintsItsStateAndReportsTaps)
{
    SelfDrawnHeaderTaps taps;
    // The fourth argument decides whether a disclosure button is made; with false, further down,
    // the pointer stays null.
    SectionHeaderView header(QRect(0, 0, 320, 50), QStringLiteral("Cabin Crew Manual"), 4, true, &taps);
    header.show();
    ASSERT_NE(header.disclosureButton(), nullptr);
    // One click on the bare header and one on its folder button: each is reported once, giving 4
    // and 4.
    click(&header, QPoint(300, 25));
    click(header.disclosureFolderButton());
    EXPECT_EQ(taps.sections, QList<int>({4, 4}));
    // The header opens when its list says so, not on the tap itself.
    EXPECT_FALSE(header.disclosureFolderButton()->isChecked());

    const QColor closed = themes()->currentTheme()->colorForName(QStringLiteral("tableFolderItemColor"));
    const QColor open = themes()->currentTheme()->colorForName(QStringLiteral("tableFolderSelectedItemColor"));
    // grab() renders the widget into an image, so the painted background can be read. The same
    // point is used before and after opening.
    EXPECT_EQ(header.grab().toImage().pixelColor(300, 25), closed);
    header.setOpened(true);
    EXPECT_TRUE(header.disclosureButton()->isChecked());
    EXPECT_TRUE(header.disclosureFolderButton()->isChecked());
    EXPECT_EQ(header.grab().toImage().pixelColor(300, 25), open);

    SectionHeaderView plain(QRect(0, 0, 320, 50), QStringLiteral("Forms"), 0, false, nullptr);
    EXPECT_EQ(plain.disclosureButton(), nullptr);
    // With no delegate there is nobody to tell, and the click has to pass without effect.
    click(&plain, QPoint(300, 25));
}

}

/*
 * Exercises the search history, the search field and the line-based indexer in a test app home.
 * Key and mouse events are sent straight to the widgets, so the code runs through its ordinary
 * event handlers before a helper returns. History results are read from the object and from the
 * user defaults under the same key, so memory and storage have to agree. The last test writes text
 * files, reads one through the line reader and lets the indexer turn the same folder into database
 * rows.
 */
#include "documentation/screens/OVRecentSearchesController.h"
#include "documentation/screens/OVSearchViewController.h"
#include "documentation/search/OVFileReader.h"
#include "documentation/search/OVIndexer.h"
#include "documentation/search/OVRecentSearches.h"
#include "core/OVPathUtilities.h"
#include "platform/foundation/OVUserDefaults.h"
#include "support/TestAppHome.h"
#include "support/TestWait.h"
#include "ui/OVActivityIndicator.h"
#include "ui/OVSearchBar.h"
#include "ui/OVThemeManager.h"
#include "ui/OVUITheme.h"

#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QToolButton>
#include <QKeyEvent>
#include <QMouseEvent>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {
class PickRecorder : public RecentSearchesDelegate
{
public:
    // Appends instead of overwriting, so a click reported twice would show up as two entries in
    // the list.
    void recentSearchesController(OVRecentSearchesController *, const QString &selected) override { picked.append(selected); }
    QStringList picked;
};

// Clicks, keys and typing as a person gives them.
void recentSearchesClick(QWidget *widget, const QPoint &at)
{
    // A mouse event carries the position in the widget and on the screen; both are given so that
    // handlers using either one see the same point.
    const QPointF global = widget->mapToGlobal(QPointF(at));
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &press);
    // The held buttons are empty on release because the left button is already up by then, while
    // the button that caused the event is still the left one.
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(at), global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &release);
}

void recentSearchesKey(QWidget *widget, int key, const QString &text = {})
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(widget, &release);
}

void recentSearchesType(QWidget *widget, const QString &text)
{
    // Works for the letters A to Z alone: 'i' becomes 'I', 8 places after 'A', and so Key_A + 8,
    // which is Key_I. A digit or an accented letter would land on some other key code. The event's
    // text keeps the case as given.
    for (const QChar c : text)
        recentSearchesKey(widget, Qt::Key_A + (c.toUpper().unicode() - 'A'), QString(c));
}

QStringList storedList(const QString &key)
{
    // A key that holds nothing comes out as an empty list, so callers can't tell it from a stored
    // empty history.
    return OVUserDefaults::standardUserDefaults()->objectForKey(key).toStringList();
}
} // namespace

class RecentSearches : public TestAppHomeFixture
{
};

TEST_F(RecentSearches, ControllerKeepsNewestFirstWithoutDuplicatesAndFiltersByBeginning)
{
    // The history is stored before the controller is given its key. "fuel" is never added through
    // the controller, so finding it there later shows that the stored list was taken up.
    OVUserDefaults::standardUserDefaults()->setObject(QStringList{QStringLiteral("fuel"), QStringLiteral("engine")},
                                                      QStringLiteral("RecentPDFSearchesKey"));
    OVRecentSearchesController controller;
    PickRecorder picks;
    controller.setDelegate(&picks);
    controller.setMaxHistoryCount(4);
    controller.setRecentSearchesKey(QStringLiteral("RecentPDFSearchesKey"));
    // Differs from the stored "engine" in case alone, so it counts as the same search: the entry
    // moves to the front and stays in lower case.
    controller.addToRecentSearches(QStringLiteral("Engine"));
    EXPECT_EQ(controller.recentSearches(), (QStringList{QStringLiteral("engine"), QStringLiteral("fuel")}));
    controller.addToRecentSearches(QString());
    // With a limit of four, "refuel" and the accented word fill the list behind which "engine" and
    // "fuel" stand; "Taxi" then pushes out "fuel", and "runway" below pushes out "engine".
    for (const char *text : {"refuel", "\xc3\xa9t\xc3\xa9", "Taxi"})
        controller.addToRecentSearches(QString::fromUtf8(text));
    controller.addToRecentSearches(QStringLiteral("runway"));
    const QStringList full{QStringLiteral("runway"), QStringLiteral("taxi"), QString::fromUtf8("\xc3\xa9t\xc3\xa9"), QStringLiteral("refuel")};
    EXPECT_EQ(controller.recentSearches(), full) << "the fifth distinct string pushes out the oldest";
    EXPECT_EQ(storedList(QStringLiteral("RecentPDFSearchesKey")), full);

    controller.filterResultsUsingString(QStringLiteral("re"));
    EXPECT_EQ(controller.displayedRecentSearches(), QStringList{QStringLiteral("refuel")});
    // "refuel" has an e as well, but not at its beginning, so it must stay out.
    controller.filterResultsUsingString(QStringLiteral("E"));
    EXPECT_EQ(controller.displayedRecentSearches(), QStringList{QString::fromUtf8("\xc3\xa9t\xc3\xa9")}) << "accents are ignored";
    // The filter text is folded like the entries are: an accented capital finds the same single
    // row. This filter stays on for the click and the deletion below.
    controller.filterResultsUsingString(QString::fromUtf8("\xc3\x89"));
    EXPECT_EQ(controller.displayedRecentSearches().size(), 1);
    EXPECT_EQ(controller.tableView()->count(), 1);

    // A click picks the row; deleting a filtered row brings the whole history back.
    controller.resize(320, 300);
    controller.show();
    const QRect first = controller.tableView()->visualItemRect(controller.tableView()->item(0));
    // Item views take mouse events on their viewport, and visualItemRect answers in viewport
    // coordinates, so the centre needs no mapping.
    recentSearchesClick(controller.tableView()->viewport(), first.center());
    EXPECT_EQ(picks.picked, QStringList{QString::fromUtf8("\xc3\xa9t\xc3\xa9")});
    controller.tableView()->setCurrentRow(0);
    // Row 0 of the filtered list is the accented word, which is third in the full history. The
    // deletion has to go by the entry and not by the row number, or "runway" would be lost.
    recentSearchesKey(controller.tableView(), Qt::Key_Delete);
    EXPECT_EQ(controller.displayedRecentSearches(), (QStringList{QStringLiteral("runway"), QStringLiteral("taxi"), QStringLiteral("refuel")}));
    EXPECT_EQ(storedList(QStringLiteral("RecentPDFSearchesKey")), controller.recentSearches());
    EXPECT_TRUE(controller.isInPopoverPresentation());
    EXPECT_LE(controller.width(), 320);
    EXPECT_FALSE(controller.cancelButton()->isVisible()) << "a popover has no close button";

    // Both themes paint the rows in the theme's text colour on its table ground.
    OVThemeManager *themes = OVThemeManager::sharedThemeManager();
    for (const QString &mode : {QStringLiteral("day"), QStringLiteral("night")}) {
        // Steps on only when the current mode isn't the wanted one. Starting in day mode, the
        // first pass changes nothing and the second steps once to night.
        if ((mode == QLatin1String("day")) != themes->isDayMode())
            themes->nextTheme();
        // Lets queued style and paint work from the theme change run before the picture is taken.
        QCoreApplication::processEvents();
        const QImage image = controller.grab().toImage();
        const QString shots = qEnvironmentVariable("ORVANTA_SCREENSHOT_DIR");
        if (!shots.isEmpty()) {
            QDir().mkpath(shots);
            image.save(QDir(shots).filePath(QStringLiteral("recent-searches-%1.png").arg(mode)));
        }
        const QColor text = themes->currentTheme()->colorForName(QStringLiteral("textColor"));
        EXPECT_EQ(controller.tableView()->item(0)->foreground().color().rgb(), text.rgb()) << mode.toStdString();
        bool textPainted = false;
        // The row's rectangle is relative to the viewport, but the picture shows the whole
        // controller, so it is shifted by the viewport's place inside it.
        const QRect row = controller.tableView()->visualItemRect(controller.tableView()->item(0))
                              .translated(controller.tableView()->viewport()->mapTo(&controller, QPoint()));
        for (int x = row.left(); x < row.right() && !textPainted; ++x)
            for (int y = row.top(); y < row.bottom() && !textPainted; ++y) {
                // Glyph edges are blended with the ground, so a pixel counts as text when each
                // channel is less than 40 away from the text colour. One such pixel ends both
                // loops.
                const QColor pixel = image.pixelColor(x, y);
                textPainted = qAbs(pixel.red() - text.red()) < 40 && qAbs(pixel.green() - text.green()) < 40
                    && qAbs(pixel.blue() - text.blue()) < 40;
            }
        EXPECT_TRUE(textPainted) << mode.toStdString();
    }
}

TEST_F(RecentSearches, ModelKeepsFourContainsFilterAndNeedsLoading)
{
    OVRecentSearches history(QStringLiteral("RecentSearchesKey"));
    // No key has been loaded yet, so the entry is dropped from memory as well as from storage: the
    // history has no value, which differs from an empty list.
    history.addToRecentSearch(QStringLiteral("fuel"));
    EXPECT_FALSE(history.originalLastSearches().has_value());
    EXPECT_TRUE(storedList(QStringLiteral("RecentSearchesKey")).isEmpty()) << "nothing before loading";

    // One number among the strings rejects the whole list, "a" included. The result is an empty
    // history that counts as loaded.
    OVUserDefaults::standardUserDefaults()->setObject(QVariantList{QStringLiteral("a"), 5}, QStringLiteral("Mixed"));
    history.loadRecentSearchesForKey(QStringLiteral("Mixed"));
    EXPECT_EQ(history.originalLastSearches(), QStringList()) << "a list with a non-string is no history";

    history.loadRecentSearchesForKey(QStringLiteral("RecentSearchesKey"));
    // The last four distinct texts remain, newest first. "refuel" has dropped out by the end, so
    // adding it again below makes a new first entry and pushes out "taxi".
    for (const char *text : {"Fuel", "refuel", "taxi", "fuel", "runway", "apron"})
        history.addToRecentSearch(QString::fromLatin1(text));
    const QStringList expected{QStringLiteral("apron"), QStringLiteral("runway"), QStringLiteral("fuel"), QStringLiteral("taxi")};
    EXPECT_EQ(history.originalLastSearches(), expected);
    EXPECT_EQ(storedList(QStringLiteral("RecentSearchesKey")), expected);

    history.addToRecentSearch(QStringLiteral("refuel"));
    // The model looks for the text anywhere and ignores case, so "FU" finds "refuel" as well as
    // "fuel". The controller's filter goes by the beginning and would leave out "refuel".
    history.filterSearchHistoryFor(QStringLiteral("FU"));
    EXPECT_EQ(history.currentLastSearches(), (QStringList{QStringLiteral("refuel"), QStringLiteral("fuel")}));
    // The narrowed list of two stays as it is; going back to the full history takes
    // restoreCurrentSearches.
    history.filterSearchHistoryFor(QString());
    EXPECT_EQ(history.currentLastSearches()->size(), 2) << "an empty filter changes nothing";
    history.restoreCurrentSearches();
    EXPECT_EQ(history.currentLastSearches(), history.originalLastSearches());
}

TEST_F(RecentSearches, SearchFieldShowsTheIndicatorWhileTextIsPresent)
{
    OVSearchViewController controller;
    OVSearchBar *bar = controller.searchBar();
    EXPECT_EQ(controller.searchBar(), bar);
    bar->resize(400, 44);
    bar->show();
    EXPECT_TRUE(controller.showsMagnifier());
    recentSearchesType(bar, QStringLiteral("ic"));
    // Checked before the event loop runs: the magnifier goes at once with the typing, while the
    // indicator is asked about after a short turn of the loop.
    EXPECT_FALSE(controller.showsMagnifier());
    EXPECT_TRUE(controller.isActive());
    TestWait::processEventsFor(10);
    EXPECT_TRUE(controller.searchActivityIndicator()->isAnimating());
    bar->clear();
    TestWait::processEventsFor(10);
    EXPECT_TRUE(controller.showsMagnifier());
    EXPECT_FALSE(controller.searchActivityIndicator()->isAnimating());
    // No events are processed between typing and clearing, so anything the typing left queued runs
    // when the field is already empty and must not bring the indicator back.
    recentSearchesType(bar, QStringLiteral("x"));
    bar->clear();
    TestWait::processEventsFor(10);
    EXPECT_TRUE(controller.showsMagnifier()) << "typing and clearing at once shows the magnifier again";
    recentSearchesType(bar, QStringLiteral("y"));
    TestWait::processEventsFor(10);
    EXPECT_TRUE(controller.searchActivityIndicator()->isVisible());
    const QString shots = qEnvironmentVariable("ORVANTA_SCREENSHOT_DIR");
    if (!shots.isEmpty())
        bar->grab().save(QDir(shots).filePath(QStringLiteral("search-field.png")));
}

TEST_F(RecentSearches, LineReaderSplitsAcrossChunksAndIndexerWritesRows)
{
    const QString folder = OVPathUtilities::orvantaIndexFolderPath();
    QDir().mkpath(folder);
    QByteArray longLine(5000, 'x');
    {
        QFile file(QDir(folder).filePath(QStringLiteral("one.txt")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Covers a plain line, one without a comma, an empty one, one with two commas, a very long
        // one and a last line without a line break. The enclosing block closes the file, and so
        // flushes it, before the reader opens it.
        file.write("Engine start, 12\nChecklist\n\nA, B, 7\n" + longLine + ", 3\nLast line,  9");
    }
    // The callback route numbers every line, the empty one included.
    auto reader = OVFileReader::readerWithFileAtURL(QUrl::fromLocalFile(QDir(folder).filePath(QStringLiteral("one.txt"))));
    ASSERT_NE(reader, nullptr);
    // A URL that isn't a local file gives no reader at all.
    EXPECT_EQ(OVFileReader::readerWithFileAtURL(QUrl(QStringLiteral("http://127.0.0.1/x"))), nullptr);
    QStringList lines;
    qint64 count = -1;
    reader->enumerateLinesWithBlock([&](qint64 n, const QString &line) { lines << QStringLiteral("%1:%2").arg(n).arg(line.size()); },
                                    [&](qint64 c) { count = c; });
    // The callbacks write to local variables by reference, so the reading has to be over before
    // these are compared or go out of scope.
    reader->waitUntilDone();
    // Numbers start at 0 and lengths include the line break: "Engine start, 12" is 16 characters
    // and gives 17, the empty line gives 1. The last line has no break and gives its bare 13.
    EXPECT_EQ(lines, (QStringList{QStringLiteral("0:17"), QStringLiteral("1:10"), QStringLiteral("2:1"), QStringLiteral("3:8"),
                                  QStringLiteral("4:5004"), QStringLiteral("5:13")}));
    // The completion gets 7 although six lines were delivered, so it can't be used as the number
    // of lines.
    EXPECT_EQ(count, 7);

    OVIndexer indexer;
    ASSERT_TRUE(indexer.createIndexDatabase());
    indexer.setFileName(QStringLiteral("ops"));
    indexer.startIndexing();
    ASSERT_TRUE(indexer.waitUntilIdle(10000));
    // "Checklist" and the empty line have no comma and give no row.
    EXPECT_EQ(indexer.rowCount(), 4) << "engine start, A, the long line and the last line";
    {
        sqlite3 *db = nullptr;
        ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(OVIndexer::databasePath()).constData(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
        sqlite3_stmt *rows = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT phrase, page, name FROM docs ORDER BY rowid", -1, &rows, nullptr), SQLITE_OK);
        QStringList read;
        while (sqlite3_step(rows) == SQLITE_ROW)
            read << QStringLiteral("%1|%2|%3").arg(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(rows, 0))).left(12),
                                                 QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(rows, 1))),
                                                 QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(rows, 2))));
        sqlite3_finalize(rows);
        sqlite3_close_v2(db);
        // In "A, B, 7" the phrase ends at the first comma and the page comes out as 0, not 7. The
        // two spaces before the 9 do no harm. Phrases are cut to 12 characters here to keep the
        // long one readable.
        EXPECT_EQ(read, (QStringList{QStringLiteral("Engine start|12|ops"), QStringLiteral("A|0|ops"), QStringLiteral("xxxxxxxxxxxx|3|ops"),
                                     QStringLiteral("Last line|9|ops")}));
    }
    indexer.startIndexing();
    ASSERT_TRUE(indexer.waitUntilIdle(10000));
    EXPECT_EQ(indexer.rowCount(), 4) << "the files were listed once and are read";
    indexer.cancel();

    // A file that went away after the listing is passed over; indexing goes on and ends.
    {
        QFile second(QDir(folder).filePath(QStringLiteral("two.txt")));
        ASSERT_TRUE(second.open(QIODevice::WriteOnly));
        second.write("Descent, 40\n");
    }
    OVIndexer later;
    ASSERT_TRUE(later.createIndexDatabase());
    // Removed between creating the database and starting, when the file is already on the new
    // indexer's list.
    ASSERT_TRUE(QFile::remove(QDir(folder).filePath(QStringLiteral("one.txt"))));
    later.startIndexing();
    ASSERT_TRUE(later.waitUntilIdle(10000));
    // The four rows of the earlier run are still in the database, and "Descent" adds the fifth.
    EXPECT_EQ(later.rowCount(), 5);
}

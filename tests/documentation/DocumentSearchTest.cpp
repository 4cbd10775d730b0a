// The document grid's search, typed and clicked as a person would: the delayed filter, the
// recent-search list and its history, the scope, and the full-text search over a real index of
// Debian's PDFs, with the grid's own filter manager listing what the search finds.
#include "search/FullTextSearchFixture.h"

#include "documentation/OVDocumentGridFilterManager.h"
#include "documentation/OVDocumentViewControllerConfigurator.h"
#include "documentation/screens/search/OVDocumentGridSearch.h"
#include "documentation/screens/search/OVDocumentRecentSearchTableView.h"
#include "documentation/screens/search/OVDocumentRecentSearchTableViewCell.h"
#include "documentation/search/OVIndexerDocumentation.h"
#include "documentation/search/OVRecentSearches.h"
#include "model/Folder.h"
#include "platform/foundation/OVClock.h"
#include "platform/foundation/OVUserDefaults.h"
#include "preferences/OVPreferences.h"
#include "ui/OVSearchBar.h"
#include "ui/OVSegmentedControl.h"
#include "ui/OVThemeManager.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The index test asserts that both PDFs exist before it uses them, so a machine without them fails
// there with a message rather than later with an empty result.
const QString searchTestTasnPdf = QStringLiteral("/usr/share/doc/libtasn1-doc/libtasn1.pdf");
const QString searchTestMimePdf = QStringLiteral("/usr/share/doc/shared-mime-info/shared-mime-info-spec.pdf");

class SearchTestConfigurator : public OVDocumentViewControllerConfigurator
{
public:
    qint64 lastViewMode() const override { return mode; }
    // Read anew on each lastViewMode() call, so a test can switch the view mode by assigning to
    // this while the grid is already open.
    qint64 mode = 1;
};

// The grid as far as the search needs one: a navigation view with the bar and its cancel button
// on top and the listed titles under it, rebuilt whenever the search resets the fetch.
class SearchTestGrid : public QWidget
{
public:
    SearchTestGrid()
    {
        configurator = std::make_shared<SearchTestConfigurator>();
        filter = std::make_unique<OVDocumentGridFilterManager>(configurator);
        search = std::make_unique<OVDocumentGridSearch>(this, filter.get());
        search->configureSearchController();
        auto *layout = new QVBoxLayout(this);
        auto *bar = new QHBoxLayout;
        bar->addWidget(search->searchBar(), 1);
        bar->addWidget(search->cancelButton());
        layout->addLayout(bar);
        list = new QListWidget(this);
        layout->addWidget(list, 1);
        // The list is filled from the filter manager alone, so what shown() returns is as current
        // as the last reset. A result that arrives without a reset does not appear here.
        QObject::connect(search.get(), &OVDocumentGridSearch::fetchedResultsControllerReset, this, [this] {
            ++resets;
            list->clear();
            for (Document *document : filter->fetchedDocuments())
                list->addItem(document->displayName());
        });
        // Notes the text at the moment a search starts. One entry per start lets a test tell a
        // single delayed search from one search per keystroke.
        QObject::connect(search.get(), &OVDocumentGridSearch::fullTextSearchStarted, this, [this] {
            fullTextTexts << search->fullTextSearch()->searchText();
        });
        // A finish names the text of the search that ended (a start cancels the running one,
        // which then finishes with its own text).
        QObject::connect(search.get(), &OVDocumentGridSearch::fullTextSearchFinished, this, [this] {
            ++fullTextFinishes;
            fullTextFinishedTexts << search->fullTextSearch()->searchText();
        });
        resize(700, 600);
    }
    // Sorted, so expectations do not depend on the order in which the filter manager returns the
    // documents.
    QStringList shown() const
    {
        QStringList titles;
        for (int i = 0; i < list->count(); ++i)
            titles << list->item(i)->text();
        titles.sort();
        return titles;
    }

    // The declaration order matters: members are destroyed in reverse, so the search goes before
    // the filter whose raw pointer it was given. The list belongs to its parent widget and is
    // deleted by it.
    std::shared_ptr<SearchTestConfigurator> configurator;
    std::unique_ptr<OVDocumentGridFilterManager> filter;
    std::unique_ptr<OVDocumentGridSearch> search;
    QListWidget *list = nullptr;
    int resets = 0;
    // Equals the size of fullTextFinishedTexts, since both grow in the same handler and no test
    // clears either. A count taken earlier is therefore also the index of the next finish.
    int fullTextFinishes = 0;
    QStringList fullTextFinishedTexts;
    QStringList fullTextTexts;
};

class DocumentSearchTest : public FullTextSearchFixture
{
protected:
    void SetUp() override
    {
        FullTextSearchFixture::SetUp();
        // From here on time stands still unless advance() moves it, so a delay can be tested to
        // the millisecond without sleeping.
        OVClock::setTimeSource([this] { return now; });
        OVPreferences::sharedInstance();
        OVUserDefaults *defaults = OVUserDefaults::standardUserDefaults();
        defaults->setBool(true, QStringLiteral("ftsEnabled"));
        defaults->setBool(true, QStringLiteral("fullTextSearchEnabled"));
        defaults->setBool(true, QStringLiteral("documentLastSearchResultsEnabled"));
        library = Folder::insertNewObjectInContext(context);
        library->setFolderID(QStringLiteral("lib"));
    }
    void TearDown() override
    {
        // The grid goes first, while the clock and the documents it lists are still in place.
        grid.reset();
        // The time source captures this test object, so it must not stay installed once the object
        // is destroyed.
        OVClock::setTimeSource({});
        FullTextSearchFixture::TearDown();
    }
    // The tests call this before openGrid(), so the history is in place when the search is
    // created.
    void storeHistory(const QStringList &entries)
    {
        OVUserDefaults::standardUserDefaults()->setObject(entries, QStringLiteral("RecentSearchesKey"));
    }
    SearchTestGrid *openGrid()
    {
        grid = std::make_unique<SearchTestGrid>();
        // Needed for the visibility checks: isVisible() is false for a child widget as long as its
        // window has not been shown.
        grid->show();
        return grid.get();
    }
    // Moves the time first and announces it second, because the clock reads now through the time
    // source. Events are then processed, so work that was queued by the change is done before the
    // caller checks anything.
    void advance(int milliseconds)
    {
        now = now.addMSecs(milliseconds);
        OVClock::timeDidChange();
        QCoreApplication::processEvents();
    }
    // A click into the field, as the user starts a search.
    void focusField()
    {
        // sendEvent delivers synchronously, so the bar has handled the event on return. It also
        // works when the window is not the active one, where setFocus() might not produce the
        // event.
        QFocusEvent focus(QEvent::FocusIn, Qt::MouseFocusReason);
        QApplication::sendEvent(grid->search->searchBar(), &focus);
    }
    // Sends one key press per character, carrying the text and no key code. The pause follows each
    // character, the last one included; with a pause of 0 the clock does not move, and the delayed
    // filter stays pending until the caller advances.
    void type(const QString &text, int pause = 0)
    {
        for (const QChar c : text) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(grid->search->searchBar(), &press);
            if (pause)
                advance(pause);
        }
    }
    void key(Qt::Key which)
    {
        QKeyEvent press(QEvent::KeyPress, which, Qt::NoModifier);
        QApplication::sendEvent(grid->search->searchBar(), &press);
    }
    void tapScope(int segment)
    {
        OVSegmentedControl *scope = grid->search->scopeSegmentedControl();
        const QPointF at = scope->segmentRect(segment).center();
        QMouseEvent press(QEvent::MouseButtonPress, at, scope->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(scope, &press);
        // The release names the left button as its cause but reports no button as held, which is
        // the state Qt itself delivers after a click.
        QMouseEvent release(QEvent::MouseButtonRelease, at, scope->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(scope, &release);
    }
    void tapRecentRow(int row)
    {
        OVDocumentRecentSearchTableViewCell *cell = grid->search->recentSearchTableView()->cells().value(row);
        // Ends this helper only: the failure is recorded, but the calling test goes on. An
        // assertion of this kind is also why the helper returns void.
        ASSERT_TRUE(cell);
        const QPointF at(20, 10);
        QMouseEvent press(QEvent::MouseButtonPress, at, cell->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(cell, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, at, cell->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(cell, &release);
    }
    // No stored history reads as an empty list, so callers can compare without testing the
    // optional.
    QStringList history() const { return grid->search->recentSearches()->originalLastSearches().value_or(QStringList()); }
    // The title doubles as file ID and file name, so titles should be unique within a test. The
    // version is flagged as downloaded and indexed without a file or a run of the indexer; the
    // caller has to save the context.
    Document *titled(const QString &title)
    {
        Document *document = Document::insertNewObjectInContext(context);
        document->setFileID(title);
        document->setDisplayName(title);
        document->setFileName(title + QStringLiteral(".pdf"));
        document->setParentFolder(library);
        DocumentVersion *version = DocumentVersion::insertNewObjectInContext(context);
        version->setIsDownloaded(true);
        version->setIsIndexed(true);
        document->addVersionsObject(version);
        document->setLastVersion(version);
        return document;
    }
    // Waits for the end of the search of that text, started after the first finishesBefore
    // finishes: the finish of an earlier search (the one it replaced) does not count.
    void waitForFullText(SearchTestGrid *g, const QString &text, int finishesBefore)
    {
        // With three finishes before, mid(3) starts at the fourth, so an older finish of the same
        // text cannot satisfy the wait. The faked time stands still meanwhile.
        ASSERT_TRUE(TestWait::until([&] { return g->fullTextFinishedTexts.mid(finishesBefore).contains(text); }, 60000))
            << "finished: " << g->fullTextFinishedTexts.mid(finishesBefore).join(QStringLiteral(" | ")).toStdString();
        TestWait::processEventsFor(20);
    }

    // A fixed start, so no result depends on when the tests are run.
    QDateTime now = QDateTime(QDate(2026, 3, 1), QTime(12, 0, 0), Qt::UTC);
    Folder *library = nullptr;
    std::unique_ptr<SearchTestGrid> grid;
};

TEST_F(DocumentSearchTest, KeystrokesWithinTheWaitRunOneFilterAndOneFullTextSearch)
{
    openGrid();
    focusField();
    EXPECT_TRUE(grid->search->isActive());
    EXPECT_TRUE(grid->search->recentSearchTableViewIsActive());
    // Counted after the focus, so resets caused by opening the search are left out.
    const int resetsBefore = grid->resets;
    // The keys fall at 0, 200 and 400 ms and the call ends at 600. The next 299 ms lead to 899,
    // one short of the 500 ms wait after the last key; one more reaches 900 and the filter runs. A
    // wait counted from the first key would have ended at 500.
    type(QStringLiteral("atr"), 200);
    EXPECT_EQ(grid->resets, resetsBefore) << "nothing is filtered while the user types";
    EXPECT_TRUE(grid->fullTextTexts.isEmpty());
    advance(299);
    EXPECT_EQ(grid->resets, resetsBefore);
    advance(1);
    EXPECT_EQ(grid->resets, resetsBefore + 1);
    EXPECT_EQ(grid->fullTextTexts, QStringList{QStringLiteral("atr")});
    EXPECT_EQ(grid->filter->searchText(), QStringLiteral("atr"));
    EXPECT_TRUE(grid->filter->isSearchActive());
    // The wait fires once: four times its length brings no second reset.
    advance(2000);
    EXPECT_EQ(grid->resets, resetsBefore + 1);
}

TEST_F(DocumentSearchTest, TheListShowsTheMatchingHistoryAndTheSearchButtonRecordsIt)
{
    storeHistory({QStringLiteral("boeing"), QStringLiteral("airbus"), QStringLiteral("atr"), QStringLiteral("embraer")});
    openGrid();
    focusField();
    OVDocumentRecentSearchTableView *list = grid->search->recentSearchTableView();
    ASSERT_TRUE(list);
    EXPECT_EQ(list->rowTexts().size(), 4);
    // Four rows give 4 × 44 − 1 = 175, and the three matches below give 3 × 44 − 1 = 131, so the
    // list shrinks to its content.
    EXPECT_EQ(list->height(), 175);
    // The match ignores case and may lie anywhere in the entry: embraer has its a in the middle,
    // while boeing has none and drops out.
    type(QStringLiteral("A"));
    advance(500);
    EXPECT_EQ(list->rowTexts(), (QStringList{QStringLiteral("airbus"), QStringLiteral("atr"), QStringLiteral("embraer")}));
    EXPECT_EQ(list->contentHeight(), 131);
    EXPECT_EQ(list->height(), 131);
    EXPECT_GT(list->y(), grid->search->searchBar()->geometry().bottom());

    grid->search->searchBar()->clear();
    type(QStringLiteral("ATR 72"));
    // No time is advanced here: Return records at once, without the wait. The entry is stored in
    // lower case and put first, which pushes out embraer, the last of the four.
    key(Qt::Key_Return);
    EXPECT_EQ(history(), (QStringList{QStringLiteral("atr 72"), QStringLiteral("boeing"), QStringLiteral("airbus"), QStringLiteral("atr")}))
        << "a fifth entry drops the oldest";
    key(Qt::Key_Return);
    EXPECT_EQ(history().count(QStringLiteral("atr 72")), 1);
    // The list in memory and the stored one must agree after a change, or the next start would
    // show another history.
    EXPECT_EQ(OVUserDefaults::standardUserDefaults()->objectForKey(QStringLiteral("RecentSearchesKey")).toStringList(), history());
    grid->search->searchBar()->clear();
    key(Qt::Key_Return);
    EXPECT_EQ(history().size(), 4) << "the empty text is not recorded";

    // The search button records even when searches are otherwise not kept.
    OVUserDefaults::standardUserDefaults()->setBool(false, QStringLiteral("documentLastSearchResultsEnabled"));
    type(QStringLiteral("dash 8"));
    tapScope(1);
    EXPECT_EQ(history().first(), QStringLiteral("atr 72")) << "a scope change records nothing while off";
    key(Qt::Key_Return);
    EXPECT_EQ(history().first(), QStringLiteral("dash 8"));
}

TEST_F(DocumentSearchTest, ChoosingARecentSearchCollapsesTheListAndSearchesForIt)
{
    storeHistory({QStringLiteral("boeing"), QStringLiteral("airbus")});
    titled(QStringLiteral("Airbus A320 FCOM"));
    titled(QStringLiteral("Boeing 737 QRH"));
    save();
    openGrid();
    focusField();
    // Rows count from zero, so this is airbus, the second entry.
    tapRecentRow(1);
    EXPECT_EQ(grid->search->searchBar()->text(), QStringLiteral("airbus"));
    EXPECT_TRUE(grid->search->isActive());
    // The list is collapsed, not removed: the search stays active and typing can bring the list
    // back.
    EXPECT_EQ(grid->search->recentSearchTableView()->height(), 0);
    EXPECT_FALSE(grid->search->scopeSegmentedControl()->isVisible());
    // Choosing an entry that is already in the history neither duplicates it nor moves it to the
    // front.
    EXPECT_EQ(history(), (QStringList{QStringLiteral("boeing"), QStringLiteral("airbus")}));
    // Checked without advancing the clock: a chosen entry is searched for immediately, unlike
    // typed text.
    EXPECT_EQ(grid->shown(), QStringList{QStringLiteral("Airbus A320 FCOM")});
    EXPECT_EQ(grid->fullTextTexts.last(), QStringLiteral("airbus"));

    // Typing again gives the list its height back.
    type(QStringLiteral(" "));
    advance(500);
    EXPECT_TRUE(grid->search->scopeSegmentedControl()->isVisible());

    // In recent downloads the scope stays when the list is minimised.
    grid->configurator->mode = 11;
    grid->search->minimizeRecentSearchTableView();
    EXPECT_TRUE(grid->search->scopeSegmentedControl()->isVisible());
}

TEST_F(DocumentSearchTest, EveryPresentationStartsOnTitlesAndCancelRunsOneEmptySearch)
{
    openGrid();
    focusField();
    tapScope(1);
    EXPECT_EQ(grid->filter->scopeIndex(), 1);
    type(QStringLiteral("holdover"));
    // Drops the starts caused by the steps so far. The typed text is still inside its wait, so
    // what is recorded next comes from the cancel alone.
    grid->fullTextTexts.clear();
    grid->search->cancelButton()->click();
    // One entry holding an empty text, not an empty list: the cancel does start a search.
    EXPECT_EQ(grid->fullTextTexts, QStringList{QString()});
    EXPECT_FALSE(grid->search->isActive());
    // The list is null once the search is closed, so a pointer to it must not be kept across
    // presentations.
    EXPECT_FALSE(grid->search->recentSearchTableView());
    EXPECT_FALSE(grid->filter->isSearchActive());
    EXPECT_TRUE(grid->search->searchBar()->text().isEmpty());

    focusField();
    // The scope was 1 when the search was cancelled, so the 0 shows a reset on opening rather than
    // a remembered choice.
    EXPECT_EQ(grid->search->scopeSegmentedControl()->selectedSegmentIndex(), 0);
    key(Qt::Key_Escape);
    EXPECT_FALSE(grid->search->isActive());
}

TEST_F(DocumentSearchTest, TitlesMatchPercentAndUnderscoreLiterallyAndIgnoreDiacritics)
{
    // The titles come in pairs that differ only where a wildcard would match: with % as a wildcard
    // "100%" would also find "Fuel 1000 check", and with _ as one "g_p" would also find "De-icing
    // procedure", whose space would fill the gap. A bare "%" would list all five.
    titled(QStringLiteral("Fuel 100% check"));
    titled(QStringLiteral("Fuel 1000 check"));
    titled(QStringLiteral("De-icing_procedure"));
    titled(QStringLiteral("De-icing procedure"));
    titled(QStringLiteral("Zürich approach"));
    save();
    openGrid();
    const struct
    {
        const char *typed;
        QStringList shown;
    } cases[] = {
        {"100%", {QStringLiteral("Fuel 100% check")}},
        {"g_p", {QStringLiteral("De-icing_procedure")}},
        {"zurich", {QStringLiteral("Zürich approach")}},
        {"ZÜRICH", {QStringLiteral("Zürich approach")}},
        {"%", {QStringLiteral("Fuel 100% check")}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        // Sets the text and filters in one call, so neither a focus event nor an advance of the
        // clock is needed before reading the list.
        grid->search->activateSearchWithSearchText(QString::fromUtf8(c.typed));
        EXPECT_EQ(grid->shown(), c.shown);
    }
}

TEST_F(DocumentSearchTest, AllListsTheDocumentsHoldingAWordOfTheRealIndex)
{
    ASSERT_TRUE(QFileInfo::exists(searchTestTasnPdf) && QFileInfo::exists(searchTestMimePdf)) << "scripts/setup.sh installs them";
    DocumentVersion *tasn = addDocument(QStringLiteral("ASN.1 library"), QStringLiteral("libtasn1.pdf"), searchTestTasnPdf);
    DocumentVersion *mime = addDocument(QStringLiteral("MIME database"), QStringLiteral("mime.pdf"), searchTestMimePdf);
    for (DocumentVersion *version : {tasn, mime})
        version->document()->setParentFolder(library);
    save();
    OVIndexerDocumentation indexer;
    runIndexer(indexer);
    ASSERT_TRUE(tasn->isIndexed() && mime->isIndexed());

    openGrid();
    focusField();
    tapScope(1);
    // Taken after the scope tap and before typing, so finishes that came earlier are skipped by
    // the wait.
    int finishes = grid->fullTextFinishes;
    // A word's beginning is enough: "freedesk" has to find freedesktop.
    type(QStringLiteral("freedesk"));
    advance(500);
    waitForFullText(grid.get(), QStringLiteral("freedesk"), finishes);
    grid->search->scopeChanged();
    EXPECT_EQ(grid->shown(), QStringList{QStringLiteral("MIME database")}) << "only the MIME specification names freedesktop.org";

    // Quotes, wildcards, operators and column filters are read as text: no error, and nothing
    // beyond the documents that hold the words as a phrase.
    const QString mimeSpec = QStringLiteral("MIME database");
    const QString asnLibrary = QStringLiteral("ASN.1 library");
    // An operator read as text makes a phrase: "freedesktop OR asn1" asks for those three words in
    // a row, which neither PDF holds, whereas a real OR would list both. "_sn1" would find asn1 if
    // the underscore stood for any letter, and "*" contains no word, so it lists nothing rather
    // than everything.
    const struct
    {
        const char *typed;
        QStringList shown;
    } hostile[] = {
        {"\"freedesktop", {mimeSpec}},
        {"freedesk*", {mimeSpec}},
        {"freedesktop OR asn1", {}},
        {"asn1 NEAR freedesktop", {}},
        {"(freedesktop", {mimeSpec}},
        {"content:asn1", {}},
        {"%asn1", {asnLibrary}},
        {"_sn1", {}},
        {"*", {}},
        {"\"asn1\" OR \"freedesktop\"", {}},
    };
    for (const auto &c : hostile) {
        SCOPED_TRACE(c.typed);
        // Taken anew for each query. A late finish of the previous one may still fall after this
        // count, but it carries a different text and does not end the wait.
        finishes = grid->fullTextFinishes;
        grid->search->searchBar()->clear();
        type(QString::fromLatin1(c.typed));
        advance(500);
        waitForFullText(grid.get(), QString::fromLatin1(c.typed), finishes);
        grid->search->scopeChanged();
        EXPECT_EQ(grid->shown(), c.shown);
    }

    // Documents that are not searchable ignore the scope: their titles match.
    grid->configurator->mode = 10;
    // With the flag cleared the content of this document no longer counts, so the hit below has to
    // come from its title, although the scope is still 1.
    tasn->setIsIndexed(false);
    save();
    grid->search->activateSearchWithSearchText(QStringLiteral("asn.1"));
    EXPECT_EQ(grid->filter->scopeIndex(), 1);
    EXPECT_EQ(grid->shown(), QStringList{QStringLiteral("ASN.1 library")});
}

TEST_F(DocumentSearchTest, ScreenshotsOfTheSearchWithItsListInBothThemes)
{
    storeHistory({QStringLiteral("boeing"), QStringLiteral("airbus"), QStringLiteral("atr")});
    titled(QStringLiteral("Airbus A320 FCOM"));
    save();
    openGrid();
    focusField();
    // The pictures go to the test's home folder unless the environment variable names another
    // place.
    const QString folder = qEnvironmentVariable("DOCUMENTATION_PNG_DIR", QDir(homePath()).filePath(QStringLiteral("png")));
    QDir().mkpath(folder);
    OVThemeManager *themes = OVThemeManager::sharedThemeManager();
    for (int theme = 0; theme < 2; ++theme) {
        TestWait::processEventsFor(30);
        // Fetched again in each pass, after the events of the theme change have been processed.
        OVDocumentRecentSearchTableView *list = grid->search->recentSearchTableView();
        const QImage image = grid->grab().toImage();
        // A point 10 pixels from the right edge and 20 below the top, inside the first row, which
        // is at least 43 high. The list's geometry can be used on the picture because both count
        // from the grid's corner; this assumes one image pixel per widget pixel.
        const QPoint inRow = list->geometry().topLeft() + QPoint(list->width() - 10, 20);
        EXPECT_EQ(image.pixelColor(inRow), OVDocumentRecentSearchTableViewCell::listColor());
        EXPECT_GE(grid->search->scopeSegmentedControl()->height(), 44);
        EXPECT_GE(list->cells().first()->height(), 43);
        EXPECT_TRUE(image.save(QStringLiteral("%1/search-%2.png").arg(folder, themes->isDayMode() ? QStringLiteral("day") : QStringLiteral("night"))));
        // Runs after the second picture too, so with two themes the shared manager ends on the one
        // it started with.
        themes->nextTheme();
    }
}

} // namespace

/*
 * Checks stored highlights, highlight markup taken out of page HTML, and per-book bookmark files.
 * The highlight fixture holds one configuration; tests write through it and read back through a
 * second one that shares only the database settings. The markup tests are driven by tables and
 * need no database. The bookmark fixture counts list-changed notifications, so a test can compare
 * the JSON on disk with the number of posts. The last two tests work as a pair: one starts this
 * same executable again with an environment variable set, which turns the otherwise skipped writer
 * test into an endless writer, and then kills it.
 */
#include "epub/bookmarks/BookReaderBookmarkManager.h"
#include "epub/highlights/Highlight.h"
#include "epub/reader/BookReaderConfig.h"
#include "epub/reader/BookReaderHosts.h"
#include "platform/foundation/OVNotificationCenter.h"
#include "platform/objectdb/OVObjectDatabase.h"
#include "support/TestAppHome.h"
#include "support/TestWait.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sqlite3.h>

namespace {

// A file that cannot be opened and a file without content both give an empty array, so a caller
// that must tell them apart checks existence or size as well.
QByteArray highlightsFileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Truncates first, so a shorter text leaves no tail of the former one, and reports a short write
// as a failure just like a failed open.
bool highlightsWriteFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// The content follows from the id and the date is fixed, so both can be predicted after a reload.
// The date ends in 123 milliseconds, so a store that kept only whole seconds would be noticed. The
// offsets, note, style and contexts are left at their defaults.
Highlight highlightRecord(const QString &id, const QString &book, qint64 page)
{
    Highlight highlight;
    highlight.highlightId = id;
    highlight.bookId = book;
    highlight.page = page;
    highlight.content = QStringLiteral("text of ") + id;
    highlight.date = QDateTime::fromMSecsSinceEpoch(1766140000123);
    return highlight;
}

class EpubHighlights : public TestAppHomeFixture
{
protected:
    void SetUp() override
    {
        // Comes first because appHome(), used on the next line, belongs to the base fixture.
        TestAppHomeFixture::SetUp();
        config.databaseConfiguration.filePath = appHome().path(QStringLiteral("EpubViewer/highlights.sqlite"));
        config.databaseConfiguration.schemaVersion = 0;
    }
    // Keeps the order of the records, so comparisons check order as well as membership. A record
    // without an id shows up as an empty string instead of vanishing from the list.
    QStringList ids(const QList<Highlight> &highlights) const
    {
        QStringList list;
        for (const Highlight &h : highlights)
            list << h.highlightId.value_or(QString());
        return list;
    }
    void persist(const Highlight &highlight)
    {
        // Starts out holding an error, so the assertion below fails both when persist reports one
        // and when it does not call the completion before returning. Only a call without an error
        // clears it.
        std::optional<OVError> result = OVError();
        highlight.persist(config, [&](const std::optional<OVError> &error) { result = error; });
        ASSERT_FALSE(result) << result->description().toStdString();
    }
    BookReaderConfig config;
};

TEST_F(EpubHighlights, SavedFoundRestyledAndDeletedHighlightsSurviveAReopen)
{
    persist(highlightRecord(QStringLiteral("h1"), QStringLiteral("Manual"), 2));
    persist(highlightRecord(QStringLiteral("h2"), QStringLiteral("Manual"), 3));
    persist(highlightRecord(QStringLiteral("h3"), QStringLiteral("Other"), 3));
    // Built from scratch under the id h1 and not loaded and changed, so saving it replaces the
    // first h1. The lists below still name h1 once.
    Highlight noted = highlightRecord(QStringLiteral("h1"), QStringLiteral("Manual"), 2);
    noted.noteForHighlight = QStringLiteral("check with the captain");
    noted.startOffset = 4;
    persist(noted); // "update all": the same record, every property replaced

    EXPECT_EQ(ids(Highlight::allByBookId(config, QStringLiteral("Manual"))), (QStringList{"h1", "h2"}));
    // Book and page both have to match: h3 also lies on page 3 but belongs to another book. Page 9
    // holds nothing and gives an empty list.
    EXPECT_EQ(ids(Highlight::allByBookId(config, QStringLiteral("Manual"), 3)), QStringList{"h2"});
    EXPECT_EQ(ids(Highlight::allByBookId(config, QStringLiteral("Manual"), 9)), QStringList());
    EXPECT_EQ(ids(Highlight::allHighlights(config)), (QStringList{"h1", "h2", "h3"}));
    // These calls return an optional error, so EXPECT_FALSE means success. An id without a record
    // counts as success too, for restyling as well as for deleting.
    EXPECT_FALSE(Highlight::setStyleById(config, QStringLiteral("none"), HighlightStyle::pink));
    EXPECT_FALSE(Highlight::setStyleById(config, QStringLiteral("h1"), HighlightStyle::pink));
    EXPECT_FALSE(Highlight::deleteById(config, QStringLiteral("none")));
    EXPECT_FALSE(Highlight::deleteById(config, QStringLiteral("h2")));

    // Another configuration on the same file: what a restart reads.
    BookReaderConfig reopened;
    reopened.databaseConfiguration = config.databaseConfiguration;
    const std::optional<Highlight> found = Highlight::findById(reopened, QStringLiteral("h1"));
    ASSERT_TRUE(found);
    EXPECT_EQ(found->type, HighlightStyle::pink);
    EXPECT_EQ(found->noteForHighlight, QStringLiteral("check with the captain"));
    EXPECT_EQ(found->startOffset, 4);
    // The end offset was not set on any record and has to come back as -1, not 0. In the same way
    // contentPre below stays without a value and does not turn into an empty string.
    EXPECT_EQ(found->endOffset, -1);
    EXPECT_EQ(found->date, QDateTime::fromMSecsSinceEpoch(1766140000123));
    EXPECT_EQ(found->content, QStringLiteral("text of h1"));
    EXPECT_FALSE(found->contentPre);
    EXPECT_EQ(ids(Highlight::allHighlights(reopened)), (QStringList{"h1", "h3"}));
    // Deletes through the second configuration and looks through the first, so a stale copy held
    // by the first one would be noticed.
    EXPECT_FALSE(found->remove(reopened));
    EXPECT_FALSE(Highlight::findById(config, QStringLiteral("h1")));
}

TEST_F(EpubHighlights, AReadOnlyOrNewerDatabaseReportsEveryChangeAndStaysUntouched)
{
    // Saved through the writable configuration, so the read-only one meets an existing file and an
    // existing record.
    persist(highlightRecord(QStringLiteral("h1"), QStringLiteral("Manual"), 1));
    BookReaderConfig readOnly;
    readOnly.databaseConfiguration = config.databaseConfiguration;
    readOnly.databaseConfiguration.readOnly = true;
    std::optional<OVError> persisted;
    highlightRecord(QStringLiteral("h2"), QStringLiteral("Manual"), 1).persist(readOnly, [&](const std::optional<OVError> &e) { persisted = e; });
    EXPECT_TRUE(persisted);
    // Here EXPECT_TRUE means that an error came back. The next three calls name h1, which exists,
    // so the refusal comes from the read-only setting and not from an unknown id.
    EXPECT_TRUE(Highlight::setStyleById(readOnly, QStringLiteral("h1"), 2));
    EXPECT_TRUE(Highlight::deleteById(readOnly, QStringLiteral("h1")));
    EXPECT_TRUE(highlightRecord(QStringLiteral("h1"), QStringLiteral("Manual"), 1).remove(readOnly));
    EXPECT_EQ(ids(Highlight::allHighlights(readOnly)), QStringList{"h1"});
    // Records are saved with style 0, so a 0 here shows that the refused change to style 2 left no
    // trace.
    EXPECT_EQ(Highlight::findById(readOnly, QStringLiteral("h1"))->type, 0);

    // A file a newer version wrote is refused as it is.
    const QString newer = appHome().path(QStringLiteral("newer.sqlite"));
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(newer.toUtf8().constData(), &db), SQLITE_OK);
    // SQLite's user_version becomes 5 while the configuration below asks for schema 0, which makes
    // the file count as newer.
    sqlite3_exec(db, "CREATE TABLE Highlight (highlightId TEXT PRIMARY KEY, extra BLOB); PRAGMA user_version = 5;", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    // Taken after the connection is closed, so the bytes are those of a finished file and can be
    // compared whole once the refused calls are done.
    const QByteArray before = highlightsFileBytes(newer);
    BookReaderConfig newerConfig;
    newerConfig.databaseConfiguration.filePath = newer;
    newerConfig.databaseConfiguration.schemaVersion = 0;
    std::optional<OVError> refused;
    highlightRecord(QStringLiteral("h9"), QStringLiteral("Manual"), 1).persist(newerConfig, [&](const std::optional<OVError> &e) { refused = e; });
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->code(), OVObjectDatabase::NewerSchema);
    // Reading returns no error: a refused database simply looks empty to the caller, while persist
    // reports NewerSchema.
    EXPECT_TRUE(Highlight::allHighlights(newerConfig).isEmpty());
    EXPECT_EQ(highlightsFileBytes(newer), before);

    // Read-only without a file: nothing to read, nothing created.
    BookReaderConfig missing;
    missing.databaseConfiguration.filePath = appHome().path(QStringLiteral("none/highlights.sqlite"));
    missing.databaseConfiguration.readOnly = true;
    EXPECT_FALSE(Highlight::findById(missing, QStringLiteral("h1")));
    // Differs from the writable case above, where deleting an unknown id succeeds: in read-only
    // mode the delete is an error even though there is no file to delete from.
    EXPECT_TRUE(Highlight::deleteById(missing, QStringLiteral("h1")));
    EXPECT_FALSE(QFile::exists(missing.databaseConfiguration.filePath));
}

// Inserts the id and the inner text unescaped. The case whose id contains a quote relies on this,
// since its markup is then not well formed and the id still has to be found as plain text.
QString highlightElement(const QString &id, const QString &cssClass, const QString &inner)
{
    return QStringLiteral("<highlight id=\"") + id + QStringLiteral("\" onclick=\"callHighlightURL(this);\" class=\"") + cssClass
        + QStringLiteral("\">") + inner + QStringLiteral("</highlight>");
}

TEST(EpubHighlightMarkup, ElementsFoundInPageMarkup)
{
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80"); // two UTF-16 units
    // Contexts are 30 UTF-16 units long. 29 letters and a two-unit emoji make 31, so the window
    // edge falls inside the emoji and only the 29 letters may remain. With 28 letters the sum is
    // exactly 30 and the emoji is kept.
    const QString a29(29, QLatin1Char('a'));
    const QString b29(29, QLatin1Char('b'));
    const QString longInner(20000, QLatin1Char('w'));
    // Tags bound the contexts: going back from h1 the text ends at the opening p, which gives
    // "Lead " and not the sentence of the first paragraph, and going forward it ends at the
    // closing p.
    const QString page = QStringLiteral("<p>Before text here.</p><p>Lead ")
        + highlightElement(QStringLiteral("h1"), QStringLiteral("highlight-underline"), QStringLiteral("Hello world"))
        + QStringLiteral(" and after.</p>");
    const struct
    {
        const char *name;
        QString text;
        QString id;
        std::optional<QString> content; // nothing: no record
        qint64 type;
        // Contexts are present whenever a record is found, even with no text around the element:
        // comparing an optional without a value to an empty string would fail.
        QString pre;
        QString post;
    } cases[] = {
        {"underline with contexts cut at the tags", page, "h1", QStringLiteral("Hello world"), 4, "Lead ", " and after."},
        {"a class outside the five", highlightElement("h", "highlight-purple", "x"), "h", QStringLiteral("x"), 0, "", ""},
        {"the first of two with one id", highlightElement("d", "highlight-green", "one") + highlightElement("d", "highlight-blue", "two"),
         "d", QStringLiteral("one"), 1, "", ""},
        {"sentence spans joined, text between and after dropped",
         highlightElement("s", "highlight-pink",
                          "<span class=\"sentence\">Hello </span>XX<span class=\"sentence\">world</span>YY"),
         "s", QStringLiteral("Hello world"), 3, "", ""},
        {"inner text without spans unchanged", highlightElement("t", "highlight-yellow", "plain <i>text</i>"), "t",
         QStringLiteral("plain <i>text</i>"), 0, "", ""},
        {"contexts without tags whole, 30 units", QString(40, 'p') + highlightElement("w", "highlight-blue", "x") + QString(40, 'q'),
         "w", QStringLiteral("x"), 2, QString(30, 'p'), QString(30, 'q')},
        {"an emoji cut by a window edge is left out", QStringLiteral("x") + emoji + a29 + highlightElement("e", "highlight-blue", "x") + b29 + emoji,
         "e", QStringLiteral("x"), 2, a29, b29},
        {"an emoji whole inside the window is kept", emoji + a29.left(28) + highlightElement("e", "highlight-blue", "x"), "e",
         QStringLiteral("x"), 2, emoji + a29.left(28), ""},
        {"an element of 20,000 characters", highlightElement("long", "highlight-green", longInner), "long", longInner, 1, "", ""},
        {"an inner text across lines", highlightElement("n", "highlight-green", "one\ntwo"), "n", QStringLiteral("one\ntwo"), 1, "", ""},
        {"an id with quotes is text", highlightElement("a\"b", "highlight-pink", "q"), "a\"b", QStringLiteral("q"), 3, "", ""},
        {"an id with brackets is text", highlightElement("[x](y)", "highlight-pink", "q"), "[x](y)", QStringLiteral("q"), 3, "", ""},
        {"a pattern as id matches nothing", page, ".*", std::nullopt, 0, "", ""},
        {"a dot matches only a dot", highlightElement("aXb", "highlight-pink", "q"), "a.b", std::nullopt, 0, "", ""},
        {"no such id", page, "h2", std::nullopt, 0, "", ""},
        {"no closing tag", QStringLiteral("<highlight id=\"h\" onclick=\"\" class=\"highlight-blue\">open"), "h", std::nullopt, 0, "", ""},
    };
    for (const auto &c : cases) {
        // The offsets go in as the texts 7 and 9, as a page script would hand them over, and are
        // expected back as numbers.
        const std::optional<Highlight> found = Highlight::fromPageHTML({c.text, c.id, QStringLiteral("7"), QStringLiteral("9"),
                                                                        QStringLiteral("Manual"), 4});
        // Fatal on a mismatch, so the lines after it may dereference both sides. Where both are
        // without a value, the case is done.
        ASSERT_EQ(found.has_value(), c.content.has_value()) << c.name;
        if (!found)
            continue;
        EXPECT_EQ(found->content, c.content) << c.name;
        EXPECT_EQ(found->type, c.type) << c.name;
        EXPECT_EQ(found->contentPre, c.pre) << c.name;
        EXPECT_EQ(found->contentPost, c.post) << c.name;
        EXPECT_EQ(found->highlightId, c.id) << c.name;
        EXPECT_EQ(found->bookId, QStringLiteral("Manual")) << c.name;
        EXPECT_EQ(found->page, 4) << c.name;
        EXPECT_EQ(found->startOffset, 7) << c.name;
        EXPECT_EQ(found->endOffset, 9) << c.name;
        EXPECT_TRUE(found->date) << c.name;
    }

    const struct
    {
        const char *text;
        // -1 stands for text that is not a number. A sign is accepted, so "+12" gives 12 and "-3"
        // gives -3, but a leading space is not, and the long run of nines does not fit into a
        // qint64.
        qint64 offset;
    } offsets[] = {{"", -1}, {"12a", -1}, {"1.5", -1}, {"+12", 12}, {"-3", -3}, {"99999999999999999999", -1}, {" 4", -1}};
    for (const auto &c : offsets)
        EXPECT_EQ(Highlight::offsetFromText(QLatin1String(c.text)), c.offset) << c.text;

    // Only what the pattern captures is joined, so the hyphen between the two elements is lost. If
    // the pattern is invalid, or if the captures hold no text as in the empty sentence span, the
    // input comes back unchanged.
    EXPECT_EQ(Highlight::joinCaptures(QStringLiteral("<b>(.*?)</b>"), QStringLiteral("<b>x</b>-<b>y</b>")), QStringLiteral("xy"));
    EXPECT_EQ(Highlight::joinCaptures(QStringLiteral("("), QStringLiteral("kept")), QStringLiteral("kept"));
    EXPECT_EQ(Highlight::joinSentenceSpans(QStringLiteral("<span class=\"sentence\"></span>rest")),
              QStringLiteral("<span class=\"sentence\"></span>rest"));
}

TEST(EpubHighlightMarkup, StylesClassesColoursAndTheRemovalScript)
{
    const struct
    {
        // 7 and -1 lie outside the range 0 to 4 and get the class and colours of style 0.
        qint64 style;
        const char *cssClass;
        QColor day;
        double nightAlpha;
    } styles[] = {
        {0, "highlight-yellow", QColor(255, 235, 107), 0.9}, {1, "highlight-green", QColor(192, 237, 114), 0.9},
        {2, "highlight-blue", QColor(173, 216, 255), 0.9},   {3, "highlight-pink", QColor(255, 176, 202), 0.9},
        {4, "highlight-underline", QColor(240, 40, 20), 0.6}, {7, "highlight-yellow", QColor(255, 235, 107), 0.9},
        {-1, "highlight-yellow", QColor(255, 235, 107), 0.9},
    };
    for (const auto &c : styles) {
        EXPECT_EQ(HighlightStyle::cssClass(c.style), QLatin1String(c.cssClass)) << c.style;
        // rgba() includes the alpha channel, so this also requires the day colours to be opaque.
        EXPECT_EQ(HighlightStyle::color(c.style, false).rgba(), c.day.rgba()) << c.style;
        // Needs a tolerance because QColor stores its channels as integers, so 0.9 may come back
        // slightly off.
        EXPECT_NEAR(HighlightStyle::color(c.style, true).alphaF(), c.nightAlpha, 0.01) << c.style;
        // The way back from class to number holds only inside the range: 7 gives highlight-yellow,
        // and that class leads to 0, not to 7.
        if (c.style >= 0 && c.style <= 4) {
            EXPECT_EQ(HighlightStyle::style(QLatin1String(c.cssClass)), c.style);
        }
    }
    // Class names are compared with case, so this spelling falls back to 0 and does not give 2.
    EXPECT_EQ(HighlightStyle::style(QStringLiteral("Highlight-Blue")), 0);

    // Records each script and answers at once, so completions have run when removeFromPage returns
    // and the test needs no waiting.
    struct RemovalView : BookReaderWebViewHost
    {
        void runScript(const QString &script, std::function<void(const QString &)> completion) override
        {
            scripts << script;
            // Scripts may be run without a completion, and calling an empty std::function throws.
            if (completion)
                completion(QStringLiteral("done"));
        }
        QPointF contentOffset() const override { return {}; }
        QStringList scripts;
    } view;
    struct RemovalPage : BookReaderPageHost
    {
        BookReaderWebViewHost *webView() const override { return view; }
        // Null until the test sets it, which stands for a page that has no web view yet. The view
        // is not owned.
        BookReaderWebViewHost *view = nullptr;
    } page;
    int completions = 0;
    // The completion of this call is dropped, not put off until a view exists: otherwise the count
    // at the end would be 2.
    Highlight::removeFromPage(&page, QStringLiteral("h1"), [&](const QString &) { ++completions; });
    EXPECT_EQ(completions, 0); // no web view yet
    page.view = &view;
    Highlight::removeFromPage(&page, QStringLiteral("h1"), [&](const QString &) { ++completions; });
    // The id ends up inside a single-quoted script string, so its quotes have to be escaped. With
    // a backslash before each one, the whole id stays a single argument.
    Highlight::removeFromPage(&page, QStringLiteral("x');alert('1"));
    // A null page is accepted and runs nothing, as the list of just two scripts shows.
    Highlight::removeFromPage(nullptr, QStringLiteral("h1"));
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(view.scripts, (QStringList{QStringLiteral("removeHighlightById('h1')"),
                                         QStringLiteral("removeHighlightById('x\\');alert(\\'1')")}));
}

class EpubBookmarks : public TestAppHomeFixture
{
protected:
    void SetUp() override
    {
        TestAppHomeFixture::SetUp();
        folder = appHome().path(QStringLiteral("EpubViewer"));
        QDir().mkpath(folder);
        // Registered by notification name without naming a manager, so posts caused by the
        // different managers of a test all add to the same counter.
        OVNotificationCenter::defaultCenter()->addObserver(
            &observer, BookReaderBookmarkManager::bookReaderBookmarkListChangedNotification(), [this](const OVNotification &) { ++posts; });
    }
    // The last argument turns exceptions off: empty or broken text gives a discarded value, for
    // which is_object() is false, so tests can assert on the result.
    static nlohmann::json fileJson(const QString &path)
    {
        const QByteArray bytes = highlightsFileBytes(path);
        return nlohmann::json::parse(bytes.constData(), bytes.constData() + bytes.size(), nullptr, false);
    }
    QString folder;
    QObject observer;
    int posts = 0;
};

TEST_F(EpubBookmarks, AddRemoveAndLookupsOnTheBookFile)
{
    // Constructing the manager already creates the file, with zero bytes. The ending of the book
    // name is dropped, so Manual.epub leads to Manual-bookmark.json.
    BookReaderBookmarkManager manager(folder, nullptr, QStringLiteral("Manual.epub"));
    const QString path = folder + QStringLiteral("/Manual-bookmark.json");
    ASSERT_EQ(manager.filePath(), path);
    EXPECT_TRUE(QFile::exists(path));
    EXPECT_EQ(QFileInfo(path).size(), 0);

    BookReaderBookmark first(QStringLiteral("urn:uuid:1"), QStringLiteral("Emergency"), 14);
    // 36 characters is a UUID written with hyphens and without braces; the next line requires
    // upper case.
    EXPECT_EQ(first.id.size(), 36);
    EXPECT_EQ(first.id, first.id.toUpper());
    EXPECT_FALSE(manager.addBookmark(first));
    nlohmann::json json = fileJson(path);
    ASSERT_TRUE(json.is_object());
    ASSERT_EQ(json.size(), 1u);
    // An entry is stored under its own id, which is repeated inside it. Comparing the whole object
    // also catches an extra field, or a page written as text.
    EXPECT_EQ(json[first.id.toStdString()], (nlohmann::json{{"id", first.id.toStdString()}, {"bookID", "urn:uuid:1"},
                                                              {"title", "Emergency"}, {"page", 14}}));
    first.title = QStringLiteral("Emergency equipment");
    EXPECT_FALSE(manager.addBookmark(first)); // the same key: replaced
    EXPECT_EQ(fileJson(path).size(), 1u);
    EXPECT_TRUE(manager.hasBookmark(QStringLiteral("urn:uuid:1"), 14));
    EXPECT_FALSE(manager.hasBookmark(QStringLiteral("urn:uuid:1"), 15));
    EXPECT_FALSE(manager.hasBookmark(QStringLiteral("urn:uuid:2"), 14));
    ASSERT_TRUE(manager.getBookmark(QStringLiteral("urn:uuid:1"), 14));
    EXPECT_EQ(manager.getBookmark(QStringLiteral("urn:uuid:1"), 14)->title, QStringLiteral("Emergency equipment"));
    EXPECT_EQ(manager.getBookmark(QStringLiteral("urn:uuid:1"), 14)->id, first.id);

    // Two entries with one book and page: one goes per removal.
    EXPECT_FALSE(manager.addBookmark(BookReaderBookmark(QStringLiteral("urn:uuid:1"), QStringLiteral("Twin"), 14)));
    EXPECT_FALSE(manager.removeBookmark(QStringLiteral("urn:uuid:1"), 14));
    EXPECT_EQ(fileJson(path).size(), 1u);
    EXPECT_FALSE(manager.removeBookmark(QStringLiteral("urn:uuid:1"), 14));
    EXPECT_EQ(QFileInfo(path).size(), 0); // the last one leaves zero bytes, not {}
    // Three additions (the bookmark, its replacement and the twin) and two removals make five.
    // Creating the empty file in the constructor posts nothing.
    EXPECT_EQ(posts, 5);

    // Pages as a string or a flag, titles as numbers.
    highlightsWriteFile(path, R"({"k":{"id":"k","bookID":7,"title":12.5,"page":"14"},"t":{"id":"t","bookID":"b","title":true,"page":true}})");
    // The file was rewritten behind the manager's back and is seen at once, so lookups read it
    // anew. Values are converted: the number 7 matches the book "7", the text "14" matches page
    // 14, and true is page 1 but the title "true".
    EXPECT_TRUE(manager.hasBookmark(QStringLiteral("7"), 14));
    EXPECT_EQ(manager.getBookmark(QStringLiteral("7"), 14)->title, QStringLiteral("12.5"));
    EXPECT_TRUE(manager.hasBookmark(QStringLiteral("b"), 1));
    EXPECT_EQ(manager.getBookmark(QStringLiteral("b"), 1)->title, QStringLiteral("true"));
    EXPECT_FALSE(manager.removeBookmark(*manager.getBookmark(QStringLiteral("b"), 1)));
    EXPECT_FALSE(manager.hasBookmark(QStringLiteral("b"), 1));

    // A JSON array reads as none; a removal empties it, an addition replaces it.
    highlightsWriteFile(path, "[1,2]");
    EXPECT_FALSE(manager.hasBookmark(QStringLiteral("b"), 1));
    EXPECT_FALSE(manager.removeBookmark(QStringLiteral("b"), 1));
    EXPECT_EQ(QFileInfo(path).size(), 0);
    highlightsWriteFile(path, "[1,2]");
    EXPECT_FALSE(manager.addBookmark(BookReaderBookmark(QStringLiteral("b"), QStringLiteral("t"), 2)));
    EXPECT_EQ(fileJson(path).size(), 1u);
    // An array is valid JSON of the wrong shape and is replaced without a copy. Text that does not
    // parse is kept, as the next test shows.
    EXPECT_FALSE(QFile::exists(path + QStringLiteral(".unreadable")));

    const struct
    {
        // Only the last ending is cut, so a.b.epub keeps a.b. An empty book name leaves just the
        // suffix.
        const char *book;
        const char *file;
    } names[] = {{"Manual", "Manual-bookmark.json"}, {"a.b.epub", "a.b-bookmark.json"}, {"", "-bookmark.json"}};
    for (const auto &c : names)
        EXPECT_EQ(BookReaderBookmarkManager::bookmarkFileName(QLatin1String(c.book)), QLatin1String(c.file)) << c.book;
}

TEST_F(EpubBookmarks, AnUnreadableFileIsKeptAsideAFailedWriteIsReportedAndUnsafeNamesStayInTheFolder)
{
    BookReaderBookmarkManager manager(folder, nullptr, QStringLiteral("Manual.epub"));
    // Ends in the middle of an object, so it does not parse. A lookup just finds nothing, and once
    // the addition has succeeded the old bytes are in the .unreadable file.
    highlightsWriteFile(manager.filePath(), "{\"broken\": ");
    EXPECT_FALSE(manager.hasBookmark(QStringLiteral("b"), 1));
    EXPECT_FALSE(manager.addBookmark(BookReaderBookmark(QStringLiteral("b"), QStringLiteral("t"), 2)));
    EXPECT_EQ(highlightsFileBytes(manager.filePath() + QStringLiteral(".unreadable")), QByteArray("{\"broken\": "));
    EXPECT_TRUE(manager.hasBookmark(QStringLiteral("b"), 2));

    // A folder that cannot exist: no file, an error, no notification.
    highlightsWriteFile(appHome().path(QStringLiteral("plain-file")), "x");
    // Taken here so that posts from the addition above do not count.
    const int before = posts;
    // The parent is a regular file, so the folder cannot be made even by a user with full rights,
    // whom a permission setting would not stop.
    BookReaderBookmarkManager nowhere(appHome().path(QStringLiteral("plain-file/sub")), nullptr, QStringLiteral("Manual.epub"));
    EXPECT_TRUE(nowhere.addBookmark(BookReaderBookmark(QStringLiteral("b"), QStringLiteral("t"), 2)));
    EXPECT_TRUE(nowhere.removeBookmark(QStringLiteral("b"), 2));
    EXPECT_FALSE(nowhere.hasBookmark(QStringLiteral("b"), 2));
    EXPECT_EQ(posts, before);

    for (const char *unsafe : {"../escape.epub", "a/b.epub", "..", "x\nname/y.epub"}) {
        BookReaderBookmarkManager outside(folder, nullptr, QLatin1String(unsafe));
        // Compares the direct parent, so landing in a subfolder, as a/b.epub would if simply
        // joined, fails just like climbing out.
        EXPECT_EQ(QFileInfo(outside.filePath()).absolutePath(), QFileInfo(folder).absoluteFilePath()) << unsafe;
        EXPECT_TRUE(outside.filePath().endsWith(QStringLiteral("-bookmark.json"))) << unsafe;
        EXPECT_TRUE(QFile::exists(outside.filePath())) << unsafe;
    }
    // Simply joined, ../escape.epub would have put its file here, one level above the bookmark
    // folder.
    EXPECT_FALSE(QFile::exists(appHome().path(QStringLiteral("escape-bookmark.json"))));
}

// The writer of the kill test: this same test program, started again, adds bookmarks with large
// titles until it is killed.
TEST(EpubBookmarkKillChild, AddsBookmarksUntilKilled)
{
    // Unset in an ordinary run of the whole program, where the endless loop below would otherwise
    // hang it.
    const QString folder = qEnvironmentVariable("ORVANTA_BOOKMARK_KILL_FOLDER");
    if (folder.isEmpty())
        GTEST_SKIP() << "the child of EpubBookmarks.AKillDuringAWriteKeepsAWholeFile";
    BookReaderBookmarkManager manager(folder, nullptr, QStringLiteral("Manual.epub"));
    // Printed once the manager exists, and flushed because output to a pipe is buffered and the
    // parent waits for this word.
    std::printf("READY\n");
    std::fflush(stdout);
    // Long titles lengthen each write, which raises the chance that a kill lands inside one. Each
    // bookmark has an id of its own, so the file keeps growing although the pages repeat from 0 to
    // 49.
    const QString title(200000, QLatin1Char('t'));
    for (qint64 page = 1;; ++page)
        manager.addBookmark(BookReaderBookmark(QStringLiteral("book"), title, page % 50));
}

TEST_F(EpubBookmarks, AKillDuringAWriteKeepsAWholeFile)
{
    // The rounds share one folder, so each child starts from the file the last kill left. If that
    // file were broken, the next child's addition would set it aside as .unreadable, which is
    // checked at the end of the round.
    for (int round = 0; round < 6; ++round) {
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Goes into a copy of the environment for the child only, so the writer test stays skipped
        // in this process.
        environment.insert(QStringLiteral("ORVANTA_BOOKMARK_KILL_FOLDER"), folder);
        child.setProcessEnvironment(environment);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=EpubBookmarkKillChild.*")});
        ASSERT_TRUE(child.waitForStarted(30000));
        // Also ends when the child has stopped, so a child that dies early does not cost the full
        // minute.
        ASSERT_TRUE(TestWait::until([&] { return child.readAllStandardOutput().contains("READY") || child.state() != QProcess::Running; }, 60000));
        // Waits 100 to 499 milliseconds, so the kill hits a different point of the write loop from
        // round to round.
        TestWait::processEventsFor(100 + QRandomGenerator::global()->bounded(400));
        child.kill();
        ASSERT_TRUE(child.waitForFinished(30000));
        const QByteArray bytes = highlightsFileBytes(folder + QStringLiteral("/Manual-bookmark.json"));
        if (bytes.isEmpty())
            continue; // killed before its first write
        const nlohmann::json json = nlohmann::json::parse(bytes.constData(), bytes.constData() + bytes.size(), nullptr, false);
        // Text that parses to its end as an object is a whole file, be it the state before or
        // after the interrupted write.
        ASSERT_TRUE(json.is_object()) << "round " << round << ", " << bytes.size() << " bytes";
        EXPECT_FALSE(QFile::exists(folder + QStringLiteral("/Manual-bookmark.json.unreadable")));
    }
}

} // namespace

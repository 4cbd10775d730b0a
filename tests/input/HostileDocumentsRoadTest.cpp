// Hostile XML and HTML from the operator, met as a crew member meets it: the app as app/main.cpp
// builds it, signed in and synchronised by clicks against the fake operator server. A book whose
// container or package is an attribute bomb is refused at its click with the reader's alert, and
// the library keeps the rest; an HTML zip whose pages are bombs is indexed by the synchronisation
// without them, each page named in the log, while its good page and the other documents are
// found by a word inside.
#include "core/OVPathUtilities.h"
#include "documentation/screens/OVDocumentGridViewController.h"
#include "documentation/screens/OVDocumentSplitViewController.h"
#include "documentation/screens/search/OVDocumentGridSearch.h"
#include "documentation/search/OVIndexManager.h"
#include "briefings/model/BriefingPackage.h"
#include "epub/screens/BookReaderContainer.h"
#include "model/Briefing.h"
#include "model/CoreDataHelper.h"
#include "model/OVPersistency.h"
#include "network/OVResponse.h"
#include "platform/files/OVZipArchive.h"
#include "model/Document.h"
#include "platform/xml/OVXMLAttributeBudget.h"
#include "platform/foundation/OVUserDefaults.h"
#include "preferences/OVPreferences.h"
#include "shell/OVAppRoot.h"
#include "support/AssembledApp.h"
#include "support/DocumentGridTitles.h"
#include "ui/OVAlertController.h"
#include "support/FixtureBuilders.h"
#include "support/HostileTexts.h"
#include "support/LocalHttpResponse.h"
#include "support/operator/OperatorFirstGenService.h"
#include "support/operator/OperatorIdentityService.h"
#include "transfer/area/screens/OVTransferSplitViewController.h"
#include "transfer/area/screens/TransferViewController.h"
#include "ui/OVTableCell.h"
#include "ui/OVTableView.h"
#include "support/TestLogCapture.h"
#include "support/WindowInput.h"
#include "ui/OVSegmentedControl.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFocusEvent>
#include <QLabel>
#include <QMainWindow>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

const QByteArray kHostileRoadContainer = "<?xml version='1.0'?><container version='1.0' "
                                         "xmlns='urn:oasis:names:tc:opendocument:xmlns:container'><rootfiles>"
                                         "<rootfile full-path='OEBPS/content.opf' media-type='application/oebps-package+xml'/>"
                                         "</rootfiles></container>";
const QByteArray kHostileRoadPackage = "<?xml version='1.0' encoding='utf-8'?><package xmlns='http://www.idpf.org/2007/opf' "
                                       "version='3.0' unique-identifier='uid'><metadata xmlns:dc='http://purl.org/dc/elements/1.1/'>"
                                       "<dc:title>Radiotelephony Phrasebook</dc:title><dc:identifier id='uid'>h</dc:identifier></metadata>"
                                       "<manifest><item id='c1' href='c1.xhtml' media-type='application/xhtml+xml'/></manifest>"
                                       "<spine><itemref idref='c1'/></spine></package>";

struct HostileBook
{
    const char *name;
    QByteArray container;
    QByteArray package;
};

QList<HostileBook> hostileBooks()
{
    QList<HostileBook> books;
    // Every XML text of the table as the book's container; the UTF-16 element as its package.
    for (const HostileTexts::Text &text : HostileTexts::all("<rootfiles/>"))
        if (text.xml)
            books.append({text.name, text.bytes, kHostileRoadPackage});
    books.append({"a UTF-16 package with an element of 200,000 attributes", kHostileRoadContainer,
                  HostileTexts::utf16("<?xml version='1.0' encoding='UTF-16'?><package xmlns='http://www.idpf.org/2007/opf' version='3.0'>"
                                      "<metadata><meta" + HostileTexts::attributes(200000) + "/></metadata></package>")});
    return books;
}

// The operator's briefing package as its server sends it (eff.dat, the flight folder zipped, and
// eff.lst, the hash list with the digest of eff.dat, zipped together), its eff.xml the text given.
bool writeHostileBriefingPackage(const QString &path, const QByteArray &effXml)
{
    QTemporaryDir staging;
    const QDir root(staging.path());
    const QString dat = root.filePath(QStringLiteral("eff.dat"));
    const QString lst = root.filePath(QStringLiteral("eff.lst"));
    if (!staging.isValid() || !FixtureBuilders::writeFile(root.filePath(QStringLiteral("eff/eff.xml")), effXml)
        || !OVZipArchive::zipFolder(root.filePath(QStringLiteral("eff")), dat, false))
        return false;
    const QByteArray hashList = BriefingPackage::hashListForFolder(root.filePath(QStringLiteral("eff")), dat);
    return !hashList.isEmpty() && FixtureBuilders::writeFile(lst, hashList) && OVZipArchive::zipFiles({lst, dat}, path);
}

class HostileDocumentsRoad : public AssembledAppFixture
{
protected:
    // The demo content, signed in and synchronised by clicks.
    void startSynchronised()
    {
        OVPreferences::sharedInstance()->setDocumentationLastViewMode(DocumentViewModeAllDocuments);
        publishDemoContent();
        ASSERT_NE(startApp(), nullptr);
        OVPreferences::sharedInstance()->setDocumentationLastViewMode(DocumentViewModeAllDocuments);
        ASSERT_TRUE(signInByClicks()) << visibleAlerts().join('\n').toStdString();
        ASSERT_TRUE(synchroniseByClicks()) << lastRunOutcome().toStdString();
    }
    QString operatorsFile(const QString &name, const QList<FixtureBuilders::ZipEntry> &entries)
    {
        const QString path = QDir(m_files.path()).filePath(name);
        EXPECT_TRUE(FixtureBuilders::writeZip(path, entries));
        return path;
    }
    static OVDocumentGridViewController *documentationGrid()
    {
        auto *split = findVisible<OVDocumentSplitViewController>();
        return split ? split->documentGridViewController() : nullptr;
    }
    static QStringList listed(OVDocumentGridViewController *grid) { return documentGridTitles(grid); }
    // The word typed into the library's search, the scope "All" (a word inside the documents):
    // the titles it lists once the index has them all.
    QStringList foundInside(OVDocumentGridViewController *grid, const QString &word, const QStringList &expected)
    {
        QFocusEvent focus(QEvent::FocusIn, Qt::MouseFocusReason);
        QApplication::sendEvent(grid->searchBar(), &focus);
        typeInto(grid->searchBar(), word);
        OVSegmentedControl *scope = grid->gridSearch()->scopeSegmentedControl();
        EXPECT_TRUE(scope && scope->isVisible());
        if (!scope)
            return {};
        waitFor([&] {
            // The scope clicked anew, so that the search reads the index as it is now.
            WindowInput::click(scope, scope->segmentRect(0).center().toPoint());
            WindowInput::click(scope, scope->segmentRect(1).center().toPoint());
            waitFor([&] { return listed(grid) == expected; }, 2000);
            return listed(grid) == expected;
        }, 60000);
        const QStringList titles = listed(grid);
        WindowInput::click(grid->gridSearch()->cancelButton());
        return titles;
    }

    QTemporaryDir m_files;
};

class HostileBookRoad : public HostileDocumentsRoad, public testing::WithParamInterface<int>
{
};

// The book is refused at its click with the reader's own alert, in a moment, and leaves nothing
// unpacked; the library still lists every document and the refusal comes again the same way.
TEST_P(HostileBookRoad, IsRefusedAtItsClickWithTheReadersAlert)
{
    const HostileBook book = hostileBooks().at(GetParam());
    SCOPED_TRACE(book.name);
    ASSERT_TRUE(m_files.isValid());
    replaceDemoContentFile(QStringLiteral("phrasebook.epub"),
                           operatorsFile(QStringLiteral("hostile.epub"),
                                         {FixtureBuilders::ZipEntry::file("mimetype", "application/epub+zip"),
                                          FixtureBuilders::ZipEntry::file("META-INF/container.xml", book.container),
                                          FixtureBuilders::ZipEntry::file("OEBPS/content.opf", book.package),
                                          FixtureBuilders::ZipEntry::file("OEBPS/c1.xhtml", "<html xmlns='http://www.w3.org/1999/xhtml'><body><p>x</p></body></html>")}));
    ASSERT_NO_FATAL_FAILURE(startSynchronised());
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(openDocumentByClicks(QStringLiteral("Radiotelephony"), QStringLiteral("Radiotelephony Phrasebook")));
        BookReaderContainer *reader = nullptr;
        // Held for minutes by libxml2 before; refused in milliseconds now (the wait is only a bound).
        ASSERT_TRUE(waitFor([&] { return (reader = findVisible<BookReaderContainer>()) && reader->loadErrorAlert(); }, 15000))
            << visibleAlerts().join('\n').toStdString();
        const QStringList alerts = visibleAlerts();
        ASSERT_EQ(alerts.size(), 1) << alerts.join('\n').toStdString();
        EXPECT_TRUE(alerts.first().startsWith(QStringLiteral("Error: "))) << alerts.first().toStdString();
        // The crew is told the book cannot be read; the budget's own words go to the log.
        EXPECT_TRUE(alerts.first().contains(QStringLiteral("The book is damaged and cannot be opened."))) << alerts.first().toStdString();
        if (round == 0 && GetParam() == 0) {
            useTheme(true);
            grab(QStringLiteral("hostile-book-alert-day"), visibleAlert());
            useTheme(false);
            grab(QStringLiteral("hostile-book-alert-night"), visibleAlert());
            useTheme(true);
        }
        ASSERT_TRUE(clickAlertButton(QStringLiteral("OK")));
        ASSERT_TRUE(waitFor([&] { return !findVisible<BookReaderContainer>(); }));
    }
    // No half-unpacked copy of the book stays in the app's home (its complete unpacking is the
    // reader's cache, read again at the second click).
    QStringList staging;
    QDirIterator folders(homePath(), QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (folders.hasNext()) {
        const QString folder = folders.next();
        if (folder.contains(QStringLiteral(".unpacking-")) || folder.contains(QStringLiteral(".unzip-")))
            staging << folder;
    }
    EXPECT_TRUE(staging.isEmpty()) << staging.join(QLatin1Char('\n')).toStdString();
    // The library keeps every document, its search given up.
    ASSERT_TRUE(openTab(QStringLiteral("Documentation")));
    OVDocumentGridViewController *grid = documentationGrid();
    ASSERT_NE(grid, nullptr);
    if (grid->gridSearch()->cancelButton()->isVisible())
        WindowInput::click(grid->gridSearch()->cancelButton());
    EXPECT_TRUE(waitFor([&] { return listed(grid).contains(QStringLiteral("Radiotelephony Phrasebook")) && listed(grid).size() > 3; }))
        << listed(grid).join(", ").toStdString();
}

INSTANTIATE_TEST_SUITE_P(EachText, HostileBookRoad, testing::Range(0, int(hostileBooks().size())));

// The same books handed to the app as another program hands it a file, each clicked in the
// transfer area: each is refused at its click with the reader's alert, and the area keeps them.
TEST_F(HostileDocumentsRoad, BooksInTheTransferAreaAreRefusedAtTheirClick)
{
    ASSERT_TRUE(m_files.isValid());
    publishDemoContent();
    server().identity().setPermissions({QStringLiteral("modules.homepage.show"), QStringLiteral("modules.document.show"),
                                        QStringLiteral("modules.transfer.show")});
    ASSERT_NE(startApp(), nullptr);
    ASSERT_TRUE(signInByClicks()) << visibleAlerts().join('\n').toStdString();
    const QList<HostileBook> books = hostileBooks();
    QStringList paths, names;
    for (int i = 0; i < books.size(); ++i) {
        names << QStringLiteral("hostile-%1.epub").arg(i);
        paths << operatorsFile(names.last(), {FixtureBuilders::ZipEntry::file("mimetype", "application/epub+zip"),
                                              FixtureBuilders::ZipEntry::file("META-INF/container.xml", books.at(i).container),
                                              FixtureBuilders::ZipEntry::file("OEBPS/content.opf", books.at(i).package)});
    }
    root()->openFiles(paths, QString());
    waitFor([this] { return tabTitles().contains(QStringLiteral("Transfer Area")); }, 20000);
    ASSERT_TRUE(openTab(QStringLiteral("Transfer Area"))) << tabTitles().join(", ").toStdString();
    auto *split = findVisible<OVTransferSplitViewController>();
    ASSERT_NE(split, nullptr);
    TransferViewController *list = split->filesViewController();
    auto rows = [list] {
        QStringList found;
        for (const OVFileItem &item : list->documentFileItems())
            found << item.name();
        return found;
    };
    ASSERT_TRUE(waitFor([&] { return rows().size() >= names.size(); }, 20000)) << rows().join(", ").toStdString();
    for (int i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(books.at(i).name);
        OVTableCell *cell = nullptr;
        ASSERT_TRUE(waitFor([&] {
            const int row = int(rows().indexOf(names.at(i)));
            cell = row < 0 ? nullptr : list->tableView()->cellForRowAtIndexPath(OVIndexPath(0, row));
            if (!cell || !cell->isVisible())
                return false;
            // The area lists more files than it shows at once: the row is scrolled into sight.
            OVTableView *table = list->tableView();
            if (!table->viewport()->rect().contains(cell->geometry())) {
                for (int item = 0; item < table->count(); ++item)
                    if (table->itemWidget(table->item(item)) == cell)
                        table->scrollToItem(table->item(item));
                return false;
            }
            const QModelIndex index = table->indexAt(cell->geometry().center());
            return index.isValid() && table->indexWidget(index) == cell;
        }));
        ASSERT_TRUE(WindowInput::click(cell));
        // Held for minutes by libxml2 before; refused in a moment now (the wait is only a bound).
        ASSERT_TRUE(waitFor([] { return !visibleAlerts().isEmpty(); }, 15000));
        const QStringList alerts = visibleAlerts();
        ASSERT_EQ(alerts.size(), 1) << alerts.join('\n').toStdString();
        EXPECT_TRUE(alerts.first().contains(QStringLiteral("The book is damaged and cannot be opened."))) << alerts.first().toStdString();
        ASSERT_TRUE(clickAlertButton(QStringLiteral("OK")));
        ASSERT_TRUE(waitFor([] { return visibleAlerts().isEmpty() && !findVisible<BookReaderContainer>(); }));
        if (!findVisible<OVTransferSplitViewController>()) {
            ASSERT_TRUE(openTab(QStringLiteral("Transfer Area")));
        }
    }
    EXPECT_TRUE(waitFor([&] { return rows().size() >= names.size(); })) << rows().join(", ").toStdString();
}

// The 127-byte property list whose arrays refer to the same array again, as the managed
// configuration: the app refuses it in a moment, says why in the log, and paints its window.
TEST_F(HostileDocumentsRoad, AManagedConfigurationOfSharedReferencesIsRefusedAndTheWindowPaints)
{
    ASSERT_TRUE(m_files.isValid());
    const QString list = QDir(m_files.path()).filePath(QStringLiteral("managed.plist"));
    ASSERT_TRUE(FixtureBuilders::writeFile(list, HostileTexts::sharedReferenceList(7)));
    ASSERT_EQ(QFileInfo(list).size(), 127);
    // Where the app looks for it; the configuration the fixture writes stays unread.
    const QByteArray before = qgetenv("ORVANTA_MANAGED_CONFIGURATION");
    qputenv("ORVANTA_MANAGED_CONFIGURATION", QFile::encodeName(list));
    TestLogCapture log;
    QMainWindow *window = startApp();
    qputenv("ORVANTA_MANAGED_CONFIGURATION", before);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(waitFor([&] { return log.contains(QStringLiteral("Managed configuration %1 could not be read: ").arg(list)); }));
    EXPECT_TRUE(log.contains(QStringLiteral("would expand to more than")));
}

// The synchronisation indexes the HTML zip: its hostile pages are left out, each named in the
// log, its good page and the other documents are found by a word inside, and the index ends.
TEST_F(HostileDocumentsRoad, AnHTMLZipOfHostilePagesIsIndexedWithoutThem)
{
    ASSERT_TRUE(m_files.isValid());
    QList<FixtureBuilders::ZipEntry> entries;
    QByteArray manifest = "<?xml version='1.0' encoding='UTF-8'?><manifest index='smoke.html' displayName='Cabin Safety Procedures'>";
    QStringList hostilePages;
    int page = 0;
    for (const HostileTexts::Text &text : HostileTexts::all("<p>hostilemarker</p>")) {
        if (!text.html)
            continue;
        const QString name = QStringLiteral("hostile-%1.html").arg(++page);
        hostilePages << name;
        manifest += "<item href='" + name.toUtf8() + "'/>";
        entries << FixtureBuilders::ZipEntry::file(name.toUtf8(), text.bytes);
    }
    manifest += "<item href='smoke.html'/></manifest>";
    entries << FixtureBuilders::ZipEntry::file("manifest.xml", manifest)
            << FixtureBuilders::ZipEntry::file("smoke.html", "<!DOCTYPE html><html><head><meta charset='utf-8'><title>Smoke</title></head>"
                                                             "<body><h1>Smoke and fire</h1><p>Fight the fire with the nearest extinguisher.</p></body></html>");
    replaceDemoContentFile(QStringLiteral("cabin-safety.zip"), operatorsFile(QStringLiteral("cabin-safety.zip"), entries));

    TestLogCapture log;
    ASSERT_NO_FATAL_FAILURE(startSynchronised());
    // The index ends: each hostile page was refused in a moment instead of holding it for minutes.
    EXPECT_TRUE(waitFor([] { return OVIndexManager::sharedIndexManager()->indexState() == 2; }, 60000));
    for (const QString &name : hostilePages)
        EXPECT_TRUE(waitFor([&] { return log.contains(QStringLiteral("The page %1 of ").arg(name)); }, 30000)) << name.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral(" is left out of the index: ") + OVXMLAttributeBudget::exceededMessage()));
    ASSERT_TRUE(openTab(QStringLiteral("Documentation")));
    OVDocumentGridViewController *grid = documentationGrid();
    ASSERT_NE(grid, nullptr);
    ASSERT_TRUE(waitFor([&] { return listed(grid).contains(QStringLiteral("Cabin Safety Procedures")); }));
    const QStringList cabin{QStringLiteral("Cabin Safety Procedures")};
    EXPECT_EQ(foundInside(grid, QStringLiteral("extinguisher"), cabin), cabin);
    const QStringList manual{QStringLiteral("Operations Manual Part A")};
    EXPECT_EQ(foundInside(grid, QStringLiteral("Contingency"), manual), manual);
    // No hostile page's text reached the index.
    EXPECT_EQ(foundInside(grid, QStringLiteral("hostilemarker"), {}), QStringList());
}

class HostileBriefingRoad : public HostileDocumentsRoad, public testing::WithParamInterface<int>
{
};

// The operator's briefing package carries the text as its eff.xml: the synchronisation refuses it
// in a moment, says that the briefings failed, and every document still comes.
TEST_P(HostileBriefingRoad, ItsEffXmlIsRefusedByTheSynchronisationAndTheDocumentsStillCome)
{
    const QList<HostileTexts::Text> texts = HostileTexts::all("<ErrorCode>906</ErrorCode>");
    const HostileTexts::Text &text = texts.at(GetParam());
    SCOPED_TRACE(text.name);
    ASSERT_TRUE(m_files.isValid());
    const QString package = QDir(m_files.path()).filePath(QStringLiteral("briefing.zip"));
    ASSERT_TRUE(writeHostileBriefingPackage(package, text.bytes));
    replaceDemoContentFile(QStringLiteral("briefing-dm101.zip"), package);
    TestLogCapture log;
    OVPreferences::sharedInstance()->setDocumentationLastViewMode(DocumentViewModeAllDocuments);
    publishDemoContent();
    ASSERT_NE(startApp(), nullptr);
    ASSERT_TRUE(signInByClicks()) << visibleAlerts().join('\n').toStdString();
    // Held for minutes by libxml2 before, refused in a moment now (the wait is only a bound): the
    // run says which module failed, the log why.
    EXPECT_FALSE(synchroniseByClicks(60000));
    EXPECT_TRUE(lastRunOutcome().startsWith(QStringLiteral("Synchronization Error: Module: Briefings"))) << lastRunOutcome().toStdString();
    EXPECT_TRUE(log.contains(OVXMLAttributeBudget::exceededMessage()));
    OVManagedObjectContext *context = OVPersistency::sharedPersistency()->managedObjectContext();
    // The briefing has no flight folder to show: nothing of the text was taken for one.
    for (Briefing *briefing : CoreDataHelper::allUnArchivedBriefingsInManagedObjectContext(context))
        EXPECT_EQ(briefing->arincEFF(), nullptr) << briefing->displayName().toStdString();
    // The run's failure stands in an alert over the window: the crew member answers it first.
    EXPECT_TRUE(visibleAlerts().join('|').contains(QStringLiteral("Module: Briefings"))) << visibleAlerts().join('|').toStdString();
    clickAlertButton(QStringLiteral("OK"));
    ASSERT_TRUE(openTab(QStringLiteral("Documentation")));
    OVDocumentGridViewController *grid = documentationGrid();
    ASSERT_NE(grid, nullptr);
    EXPECT_TRUE(waitFor([&] { return listed(grid).contains(QStringLiteral("Operations Manual Part A")); })) << listed(grid).join(", ").toStdString();
}

// The rows of the table that are XML documents (the HTML ones are no eff.xml or answer).
QList<int> hostileXmlRows()
{
    QList<int> rows;
    const QList<HostileTexts::Text> texts = HostileTexts::all("<ErrorCode>906</ErrorCode>");
    for (int i = 0; i < texts.size(); ++i)
        if (texts.at(i).xml)
            rows.append(i);
    return rows;
}

INSTANTIATE_TEST_SUITE_P(EachText, HostileBriefingRoad, testing::ValuesIn(hostileXmlRows()));

class HostileSoapRoad : public HostileDocumentsRoad, public testing::WithParamInterface<int>
{
};

// The first generation's sign-in is answered with the text, which carries the service's error code
// of a wrong password: the sheet's login ends in a moment with the server's failure, the code in
// the text is not read (the crew is not told that the password is wrong), and the alert quotes
// no more than the start of the answer. The server answers every request with it, the version
// check first (as a plain answer), the actions after it as the faults of a service.
TEST_P(HostileSoapRoad, ASignInAnsweredWithItEndsWithAnAlert)
{
    const QList<HostileTexts::Text> texts = HostileTexts::all("<ErrorCode>906</ErrorCode>");
    const HostileTexts::Text &text = texts.at(GetParam());
    SCOPED_TRACE(text.name);
    LocalHttpResponse answer = LocalHttpResponse::xml(text.bytes);
    for (const char *action : {"GetServiceVersion", "GetServiceVersion_Tenant"})
        server().firstGeneration().answer(QString::fromLatin1(action), answer);
    answer.status = 500;
    for (const char *action : {"CheckUser", "CheckUser_Tenant", "RegisterDeviceXML", "RegisterDeviceXML_Tenant", "UpdateConfirmation",
                               "UpdateConfirmation_Tenant"})
        server().firstGeneration().answer(QString::fromLatin1(action), answer);
    ASSERT_NE(startApp(Generation::First), nullptr);
    // Held for minutes by libxml2 before; answered in a moment now.
    EXPECT_FALSE(signInByClicks());
    ASSERT_TRUE(waitFor([] { return !visibleAlerts().isEmpty(); }, 20000));
    const QStringList actions = server().firstGeneration().actionsReceived();
    ASSERT_FALSE(actions.isEmpty());
    EXPECT_TRUE(actions.first().startsWith(QStringLiteral("GetServiceVersion"))) << actions.join(", ").toStdString();
    const QStringList alerts = visibleAlerts();
    ASSERT_EQ(alerts.size(), 1);
    // The server's failure, not a wrong password; what of the answer it quotes is the start of it
    // only, not the megabytes of the text.
    EXPECT_TRUE(alerts.first().startsWith(QStringLiteral("Error: "))) << alerts.first().left(200).toStdString();
    EXPECT_FALSE(alerts.first().contains(QStringLiteral("Wrong Password"))) << alerts.first().left(200).toStdString();
    EXPECT_LE(alerts.first().size(), OVResponse::smallBodyLimit + 100) << alerts.first().left(200).toStdString();
    EXPECT_TRUE(clickAlertButton(QStringLiteral("OK")));
}

INSTANTIATE_TEST_SUITE_P(EachText, HostileSoapRoad, testing::ValuesIn(hostileXmlRows()));

} // namespace

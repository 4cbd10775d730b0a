// The eForm page against a real page in the web engine: preparing the page from the form's
// XML and stylesheet, the page's finish requests, saving, sending, read-only forms, transfer
// mode, and what a hostile form or page gets.

#include "EFormPageFixture.h"
#include "support/TestLayout.h"
#include "support/TestScreens.h"

#include "core/OVPathUtilities.h"
#include "platform/foundation/OVUserDefaults.h"
#include "platform/xml/OVXMLDocument.h"
#include "ui/OVAlertController.h"
#include "ui/OVThemeManager.h"
#include "ui/OVUITheme.h"

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QPushButton>
#include <QSet>

namespace {

// The tests work at two levels. Some drive a bare bridge object and look only at the files it
// writes or refuses to write. The others open a whole screen and wait on what the page records in
// window.__calls or on what the delegate is told. The helpers read results back from disk, so a
// check never rests on what the screen says it saved.
class EFormPageTest : public EFormPageFixture
{
protected:
    // Counts the literal text in the raw stylesheet, so a link inserted a second time gives 2 even
    // when the resulting page would look the same.
    static int linkCount(const QString &styleSheetPath)
    {
        return QString::fromUtf8(readFile(styleSheetPath)).count(QStringLiteral("href=\"orvanta.css\""));
    }
    // Searches at any depth and takes the first match in document order. The marker text keeps an
    // absent element from passing for an empty one.
    static QString valueOf(const QString &dataFile, const QString &element)
    {
        const QList<OVXMLNode> nodes = OVXMLDocument(readFile(dataFile)).nodesForXPath(QStringLiteral("//") + element);
        return nodes.isEmpty() ? QStringLiteral("<missing>") : nodes.first().stringValue();
    }
    // The alert on screen with that text in its message, if any.
    static OVAlertController *alertWith(const QString &text) { return TestScreens::alertWithMessage(text); }
    static void clickAlertButton(OVAlertController *alert, const QString &title) { TestScreens::clickAlertButton(alert, title); }
};

TEST_F(EFormPageTest, TheBridgeAddsFinalizeEFormToTheBaseNamesAndAnswersAsAnEFormPage)
{
    OVEFormsOrvantaHandlerJS bridge;
    const QStringList names = bridge.exposedFunctionsNames();
    // With 29 names in all and finalizeEForm present once and last, the other 28 must come before
    // it.
    EXPECT_EQ(names.size(), 29);
    EXPECT_EQ(names.last(), QStringLiteral("finalizeEForm"));
    EXPECT_EQ(names.count(QStringLiteral("finalizeEForm")), 1);
    EXPECT_EQ(bridge.getModule(), QStringLiteral("eform"));

    struct Case { QString state; QString expected; };
    // An empty expected word means that no answer may come at all, which is the case for a report
    // without a state. The literal "2 SUBMITTED" must be treated like the sent state.
    for (const Case &c : {Case{EReport::stateSent(), QStringLiteral("readonly")}, Case{QStringLiteral("2 SUBMITTED"), QStringLiteral("readonly")},
                          Case{EReport::stateSaved(), QStringLiteral("readwrite")}, Case{EReport::stateDefinition(), QStringLiteral("readwrite")},
                          Case{EReport::stateReceived(), QStringLiteral("readwrite")}, Case{QString(), QString()}}) {
        EReport *report = newReport(c.state);
        // One bridge serves all the cases, so each answer must follow the report set last and not
        // one remembered from an earlier round.
        bridge.setEForm(report);
        QString answered;
        bool called = false;
        bridge.getState([&](const QString &state) {
            answered = state;
            called = true;
        });
        // Gives an answer that is delivered through the event loop time to arrive while the
        // captured locals still exist.
        TestWait::processEventsFor(20);
        // Compares the fact of the call with the expectation, so a callback run with an empty
        // string fails for the stateless report instead of looking like silence.
        EXPECT_EQ(called, !c.expected.isEmpty()) << c.state.toStdString();
        EXPECT_EQ(answered, c.expected) << c.state.toStdString();
    }
}

TEST_F(EFormPageTest, PreparingTwiceLinksTheAppStyleSheetOnceAndMarksTheTheme)
{
    // Passing false puts the form's files into a zip archive only. Preparing the page therefore
    // has to unpack them first, and the assertion below makes sure no working folder was there
    // beforehand.
    EReport *report = formWithFiles(EReport::stateSaved(), false);
    ASSERT_FALSE(QFileInfo::exists(report->workingFolderPath()));
    OVEFormsOrvantaHandlerJS bridge;
    bridge.setEForm(report);
    bridge.prepareEFormDocument();
    const QString styleSheet = QDir(report->workingFolderPath()).filePath(QStringLiteral("form.xsl"));
    // The saved archive was unpacked, with the generated style sheet beside the form.
    EXPECT_TRUE(QFileInfo::exists(report->templateFilePath()));
    EXPECT_TRUE(QFileInfo::exists(QDir(report->workingFolderPath()).filePath(QStringLiteral("orvanta.css"))));
    EXPECT_EQ(bridge.url(), QUrl::fromLocalFile(report->templateHTMLFilePath()));
    EXPECT_TRUE(QFileInfo::exists(report->templateHTMLFilePath()));

    // The theme changes between the two preparations, so the second page can only carry the right
    // body class if it is generated anew. The name is read after the switch for the same reason.
    OVThemeManager::sharedThemeManager()->nextTheme();
    const QString theme = OVThemeManager::sharedThemeManager()->currentTheme()->name();
    // Overwrites the finished page, so that a second preparation which kept an existing file would
    // be caught by the missing form content.
    writeFile(report->templateHTMLFilePath(), "stale");
    bridge.prepareEFormDocument();
    // The stylesheet stays in the working folder between the two calls and already has the link
    // when the second one starts, so the insertion must notice it.
    EXPECT_EQ(linkCount(styleSheet), 1);
    const QString page = QString::fromUtf8(readFile(report->templateHTMLFilePath()));
    EXPECT_FALSE(page.contains(QStringLiteral("stale")));
    EXPECT_TRUE(page.contains(QStringLiteral("orvanta.css")));
    EXPECT_TRUE(page.contains(QStringLiteral("<body class=\"%1\">").arg(theme))) << page.toStdString();
    // The link is the head's first child.
    EXPECT_LT(page.indexOf(QStringLiteral("orvanta.css")), page.indexOf(QStringLiteral("<title>")));
}

TEST_F(EFormPageTest, AStyleSheetReferenceOutsideTheFormFolderMakesNoPage)
{
    // The cases are a parent step, an absolute path, a path that enters a folder and then climbs
    // past it, a file URL and no reference. For example, sub/../../x.xsl goes one level down and
    // two up, which ends one level above the form although it starts inside.
    for (const QString &href : {QStringLiteral("../outside.xsl"), QStringLiteral("/etc/passwd"), QStringLiteral("sub/../../x.xsl"),
                                QStringLiteral("file:///etc/passwd"), QString()}) {
        EReport *report = formWithFiles(EReport::stateSaved());
        writeFile(QDir(homePath()).filePath(QStringLiteral("Library/Private/outside.xsl")), readFile(fixture(QStringLiteral("page/form.xsl"))));
        QByteArray data = readFile(report->templateFilePath());
        // For the empty case the whole href attribute is taken out, so the data names no
        // stylesheet at all, which is different from naming an empty one.
        data.replace("href=\"form.xsl\"", href.isEmpty() ? QByteArray() : "href=\"" + href.toUtf8() + "\"");
        writeFile(report->templateFilePath(), data);
        OVEFormsOrvantaHandlerJS bridge;
        bridge.setEForm(report);
        bridge.prepareEFormDocument();
        // The refusal shows as an output file that was never written. Each round starts from its
        // own report, and the tried reference is printed when the check fails.
        EXPECT_FALSE(QFileInfo::exists(report->templateHTMLFilePath())) << href.toStdString();
    }
}

TEST_F(EFormPageTest, BarSaveWritesThePageFieldsAndReportsSaveOnce)
{
    EReport *report = formWithFiles(EReport::stateSaved());
    ASSERT_TRUE(openScreen(report));
    EXPECT_EQ(screen->title(), QStringLiteral("Cabin Report"));
    setField(QStringLiteral("Seat"), QStringLiteral("14A"));
    setField(QStringLiteral("Remarks"), QStringLiteral("Spilled coffee"));
    tap(screen->saveButton());
    // Checked before the wait below, while the save is still under way. The same button must be
    // enabled again once the save has been reported.
    EXPECT_FALSE(screen->saveButton()->isEnabled()) << "the bar waits for the page";
    ASSERT_TRUE(TestWait::until([&] { return !delegate.actions.isEmpty(); }, 10000));
    // The wait above ends at the first report. These further 200 ms let a duplicate arrive, which
    // the comparison of the whole list would then show.
    TestWait::processEventsFor(200);
    EXPECT_EQ(delegate.actions, QList<unsigned>{OVEFormActionSave});
    EXPECT_TRUE(screen->saveButton()->isEnabled());
    const QString data = report->templateFilePath();
    EXPECT_EQ(valueOf(data, QStringLiteral("Seat")), QStringLiteral("14A"));
    EXPECT_EQ(valueOf(data, QStringLiteral("Remarks")), QStringLiteral("Spilled coffee"));
    // A nil element that gets a value says so.
    EXPECT_TRUE(readFile(data).contains("xsi:nil=\"false\"")) << readFile(data).toStdString();
    // Flight was not edited, so its old value must survive the rewriting of the data file.
    EXPECT_EQ(valueOf(data, QStringLiteral("Flight")), QStringLiteral("LH400"));

    // Day and night, as painted: the bar follows the theme and the page shows the form.
    QList<QColor> barColours;
    QList<QColor> pageColours;
    // Each round switches the theme before it grabs the screen, so the two images show two
    // successive themes and the comparisons after the loop can demand different colours.
    for (int theme = 0; theme < 2; ++theme) {
        OVThemeManager::sharedThemeManager()->nextTheme();
        // The page repaints in the web engine and not in step with the theme change, so the grab
        // has to give it time.
        TestWait::processEventsFor(500);
        const QImage image = screen->grab().toImage();
        if (qEnvironmentVariableIsSet("EFORMS_PAGE_PNG_DIR"))
            image.save(qEnvironmentVariable("EFORMS_PAGE_PNG_DIR") + QStringLiteral("/page-theme-%1.png").arg(theme));
        // Samples a point away from the middle of the bar. For a bar 900 pixels wide it lies 225
        // pixels left of the centre.
        const QPoint barPoint = screen->navigationBar()->geometry().center() - QPoint(screen->navigationBar()->width() / 4, 0);
        barColours.append(image.pixelColor(barPoint));
        // Takes a pixel near the bottom right corner, for example (880, 580) in an image of 900 by
        // 600.
        pageColours.append(image.pixelColor(image.width() - 20, image.height() - 20));
        // The page is painted: its area holds more than one colour.
        const QRect page = screen->webView()->widget()->geometry();
        // Looks at every second pixel of an area of at most 300 by 120, which is up to 9000
        // samples. An unpainted page would give a single colour, and the check below asks for at
        // least three.
        QSet<QRgb> colours;
        for (int y = page.top(); y < page.top() + 120 && y < image.height(); y += 2) {
            for (int x = page.left(); x < page.left() + 300 && x < image.width(); x += 2)
                colours.insert(image.pixel(x, y));
        }
        EXPECT_GT(colours.size(), 2) << "theme " << theme;
    }
    EXPECT_NE(barColours.at(0), barColours.at(1));
    EXPECT_NE(pageColours.at(0), pageColours.at(1)) << "the page follows the theme";
}

TEST_F(EFormPageTest, FinishRequestsOfThePageAreForwardedOnlyForTheirThreeWords)
{
    // The first member is JavaScript source that is pasted into the call, so strings bring their
    // own quotes and null arrives as a real null, not as a word.
    struct Case { QString bodyAction; QList<unsigned> reported; };
    // The match is exact: 'SEND' in capitals is reported no more than an unknown word or null.
    const QList<Case> cases{
        {QStringLiteral("'cancel'"), {OVEFormActionCancel}},
        {QStringLiteral("'save'"), {OVEFormActionSave}},
        {QStringLiteral("'SEND'"), {}},
        {QStringLiteral("null"), {}},
        {QStringLiteral("'archive'"), {}},
    };
    EReport *report = formWithFiles(EReport::stateSaved());
    for (const Case &c : cases) {
        delegate.actions.clear();
        // Every case gets a new screen, because a screen that has accepted one action ignores
        // later requests, and the case after it would then fail for the wrong reason.
        ASSERT_TRUE(openScreen(report)) << c.bodyAction.toStdString();
        evaluateNow(QStringLiteral("finalize(%1); true").arg(c.bodyAction));
        // The page's promise is resolved with undefined for ignored words too. The wait therefore
        // works for all cases and tells nothing about acceptance, which is read from the delegate
        // afterwards.
        ASSERT_TRUE(TestWait::until([&] { return pageCalls().contains(QStringLiteral("resolve:fin:undefined")); }, 10000)) << c.bodyAction.toStdString();
        TestWait::processEventsFor(300);
        EXPECT_EQ(delegate.actions, c.reported) << c.bodyAction.toStdString();
        // The screen remembers an action only when it also reports one, so an ignored word must
        // leave it without a last action.
        EXPECT_EQ(screen->lastAction().has_value(), !c.reported.isEmpty()) << c.bodyAction.toStdString();
    }
    // Once an action is under way, the page's requests are ignored.
    delegate.actions.clear();
    ASSERT_TRUE(openScreen(report));
    // Both requests go out in one script, so the second follows without a pause. Both promises are
    // expected to resolve, but only the cancel may reach the delegate.
    evaluateNow(QStringLiteral("finalize('cancel'); finalize('save'); true"));
    TestWait::until([&] { return pageCalls().count(QStringLiteral("resolve:fin:undefined")) == 2; }, 10000);
    TestWait::processEventsFor(300);
    EXPECT_EQ(delegate.actions, QList<unsigned>{OVEFormActionCancel});
}

TEST_F(EFormPageTest, ASentFormLoadsDisabledAndItsPageCannotWriteIt)
{
    EReport *report = formWithFiles(EReport::stateSent());
    // Keeps the raw bytes, so that even a rewrite with the same field values would be noticed at
    // the end.
    const QByteArray before = readFile(report->templateFilePath());
    ASSERT_TRUE(openScreen(report));
    // The page records the call that disables its fields. Waiting for it matters because the
    // fields can still be enabled for a moment after the page has loaded.
    ASSERT_TRUE(TestWait::until([&] { return pageCalls().contains(QStringLiteral("disableAll")); }, 10000));
    EXPECT_TRUE(evaluateNow(QStringLiteral("document.getElementsByName('Seat')[0].disabled")).toBool());
    EXPECT_FALSE(rightItemNames().contains(QStringLiteral("saveButton")));
    EXPECT_FALSE(rightItemNames().contains(QStringLiteral("sendButton")));

    // A page that writes all the same is refused, told so, and the form stays as it was.
    evaluateNow(QStringLiteral("submitForm('save'); true"));
    // The page's promise is still resolved, with the failure as its text, so the page is not left
    // waiting for an answer.
    ASSERT_TRUE(TestWait::until([&] { return pageCalls().contains(QStringLiteral("resolve:submit-save:Could not save form data")); }, 10000))
        << pageCalls().join(QLatin1Char(' ')).toStdString();
    ASSERT_TRUE(TestWait::until([&] { return alertWith(QStringLiteral("Could not save eForm Cabin Report")); }, 5000));
    // The alert has to be closed here, or it would stay open over the screen for the rest of the
    // test.
    alertWith(QStringLiteral("Could not save eForm"))->close();
    EXPECT_EQ(readFile(report->templateFilePath()), before);
    // A refused save must not count as a finished action, or the delegate would act as if the form
    // had been written.
    EXPECT_TRUE(delegate.actions.isEmpty());
    EXPECT_EQ(report->state(), EReport::stateSent());
}

TEST_F(EFormPageTest, BarMakeCopyAsksForACopyAndKeepsTheSentForm)
{
    // The layout setting is stored before the screen is created, so the bar is built with it. The
    // assertion below confirms that the copy button is there before it is tapped.
    OVUserDefaults::standardUserDefaults()->setBool(false, OVEFormsWebFormViewController::newTabletLayoutKey());
    EReport *report = formWithFiles(EReport::stateSent());
    ASSERT_TRUE(openScreen(report));
    ASSERT_TRUE(rightItemNames().contains(QStringLiteral("makeCopyButton"))) << rightItemNames().join(QLatin1Char(' ')).toStdString();
    tap(screen->makeCopyButton());
    TestWait::processEventsFor(100);
    // The screen only asks for the copy. Making it is left to the delegate, and the recording
    // delegate does nothing, so the report must still be in its sent state.
    EXPECT_EQ(delegate.actions, QList<unsigned>{OVEFormActionMakeCopy});
    EXPECT_EQ(report->state(), EReport::stateSent()) << "the next synchronisation would delete a sent form relabelled a definition";
}

TEST_F(EFormPageTest, BarSendAsksFirstAndSendsOnlyOnSend)
{
    EReport *report = formWithFiles(EReport::stateSaved());
    ASSERT_TRUE(openScreen(report));
    tap(screen->sendButton());
    OVAlertController *alert = nullptr;
    // The assignment inside the condition is intended: it keeps the alert for the click below, and
    // the wait goes on while the pointer is null.
    ASSERT_TRUE(TestWait::until([&] { return (alert = alertWith(QStringLiteral("The eForm will be sent to the server"))); }, 5000));
    clickAlertButton(alert, QStringLiteral("Cancel"));
    TestWait::processEventsFor(300);
    // After Cancel there is neither an action nor a submit call in the page, so the form's data
    // was not even asked for.
    EXPECT_FALSE(screen->lastAction().has_value());
    EXPECT_FALSE(pageCalls().contains(QStringLiteral("submit:send")));

    // The second tap also shows that a cancelled question leaves the Send button usable.
    tap(screen->sendButton());
    ASSERT_TRUE(TestWait::until([&] { return (alert = alertWith(QStringLiteral("The eForm will be sent to the server"))); }, 5000));
    clickAlertButton(alert, QStringLiteral("Send"));
    ASSERT_TRUE(TestWait::until([&] { return !delegate.actions.isEmpty(); }, 10000));
    EXPECT_EQ(delegate.actions, QList<unsigned>{OVEFormActionSend});
}

TEST_F(EFormPageTest, TransferModeSavePacksTheSubmittedDataIntoTheTransferArea)
{
    const QString documents = OVPathUtilities::applicationDocumentsFolderPath();
    // The folder name and the archive name go together: Extracted/CabinReport is packed into
    // CabinReport.erp beside the Extracted folder.
    const QString folder = QDir(documents).filePath(QStringLiteral("Extracted/CabinReport"));
    copyFixtureForm(folder);
    // These bytes are no zip archive, so the unpacking further down can only succeed if saving
    // replaced the file.
    writeFile(QDir(documents).filePath(QStringLiteral("CabinReport.erp")), "old archive");
    // No eForm is given, only the folder, which puts the screen into transfer mode. The bar then
    // offers exactly cancel, share and save, in that order.
    ASSERT_TRUE(openScreen(nullptr, folder));
    EXPECT_EQ(rightItemNames(), (QStringList{QStringLiteral("cancelButton"), QStringLiteral("shareButton"), QStringLiteral("saveButton")}));
    setField(QStringLiteral("Seat"), QStringLiteral("1A"));
    tap(screen->saveButton());
    ASSERT_TRUE(TestWait::until([&] { return !delegate.actions.isEmpty(); }, 10000));
    // A successful save is reported as a cancel here. What tells the two apart is the snackbar
    // text checked next.
    EXPECT_EQ(delegate.actions, QList<unsigned>{OVEFormActionCancel}) << "the transfer area pops the page";
    EXPECT_EQ(screen->lastSnackbarText(), QStringLiteral("ERP is saved"));
    // The whole Extracted folder goes once the archive is written, not just this form's part of
    // it.
    EXPECT_FALSE(QFileInfo::exists(QDir(documents).filePath(QStringLiteral("Extracted"))));
    const QString unpacked = QDir(homePath()).filePath(QStringLiteral("check"));
    ASSERT_TRUE(OVFormsHelper::expandZipFile(QDir(documents).filePath(QStringLiteral("CabinReport.erp")), unpacked));
    // Follows the value the whole way: typed into the page, written to template.xml, packed, and
    // read back from a fresh unpacking.
    EXPECT_EQ(valueOf(QDir(unpacked).filePath(QStringLiteral("template.xml")), QStringLiteral("Seat")), QStringLiteral("1A"));
}

TEST_F(EFormPageTest, CancelInEFormModeLeavesTheTransferAreaAlone)
{
    // Stands for another form that is still unpacked in the transfer area. The transfer mode
    // clears that area, so a cancel in eForm mode must not run the same clean-up.
    const QString extracted = QDir(OVPathUtilities::applicationDocumentsFolderPath()).filePath(QStringLiteral("Extracted/Other/template.xml"));
    writeFile(extracted, "<a/>");
    EReport *report = formWithFiles(EReport::stateSaved());
    ASSERT_TRUE(openScreen(report));
    tap(screen->cancelButton());
    ASSERT_TRUE(TestWait::until([&] { return !delegate.actions.isEmpty(); }, 5000));
    EXPECT_EQ(delegate.actions, QList<unsigned>{OVEFormActionCancel});
    EXPECT_TRUE(QFileInfo::exists(extracted));
    // After the cancel the bar stays disabled, so no save can start on a screen that is about to
    // go away.
    EXPECT_FALSE(screen->saveButton()->isEnabled());
}

TEST_F(EFormPageTest, HostileFormDataFromThePageIsRefusedWithoutTouchingTheForm)
{
    EReport *report = formWithFiles(EReport::stateSaved());
    OVEFormsOrvantaHandlerJS bridge;
    bridge.setEForm(report);
    const QByteArray before = readFile(report->templateFilePath());
    // More text than a page may post at once.
    QMap<QString, QString> huge{{QStringLiteral("Remarks"), QString(OVEFormsOrvantaHandlerJS::maximumFormDataSize + 1, QLatin1Char('x'))}};
    EXPECT_FALSE(bridge.handleSubmitedFormData(huge));
    EXPECT_EQ(readFile(report->templateFilePath()), before);
    // A data file that is gone is not recreated.
    QFile::remove(report->templateFilePath());
    // The submitted field is small and valid, so only the missing data file can be the reason for
    // the refusal.
    EXPECT_FALSE(bridge.handleSubmitedFormData({{QStringLiteral("Seat"), QStringLiteral("2B")}}));
    EXPECT_FALSE(QFileInfo::exists(report->templateFilePath()));
    // Without an eForm or folder there is nothing to write.
    OVEFormsOrvantaHandlerJS bare;
    EXPECT_FALSE(bare.handleSubmitedFormData({{QStringLiteral("Seat"), QStringLiteral("2B")}}));
}

} // namespace

namespace {

TEST_F(EFormPageTest, AFormWhosePageCannotBeMadeCanOnlyBeCancelled)
{
    EReport *report = formWithFiles(EReport::stateSaved());
    // The tag is never closed, so the stylesheet is not well-formed XML and no page can be made
    // from it.
    writeFile(QDir(report->workingFolderPath()).filePath(QStringLiteral("form.xsl")), "<xsl:stylesheet version=\"1.0\" broken");
    // The screen is set up by hand because openScreen() waits for the form page's window.__calls,
    // and here a message page takes the form's place.
    screen = std::make_unique<OVEFormsWebFormViewController>();
    screen->setDelegate(&delegate);
    screen->orvantaEFormsHandlerJS()->setEForm(report);
    screen->resize(900, 600);
    screen->show();
    ASSERT_TRUE(TestWait::until([&] { return !screen->rightBarButtonItems().isEmpty(); }, 10000));
    EXPECT_EQ(screen->title(), QStringLiteral("Cabin Report"));
    EXPECT_FALSE(screen->saveButton()->isEnabled());
    EXPECT_FALSE(screen->sendButton()->isEnabled());
    EXPECT_TRUE(screen->cancelButton()->isEnabled());
    // The page says why instead of staying blank.
    EXPECT_TRUE(TestWait::until([&] {
        // The script gives an empty string until the message element exists, so the wait simply
        // goes on while the page is loading.
        return screen->webView() && TestScreens::evaluateInPage(screen->webView(), QStringLiteral("document.getElementById('pageCannotBeMade') ? document.body.innerText : ''"))
                                        .toString()
                                        .contains(QStringLiteral("This page cannot be made"));
    }, 20000));
    // In both themes, the message page in the theme's colours.
    for (int theme = 0; theme < 2; ++theme) {
        OVThemeManager *themes = OVThemeManager::sharedThemeManager();
        // The document is loaded again in each round, after the theme was switched at the end of
        // the previous one. The first round uses the theme that was current when the test began.
        screen->loadPreparedDocument();
        ASSERT_TRUE(TestWait::until([&] {
            const QString colour = TestScreens::evaluateInPage(screen->webView(), QStringLiteral("getComputedStyle(document.body).backgroundColor")).toString();
            return colour == (themes->isDayMode() ? QStringLiteral("rgb(255, 255, 255)") : QStringLiteral("rgb(28, 31, 38)"));
        }, 20000));
        TestWait::processEventsFor(200);
        TestLayout::saveGrab(screen.get(), QStringLiteral("eform-page-cannot-be-made-") + (themes->isDayMode() ? "day" : "night"));
        themes->nextTheme();
    }
    tap(screen->cancelButton());
    ASSERT_TRUE(TestWait::until([&] { return !delegate.actions.isEmpty(); }, 5000));
    EXPECT_EQ(delegate.actions, QList<unsigned>{OVEFormActionCancel});
}

// The usual layout of a server's form: the data at the top, the stylesheet in style/. The
// stylesheet reads the form's own data from there; a read outside the form gives nothing and
// the page is still made, usable and saved.
TEST_F(EFormPageTest, AStyleSheetInStyleReadsItsFormsDataAndARefusedReadLeavesThePageUsable)
{
    EReport *report = formWithFiles(EReport::stateSaved());
    const QDir folder(report->workingFolderPath());
    QByteArray data = readFile(report->templateFilePath());
    // The reference is relative to the data file, so the stylesheet is now expected one folder
    // below it.
    data.replace("href=\"form.xsl\"", "href=\"style/form.xsl\"");
    writeFile(report->templateFilePath(), data);
    writeFile(folder.filePath(QStringLiteral("../secret.xml")), "<s>TOPSECRET</s>"); // just outside the form
    QByteArray sheet = readFile(fixture(QStringLiteral("page/form.xsl")));
    // The paths in document() are relative to the stylesheet in style/. One step up reaches the
    // form's own data, and two steps up reach the file just outside the form. The brackets make an
    // empty result visible in the page.
    sheet.replace("<h1>Cabin Report</h1>",
                  "<h1>Cabin Report</h1><p id=\"own\"><xsl:value-of select=\"document('../template.xml')/CabinReport/Flight\"/></p>"
                  "<p id=\"outside\">[<xsl:value-of select=\"document('../../secret.xml')\"/>]</p>");
    writeFile(folder.filePath(QStringLiteral("style/form.xsl")), sheet);
    // Removes the copy at the top, so the page can only come from the stylesheet in style/.
    QFile::remove(folder.filePath(QStringLiteral("form.xsl")));

    ASSERT_TRUE(openScreen(report));
    EXPECT_EQ(evaluateNow(QStringLiteral("document.getElementById('own').textContent")).toString(), QStringLiteral("LH400"));
    // The bare brackets show that the paragraph was produced and that the read inside it gave no
    // text. An aborted transformation would leave no such element.
    EXPECT_EQ(evaluateNow(QStringLiteral("document.getElementById('outside').textContent")).toString(), QStringLiteral("[]"));
    EXPECT_TRUE(screen->saveButton()->isEnabled());
    EXPECT_TRUE(screen->sendButton()->isEnabled());
    setField(QStringLiteral("Seat"), QStringLiteral("14A"));
    tap(screen->saveButton());
    ASSERT_TRUE(TestWait::until([&] { return readFile(report->templateFilePath()).contains("14A"); }, 10000));
}

TEST_F(EFormPageTest, FileNamesFromTheFormPageStayInsideItsFolder)
{
    EReport *report = formWithFiles(EReport::stateSaved());
    ASSERT_TRUE(openScreen(report));
    for (const QString &name : {QStringLiteral("../../../../escape.json"), QStringLiteral("/tmp/escape.json"), QStringLiteral("a/../../escape.json")}) {
        // Posts straight to the message handler, so the name reaches the bridge exactly as written
        // here.
        evaluateNow(QStringLiteral("window.webkit.messageHandlers.saveJsonDataToFile.postMessage({ promiseId: 'p', fileName: '%1', jsonData: '{}' }); true")
                        .arg(name));
        ASSERT_TRUE(TestWait::until([&] { return pageCalls().contains(QStringLiteral("resolve:p:Could not save file")); }, 10000))
            << name.toStdString() << " " << pageCalls().join(QLatin1Char(' ')).toStdString();
        // All the refused names use the same promise id and get the same answer. Without emptying
        // the record, the next round would be satisfied by the answer to the previous one.
        evaluateNow(QStringLiteral("window.__calls = []; true"));
    }
    EXPECT_TRUE(QDir(homePath()).entryList({QStringLiteral("escape.json")}).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/tmp/escape.json")));
    // A name inside the form's folder is written there.
    evaluateNow(QStringLiteral("window.webkit.messageHandlers.saveJsonDataToFile.postMessage({ promiseId: 'q', fileName: 'notes.json', jsonData: '{}' }); true"));
    // A successful write answers null where a refused one answers with a text. The new id keeps
    // this answer apart from the earlier ones.
    ASSERT_TRUE(TestWait::until([&] { return pageCalls().contains(QStringLiteral("resolve:q:null")); }, 10000));
    EXPECT_TRUE(QFileInfo::exists(QDir(report->workingFolderPath()).filePath(QStringLiteral("notes.json"))));
}

} // namespace

namespace {

// Sends a press and a release directly to the widget. sendEvent() delivers at once and does not
// take ownership, so the events can live on the stack.
void eFormPageKey(QWidget *target, int key, const QString &text)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &release);
}

// A page of one text field in a form without a submit handler, as the operator server's voyage
// report is: Enter submits it implicitly. The page stays as it is, with what was typed, and the
// bar's Save still writes it.
TEST_F(EFormPageTest, EnterInASingleFieldKeepsThePageAndWhatWasTyped)
{
    EReport *report = formWithFiles(EReport::stateSaved());
    QByteArray sheet = readFile(fixture(QStringLiteral("page/form.xsl")));
    // The handler would cancel the submission within the page itself. It is removed so that Enter
    // really triggers one.
    sheet.replace("<form id=\"f\" onsubmit=\"return false;\">", "<form id=\"f\">");
    // HTML submits a form without a submit button on Enter only if it has a single text field, so
    // the other two fields are removed.
    sheet.replace("<p>Seat <input name=\"Seat\" value=\"{/CabinReport/Seat}\"/></p>\n", "");
    sheet.replace("<p>Remarks <input name=\"Remarks\" value=\"{/CabinReport/Remarks}\"/></p>\n", "");
    writeFile(QDir(report->workingFolderPath()).filePath(QStringLiteral("form.xsl")), sheet);
    ASSERT_TRUE(openScreen(report));
    // A replace whose text is not found changes nothing and reports nothing. The count confirms
    // that both fields are really gone.
    ASSERT_EQ(evaluateNow(QStringLiteral("document.querySelectorAll('input').length")).toInt(), 1);
    // Two marks are set on the window. A reload would wipe out __kept, while __submitted proves
    // that Enter did cause a submission, so an unchanged page cannot simply mean that the key had
    // no effect.
    evaluateNow(QStringLiteral("window.__kept = true; document.getElementById('f').addEventListener('submit', function () { window.__submitted = true; }); true"));

    ASSERT_TRUE(TestScreens::clickInPage(screen->webView(), QStringLiteral("input[name=Flight]")));
    ASSERT_TRUE(TestWait::until([&] { return evaluateNow(QStringLiteral("document.activeElement && document.activeElement.name")).toString() == QLatin1String("Flight"); }, 10000));
    // The web view hands its keyboard input to an inner widget, its focus proxy, so the key events
    // must go there when there is one.
    QWidget *target = screen->webView()->widget()->focusProxy() ? screen->webView()->widget()->focusProxy() : screen->webView()->widget();
    // The click may put the cursor anywhere in the text. End moves it behind LH400, so that typing
    // 9 gives LH4009.
    eFormPageKey(target, Qt::Key_End, QString());
    for (const QChar c : QStringLiteral("9"))
        eFormPageKey(target, c.unicode(), QString(c));
    // The typed character must have reached the page before Enter is sent, because keys are
    // handled outside this process's own flow.
    ASSERT_TRUE(TestWait::until([&] { return evaluateNow(QStringLiteral("document.getElementsByName('Flight')[0].value")).toString() == QLatin1String("LH4009"); }, 10000));
    eFormPageKey(target, Qt::Key_Return, QStringLiteral("\r"));
    ASSERT_TRUE(TestWait::until([&] { return evaluateNow(QStringLiteral("window.__submitted === true")).toBool(); }, 10000));
    // A reload would come within moments and take the page's state with it.
    EXPECT_FALSE(TestWait::until([&] { return evaluateNow(QStringLiteral("window.__kept === true")).toBool() == false; }, 1500));
    EXPECT_EQ(evaluateNow(QStringLiteral("document.getElementsByName('Flight')[0].value")).toString(), QStringLiteral("LH4009"));

    tap(screen->saveButton());
    // Looks for the full typed value, since the old LH400 was in the file from the start and would
    // prove nothing.
    ASSERT_TRUE(TestWait::until([&] { return readFile(report->templateFilePath()).contains("LH4009"); }, 10000));
}

} // namespace

// eForm pages with the app's own shipped page scripts (resources/orvanta_Handler.js and
// orvanta.js) and an operator's form that defines none of the page functions itself: Save and
// Send from the bar to "3 sent" on the fake operator server, a page that cannot submit, the
// device functions, the finished forms that their pages cannot change, and the walls around the
// app's private files.
#include "EFormsFirstGenFixture.h"

#include "core/OVBundle.h"
#include "eforms/bridge/OVEFormsOrvantaHandlerJS.h"
#include "eforms/record/OVFormsHelper.h"
#include "eforms/screens/OVEFormsWebFormDelegate.h"
#include "eforms/screens/OVEFormsWebFormViewController.h"
#include "eforms/screens/OVEReportsSortController.h"
#include "eforms/screens/eReportingViewController.h"
#include "platform/web/OVWebView.h"
#include "preferences/OVMailComposer.h"
#include "support/TestScreens.h"
#include "ui/OVAlertController.h"
#include "ui/OVTableView.h"
#include "webforms/bridge/OVWebBridgeHooks.h"
#include "webforms/screens/OVWebPageDeviceFunctions.h"

#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMouseEvent>
#include <QPushButton>
#include <QToolBar>
#include <QUuid>

namespace {

// Keeps the actions a screen reports, in their order, so that a test can check what was reported
// and also that nothing was.
class ShippedScriptsDelegate : public OVEFormsWebFormDelegate
{
public:
    QList<unsigned> actions;
    void eFormsWebForm(OVEFormsWebFormViewController *, unsigned action) override { actions.append(action); }
};

// There are two ways to a page here. openScreen makes a single screen that reports to the
// recording delegate; showList and tapRowOf go through the list, which makes the page itself and
// hands it over by signal. TearDown clears up after both.
class EFormShippedScriptsTest : public EFormsFirstGenFixture
{
protected:
    void SetUp() override
    {
        EFormsFirstGenFixture::SetUp();
        // A launcher that returns false plays a device without a mail program: nothing is started,
        // and the composed message stays on disk, where a test can read it.
        OVMailComposer::setLauncher([](const QString &, const QStringList &) { return false; });
    }
    void TearDown() override
    {
        // An alert is a window of its own, so one left open by an assertion that ended the test
        // early would outlast it. The alerts are closed while the screens that may have raised
        // them still exist.
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (qobject_cast<OVAlertController *>(widget))
                widget->close();
        }
        screen.reset();
        // The list may have deleted some of these pages already. Their QPointer is then null, and
        // deleting null does nothing.
        for (const QPointer<OVEFormsWebFormViewController> &page : pages)
            delete page.data();
        // The list holds the sort controller as a plain pointer, so the list has to go first.
        list.reset();
        sortController.reset();
        OVMailComposer::resetLauncher();
        // The hooks are one object for the whole process. Assigning a new one drops whatever this
        // test's pages put there, so that the next test starts from the defaults.
        OVWebBridgeHooks::shared() = OVWebBridgeHooks();
        EFormsFirstGenFixture::TearDown();
    }

    static QByteArray shippedFile(const QString &name) { return readFile(fixture(QStringLiteral("shipped/") + name)); }
    // Writes the two files of the form, the data and its stylesheet. The app's scripts are not
    // among them, so a script found in a form's folder later was put there by the app.
    static void copyShippedForm(const QString &folder, const QByteArray &extraHead = {})
    {
        writeFile(QDir(folder).filePath(QStringLiteral("template.xml")), shippedFile(QStringLiteral("template.xml")));
        QByteArray xsl = shippedFile(QStringLiteral("defect.xsl"));
        // The extra text goes in front of the closing head tag, behind whatever the head already
        // holds, so a function declared in it replaces an earlier one of the same name. It becomes
        // part of an XSL file and must be well-formed XML: a bare < or & in a script would break
        // the stylesheet.
        if (!extraHead.isEmpty())
            xsl.replace("</head>", extraHead + "</head>");
        writeFile(QDir(folder).filePath(QStringLiteral("defect.xsl")), xsl);
    }
    // A filled form in the state, its files unpacked.
    EReport *shippedForm(const QString &state, const QByteArray &extraHead = {})
    {
        EReport *report = newReport(state);
        // A random id keeps several forms of one test apart, although they share the guid and the
        // server path.
        report->setOvUIID(QUuid::createUuid().toString(QUuid::WithoutBraces));
        report->setGuid(QStringLiteral("defect-1"));
        report->setServerPath(QStringLiteral("forms/defect.zip"));
        copyShippedForm(report->workingFolderPath(), extraHead);
        return report;
    }

    // A screen on the form, shown, whose page has loaded with the app's scripts.
    bool openScreen(EReport *report)
    {
        screen = std::make_unique<OVEFormsWebFormViewController>();
        screen->setDelegate(&delegate);
        screen->orvantaEFormsHandlerJS()->setEForm(report);
        screen->resize(900, 600);
        screen->show();
        return waitForPage(screen.get());
    }
    bool waitForPage(OVEFormsWebFormViewController *page)
    {
        // The order matters: the web view is checked before a script is run in it. A complete
        // document alone would not do, since an empty page is complete too. The handler object,
        // submitForm and the Seat field show that the scripts ran and the form's data was turned
        // into a page.
        return TestWait::until([&] {
            return page->webView() && page->webView()->widget()->isVisible() && !page->rightBarButtonItems().isEmpty()
                && TestScreens::evaluateInPage(page->webView(),
                                               QStringLiteral("document.readyState === 'complete' && typeof window.orvantaHandler === 'object'"
                                                              " && typeof submitForm === 'function' && !!document.getElementsByName('Seat')[0]"))
                       .toBool();
        }, 20000);
    }
    static QVariant evaluate(OVEFormsWebFormViewController *page, const QString &script) { return TestScreens::evaluateInPage(page->webView(), script); }
    static void setField(OVEFormsWebFormViewController *page, const QString &name, const QString &value)
    {
        // The value is pasted between single quotes, so it must hold no apostrophe or backslash.
        // Setting it by script fires no input or change event in the page; the form has to read
        // its fields when it submits. The closing "true" gives the evaluation a plain result.
        evaluate(page, QStringLiteral("document.getElementsByName('%1')[0].value = '%2'; true").arg(name, value));
    }
    // Runs a promise of the page (an expression) and waits for its outcome: {ok, value} or {ok, error}.
    static QJsonObject settle(OVEFormsWebFormViewController *page, const QString &promise, int timeoutMs = 20000)
    {
        static int n = 0;
        const QString key = QStringLiteral("k%1").arg(++n);
        // The expression runs inside a then, so that an exception thrown at once becomes an error
        // outcome as well. An undefined value is stored as null, because JSON.stringify would
        // leave the member out. Both arguments are filled in by one call, so a percent sign in the
        // expression is not taken for a placeholder.
        evaluate(page, QStringLiteral("(function(){ window.__settled = window.__settled || {}; Promise.resolve().then(function(){ return %2; })"
                                      ".then(function(v){ window.__settled['%1'] = {ok: true, value: v === undefined ? null : v}; },"
                                      " function(e){ window.__settled['%1'] = {ok: false, error: String((e && e.message) || e)}; }); return true; })()")
                           .arg(key, promise));
        QJsonObject result;
        TestWait::until([&] {
            const QString text = evaluate(page, QStringLiteral("JSON.stringify((window.__settled || {})['%1'] || null)").arg(key)).toString();
            // While the promise is pending the page answers "null", which parses to an empty
            // object, and the wait goes on.
            result = QJsonDocument::fromJson(text.toUtf8()).object();
            return !result.isEmpty();
        }, timeoutMs);
        return result;
    }
    static void tap(OVEFormsWebFormViewController *page, QAction *item) { TestScreens::tapBarItem(page->navigationBar(), item); }
    // Returns null after five seconds without such an alert, so callers assert the result before
    // they use it.
    static OVAlertController *waitForAlert(const QString &text)
    {
        OVAlertController *alert = nullptr;
        TestWait::until([&] { return (alert = TestScreens::alertWithMessage(text)) != nullptr; }, 5000);
        return alert;
    }
    // The files below the folder with their bytes.
    static QMap<QString, QByteArray> snapshot(const QString &folder)
    {
        QMap<QString, QByteArray> files;
        for (const QString &name : filesBelow(folder))
            files.insert(name, readFile(QDir(folder).filePath(name)));
        return files;
    }

    // The list, as the eForms tab shows it.
    eReportingViewController *showList()
    {
        // The view is chosen before the list is built and shows all forms, so that the template
        // and, later, its draft both have a row to tap.
        OVPreferences::sharedInstance()->setEFormsCurrentView(eReportingViewController::cViewAll);
        sortController = std::make_unique<OVEReportsSortController>();
        list = std::make_unique<eReportingViewController>();
        list->setEReportsSortController(sortController.get());
        // The list only announces a page. It is noted here, and tapRowOf gives it a size and shows
        // it, as the app's window would.
        QObject::connect(list.get(), &eReportingViewController::webFormViewControllerRequested, list.get(),
                         [this](OVEFormsWebFormViewController *page) { pages.append(page); });
        list->resize(700, 900);
        list->show();
        list->updateView();
        return list.get();
    }
    // Finds the row by the form itself, not by its title, and taps it. Null means that the form
    // has no row, that no page was announced within five seconds, or that the page did not load.
    OVEFormsWebFormViewController *tapRowOf(EReport *report)
    {
        // Closed pages stay in the list as null entries, so its size only grows during a test and
        // a larger size means a new page.
        const qsizetype before = pages.size();
        OVTableView *table = list->tableView();
        for (int s = 0; s < table->numberOfSections(); ++s) {
            for (int r = 0; r < table->numberOfRowsInSection(s); ++r) {
                if (list->eReportAtIndexPath(OVIndexPath(s, r)) == report)
                    table->tapRowAtIndexPath(OVIndexPath(s, r));
            }
        }
        if (!TestWait::until([&] { return pages.size() > before; }, 5000))
            return nullptr;
        OVEFormsWebFormViewController *page = pages.last();
        page->resize(900, 600);
        page->show();
        return waitForPage(page) ? page : nullptr;
    }

    // The screen keeps the address of this delegate. Members are destroyed in reverse order, so
    // the delegate, declared first, outlives the screen.
    ShippedScriptsDelegate delegate;
    std::unique_ptr<OVEFormsWebFormViewController> screen;
    std::unique_ptr<OVEReportsSortController> sortController;
    std::unique_ptr<eReportingViewController> list;
    // An entry turns null once its page is deleted, and the first test uses that to see that the
    // list has closed a page.
    QList<QPointer<OVEFormsWebFormViewController>> pages;
};

} // namespace

// Takes one form through its states: the template is tapped and becomes a draft, Save makes it
// saved, Send makes it submitted, and the synchronisation makes it sent. Each step is checked in
// the files as well as in the state.
TEST_F(EFormShippedScriptsTest, AFormFilledInItsPageIsSavedSentAndArrivesOnTheServer)
{
    // The template as the first generation delivers it.
    const QString source = QDir(homePath()).filePath(QStringLiteral("template-src"));
    copyShippedForm(source);
    EReport *definition = newReport(EReport::stateDefinition());
    definition->setDisplayName(QStringLiteral("Cabin Defect"));
    definition->setGuid(QStringLiteral("defect-1"));
    definition->setServerPath(QStringLiteral("forms/defect.zip"));
    // The zip is named after the form's hash, but the hash is known only once the zip exists. A
    // made-up hash therefore names the file while it is written. Then the real MD5 is set, which
    // changes localURL_, and the file is renamed to match.
    definition->setFileHash(QStringLiteral("0123456789ABCDEF0123456789ABCDEF"));
    QDir().mkpath(QFileInfo(definition->localURL_()).absolutePath());
    ASSERT_TRUE(OVFormsHelper::compressFolder(source, definition->localURL_()));
    // The argument is worked out before the call, so the zip is still read under its first name.
    // After this line localURL_ already points to the new one.
    definition->setFileHash(md5(readFile(definition->localURL_())).toUpper());
    QFile::rename(QDir(QFileInfo(definition->localURL_()).absolutePath()).filePath(QStringLiteral("0123456789ABCDEF0123456789ABCDEF.zip")),
                  definition->localURL_());
    ASSERT_TRUE(definition->isDownloaded());
    saveMain();
    showList();

    // A tap on the template opens a new draft, unpacked with the app's scripts beside it.
    OVEFormsWebFormViewController *page = tapRowOf(definition);
    ASSERT_TRUE(page);
    EReport *draft = page->orvantaEFormsHandlerJS()->eForm();
    ASSERT_TRUE(draft);
    // The template's zip holds only template.xml and defect.xsl. Scripts equal to the bundle's,
    // byte for byte, therefore show that the app laid its own beside the draft.
    for (const QString &script : {QStringLiteral("orvanta_Handler.js"), QStringLiteral("orvanta.js")})
        EXPECT_EQ(readFile(QDir(draft->workingFolderPath()).filePath(script)), readFile(OVBundle::pathForResource(script))) << qPrintable(script);

    setField(page, QStringLiteral("Seat"), QStringLiteral("14A"));
    // The ampersand tests the escaping: the page holds a plain "&", and the saved file must hold
    // "&amp;".
    setField(page, QStringLiteral("Defect"), QStringLiteral("Reading light & call button dead"));
    setField(page, QStringLiteral("Category"), QStringLiteral("Lavatory"));
    // A checkbox is set by its checked property, not by its value, and has to arrive in the file
    // as the text "true".
    evaluate(page, QStringLiteral("document.getElementsByName('Urgent')[0].checked = true; true"));
    tap(page, page->saveButton());
    // The tap only starts the save, since the data comes from the page's scripts later. A valid
    // update date is the sign to wait for before the state and the files are read.
    ASSERT_TRUE(TestWait::until([&] { return draft->updateDate_().isValid(); }, 10000)) << "the page's data never reached the list";
    EXPECT_EQ(draft->state(), EReport::stateSaved());
    const QByteArray saved = readFile(draft->templateFilePath());
    for (const char *expected : {"<Seat>14A</Seat>", "Reading light &amp; call button dead", "<Category>Lavatory</Category>", "<Urgent>true</Urgent>"})
        EXPECT_TRUE(saved.contains(expected)) << expected << "\n" << saved.constData();
    EXPECT_TRUE(QFileInfo::exists(draft->zipFilePath()));
    // The entry becomes null when the page is deleted. Without this wait the next tap could meet
    // the old page still open.
    EXPECT_TRUE(TestWait::until([&] { return !pages.last(); }, 5000)) << "the list closes the page once saved";

    // Opened again, the page shows what was saved; Send asks first.
    page = tapRowOf(draft);
    ASSERT_TRUE(page);
    EXPECT_EQ(evaluate(page, QStringLiteral("document.getElementsByName('Seat')[0].value")).toString(), QStringLiteral("14A"));
    // Flight is changed after the save and never saved by hand. Finding it in the file later shows
    // that Send stores the page's data first.
    setField(page, QStringLiteral("Flight"), QStringLiteral("LH401"));
    tap(page, page->sendButton());
    OVAlertController *ask = waitForAlert(QStringLiteral("The eForm will be sent to the server"));
    ASSERT_TRUE(ask);
    TestScreens::clickAlertButton(ask, QStringLiteral("Send"));
    // Submitted means only that the form waits on the device; nothing has reached the server yet.
    ASSERT_TRUE(TestWait::until([&] { return draft->state() == EReport::stateSubmitted(); }, 10000));
    EXPECT_TRUE(readFile(draft->templateFilePath()).contains("<Flight>LH401</Flight>"));

    // The next synchronisation sends it.
    service->setDefinitions(OperatorEFormFirstGenService::definition(QStringLiteral("defect-1"), QStringLiteral("Cabin Defect"),
                                                                     QStringLiteral("forms/defect.zip"), definition->fileHash()));
    runOnce();
    EXPECT_EQ(draft->state(), EReport::stateSent());
    const QList<OperatorUploadService::Upload> uploads = server.uploads().uploads();
    // Exactly one upload: the save and the send before it must not have queued the form twice.
    ASSERT_EQ(uploads.size(), 1);
    EXPECT_EQ(uploads.first().type, QStringLiteral("EReport"));
    const QString arrived = QDir(homePath()).filePath(QStringLiteral("arrived.zip"));
    writeFile(arrived, uploads.first().body);
    const QString unpacked = QDir(homePath()).filePath(QStringLiteral("arrived"));
    ASSERT_TRUE(OVFormsHelper::expandZipFile(arrived, unpacked));
    const QByteArray received = readFile(QDir(unpacked).filePath(QStringLiteral("template.xml")));
    // The zip that arrived must hold both values: Seat from the first save and Flight from the
    // send.
    EXPECT_TRUE(received.contains("<Flight>LH401</Flight>") && received.contains("<Seat>14A</Seat>")) << received.constData();
}

TEST_F(EFormShippedScriptsTest, APageThatCannotSubmitKeepsTheFormOpenWithItsData)
{
    // This submitForm stands behind the page's own in the head and replaces it. It is still a
    // function, so waitForPage accepts the page, but calling it throws.
    EReport *report = shippedForm(EReport::stateSaved(), "<script>function submitForm(action) { throw new Error('out of paper'); }</script>");
    saveMain();
    ASSERT_TRUE(openScreen(report));
    // Read after the page has loaded, so that only the failed save can make a difference.
    const QByteArray before = readFile(report->templateFilePath());
    setField(screen.get(), QStringLiteral("Seat"), QStringLiteral("99Z"));

    tap(screen.get(), screen->saveButton());
    OVAlertController *alert = waitForAlert(QStringLiteral("Could not save eForm Cabin Report"));
    ASSERT_TRUE(alert) << "a failed submit is told";
    alert->close();
    // A save that failed is not reported to the delegate. The typed 99Z must then be in one place
    // only: still in the page, and not in the file.
    EXPECT_TRUE(delegate.actions.isEmpty());
    EXPECT_FALSE(screen->lastAction().has_value()) << "the user can try again";
    EXPECT_TRUE(screen->saveButton()->isEnabled());
    EXPECT_EQ(evaluate(screen.get(), QStringLiteral("document.getElementsByName('Seat')[0].value")).toString(), QStringLiteral("99Z"));
    EXPECT_EQ(readFile(report->templateFilePath()), before);
    EXPECT_TRUE(screen->isVisible());
}

TEST_F(EFormShippedScriptsTest, TheDeviceFunctionsWorkOnAnEFormPage)
{
    EReport *report = shippedForm(EReport::stateSaved());
    // The page names the file without a path. Both the mail and the upload below have to find it
    // in the form's own folder.
    writeFile(QDir(report->workingFolderPath()).filePath(QStringLiteral("photo.txt")), "defect photo");
    saveMain();
    ASSERT_TRUE(openScreen(report));

    // The launcher set in SetUp returns false, and the promise must still be fulfilled: for the
    // page it is enough that the message was written.
    const QJsonObject mail = settle(screen.get(), QStringLiteral("orvantaHandler.composeEmail(['mx@example.test'], 'Defect', 'See attachment', {'photo.txt': 'text/plain'})"));
    EXPECT_TRUE(mail.value(QStringLiteral("ok")).toBool()) << mail.value(QStringLiteral("error")).toString().toStdString();
    auto *device = dynamic_cast<OVWebPageDeviceFunctions *>(screen->orvantaEFormsHandlerJS()->deviceFunctions());
    ASSERT_TRUE(device);
    EXPECT_TRUE(readFile(device->lastMessagePath()).contains("Subject: Defect"));

    // The reader opens; a cancel answers the page.
    evaluate(screen.get(), QStringLiteral("window.__qr = 'waiting'; orvantaHandler.startQRCodeReader().then(function (v) { window.__qr = 'value:' + v; },"
                                          " function (e) { window.__qr = 'error:' + e.message; }); true"));
    QFileDialog *reader = nullptr;
    ASSERT_TRUE(TestWait::until([&] {
        // The wrapper exists only once the request has reached the device functions, so it is
        // checked before it is asked for its dialog.
        reader = device->qrCodeReaderWrapper() ? qobject_cast<QFileDialog *>(device->qrCodeReaderWrapper()->qrCoderReader()) : nullptr;
        return reader && reader->isVisible();
    }, 10000));
    QDialogButtonBox *buttons = reader->findChild<QDialogButtonBox *>();
    ASSERT_TRUE(buttons);
    // The button is found by its role, so the label and its language do not matter.
    for (QAbstractButton *button : buttons->buttons()) {
        if (buttons->buttonRole(button) == QDialogButtonBox::RejectRole)
            button->click();
    }
    // A cancel fulfils the promise with null instead of rejecting it, and 'value:' + null gives
    // "value:null".
    EXPECT_TRUE(TestWait::until([&] { return evaluate(screen.get(), QStringLiteral("window.__qr")).toString() == QLatin1String("value:null"); }, 10000));

    // The upload goes to the server of the signed-in user, which confirms it.
    const QJsonObject upload = settle(screen.get(), QStringLiteral("orvantaHandler.uploadFile('photo.txt', 'defect-photo.txt', null, 'EReport')"));
    EXPECT_TRUE(upload.value(QStringLiteral("ok")).toBool()) << upload.value(QStringLiteral("error")).toString().toStdString();
    ASSERT_EQ(server.uploads().uploads().size(), 1);
    // The first argument of uploadFile says which file is read, the second what the server calls
    // it. Hence the new name with the old bytes.
    EXPECT_EQ(server.uploads().uploads().first().fileName, QStringLiteral("defect-photo.txt"));
    EXPECT_EQ(server.uploads().uploads().first().body, QByteArray("defect photo"));
}

TEST_F(EFormShippedScriptsTest, AFinishedFormsPageChangesNoneOfItsFiles)
{
    // The source for copyFileAtTransferPath. Without it the copy would fail for want of a file,
    // and its refusal would say nothing about the form's state.
    writeFile(QDir(OVPathUtilities::applicationDocumentsFolderPath()).filePath(QStringLiteral("import.txt")), "from the transfer area");
    struct Writer
    {
        const char *call;
        const char *error;
    };
    // Some calls aim at files that exist (template.xml, notes.txt) and some at new ones (new.json,
    // photo.bin, copy.xml), so the folder would show an overwritten, a deleted or an added file.
    const Writer writers[] = {
        {"orvantaHandler.saveFormDataToFile('template.xml', {'/CabinDefect/Seat': '1A'}, '')", "Could not save form data"},
        {"orvantaHandler.saveXMLDataToFile('template.xml', '<CabinDefect/>')", "Could not save file"},
        {"orvantaHandler.saveJsonDataToFile('new.json', {a: 1})", "Could not save file"},
        {"orvantaHandler.saveDataToFile('notes.txt', 'changed', '')", "Could not save file"},
        {"orvantaHandler.saveBinaryDataToFile('photo.bin', 'AAECAw==')", "Could not save file"},
        {"orvantaHandler.deleteFile('notes.txt')", "Could not delete file"},
        {"orvantaHandler.generateXmlFileFromFileWithXPAthArray('template.xml', 'copy.xml', ['CabinDefect/Seat'])", "Could not generate file"},
        {"orvantaHandler.copyFileAtTransferPath('import.txt')", "Could not copy file"},
        {"orvantaHandler.submitFormData('Seat=1A')", "Could not save form data"},
    };
    // The saved form is the counter-check. The same calls must change its folder, which shows that
    // the finished forms are protected by their state and not by calls that could never work.
    for (const QString &state : {EReport::stateSubmitted(), EReport::stateSent(), EReport::stateSaved()}) {
        SCOPED_TRACE(state.toStdString());
        EReport *report = shippedForm(state);
        writeFile(QDir(report->workingFolderPath()).filePath(QStringLiteral("notes.txt")), "crew notes");
        saveMain();
        ASSERT_TRUE(openScreen(report));
        // Taken after the page has loaded, so files that opening the form puts in the folder count
        // on both sides.
        const QMap<QString, QByteArray> before = snapshot(report->workingFolderPath());
        const bool finished = state != EReport::stateSaved();
        for (const Writer &writer : writers) {
            SCOPED_TRACE(writer.call);
            const QJsonObject outcome = settle(screen.get(), QString::fromLatin1(writer.call));
            // An empty outcome means that settle ran into its time limit. The test stops here
            // rather than wait as long for each further call.
            ASSERT_FALSE(outcome.isEmpty()) << "every request is answered";
            if (finished) {
                EXPECT_FALSE(outcome.value(QStringLiteral("ok")).toBool());
                EXPECT_EQ(outcome.value(QStringLiteral("error")).toString(), QString::fromLatin1(writer.error));
            } else if (QByteArray(writer.call).contains("saveXMLDataToFile")) {
                EXPECT_TRUE(outcome.value(QStringLiteral("ok")).toBool()) << "a draft's page may write";
            }
        }
        if (finished)
            EXPECT_EQ(snapshot(report->workingFolderPath()), before);
        else
            EXPECT_NE(snapshot(report->workingFolderPath()), before);
        // The page goes before the next form is made, so nothing it still does falls into the next
        // round.
        screen.reset();
    }
}

TEST_F(EFormShippedScriptsTest, AFormPageReadsOnlyItsOwnFolder)
{
    EReport *other = shippedForm(EReport::stateSent());
    writeFile(QDir(other->workingFolderPath()).filePath(QStringLiteral("template.xml")), "<CabinDefect><Seat>other crew</Seat></CabinDefect>");
    EReport *report = shippedForm(EReport::stateSaved());
    writeFile(QDir(report->workingFolderPath()).filePath(QStringLiteral("notes.txt")), "crew notes");
    saveMain();
    const QStringList privateFiles = {
        QDir(OVPathUtilities::orvantaCertificatesFolderPath()).filePath(QStringLiteral("briefing-signing.pfx")),
        OVPathUtilities::orvantaEnvironmentVarsJSONFilePath(),
        QDir(OVPathUtilities::orvantaBackupFolderPath()).filePath(QStringLiteral("Logs/backup.log")),
        QDir(other->workingFolderPath()).filePath(QStringLiteral("template.xml")),
        QDir(OVPathUtilities::applicationLibraryFolderPath()).filePath(QStringLiteral("loose.txt")),
    };
    // Each file is really written, so a refusal cannot come from a file that is not there.
    for (const QString &path : privateFiles)
        writeFile(path, "private " + path.toUtf8());
    ASSERT_TRUE(openScreen(report));
    // The promise never rejects: a load gives "read:" and the text, while an error event or an
    // exception gives "refused". A request that never ends gives an empty string through settle,
    // which matches neither, so a hanging page does not pass for a refusal.
    evaluate(screen.get(), QStringLiteral("window.readLocal = function (url) { return new Promise(function (resolve) { var x = new XMLHttpRequest();"
                                          " x.onload = function () { resolve('read:' + x.responseText); }; x.onerror = function () { resolve('refused'); };"
                                          " try { x.open('GET', url); x.send(); } catch (e) { resolve('refused'); } }); }; true"));
    auto read = [&](const QString &path) {
        return settle(screen.get(), QStringLiteral("readLocal('%1')").arg(QUrl::fromLocalFile(path).toString())).value(QStringLiteral("value")).toString();
    };
    // The page's own file is read first. It shows that local reading works at all, without which
    // the refusals below would prove nothing.
    EXPECT_EQ(read(QDir(report->workingFolderPath()).filePath(QStringLiteral("notes.txt"))), QStringLiteral("read:crew notes"));
    for (const QString &path : privateFiles)
        EXPECT_EQ(read(path), QStringLiteral("refused")) << qPrintable(path);
}

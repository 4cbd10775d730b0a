/*
 * Runs a package's finalisation page in a web engine and checks the answer that reaches the
 * completion: valid, not valid, or an error for timeout, cancelling, a missing page or an
 * unverified package. Each test builds a briefing with its own page and scripts, starts the
 * validation and waits in the event loop, since the page, the polling and the window all depend on
 * events. A page answers through two globals, globalIsValid for the result and validationFinished
 * for the end. The last test reads configuration values from the scripts without a page.
 */
#include "BriefingSectionFixture.h"

#include "briefings/OVBriefingValidation.h"
#include "support/LocalHttpServer.h"
#include "support/TestWait.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QWidget>

namespace {

const QByteArray validationBriefingScript = R"(var ovConfiguration = { validationSection: "Checks", validationDataTableFileTemplate: "table.xml" };
console.log("loaded");)";
// Uses ovConfiguration from the script above, so it gives true only when briefing.js was loaded
// and run in the same page before the call.
const QByteArray validationDataScript = R"(function isComplete() { return ovConfiguration.validationSection === "Checks"; })";

// A briefing whose package carries a finalisation page and its scripts, run in the real web
// engine offscreen.
class BriefingValidationTest : public BriefingSectionFixture
{
protected:
    void TearDown() override
    {
        // The timeout belongs to the class and not to one validation, so a value set by one test
        // would otherwise carry over into the next.
        OVBriefingValidation::setValidationTimeout(0);
        BriefingSectionFixture::TearDown();
    }

    // Builds the briefing, its stored package and the page in the temporary folder. A null page
    // means that there is none at all, which is different from an empty one.
    Briefing *briefingWithPage(const QString &hash, const QByteArray &page, const QMap<QString, QByteArray> &scripts = {
                                   {QStringLiteral("briefing.js"), validationBriefingScript},
                                   {QStringLiteral("dataValidation.js"), validationDataScript}})
    {
        // Made on first use and then shared by all briefings of the test.
        if (!definition)
            definition = expandedDefinition();
        QMap<QString, QByteArray> files = standardFiles();
        // Entries with the same name replace the standard ones, so the scripts given by a test
        // win.
        files.insert(scripts);
        if (!page.isNull())
            files.insert(QStringLiteral("finalize.html"), page);
        Briefing *briefing = briefingWithSections(hash, definition, files);
        // The stored package the flight folder was verified from.
        EXPECT_TRUE(writePackage(BriefingPackage::localPath(briefing), packageParts(files)));
        // The page under test stands where the app's own page is put (none: a copy that failed).
        const QString inFolder = QDir(BriefingPackage::temporaryFolderPath(briefing)).filePath(QStringLiteral("finalize.html"));
        // Removed in either case: with a page it makes way for the one under test, and without one
        // it makes sure that no other page is left to run.
        QFile::remove(inFolder);
        if (!page.isNull()) {
            QFile out(inFolder);
            EXPECT_TRUE(out.open(QIODevice::WriteOnly) && out.write(page) == page.size());
        }
        return briefing;
    }

    // The two scripts load in the head, briefing.js first, and the test's script stands at the end
    // of the body. It can therefore use isComplete() and the element with the id state at once.
    static QByteArray page(const QByteArray &script)
    {
        return "<!DOCTYPE html><html><head><script src=\"briefing.js\"></script><script src=\"dataValidation.js\"></script></head>"
               "<body><h1>Finalize</h1><p id=\"state\">checking</p><script>" + script + "</script></body></html>";
    }

    // calls is kept beside called so that a completion called twice can be told from one called
    // once.
    struct Result
    {
        bool called = false;
        int calls = 0;
        bool valid = false;
        std::optional<OVError> error;
    };
    static Result validate(OVBriefingValidation &validation, int waitMs = 30000)
    {
        // Shared with the handler because the wait may give up first; a late answer then writes
        // into memory that still exists.
        auto result = std::make_shared<Result>();
        validation.validateWithCompletionHandler([result](bool valid, std::optional<OVError> error) {
            result->called = true;
            ++result->calls;
            result->valid = valid;
            result->error = error;
        });
        TestWait::until([&] { return result->called; }, waitMs);
        // Gives a second, unwanted call time to arrive before the result is copied.
        TestWait::processEventsFor(200);
        return *result;
    }

    // Finds the window by its title among the visible top-level widgets, as the tests hold no
    // pointer to it. Null means that it is not shown, or no longer shown.
    static QWidget *pageWindow()
    {
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (widget->isVisible() && widget->windowTitle() == QStringLiteral("Finalize briefing"))
                return widget;
        return nullptr;
    }

    BriefingDefinition *definition = nullptr;
};

TEST_F(BriefingValidationTest, PageReadsTheConfigurationAndReportsAfterPolling)
{
    // The answer comes only after the first poll found nothing.
    Briefing *briefing = briefingWithPage(QStringLiteral("VAL1"), page(R"(
        setTimeout(function () {
            window.globalIsValid = isComplete();
            document.getElementById("state").textContent = "valid: " + window.globalIsValid;
            window.validationFinished = true;
        }, 1500);)"));
    const auto validation = OVBriefingValidation::validationtWithBriefing(briefing);
    QElapsedTimer clock;
    clock.start();
    bool shownWhileRunning = false;
    // Done by hand and not through validate(), because this test has to look for the window while
    // the validation is still running.
    auto result = std::make_shared<Result>();
    validation->validateWithCompletionHandler([result](bool valid, std::optional<OVError> error) {
        result->called = true;
        ++result->calls;
        result->valid = valid;
        result->error = error;
    });
    TestWait::until([&] {
        // The wait's condition is evaluated again and again, which makes it the place to see the
        // window before it closes. The picture is saved only if the environment variable names a
        // folder, and after 2 seconds, when the page has normally put in its text.
        if (QWidget *window = pageWindow()) {
            shownWhileRunning = true;
            if (!qEnvironmentVariableIsEmpty("ORVANTA_GRAB_DIR") && clock.elapsed() > 2000 && !result->called)
                window->grab().save(qEnvironmentVariable("ORVANTA_GRAB_DIR") + QStringLiteral("/briefing_validation_page.png"));
        }
        return result->called;
    }, 30000);
    TestWait::processEventsFor(200);
    ASSERT_TRUE(result->called);
    EXPECT_TRUE(result->valid);
    EXPECT_FALSE(result->error.has_value());
    // The page sets its globals after 1500 ms, so an answer in under 1000 ms could not have come
    // from them.
    EXPECT_GE(clock.elapsed(), 1000) << "polled at least once more";
    EXPECT_TRUE(shownWhileRunning);
    EXPECT_EQ(pageWindow(), nullptr) << "closed once answered";
    EXPECT_EQ(result->calls, 1);
}

// Polling ends as soon as validationFinished is set, whatever its value. A test for truth would
// keep on until the timeout and report an error in place of a plain "not valid".
TEST_F(BriefingValidationTest, FinishedFalseStillEndsThePolling)
{
    Briefing *briefing = briefingWithPage(QStringLiteral("VAL2"), page("window.globalIsValid = false; window.validationFinished = false;"));
    const auto validation = OVBriefingValidation::validationtWithBriefing(briefing);
    const Result result = validate(*validation);
    ASSERT_TRUE(result.called);
    EXPECT_FALSE(result.valid);
    EXPECT_FALSE(result.error.has_value());
}

TEST_F(BriefingValidationTest, PageReachesNeitherTheNetworkNorFilesOutsideThePackage)
{
    LocalHttpServer server;
    // The address would answer if it were reached, so a null result in the page comes from the
    // request being blocked and not from a missing resource.
    server.on("GET", QStringLiteral("/leak"), LocalHttpResponse::text("leaked"));
    ASSERT_TRUE(FixtureBuilders::writeFile(scratch(QStringLiteral("secret.txt")), "secret"));
    const QByteArray outside = QUrl::fromLocalFile(scratch(QStringLiteral("secret.txt"))).toEncoded();
    const QByteArray network = server.url(QStringLiteral("/leak")).toEncoded();
    // The page judges itself: its own briefing.js must load (r[0]), the outside file and the
    // network address must both give null (r[1] and r[2]), and neither the qt object nor webkit
    // message handlers may exist. The image request is not part of this verdict.
    Briefing *briefing = briefingWithPage(QStringLiteral("VAL3"), page(R"(
        function get(url) {
            return new Promise(function (resolve) {
                var request = new XMLHttpRequest();
                request.onload = function () { resolve(request.responseText); };
                request.onerror = function () { resolve(null); };
                try { request.open("GET", url); request.send(); } catch (e) { resolve(null); }
            });
        }
        var image = new Image(); image.src = ")" + network + R"(?image";
        Promise.all([get("briefing.js"), get(")" + outside + R"("), get(")" + network + R"(")]).then(function (r) {
            window.globalIsValid = r[0] !== null && r[0].indexOf("ovConfiguration") >= 0 && r[1] === null && r[2] === null
                && typeof qt === "undefined" && !(window.webkit && window.webkit.messageHandlers);
            window.validationFinished = true;
        });)"));
    const auto validation = OVBriefingValidation::validationtWithBriefing(briefing);
    const Result result = validate(*validation);
    ASSERT_TRUE(result.called);
    EXPECT_FALSE(result.error.has_value());
    EXPECT_TRUE(result.valid) << "the package's own file loads; the outside file, the network and any bridge do not";
    // Covers the image as well, whose loading the script does not watch, and any request that was
    // sent but whose answer was withheld from the page.
    EXPECT_EQ(server.requestCount(), 0);
}

TEST_F(BriefingValidationTest, NeverFinishingPageTimesOutAndClosingTheWindowCancels)
{
    OVBriefingValidation::setValidationTimeout(2500);
    // The page claims to be valid but never sets validationFinished, so the claim must not count:
    // after 2.5 seconds the result is false with the timeout error.
    Briefing *briefing = briefingWithPage(QStringLiteral("VAL4"), page("window.globalIsValid = true;"));
    {
        const auto validation = OVBriefingValidation::validationtWithBriefing(briefing);
        const Result result = validate(*validation);
        ASSERT_TRUE(result.called);
        EXPECT_FALSE(result.valid);
        ASSERT_TRUE(result.error.has_value());
        EXPECT_EQ(result.error->code(), int(OVBriefingValidation::ErrorTimedOut));
        EXPECT_EQ(pageWindow(), nullptr);
        EXPECT_EQ(result.calls, 1);
    }
    // Raised far beyond the waits below, so that closing the window, and not the timeout, is what
    // ends the second validation. The first one was destroyed at the end of its block, so
    // pageWindow() can only find the new window.
    OVBriefingValidation::setValidationTimeout(60000);
    const auto validation = OVBriefingValidation::validationtWithBriefing(briefing);
    auto result = std::make_shared<Result>();
    validation->validateWithCompletionHandler([result](bool valid, std::optional<OVError> error) {
        result->called = true;
        result->valid = valid;
        result->error = error;
    });
    ASSERT_TRUE(TestWait::until([] { return pageWindow() != nullptr; }, 20000));
    TestWait::processEventsFor(1500);
    pageWindow()->close();
    // Closing the window has to answer the completion too, or the caller would wait for the full
    // minute.
    ASSERT_TRUE(TestWait::until([&] { return result->called; }, 5000));
    ASSERT_TRUE(result->error.has_value());
    EXPECT_EQ(result->error->code(), int(OVBriefingValidation::ErrorCancelled));
}

TEST_F(BriefingValidationTest, UnverifiedPackageOrMissingPageNeverRuns)
{
    Briefing *briefing = briefingWithPage(QStringLiteral("VAL5"), page("window.globalIsValid = true; window.validationFinished = true;"));
    // The page and scripts stay in the temporary folder; just the stored package they are verified
    // against is gone. That alone has to stop them from running.
    QFile::remove(BriefingPackage::localPath(briefing));
    const auto validation = OVBriefingValidation::validationtWithBriefing(briefing);
    // One second is enough, since this answer must not depend on loading a page.
    const Result result = validate(*validation, 1000);
    ASSERT_TRUE(result.called);
    EXPECT_FALSE(result.valid);
    ASSERT_TRUE(result.error.has_value());
    EXPECT_EQ(result.error->code(), int(OVBriefingValidation::ErrorNotVerified));
    EXPECT_FALSE(validation->validationSection().has_value()) << "nor do its scripts";

    // A null page with the stored package in place, so the check of the package passes and the
    // missing page is the error reported.
    Briefing *noPage = briefingWithPage(QStringLiteral("VAL6"), QByteArray());
    const auto second = OVBriefingValidation::validationtWithBriefing(noPage);
    const Result missing = validate(*second, 1000);
    ASSERT_TRUE(missing.error.has_value());
    EXPECT_EQ(missing.error->code(), int(OVBriefingValidation::ErrorNoPage));
}

// Both values are read by running the scripts, so broken ones have to be survived. Without
// briefing.js, or with an empty dataValidation.js, there is no value at all.
TEST_F(BriefingValidationTest, ConfigurationValuesFromTheScripts)
{
    struct Case
    {
        const char *name;
        QMap<QString, QByteArray> scripts;
        // An empty optional means "no value", which the comparisons below keep apart from an empty
        // string.
        std::optional<QString> section;
        std::optional<QString> tableTemplate;
    };
    // In the last two rows briefing.js has set its values before the second script throws or
    // loops, and these must still be returned. The endless loop therefore has to be interrupted,
    // or this test would never end. In the row with the empty configuration, a validationSection
    // in another object must not be picked up.
    const QList<Case> cases{
        {"both scripts", {{"briefing.js", validationBriefingScript}, {"dataValidation.js", validationDataScript}},
         QStringLiteral("Checks"), QStringLiteral("table.xml")},
        {"no briefing.js", {{"dataValidation.js", validationDataScript}}, std::nullopt, std::nullopt},
        {"empty dataValidation.js", {{"briefing.js", validationBriefingScript}, {"dataValidation.js", ""}}, std::nullopt, std::nullopt},
        {"empty configuration", {{"briefing.js", "var ovConfiguration = {}; var other = { validationSection: 'x' };"},
                                 {"dataValidation.js", "var y = 1;"}}, std::nullopt, std::nullopt},
        {"throwing script", {{"briefing.js", validationBriefingScript}, {"dataValidation.js", "throw new Error('bad');"}},
         QStringLiteral("Checks"), QStringLiteral("table.xml")},
        {"script that never ends", {{"briefing.js", validationBriefingScript}, {"dataValidation.js", "while (true) {}"}},
         QStringLiteral("Checks"), QStringLiteral("table.xml")},
    };
    int n = 0;
    for (const Case &c : cases) {
        // A new hash for each case, CFG1 to CFG6, keeps the scripts of one case out of the next;
        // no page is needed because nothing is validated here.
        Briefing *briefing = briefingWithPage(QStringLiteral("CFG%1").arg(++n), QByteArray(), c.scripts);
        const auto validation = OVBriefingValidation::validationtWithBriefing(briefing);
        EXPECT_EQ(validation->validationSection(), c.section) << c.name;
        EXPECT_EQ(validation->validationDataTableFileTemplate(), c.tableTemplate) << c.name;
    }
}

} // namespace

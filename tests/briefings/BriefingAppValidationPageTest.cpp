// The app's own finalisation page, as every briefing's folder gets it, run in the real web engine
// with the scripts a definition may or may not bring: no script asks for nothing and passes, a
// script that throws fails, and scripts that report for themselves are taken at their word.
#include "briefings/BriefingSectionFixture.h"

#include "briefings/OVBriefingValidation.h"
#include "briefings/model/BriefingPackage.h"
#include "briefings/model/OVBriefingUtilities.h"
#include "support/TestLogCapture.h"
#include "support/TestWait.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <memory>

namespace {

class BriefingAppValidationPageTest : public BriefingSectionFixture
{
protected:
    // Builds a briefing whose listed files and written package hold the same set. The scripts are
    // inserted last and so replace standard files of the same name. The definition is created on
    // the first call and shared by the later briefings of the same test.
    Briefing *briefingWithScripts(const QString &hash, const QMap<QString, QByteArray> &scripts)
    {
        if (!definition)
            definition = expandedDefinition();
        QMap<QString, QByteArray> files = standardFiles();
        files.insert(scripts);
        Briefing *briefing = briefingWithSections(hash, definition, files);
        EXPECT_TRUE(writePackage(BriefingPackage::localPath(briefing), packageParts(files)));
        return briefing;
    }
    struct Outcome
    {
        // Tells a handler that never ran from one that reported false, so tests check it before
        // they look at valid.
        bool called = false;
        bool valid = false;
        std::optional<OVError> error;
    };
    static Outcome validate(Briefing *briefing)
    {
        // Shared with the handler, because the wait below can time out: a handler that runs after
        // this method has returned still writes to a living object.
        auto outcome = std::make_shared<Outcome>();
        const auto validation = OVBriefingValidation::validationtWithBriefing(briefing);
        validation->validateWithCompletionHandler([outcome](bool valid, std::optional<OVError> error) {
            outcome->called = true;
            outcome->valid = valid;
            outcome->error = error;
        });
        // The page runs in the web engine and answers later, so events are processed until the
        // handler is called, for at most 30 seconds. The local validation object stays alive
        // during that time.
        TestWait::until([&] { return outcome->called; }, 30000);
        return *outcome;
    }
    BriefingDefinition *definition = nullptr;
};

TEST_F(BriefingAppValidationPageTest, TheAppsPageDecidesByTheScriptsTheDefinitionBrings)
{
    struct Case
    {
        const char *name;
        QMap<QString, QByteArray> scripts;
        bool valid;
    };
    const QList<Case> cases{
        {"no scripts: nothing is required", {}, true},
        {"scripts that load cleanly", {{QStringLiteral("briefing.js"), "var ovConfiguration = {validationSection: 'OFP'};"},
                                       {QStringLiteral("dataValidation.js"), "function isComplete() { return true; }"}}, true},
        {"a validation script that throws", {{QStringLiteral("dataValidation.js"), "throw new Error('fuel figures missing');"}}, false},
        {"scripts reporting a negative result themselves",
         {{QStringLiteral("dataValidation.js"), "window.globalIsValid = false; window.validationFinished = true;"}},
         false},
        {"scripts reporting a positive result themselves",
         {{QStringLiteral("dataValidation.js"), "window.globalIsValid = true; window.validationFinished = true;"}},
         true},
    };
    int index = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The running index gives each briefing its own hash, APP0 to APP4, so no case finds the
        // files of the one before it.
        Briefing *briefing = briefingWithScripts(QStringLiteral("APP%1").arg(index++), c.scripts);
        // The folder has to be filled before the validation starts, since this step puts the page
        // there.
        OVBriefingUtilities::updateTemporaryFolderForBriefing(briefing);
        const Outcome outcome = validate(briefing);
        ASSERT_TRUE(outcome.called);
        EXPECT_EQ(outcome.valid, c.valid);
        // A negative verdict is a result and not an error, so even the script that throws leaves
        // the error empty. The text after << is evaluated only when the check fails, that is when
        // there is an error to read.
        EXPECT_FALSE(outcome.error.has_value()) << outcome.error->description().toStdString();
    }
}

TEST_F(BriefingAppValidationPageTest, AFolderWithoutTheAppsPageIsLoggedAndTheValidationSaysSo)
{
    Briefing *briefing = briefingWithScripts(QStringLiteral("APPX"), {});
    OVBriefingUtilities::updateTemporaryFolderForBriefing(briefing);
    const QString folder = BriefingPackage::temporaryFolderPath(briefing);
    // The page must be there first; only then does its absence after the second update show that
    // an old copy was removed.
    ASSERT_TRUE(QFileInfo::exists(QDir(folder).filePath(QStringLiteral("finalize.html"))));
    // A resource folder without the pages: the copy fails, the log names it, no old page stays.
    const QByteArray resources = qgetenv("ORVANTA_RESOURCES_DIR");
    qputenv("ORVANTA_RESOURCES_DIR", QDir(appHome().path(QStringLiteral("no-resources"))).absolutePath().toUtf8());
    // Capturing starts after the first, successful update, so the message can only stem from the
    // second.
    TestLogCapture log;
    OVBriefingUtilities::updateTemporaryFolderForBriefing(briefing);
    // A null value means that the variable was not set at all, which is not the same as set but
    // empty; each state is restored as it was.
    if (resources.isNull())
        qunsetenv("ORVANTA_RESOURCES_DIR");
    else
        qputenv("ORVANTA_RESOURCES_DIR", resources);
    EXPECT_TRUE(log.contains(QStringLiteral("finalize.html could not be put in the folder")));
    EXPECT_FALSE(QFileInfo::exists(QDir(folder).filePath(QStringLiteral("finalize.html"))));
    // The resource folder is back in place by now, so the error comes from the page missing in the
    // briefing's own folder. Unlike a failed script, this sets an error next to the negative
    // result.
    const Outcome outcome = validate(briefing);
    ASSERT_TRUE(outcome.called);
    EXPECT_FALSE(outcome.valid);
    ASSERT_TRUE(outcome.error.has_value());
    EXPECT_EQ(outcome.error->code(), int(OVBriefingValidation::ErrorNoPage));
}

} // namespace

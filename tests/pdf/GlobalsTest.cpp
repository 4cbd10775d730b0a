/*
 * Exercises the helpers the rest of the PDF code leans on: logging, errors, texts, class
 * overrides, device limits, queues, paths and regular expressions. Several of them keep settings
 * for the whole process, so the fixture puts the log level and the text overrides back after each
 * test, and every test runs in an app home from the shared fixture. What should be logged is
 * checked through a capture object that must exist before the call that logs.
 */
#include "pdf/PVGlobals.h"

#include "core/OVBundle.h"
#include "core/OVPathUtilities.h"
#include "platform/foundation/OVDispatchQueue.h"
#include "platform/foundation/OVUserDefaults.h"
#include "support/TestAppHome.h"
#include "support/TestLogCapture.h"

#include <QDir>
#include <QFile>
#include <QSemaphore>

#include <gtest/gtest.h>

namespace {

class PVGlobalsTest : public TestAppHomeFixture
{
protected:
    void SetUp() override
    {
        TestAppHomeFixture::SetUp();
        // The logger underneath lets everything through, so only the level set with
        // PVSetGlobalLogLevel decides which lines appear.
        OVLog::setMaximumLevel(OVLog::Verbose);
    }
    void TearDown() override
    {
        // Level 2 is the state the first test counts on: errors and warnings appear, information
        // and verbose lines don't.
        PVSetGlobalLogLevel(2);
        PVSetLocalizationOverrides({});
        PVSetLocalizationBlock({});
        TestAppHomeFixture::TearDown();
    }
};

// kind() tells which class was really created when an instance is asked for by name.
struct PVGlobalsTestButton
{
    virtual ~PVGlobalsTestButton() = default;
    virtual QString kind() const { return QStringLiteral("framework"); }
};
struct PVGlobalsTestAppButton : PVGlobalsTestButton
{
    QString kind() const override { return QStringLiteral("app"); }
};

// The registry works on these names, not on the C++ type names. AppCloseButton is entered as a
// child of PVCloseBarButtonItem; UnrelatedView has no parent, so it can serve as a replacement
// that must be refused.
void pvGlobalsTestRegisterButtons()
{
    PVRegisterClass<PVGlobalsTestButton, PVGlobalsTestButton>(QStringLiteral("PVCloseBarButtonItem"), {});
    PVRegisterClass<PVGlobalsTestButton, PVGlobalsTestAppButton>(QStringLiteral("AppCloseButton"),
                                                                 QStringLiteral("PVCloseBarButtonItem"));
    PVClassRegistry::registerClass(QStringLiteral("UnrelatedView"));
}

TEST_F(PVGlobalsTest, LogLinesFollowTheLevelAndAreNotFormattedWhenSuppressed)
{
    TestLogCapture capture;
    int formatted = 0;
    // Counts how often a text is really built. Four lines are logged but only two get through, so
    // a count of 2 proves that the argument of a suppressed line is never evaluated.
    const auto text = [&formatted](const char *word) {
        ++formatted;
        return QString::fromLatin1(word);
    };
    PVLogError(text("e-line"));
    PVLogWarning(text("w-line"));
    PVLog(text("i-line"));
    PVLogVerbose(text("v-line"));
    EXPECT_TRUE(capture.contains(QStringLiteral("Error: ")) && capture.contains(QStringLiteral("e-line")));
    EXPECT_TRUE(capture.contains(QStringLiteral("Warning: ")) && capture.contains(QStringLiteral("w-line")));
    EXPECT_FALSE(capture.contains(QStringLiteral("i-line")));
    EXPECT_FALSE(capture.contains(QStringLiteral("v-line")));
    EXPECT_EQ(formatted, 2);

    PVSetGlobalLogLevel(4);
    PVLogVerbose(text("v2-line"));
    EXPECT_TRUE(capture.contains(QStringLiteral("v2-line")));
}

TEST_F(PVGlobalsTest, ErrorsCarryTheDomainAndAreLoggedOnlyByPVError)
{
    TestLogCapture capture;
    OVError slot;
    // One call returns the error, fills the caller's slot and writes the log line.
    const OVError error = PVError(500, QStringLiteral("No outline title found."), &slot);
    EXPECT_EQ(error.domain(), PVErrorDomain());
    EXPECT_EQ(slot.code(), 500);
    EXPECT_TRUE(capture.contains(QStringLiteral("Error 500: No outline title found.")));

    const OVError underlying(QStringLiteral("x"), 7, QStringLiteral("inner"));
    // Wrapping must add no line, so the count is taken just before it. The null slot shows that
    // the caller need not ask for a copy.
    const int before = int(capture.lines.size());
    const OVError wrapped = PVErrorWithUnderlyingError(600, QStringLiteral("outer"), &underlying, nullptr);
    ASSERT_NE(wrapped.underlyingError(), nullptr);
    EXPECT_EQ(wrapped.underlyingError()->code(), 7);
    EXPECT_EQ(capture.lines.size(), before);
}

TEST_F(PVGlobalsTest, VersionAndTexts)
{
    EXPECT_EQ(PVVersionString(), QStringLiteral("ZAZUVEda 6.3.2 (904)"));
    EXPECT_FALSE(PVResourceBundle().isEmpty());
    // A key without a text comes back unchanged.
    EXPECT_EQ(PVLocalize(QStringLiteral("A key no table has")), QStringLiteral("A key no table has"));
    EXPECT_EQ(PVLocalize(QStringLiteral("yellow")), QStringLiteral("yellow"));

    const QString language = PVPreferredLocale();
    // Tables are kept by language, so the override is entered under the language in use now; under
    // another one it would not be consulted.
    PVSetLocalizationOverrides({{language, {{QStringLiteral("Done"), QStringLiteral("Fertig")}}}});
    EXPECT_EQ(PVLocalize(QStringLiteral("Done")), QStringLiteral("Fertig"));
    // A table for the language that lacks the key leaves the bundle's text.
    EXPECT_EQ(PVLocalize(QStringLiteral("Cancel")), QStringLiteral("Cancel"));

    // The hook comes first and may itself ask for texts.
    PVSetLocalizationBlock([](const QString &key) -> std::optional<QString> {
        if (key == QLatin1String("Search"))
            return PVLocalize(QStringLiteral("Done")) + QStringLiteral("!");
        return std::nullopt;
    });
    EXPECT_EQ(PVLocalize(QStringLiteral("Search")), QStringLiteral("Fertig!"));
    EXPECT_EQ(PVLocalize(QStringLiteral("Cancel")), QStringLiteral("Cancel"));
}

TEST_F(PVGlobalsTest, ClassOverrides)
{
    // Replacements are looked up by name, so the classes must be registered before the first
    // lookup.
    pvGlobalsTestRegisterButtons();
    const QString framework = QStringLiteral("PVCloseBarButtonItem");

    EXPECT_EQ(PVClassForClassInDictionary(framework, {}), framework);
    EXPECT_EQ(PVClassForClassInDictionary(framework, {{framework, QStringLiteral("AppCloseButton")}}),
              QStringLiteral("AppCloseButton"));
    {
        TestLogCapture capture;
        // A replacement nobody registered is logged and the original name is used, so a wrong
        // entry doesn't leave the caller without a class.
        EXPECT_EQ(PVClassForClassInDictionary(framework, {{framework, QStringLiteral("NoSuchClass")}}), framework);
        EXPECT_TRUE(capture.contains(QStringLiteral("Couldn't find class NoSuchClass in runtime")));
    }

    PVOverrideClassNames slot;
    // An empty replacement is refused and the slot stays as it was.
    EXPECT_FALSE(PVOverrideClassWithClassInDictionary(framework, QString(), &slot));
    EXPECT_TRUE(slot.isEmpty());
    EXPECT_TRUE(PVOverrideClassWithClassInDictionary(framework, QStringLiteral("AppCloseButton"), &slot));
    EXPECT_EQ(slot.size(), 1);

    // The instance comes back as a raw pointer that the caller owns. It is deleted through the
    // base type, which is why that has a virtual destructor.
    std::unique_ptr<PVGlobalsTestButton> made(PVCreateOverriddenInstance<PVGlobalsTestButton>(framework, slot));
    ASSERT_TRUE(made);
    EXPECT_EQ(made->kind(), QStringLiteral("app"));

    {
        TestLogCapture capture;
        // Replacing a class by itself is pointless but no error: the check passes and only logs. A
        // class that doesn't descend from the original fails it.
        EXPECT_TRUE(PVCheckOverrideClassNames({{framework, framework}}));
        EXPECT_TRUE(capture.contains(QStringLiteral("with same class will be ignored")));
    }
    OVError error;
    EXPECT_FALSE(PVCheckOverrideClassNames({{framework, QStringLiteral("UnrelatedView")}}, &error));
    EXPECT_TRUE(error.title().startsWith(QStringLiteral("UnrelatedView isn't a subclass of PVCloseBarButtonItem")));
}

TEST_F(PVGlobalsTest, TheSettingForcesOldDeviceLimits)
{
    // This machine has far more than 180 MiB.
    EXPECT_FALSE(PVIsCrappyDevice());
    // The question was already asked above, so this setting comes too late to change the answer.
    OVUserDefaults::standardUserDefaults()->setBool(true, QString::fromLatin1(PVForceOldDeviceDefaultsKey));
    // Decided once per process: the answer holds until the app starts again.
    EXPECT_FALSE(PVIsCrappyDevice());
    // The hooks stand in for a restart and drop the remembered answer. The setting is written
    // again afterwards, so the test doesn't depend on whether it survives them.
    TestAppHome::runResetHooks();
    OVUserDefaults::standardUserDefaults()->setBool(true, QString::fromLatin1(PVForceOldDeviceDefaultsKey));
    EXPECT_TRUE(PVIsCrappyDevice());
    EXPECT_FALSE(PVAnimationsAllowed());
    EXPECT_EQ(PVAnimationSpeedFactor(), 1.0);
}

TEST_F(PVGlobalsTest, DispatchMaybeAsync)
{
    OVDispatchQueue queue(QStringLiteral("test"));
    bool ran = false;
    // Without async the block has run by the time the call returns, so a plain flag is enough.
    PVDispatchMaybeAsync(&queue, false, [&ran] { ran = true; });
    EXPECT_TRUE(ran);
    QSemaphore done;
    // With async the block must run on the queue itself. The semaphore waits for it at most five
    // seconds, so a lost block fails the test instead of hanging it.
    PVDispatchMaybeAsync(&queue, true, [&done, &queue] {
        EXPECT_TRUE(queue.isCurrent());
        done.release();
    });
    EXPECT_TRUE(done.tryAcquire(1, 5000));
}

TEST_F(PVGlobalsTest, CreateFolders)
{
    const QString path = appHome().path(QStringLiteral("a/b/c"));
    EXPECT_TRUE(PVCreateFoldersFromPath(path));
    EXPECT_TRUE(QDir(path).exists());
    // A folder that already exists counts as success.
    EXPECT_TRUE(PVCreateFoldersFromPath(path));
    QFile file(appHome().path(QStringLiteral("file")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    TestLogCapture capture;
    // A regular file stands where a parent folder is needed, so creation must fail and say so in
    // the log.
    EXPECT_FALSE(PVCreateFoldersFromPath(appHome().path(QStringLiteral("file/below"))));
    EXPECT_TRUE(capture.contains(QStringLiteral("Unable to create folder at")));
}

TEST_F(PVGlobalsTest, TokenizedPathsExpandInsideTheirFolders)
{
    const QString documents = OVPathUtilities::applicationDocumentsFolderPath();
    ASSERT_TRUE(QDir().mkpath(documents));
    const QString base = appHome().path(QStringLiteral("base"));
    ASSERT_TRUE(QDir().mkpath(base));

    EXPECT_EQ(PVResolvePath(QStringLiteral("/Documents/a.pdf")), documents + QStringLiteral("/a.pdf"));
    EXPECT_EQ(PVResolvePath(QStringLiteral("/Cache/x")), OVPathUtilities::applicationCachesFolderPath() + QStringLiteral("/x"));
    // With a base, a bare name and one with a leading slash lead to the same file.
    EXPECT_EQ(PVResolvePath(QStringLiteral("a.pdf"), base), base + QStringLiteral("/a.pdf"));
    EXPECT_EQ(PVResolvePath(QStringLiteral("/a.pdf"), base), base + QStringLiteral("/a.pdf"));
    EXPECT_EQ(PVResolvePath(QString()), QString());

    // Paths that would leave their folder, or name another device's, resolve to nothing.
    EXPECT_EQ(PVResolvePath(QStringLiteral("/Documents/../../etc/passwd")), QString());
    EXPECT_EQ(PVResolvePath(QStringLiteral("../../etc/passwd"), base), QString());
    EXPECT_EQ(PVResolvePath(QStringLiteral("/var/mobile/Applications/x/a.pdf")), QString());
    EXPECT_EQ(PVResolvePath(QStringLiteral("/etc/passwd"), base), QString());
    // The path's text stays inside the documents folder and only the link leads out, so comparing
    // prefixes would not be enough: links have to be followed.
    ASSERT_TRUE(QFile::link(QStringLiteral("/etc"), documents + QStringLiteral("/out")));
    EXPECT_EQ(PVResolvePath(QStringLiteral("/Documents/out/passwd")), QString());

    // An existing file inside the base stands as it is.
    QFile inside(base + QStringLiteral("/in.pdf"));
    ASSERT_TRUE(inside.open(QIODevice::WriteOnly));
    inside.close();
    EXPECT_EQ(PVResolvePath(inside.fileName(), base), inside.fileName());

    // A token block names the folder of the first component.
    QString linked = QStringLiteral("/Manuals/ops.pdf");
    // The path is rewritten in place. The block gets "Manuals" without its slash, and the folder
    // it returns replaces that component while "/ops.pdf" is kept.
    EXPECT_TRUE(PVReplacePathPrefixes(linked, base, [&](const QString &component, const QString &) {
        return component == QLatin1String("Manuals") ? base + QStringLiteral("/manuals") : QString();
    }));
    EXPECT_EQ(linked, base + QStringLiteral("/manuals/ops.pdf"));
}

TEST_F(PVGlobalsTest, CachedRegularExpressions)
{
    EXPECT_FALSE(PVGetCachedRegex(QString()));
    {
        TestLogCapture capture;
        EXPECT_FALSE(PVGetCachedRegex(QStringLiteral("(unclosed")));
        EXPECT_TRUE(capture.contains(QStringLiteral("Failed to compile regex")));
    }
    const QString pattern = QStringLiteral("page (\\d+) of (\\d+)");
    // Index 0 is the first group, not the whole match, and case is ignored. With two groups, index
    // 2 therefore gives nothing.
    EXPECT_EQ(PVFirstMatchSubstring(pattern, QStringLiteral("PAGE 3 of 12"), 0), QStringLiteral("3"));
    EXPECT_EQ(PVFirstMatchSubstring(pattern, QStringLiteral("page 3 of 12"), 1), QStringLiteral("12"));
    EXPECT_FALSE(PVFirstMatchSubstring(pattern, QStringLiteral("page 3 of 12"), 2));
    EXPECT_FALSE(PVFirstMatchSubstring(pattern, QStringLiteral("nothing"), 0));
    // "xx page " is eight characters long, so the first group starts at 8.
    EXPECT_EQ(PVFirstMatchRange(pattern, QStringLiteral("xx page 3 of 12"), 0).start, 8);

    // The matches are "a" at 0 and "ab" at 2. Within a match, entry 0 is the whole of it and entry
    // 2 the optional group, which starts at 3 in the second match.
    const auto matches = PVMatchesForRegex(QStringLiteral("(a)(b)?"), QStringLiteral("a ab"));
    ASSERT_TRUE(matches);
    ASSERT_EQ(matches->size(), 2);
    EXPECT_EQ(matches->at(0).at(2).start, -1); // the optional group took no part
    EXPECT_EQ(matches->at(1).at(2).start, 3);
    // An empty text gives no result at all rather than an empty list.
    EXPECT_FALSE(PVMatchesForRegex(QStringLiteral("a"), QString()));
}

} // namespace

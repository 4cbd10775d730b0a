/*
 * Exercises the eForms module object through its badge, its start-up tidying and its sign-out
 * handling. The tests build a module with makeModule and call setupModuleWithAppUpdateState before
 * they look for effects. The module then reacts to notifications and to the state of its
 * synchronisation, so a test changes a value, sends the trigger and lets the event loop run before
 * it reads the result. Preferences and the notification centre are shared singletons, so a test
 * sets the preferences it depends on before it builds the module.
 */
#include "EFormsFirstGenFixture.h"

#include "eforms/OVModuleEForms.h"
#include "platform/foundation/OVNotificationCenter.h"

class EFormsModuleTest : public EFormsFirstGenFixture
{
protected:
    // The module comes back named and enabled but not yet set up; the caller still has to run
    // setupModuleWithAppUpdateState.
    std::unique_ptr<OVModuleEForms> makeModule()
    {
        auto eForms = std::make_unique<OVModuleEForms>();
        eForms->setName(QStringLiteral("OVModuleEForms"));
        eForms->setIsEnabled(true);
        return eForms;
    }
    static QString badge(const OVModuleEForms &eForms)
    {
        // The 30 ms let queued badge updates arrive. An absent badge reads as "none", so it can be
        // compared like any text.
        TestWait::processEventsFor(30);
        return eForms.badgeValue().value_or(QStringLiteral("none"));
    }
    // A filled form that has only its downloaded archive (a real zip of the template).
    EReport *filledFormWithDownloadedArchive(const QString &id)
    {
        EReport *report = newReport(EReport::stateSaved());
        report->setOvUIID(id);
        const QByteArray zip = readFile(fixture(QStringLiteral("good.zip")));
        // The hash is taken from the very bytes written below, so the report and its file agree.
        report->setFileHash(md5(zip).toUpper());
        writeFile(report->localURL_(), zip);
        return report;
    }
};

TEST_F(EFormsModuleTest, BadgeFollowsTheServerStatus)
{
    OVPreferences::sharedInstance()->setCheckServerStatusEnabled(true);
    auto eForms = makeModule();
    useServerStatus(0, 4);
    eForms->setupModuleWithAppUpdateState(OVAppUpdateState(0));
    EXPECT_EQ(badge(*eForms), QStringLiteral("4"));

    // A new count alone reaches nobody; the notification makes the module look again. Zero gives
    // no badge at all, not the text "0".
    m_status->newContentEForms = 0;
    OVNotificationCenter::defaultCenter()->postNotification(QStringLiteral("serverStatusChanged"));
    EXPECT_EQ(badge(*eForms), QStringLiteral("none")) << "0 new eForms removes the badge";

    // The end of a synchronisation refreshes it; progress does not.
    m_status->newContentEForms = 2;
    // The status already says 2 here, so a badge that stays at "none" proves that progress
    // triggers no refresh.
    eForms->synchronizeModule()->setProgress(0.5);
    EXPECT_EQ(badge(*eForms), QStringLiteral("none"));
    eForms->synchronizeModule()->setSyncState(OVSyncStateSynchronizing);
    eForms->synchronizeModule()->setSyncState(OVSyncStateFinished);
    EXPECT_EQ(badge(*eForms), QStringLiteral("2"));

    // A plain QObject declares no title, so the module's text arrives as a dynamic property.
    QObject tab;
    eForms->setTabItem(&tab);
    EXPECT_EQ(tab.property("title").toString(), QStringLiteral("eForms"));
}

TEST_F(EFormsModuleTest, StartUpTidy)
{
    struct Case
    {
        const char *name;
        bool secondGeneration;
    };
    for (const Case &testCase : {Case{"first generation", false}, Case{"second generation", true}}) {
        SCOPED_TRACE(testCase.name);
        OVPreferences::sharedInstance()->setIsOrvanta20(testCase.secondGeneration);
        OVPreferences::sharedInstance()->setIsOAuthEnabled(testCase.secondGeneration);
        // Both rounds share one store. Without this the second round would also find the first
        // round's templates.
        CoreDataHelper::deleteAllObjectsForEntity(EReport::entityName(), mainContext());
        saveMain();
        EReport *bare = newReport();
        bare->setGuid(QStringLiteral("bare"));
        EReport *withGuid = newReport();
        withGuid->setGuid(QStringLiteral("file-guid"));
        withGuid->setFileGuid(QStringLiteral("f-1"));
        EReport *withDate = newReport();
        withDate->setGuid(QStringLiteral("dated"));
        withDate->setUpdateDate_(now);
        EReport *filled = filledFormWithDownloadedArchive(QStringLiteral("F0000000-0000-4000-8000-00000000000F"));
        EReport *open = filledFormWithDownloadedArchive(QStringLiteral("E0000000-0000-4000-8000-00000000000E"));
        QDir().mkpath(open->workingFolderPath());
        saveMain();
        // Cleared after the first save and saved again, so this template meets the module without
        // a valid date, whatever the first save stored.
        bare->setUpdateDate_(QDateTime());
        saveMain();

        auto eForms = makeModule();
        eForms->setupModuleWithAppUpdateState(OVAppUpdateState(0));
        QStringList guids;
        for (EReport *report : templates())
            guids << report->guid();
        guids.sort();
        // A file guid or a date is enough to keep a template; "bare" has neither and goes in the
        // second round.
        if (testCase.secondGeneration)
            EXPECT_EQ(guids, (QStringList{"dated", "file-guid"}));
        else
            EXPECT_EQ(guids, (QStringList{"bare", "dated", "file-guid"})) << "a first-generation start deletes no template";
        EXPECT_TRUE(QFileInfo::exists(filled->zipFilePath())) << "the filled form gets its own archive";
        EXPECT_TRUE(filled->updateDate_().isValid());
        EXPECT_FALSE(QFileInfo::exists(open->zipFilePath())) << "a form with a working folder is left alone";
    }
}

TEST_F(EFormsModuleTest, SignOutAndOutboxWarning)
{
    auto eForms = makeModule();
    eForms->setupModuleWithAppUpdateState(OVAppUpdateState(0));
    const QByteArray a = "archive A";
    service->setDefinitions(served("g-a", "Form A", "a.zip", a));
    runOnce();
    ASSERT_TRUE(definitionWithGuid("g-a") && definitionWithGuid("g-a")->isDownloaded());
    // Read now, because the sign-out below deletes the report that knows the path.
    const QString archive = definitionWithGuid("g-a")->localURL_();
    EXPECT_TRUE(eForms->checkModuleDataBeforeLogout().isEmpty());
    newReport(EReport::stateSubmitted());
    saveMain();
    EXPECT_EQ(eForms->checkModuleDataBeforeLogout(), QStringLiteral("There are still eForms in Outbox"));

    // A bare notification of that name (no user name, not the session's logout) keeps everything.
    OVNotificationCenter::defaultCenter()->postNotification(QStringLiteral("OVUserWillLogoutNotification"));
    TestWait::processEventsFor(50);
    // The two are the synchronised template and the submitted form.
    EXPECT_EQ(CoreDataHelper::allEReportsInManagedObjectContext(mainContext()).size(), 2);

    OVNotificationCenter::defaultCenter()->postNotificationWithValue(QStringLiteral("OVUserWillLogoutNotification"), QStringLiteral("jodoe"));
    ASSERT_TRUE(TestWait::until([] { return CoreDataHelper::allEReportsInManagedObjectContext(mainContext()).isEmpty(); }, 5000));
    EXPECT_FALSE(QFileInfo::exists(archive));
}

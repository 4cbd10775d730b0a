#include "EFormsSyncFixture.h"

#include "support/operator/OperatorFault.h"

// The app stops after an outbox eForm's archive was stored on the server and before the link
// that makes it a sent eForm was made. Started again, it links the stored file: the archive
// reaches the server once. An archive changed since (edited and submitted again) is sent anew.
class EFormsOutboxStopTest : public EFormsSyncFixture
{
protected:
    EReport *outboxForm()
    {
        EReport *report = newReport(EReport::stateSubmitted());
        report->setOvUIID(QStringLiteral("A0000000-0000-4000-8000-00000000000A"));
        report->setDisplayName(QStringLiteral("Form A"));
        report->setGuid(QStringLiteral("d-1"));
        report->setSubmittedDate(QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9, 250), Qt::UTC));
        writeFile(report->zipFilePath(), "PK archive of form A");
        return report;
    }
    // What a stop leaves: the run and its object contexts go without their last save.
    static void stopTheApp(std::unique_ptr<OVEFormsSynchronizer> &synchronizer)
    {
        synchronizer.reset();
        OVPersistency::resetSharedPersistency();
    }
};

TEST_F(EFormsOutboxStopTest, AnEFormStoppedBetweenItsUploadAndItsLinkIsSentOnce)
{
    struct Case
    {
        const char *label;
        bool archiveChanged;
        int uploads;
    };
    const QList<Case> cases = {
        {"same archive", false, 1},
        {"archive submitted again with other content", true, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        const qsizetype uploadsBefore = eforms->fileUploads().size();
        const qsizetype linksBefore = eforms->linkedFiles().size();
        for (EReport *report : CoreDataHelper::allEReportsInManagedObjectContext(mainContext()))
            mainContext()->deleteObject(report);
        const QString archive = outboxForm()->zipFilePath();
        QFile::remove(archive + QStringLiteral(".uploaded"));
        saveMain();
        serveDefinitions({});
        // The link is slow to answer, and then refuses: nothing is linked on the server's side.
        eforms->answerLinkedFile(OperatorFault::slow(OperatorFault::status(503, "busy"), 3000));

        auto first = std::make_unique<OVEFormsSynchronizer>();
        EFormsRecorder recorder;
        ASSERT_FALSE(fetch(*first));
        first->setDownloadDelegate(&recorder);
        first->transferEForms();
        ASSERT_TRUE(TestWait::until([&] { return eforms->linkedFiles().size() == linksBefore + 1; }, 15000));
        ASSERT_EQ(eforms->fileUploads().size(), uploadsBefore + 1);
        stopTheApp(first);

        if (c.archiveChanged)
            writeFile(archive, "PK archive of form A, edited");
        // Started again: a new store object finds what reached the disk.
        ASSERT_EQ(CoreDataHelper::eReportsWithState(EReport::stateSubmitted(), mainContext()).size(), 1);
        EFormsRecorder again;
        EXPECT_FALSE(runAll(again)) << again.errorsOf(QStringLiteral("Form A")).join(' ').toStdString();
        EXPECT_EQ(eforms->fileUploads().size(), uploadsBefore + c.uploads);
        const QList<LocalHttpRequest> links = eforms->linkedFiles();
        ASSERT_EQ(links.size(), linksBefore + 2);
        EXPECT_EQ(links.last().jsonBody().object().value(QStringLiteral("file_guid")).toString(),
                  QStringLiteral("file-%1").arg(uploadsBefore + c.uploads));
        EXPECT_EQ(CoreDataHelper::eReportsWithState(EReport::stateSent(), mainContext()).size(), 1);
        EXPECT_TRUE(CoreDataHelper::eReportsWithState(EReport::stateSubmitted(), mainContext()).isEmpty());
        // Sent: the note of the stored file is gone, and a further run sends nothing.
        EXPECT_TRUE(TestWait::until([&archive] { return !QFileInfo::exists(archive + QStringLiteral(".uploaded")); }, 5000));
        EFormsRecorder third;
        runAll(third);
        EXPECT_EQ(eforms->fileUploads().size(), uploadsBefore + c.uploads);
        EXPECT_EQ(eforms->linkedFiles().size(), linksBefore + 2);
    }
}

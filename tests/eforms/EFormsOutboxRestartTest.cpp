#include "model/CoreDataHelper.h"
#include "model/EReport.h"
#include "model/OVPersistency.h"
#include "platform/store/OVManagedObjectContext.h"
#include "support/AssembledApp.h"
#include "support/TestWait.h"
#include "support/operator/DemoDataSet.h"
#include "support/operator/OperatorEFormService.h"
#include "support/operator/OperatorFault.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

// The app as app/main.cpp builds it, quit while an outbox eForm's archive is stored on the server
// but its link is not yet made, and started again: the next synchronisation links the stored
// file, and the archive reaches the server once.
class EFormsOutboxRestart : public AssembledAppFixture
{
protected:
    static OVManagedObjectContext *store() { return OVPersistency::sharedPersistency()->managedObjectContext(); }
    // A filled and submitted eForm, waiting in the outbox with its archive.
    static void submitForm()
    {
        EReport *report = EReport::insertNewObjectInContext(store());
        report->setState(EReport::stateSubmitted());
        report->setOvUIID(QStringLiteral("E0000000-0000-4000-8000-00000000000E"));
        report->setDisplayName(QStringLiteral("Cabin Report"));
        report->setGuid(QStringLiteral("d-1"));
        report->setSubmittedDate(QDateTime::currentDateTimeUtc());
        const QString archive = report->zipFilePath();
        QDir().mkpath(QFileInfo(archive).absolutePath());
        QFile file(archive);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("PK archive of the cabin report");
        file.close();
        ASSERT_TRUE(store()->save());
    }
};

TEST_F(EFormsOutboxRestart, AFormQuitBetweenItsUploadAndItsLinkReachesTheServerOnce)
{
    publishDemoContent();
    ASSERT_TRUE(startApp());
    ASSERT_TRUE(signInByClicks()) << visibleAlerts().join('\n').toStdString();
    ASSERT_TRUE(synchroniseByClicks()) << lastRunOutcome().toStdString();
    OperatorEFormService *eforms = demoContent()->eforms();
    ASSERT_TRUE(eforms);
    submitForm();
    const qsizetype uploads = eforms->fileUploads().size();
    const qsizetype links = eforms->linkedFiles().size();

    // The link is slow to answer and then refuses: the app is quit while it waits.
    eforms->answerLinkedFile(OperatorFault::slow(OperatorFault::status(503, "busy"), 4000));
    synchroniseByClicks(1); // only starts the run
    ASSERT_TRUE(waitFor([&] { return eforms->linkedFiles().size() == links + 1; }, 60000));
    ASSERT_EQ(eforms->fileUploads().size(), uploads + 1);
    ASSERT_TRUE(restartApp());
    while (visibleAlert())
        clickAlertButton(QStringLiteral("OK"));

    ASSERT_TRUE(synchroniseByClicks()) << lastRunOutcome().toStdString();
    EXPECT_EQ(eforms->fileUploads().size(), uploads + 1) << "the archive is not sent again";
    ASSERT_EQ(eforms->linkedFiles().size(), links + 2);
    EXPECT_EQ(eforms->linkedFiles().last().jsonBody().object().value(QStringLiteral("file_guid")).toString(),
              QStringLiteral("file-%1").arg(uploads + 1));
    EXPECT_EQ(CoreDataHelper::eReportsWithState(EReport::stateSent(), store()).size(), 1);
    EXPECT_TRUE(CoreDataHelper::eReportsWithState(EReport::stateSubmitted(), store()).isEmpty());
}

// The backup archive: it round-trips the documents folder, never holds a previous backup, shows
// its failure, and a backup killed while it writes leaves the previous archive whole.

#include "SettingsFixture.h"

#include "diagnostics/screens/OVBackupViewController.h"
#include "platform/files/OVZipArchive.h"
#include "ui/OVAlertController.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QProcess>
#include <QPushButton>
#include <QRandomGenerator>
#include <QThread>

namespace {

QString backupDocuments() { return OVPathUtilities::applicationDocumentsFolderPath(); }

void writeFile(const QString &path, const QByteArray &data)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(data);
}

QByteArray digestOf(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&file);
    return hash.result();
}

QStringList entryNames(const QString &archive)
{
    QStringList names;
    for (const OVZipArchive::Entry &entry : OVZipArchive::entriesOfZipFile(archive).value_or(QList<OVZipArchive::Entry>()))
        names << entry.name;
    names.sort();
    return names;
}

}

class BackupTest : public SettingsFixture
{
};

TEST_F(BackupTest, TheArchiveRoundTripsAndNeverHoldsTheOldBackup)
{
    writeFile(backupDocuments() + "/Private/Documents/manual.pdf", "%PDF-1.4 manual");
    writeFile(backupDocuments() + "/eReports/form.erp", QByteArray(5000, 'e'));
    writeFile(backupDocuments() + "/notes.txt", "hello");

    OVError error;
    ASSERT_TRUE(OVBackupViewController::backupTransfer(&error)) << error.description().toStdString();
    const QString archive = backupDocuments() + "/OrvantaBackup.ovb";
    const QStringList first = entryNames(archive);
    EXPECT_TRUE(first.contains("notes.txt"));
    EXPECT_TRUE(first.contains("eReports/form.erp"));
    EXPECT_FALSE(first.contains("OrvantaBackup.ovb"));
    // Nothing is left in the temporary folder or beside the archive.
    EXPECT_EQ(QDir(backupDocuments()).entryList({"OrvantaBackup.ovb*"}, QDir::Files | QDir::Hidden), QStringList{"OrvantaBackup.ovb"});

    // A second backup replaces the first and does not contain it.
    writeFile(backupDocuments() + "/later.txt", "later");
    ASSERT_TRUE(OVBackupViewController::backupTransfer(&error));
    const QStringList second = entryNames(archive);
    EXPECT_TRUE(second.contains("later.txt"));
    EXPECT_FALSE(second.contains("OrvantaBackup.ovb"));

    // Restoring brings the documents back as they were.
    QDir(backupDocuments() + "/eReports").removeRecursively();
    QFile::remove(backupDocuments() + "/notes.txt");
    ASSERT_TRUE(OVBackupViewController::restoreTransfer(&error)) << error.description().toStdString();
    QFile notes(backupDocuments() + "/notes.txt");
    ASSERT_TRUE(notes.open(QIODevice::ReadOnly));
    EXPECT_EQ(notes.readAll(), QByteArray("hello"));
    EXPECT_EQ(QFileInfo(backupDocuments() + "/eReports/form.erp").size(), 5000);
}

TEST_F(BackupTest, TheScreenBacksUpAndClosesOrShowsWhyItFailed)
{
    writeFile(backupDocuments() + "/notes.txt", "hello");
    {
        OVBackupViewController screen;
        screen.show();
        SignalRecorder finished(&screen, &OVBackupViewController::backupFinished);
        screen.backupButton()->click();
        ASSERT_TRUE(TestWait::until([&] { return finished.count() == 1; }, 20000));
        EXPECT_TRUE(finished.at(0).at(0).toBool());
        EXPECT_TRUE(QFileInfo::exists(backupDocuments() + "/OrvantaBackup.ovb"));
    }
    // A folder where the archive belongs: the backup fails, says so, and the screen stays open.
    QFile::remove(backupDocuments() + "/OrvantaBackup.ovb");
    ASSERT_TRUE(QDir().mkpath(backupDocuments() + "/OrvantaBackup.ovb"));
    OVBackupViewController screen;
    screen.show();
    SignalRecorder finished(&screen, &OVBackupViewController::backupFinished);
    screen.backupButton()->click();
    ASSERT_TRUE(TestWait::until([&] { return finished.count() == 1; }, 20000));
    EXPECT_FALSE(finished.at(0).at(0).toBool());
    EXPECT_TRUE(screen.isVisible());
    bool alerted = false;
    for (QWidget *window : QApplication::topLevelWidgets()) {
        auto *alert = qobject_cast<OVAlertController *>(window);
        alerted = alerted || (alert && alert->isVisible() && alert->title() == OVLocalizedString("Backup failed"));
    }
    EXPECT_TRUE(alerted);
}

// The child of the kill test: backs up the folder it is given, over and over.
TEST_F(BackupTest, KillChildBacksUpUntilKilled)
{
    const QString folder = qEnvironmentVariable("ORVANTA_BACKUP_KILL_FOLDER");
    if (folder.isEmpty())
        GTEST_SKIP() << "runs only as the child of the kill test";
    for (int run = 0;; ++run) {
        std::printf("start %d\n", run);
        std::fflush(stdout);
        OVError error;
        if (!OVBackupViewController::backupFolder(folder, &error))
            break;
        std::printf("done %d\n", run);
        std::fflush(stdout);
    }
}

TEST_F(BackupTest, ABackupKilledWhileWritingLeavesThePreviousArchiveWhole)
{
    const QString folder = appHome().path("killdocs");
    // Enough incompressible data that writing the archive takes a while.
    QByteArray noise(24 * 1024 * 1024, Qt::Uninitialized);
    QRandomGenerator random(20251217);
    random.fillRange(reinterpret_cast<quint32 *>(noise.data()), noise.size() / 4);
    writeFile(folder + "/big.bin", noise);
    writeFile(folder + "/small.txt", "small");
    OVError error;
    ASSERT_TRUE(OVBackupViewController::backupFolder(folder, &error)) << error.description().toStdString();
    const QString archive = folder + "/OrvantaBackup.ovb";
    const QStringList entries = entryNames(archive);
    ASSERT_EQ(entries, QStringList({"big.bin", "small.txt"}));

    int killedWhileWriting = 0;
    for (int round = 0; round < 6; ++round) {
        const QByteArray before = digestOf(archive);
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("ORVANTA_BACKUP_KILL_FOLDER", folder);
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=BackupTest.KillChildBacksUpUntilKilled"});
        ASSERT_TRUE(child.waitForStarted());
        QByteArray out;
        QElapsedTimer timer;
        timer.start();
        while (!out.contains("start ") && timer.elapsed() < 20000 && child.state() == QProcess::Running) {
            child.waitForReadyRead(20);
            out += child.readAllStandardOutput();
        }
        ASSERT_TRUE(out.contains("start ")) << out.toStdString();
        QThread::msleep(random.bounded(20, 250));
        child.kill();
        ASSERT_TRUE(child.waitForFinished(10000));
        out += child.readAllStandardOutput();
        // The kill came while a run was writing when the last run the child began did not end.
        const qsizetype lastStart = out.lastIndexOf("start ");
        const int lastRun = out.mid(lastStart + 6, out.indexOf('\n', lastStart) - lastStart - 6).toInt();
        if (!out.contains("done " + QByteArray::number(lastRun) + "\n"))
            ++killedWhileWriting;
        // Whatever the moment of the kill: a whole archive of the folder, the previous one when
        // no run completed.
        EXPECT_EQ(entryNames(archive), entries) << "round " << round;
        if (!out.contains("done ")) {
            EXPECT_EQ(digestOf(archive), before) << "round " << round;
        }
        EXPECT_TRUE(OVZipArchive::unzipFile(archive, appHome().path(QStringLiteral("check%1").arg(round)), &error))
            << error.description().toStdString();
    }
    EXPECT_GT(killedWhileWriting, 0);
    // The next backup clears what a killed run left and still holds only the folder's files.
    ASSERT_TRUE(OVBackupViewController::backupFolder(folder, &error));
    QStringList files = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    files.sort();
    EXPECT_EQ(files, QStringList({"OrvantaBackup.ovb", "big.bin", "small.txt"}));
    EXPECT_EQ(entryNames(archive), entries);
}

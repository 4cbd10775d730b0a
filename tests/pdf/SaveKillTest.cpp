// Saves that a killed process cannot break: a save lands whole or not at all, and a file that an
// older build left with an unfinished update opens as it was before that save.
#include "pdf/Annotations/PVAnnotationParser.h"
#include "pdf/Annotations/PVInkAnnotation.h"
#include "pdf/Annotations/PVAnnotationKinds.h"
#include "pdf/PVDocument.h"
#include "pdf/PVDocumentProvider.h"
#include "platform/pdf/OVPDFDocumentRef.h"
#include "platform/pdf/OVPDFRevision.h"

#include "support/PDFFixtureBuilder.h"
#include "support/TestAppHome.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <random>

namespace {

constexpr char kSaveKillFile[] = "ORVANTA_SAVE_KILL_FILE";
constexpr char kSaveKillManual[] = "/usr/share/doc/texlive-doc/latex/beamer/beameruserguide.pdf";
// Strokes per save: each save is an update of several megabytes.
constexpr int kSaveKillBatch = 2000;

QByteArray saveKillReadAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool saveKillQpdfCheck(const QString &path, QByteArray *output)
{
    QProcess qpdf;
    qpdf.start(QStringLiteral("qpdf"), {QStringLiteral("--check"), path});
    qpdf.waitForFinished(120000);
    *output = qpdf.readAllStandardOutput() + qpdf.readAllStandardError();
    return qpdf.exitStatus() == QProcess::NormalExit && qpdf.exitCode() == 0;
}

std::unique_ptr<PVDocument> saveKillOpen(const QString &path)
{
    auto document = PVDocument::documentWithURL(QUrl::fromLocalFile(path));
    if (document)
        document->setAnnotationSaveMode(PVAnnotationSaveMode::Embedded);
    return document;
}

// The page's marks as the file's newest revision lists them, once the app has opened the file;
// -1 when it does not open.
qsizetype saveKillMarks(const QString &path)
{
    auto document = saveKillOpen(path);
    if (!document || !document->isValid())
        return -1;
    const auto reference = OVPDFDocumentRef::createWithFile(path);
    return reference ? qsizetype(reference->page(1).dictionaryValue("Annots").count().value_or(0)) : -1;
}

class SaveKillTest : public TestAppHomeFixture
{
};

}

// Runs only as the child of the kill loop below: saves batch after batch of strokes until it is
// killed, reporting the marks on the page after each save that returned.
TEST_F(SaveKillTest, childSavesUntilKilled)
{
    const QString path = qEnvironmentVariable(kSaveKillFile);
    if (path.isEmpty())
        GTEST_SKIP() << "the child of aKillAtAnyPointLeavesTheLastSaveReported";
    auto document = saveKillOpen(path);
    ASSERT_TRUE(document && document->isValid());
    PVDocumentProvider *provider = document->documentProviders().first().get();
    qsizetype marks = provider->annotationParser()->annotationsForPage(0, PVAnnotationTypeAll).size();
    std::mt19937 random{uint32_t(QCoreApplication::applicationPid())};
    std::uniform_real_distribution<double> place(40, 300);
    for (;;) {
        QList<PVAnnotationRef> strokes;
        for (int i = 0; i < kSaveKillBatch; ++i) {
            auto ink = std::make_shared<PVInkAnnotation>();
            QList<QPointF> points;
            for (int p = 0; p < 6; ++p)
                points << QPointF(place(random), place(random));
            ink->setLines({points});
            ink->setLineWidth(2);
            strokes << ink;
        }
        ASSERT_TRUE(provider->annotationParser()->addAnnotations(strokes, 0));
        OVError error;
        ASSERT_TRUE(provider->saveChangedAnnotationsWithError(&error)) << error.description().toStdString();
        marks += strokes.size();
        std::printf("saved %lld\n", static_cast<long long>(marks));
        std::fflush(stdout);
    }
}

// Fifty kills in five rounds of ten, each round a case of its own with its own draw of points, so
// the shares of the test program run them side by side.
class SaveKillRounds : public SaveKillTest, public ::testing::WithParamInterface<int>
{
};

// The child is killed at random points, most of them while the grown file is being written;
// after each kill the file passes qpdf's check, its old bytes are the new ones' prefix, and the
// app reads the last save that was reported (or the one it was finishing when killed, when that
// had landed before the report).
TEST_P(SaveKillRounds, aKillAtAnyPointLeavesTheLastSaveReported)
{
    if (!QFileInfo::exists(QString::fromLatin1(kSaveKillManual)))
        GTEST_SKIP() << "the beamer user guide is not installed";
    const QString path = appHome().path(QStringLiteral("beameruserguide.pdf"));
    const QString part = OVPDFRevision::partPath(path);
    const QByteArray original = saveKillReadAll(QString::fromLatin1(kSaveKillManual));
    std::mt19937 random(156 + GetParam());
    qint64 updateSize = 0;
    qsizetype saved = 0;
    int landedMidWrite = 0;
    for (int kill = 0; kill < 10; ++kill) {
        QByteArray before = saveKillReadAll(path);
        // The file grows by each save; it starts again from the manual before it gets large.
        if (before.isEmpty() || before.size() > 16 * 1024 * 1024) {
            QFile::remove(path);
            ASSERT_TRUE(QFile::copy(QString::fromLatin1(kSaveKillManual), path));
            QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
            before = original;
            saved = 0;
        }
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(kSaveKillFile), path);
        child.setProcessEnvironment(environment);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=SaveKillTest.childSavesUntilKilled")});
        ASSERT_TRUE(child.waitForStarted());

        // Where this kill lands: in the grown file at a random share of its final size, or just
        // after a save was reported (while the next one is being built).
        const bool midWrite = kill % 5 != 4;
        const qint64 grownTarget = qint64(before.size()) + (updateSize > 0 ? updateSize : qint64(before.size()));
        const qint64 threshold = std::uniform_int_distribution<qint64>(1, grownTarget)(random);
        QByteArray output;
        QElapsedTimer timer;
        timer.start();
        bool sawPart = false;
        while (child.state() == QProcess::Running && timer.elapsed() < 120000) {
            output += child.readAllStandardOutput();
            if (!midWrite && output.contains("saved"))
                break;
            const QFileInfo grown(part);
            if (midWrite && grown.exists() && grown.size() >= threshold) {
                sawPart = true;
                break;
            }
            // A save after the one in flight: the kill comes in the next one instead.
            if (midWrite && output.count("saved") >= 2)
                break;
            // Whatever it said since; a short pause only when it said nothing.
            if (!child.waitForReadyRead(0))
                QThread::usleep(100);
        }
        ASSERT_EQ(child.state(), QProcess::Running) << output.constData() << child.readAllStandardError().constData();
        ::kill(pid_t(child.processId()), SIGKILL);
        child.waitForFinished();
        output += child.readAllStandardOutput();
        landedMidWrite += sawPart ? 1 : 0;

        const qsizetype lastLine = output.lastIndexOf("saved ");
        const qsizetype reported = lastLine >= 0 ? output.mid(lastLine + 6).split('\n').first().toLongLong() : saved;
        const QByteArray after = saveKillReadAll(path);
        QByteArray check;
        ASSERT_TRUE(saveKillQpdfCheck(path, &check)) << "kill " << kill << ": " << check.constData();
        ASSERT_TRUE(after.startsWith(before)) << "kill " << kill;
        const qsizetype marks = saveKillMarks(path);
        ASSERT_TRUE(marks == reported || marks == reported + kSaveKillBatch)
            << "kill " << kill << ": " << marks << " marks, " << reported << " reported";
        if (marks > saved && after.size() > before.size() && marks - saved == kSaveKillBatch)
            updateSize = after.size() - before.size();
        saved = marks;
    }
    // Most kills came while the grown file was being written, which is what the loop is for.
    EXPECT_GE(landedMidWrite, 4);
}

INSTANTIATE_TEST_SUITE_P(FiveRounds, SaveKillRounds, ::testing::Range(0, 5));

// A save stopped with its copy of the file complete, before the rename: an open meanwhile
// leaves the copy to the running save; once that process is killed, the next open removes it,
// and the file is as the last save that landed left it.
TEST_F(SaveKillTest, theCopyAKilledSaveLeftGoesAtTheNextOpenButNotWhileASaveWritesIt)
{
    if (!QFileInfo::exists(QString::fromLatin1(kSaveKillManual)))
        GTEST_SKIP() << "the beamer user guide is not installed";
    const QString path = appHome().path(QStringLiteral("beameruserguide.pdf"));
    const QString part = OVPDFRevision::partPath(path);
    ASSERT_TRUE(QFile::copy(QString::fromLatin1(kSaveKillManual), path));
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    const qint64 before = QFileInfo(path).size();
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kSaveKillFile), path);
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=SaveKillTest.childSavesUntilKilled")});
    ASSERT_TRUE(child.waitForStarted());
    // Stopped once the copy holds all of the old file, and still is not renamed.
    QElapsedTimer timer;
    timer.start();
    bool stopped = false;
    while (!stopped && child.state() == QProcess::Running && timer.elapsed() < 120000) {
        if (QFileInfo(part).size() < before) {
            QThread::usleep(50);
            continue;
        }
        ::kill(pid_t(child.processId()), SIGSTOP);
        stopped = QFileInfo::exists(part);
        if (!stopped)
            ::kill(pid_t(child.processId()), SIGCONT);
    }
    ASSERT_TRUE(stopped) << child.readAllStandardOutput().constData();
    EXPECT_GE(saveKillMarks(path), 0);
    EXPECT_TRUE(QFileInfo::exists(part)) << "the running save's copy is left to it";
    ::kill(pid_t(child.processId()), SIGKILL);
    child.waitForFinished();
    ASSERT_TRUE(QFileInfo::exists(part));
    EXPECT_GE(saveKillMarks(path), 0);
    EXPECT_FALSE(QFileInfo::exists(part)) << "the killed save's copy goes at the next open";
    QByteArray check;
    EXPECT_TRUE(saveKillQpdfCheck(path, &check)) << check.constData();
}

namespace {

struct SaveKillCut
{
    const char *label;
    // Where the unfinished update ends, from its start (a negative count from its end).
    qsizetype cutAt;
    // Marks the second update adds: many make it longer than the tail readers look at.
    int marks = 1;
};

class SaveKillCutTest : public SaveKillTest, public testing::WithParamInterface<SaveKillCut>
{
};

}

// A file cut by hand in the middle of its second update: it opens with its first update's marks,
// both in the object layer and in the app, and the next save goes after the first update, the
// first update's bytes its exact prefix, the file whole again for qpdf.
TEST_P(SaveKillCutTest, opensAtItsLastCompleteRevision)
{
    const SaveKillCut &cut = GetParam();
    const QString path = appHome().writeFile(QStringLiteral("cut.pdf"), PDFFixtureBuilder::handMadePDF({PDFFixtureBuilder::HandPage()}));
    const auto addSquare = [&](double x, int count = 1) {
        auto document = saveKillOpen(path);
        QList<PVAnnotationRef> squares;
        for (int i = 0; i < count; ++i) {
            auto square = std::make_shared<PVShapeAnnotation>();
            square->setBoundingBox(QRectF(x, 40 + i % 200, 30, 30));
            squares << square;
        }
        PVDocumentProvider *provider = document->documentProviders().first().get();
        EXPECT_TRUE(provider->annotationParser()->addAnnotations(squares, 0));
        OVError error;
        EXPECT_TRUE(provider->saveChangedAnnotationsWithError(&error)) << error.description().toStdString();
    };
    addSquare(20);
    const QByteArray firstRevision = saveKillReadAll(path);
    addSquare(80, cut.marks);
    const QByteArray twoRevisions = saveKillReadAll(path);
    ASSERT_TRUE(twoRevisions.startsWith(firstRevision));
    const QByteArray update = twoRevisions.mid(firstRevision.size());
    const qsizetype keep = cut.cutAt >= 0 ? cut.cutAt : update.size() + cut.cutAt;
    ASSERT_GT(keep, 0);
    ASSERT_LT(keep, update.size());
    const QByteArray padded = update.left(keep);
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(firstRevision + padded);
    }
    EXPECT_EQ(OVPDFRevision::completeLength(path), firstRevision.size());
    OVError error;
    auto reference = OVPDFDocumentRef::createWithFile(path, &error);
    ASSERT_TRUE(reference) << error.description().toStdString();
    EXPECT_EQ(reference->pageCount(), 1);
    EXPECT_FALSE(reference->renderPage(0, QSize(100, 100)).isNull());
    EXPECT_EQ(saveKillMarks(path), 1);

    addSquare(140);
    const QByteArray saved = saveKillReadAll(path);
    EXPECT_TRUE(saved.startsWith(firstRevision));
    // The unfinished update is gone: one marker more than the first revision, right after it.
    EXPECT_EQ(saved.count("%ZAZUVEda"), firstRevision.count("%ZAZUVEda") + 1);
    EXPECT_EQ(saved.indexOf("%ZAZUVEda", firstRevision.size()), firstRevision.size() + 2);
    QByteArray check;
    EXPECT_TRUE(saveKillQpdfCheck(path, &check)) << check.constData();
    EXPECT_EQ(saveKillMarks(path), 2);
    EXPECT_EQ(OVPDFRevision::completeLength(path), saved.size());
}

INSTANTIATE_TEST_SUITE_P(Cuts, SaveKillCutTest,
                         testing::Values(SaveKillCut{"in-the-marker", 12}, SaveKillCut{"in-an-object", 120},
                                         SaveKillCut{"in-the-trailer", -30}, SaveKillCut{"before-the-last-byte", -1},
                                         SaveKillCut{"far-from-the-end", -9000, 300}),
                         [](const testing::TestParamInfo<SaveKillCut> &cut) {
                             return QString::fromLatin1(cut.param.label).replace('-', '_').toStdString();
                         });

// A whole file, also one with a line end or bytes a mailer added after its end, stands as it is.
TEST_F(SaveKillTest, aWholeFileIsReadWhole)
{
    const QByteArray plain = PDFFixtureBuilder::handMadePDF({PDFFixtureBuilder::HandPage()});
    for (const QByteArray &tail : {QByteArray(), QByteArray("\r\n\n"), QByteArray(3000, ' ')}) {
        const QString path = appHome().writeFile(QStringLiteral("whole.pdf"), plain + tail);
        EXPECT_EQ(OVPDFRevision::completeLength(path), plain.size() + tail.size());
    }
}

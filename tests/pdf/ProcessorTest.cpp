#include "pdf/PVDocument.h"
#include "pdf/PVGlobals.h"
#include "pdf/Processor/PVProcessor.h"
#include "platform/foundation/OVDispatch.h"

#include "support/PDFFixtureBuilder.h"
#include "support/TestAppHome.h"
#include "support/TestWait.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <tuple>

namespace {

QString processorTestText(const QString &path)
{
    QProcess pdftotext;
    pdftotext.start(QStringLiteral("pdftotext"), {path, QStringLiteral("-")});
    pdftotext.waitForFinished(60000);
    return QString::fromUtf8(pdftotext.readAllStandardOutput());
}

class ProcessorTest : public TestAppHomeFixture
{
protected:
    QString paintedPath(int count)
    {
        const QString path = QDir(appHome().rootPath()).filePath(QStringLiteral("painted%1.pdf").arg(count));
        EXPECT_TRUE(PDFFixtureBuilder::writePaintedPDF(path, count));
        return path;
    }
    QString outputPath() const { return QDir(appHome().rootPath()).filePath(QStringLiteral("out.pdf")); }
};

TEST_F(ProcessorTest, ChosenPagesBecomeAValidPdfWithTheirText)
{
    std::unique_ptr<PVDocument> document = PVDocument::documentWithURL(QUrl::fromLocalFile(paintedPath(5)));
    document->setTitle(QStringLiteral("Approach charts – LSZH"));
    OVError error;
    // Given out of order and twice: each page once, in ascending order.
    ASSERT_TRUE(PVProcessor::defaultProcessor()->generatePDFFromDocument(document.get(), {3, 1, 3},
                                                                         QUrl::fromLocalFile(outputPath()), {}, &error))
        << error.description().toStdString();
    EXPECT_EQ(PDFFixtureBuilder::pdfinfoPageCount(outputPath()), 2);
    QString check;
    EXPECT_TRUE(PDFFixtureBuilder::runQpdf({QStringLiteral("--check"), outputPath()}, &check)) << check.toStdString();
    const QString text = processorTestText(outputPath());
    const qsizetype second = text.indexOf(QStringLiteral("Page 2"));
    const qsizetype fourth = text.indexOf(QStringLiteral("Page 4"));
    EXPECT_GE(second, 0) << text.toStdString();
    EXPECT_GT(fourth, second) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("Page 1")));
    EXPECT_FALSE(QFile::exists(outputPath() + QStringLiteral(".part")));

    QProcess pdfinfo;
    pdfinfo.start(QStringLiteral("pdfinfo"), {outputPath()});
    ASSERT_TRUE(pdfinfo.waitForFinished(60000));
    const QString info = QString::fromUtf8(pdfinfo.readAllStandardOutput());
    EXPECT_TRUE(info.contains(QStringLiteral("Title:           Approach charts – LSZH"))) << info.toStdString();
    EXPECT_TRUE(info.contains(QStringLiteral("Creator:         ") + PVVersionString())) << info.toStdString();
}

TEST_F(ProcessorTest, PagesOfEveryFileKeepRotationAndBoxes)
{
    PDFFixtureBuilder::HandPage upright;
    PDFFixtureBuilder::HandPage turned;
    turned.rotate = 90;
    turned.mediaBox = QRectF(0, 0, 612, 792);
    PDFFixtureBuilder::HandPage small;
    small.mediaBox = QRectF(0, 0, 300, 400);
    std::unique_ptr<PVDocument> document = PVDocument::documentWithDataArray(
        {PDFFixtureBuilder::handMadePDF({upright, turned}), PDFFixtureBuilder::handMadePDF({small})});
    ASSERT_EQ(document->pageCount(), 3u);
    OVError error;
    ASSERT_TRUE(PVProcessor::defaultProcessor()->generatePDFFromDocument(document.get(), {1, 2},
                                                                         QUrl::fromLocalFile(outputPath()), {}, &error))
        << error.description().toStdString();
    const QList<PDFFixtureBuilder::InfoPage> pages = PDFFixtureBuilder::pdfinfoBoxes(outputPath());
    ASSERT_EQ(pages.size(), 2);
    EXPECT_EQ(pages.at(0).rotation, 90);
    EXPECT_EQ(pages.at(0).mediaBox, QRectF(0, 0, 612, 792));
    EXPECT_EQ(pages.at(1).rotation, 0);
    EXPECT_EQ(pages.at(1).mediaBox, QRectF(0, 0, 300, 400));
}

TEST_F(ProcessorTest, BadRequestsAreRefusedAndWriteNothing)
{
    std::unique_ptr<PVDocument> document = PVDocument::documentWithURL(QUrl::fromLocalFile(paintedPath(3)));
    std::unique_ptr<PVDocument> notPdf = PVDocument::documentWithData(QByteArray("not a pdf"));
    const QUrl output = QUrl::fromLocalFile(outputPath());
    struct Case
    {
        const char *name;
        PVDocument *document;
        QList<quint64> pages;
        QUrl url;
        int code;
        QString message;
    };
    const QList<Case> cases = {
        {"empty range", document.get(), {}, output, 810, QStringLiteral("Called with invalid arguments")},
        {"past the end", document.get(), {0, 3}, output, 810, QStringLiteral("Called with invalid arguments")},
        {"not a file", document.get(), {0}, QUrl(QStringLiteral("http://127.0.0.1/out.pdf")), 810,
         QStringLiteral("Need either fileURL or data to proceed.")},
        {"invalid document", notPdf.get(), {0}, output, 820, QStringLiteral("Document is not valid.")},
    };
    for (const Case &entry : cases) {
        OVError error;
        EXPECT_FALSE(PVProcessor::defaultProcessor()->generatePDFFromDocument(entry.document, entry.pages, entry.url, {}, &error))
            << entry.name;
        EXPECT_EQ(error.code(), entry.code) << entry.name;
        EXPECT_EQ(error.title(), entry.message) << entry.name;
        EXPECT_FALSE(QFile::exists(outputPath())) << entry.name;
    }
}

TEST_F(ProcessorTest, UnwritableOutputFailsAndKeepsTheEarlierFile)
{
    std::unique_ptr<PVDocument> document = PVDocument::documentWithURL(QUrl::fromLocalFile(paintedPath(2)));
    // A folder that is missing, and a ".part" place that is taken by a folder.
    const QString missing = QDir(appHome().rootPath()).filePath(QStringLiteral("missing/out.pdf"));
    OVError error;
    EXPECT_FALSE(PVProcessor::defaultProcessor()->generatePDFFromDocument(document.get(), {0}, QUrl::fromLocalFile(missing), {},
                                                                          &error));
    EXPECT_EQ(error.code(), 800);
    EXPECT_EQ(error.title(),
              QStringLiteral("Context is nil, file location %1 could not be opened.").arg(QDir::toNativeSeparators(missing)));
    EXPECT_FALSE(QFile::exists(missing));

    QFile earlier(outputPath());
    ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
    earlier.write("earlier");
    earlier.close();
    ASSERT_TRUE(QDir().mkpath(outputPath() + QStringLiteral(".part")));
    error = OVError();
    EXPECT_FALSE(PVProcessor::defaultProcessor()->generatePDFFromDocument(document.get(), {0, 1},
                                                                          QUrl::fromLocalFile(outputPath()), {}, &error));
    EXPECT_EQ(error.code(), 800);
    ASSERT_TRUE(earlier.open(QIODevice::ReadOnly));
    EXPECT_EQ(earlier.readAll(), QByteArray("earlier"));
}

TEST_F(ProcessorTest, ProgressReachesTheMainThreadForEveryPage)
{
    std::unique_ptr<PVDocument> document = PVDocument::documentWithURL(QUrl::fromLocalFile(paintedPath(6)));
    using Call = std::tuple<quint64, quint64, quint64>;
    const QList<Call> expected = {{1, 0, 3}, {2, 1, 3}, {4, 2, 3}};

    QList<Call> calls;
    bool allOnMain = true;
    auto record = [&calls, &allOnMain](quint64 page, quint64 written, quint64 count) {
        allOnMain = allOnMain && OVDispatch::isMainThread();
        calls.append({page, written, count});
    };
    ASSERT_TRUE(PVProcessor::defaultProcessor()->generatePDFFromDocument(document.get(), {4, 2, 1},
                                                                         QUrl::fromLocalFile(outputPath()), record));
    EXPECT_EQ(calls, expected);

    calls.clear();
    std::atomic<bool> done{false};
    std::thread worker([&] {
        PVProcessor::defaultProcessor()->generatePDFFromDocument(document.get(), {1, 2, 4}, QUrl::fromLocalFile(outputPath()),
                                                                 record);
        done = true;
    });
    EXPECT_TRUE(TestWait::until([&] { return done && calls.size() == 3; }));
    worker.join();
    EXPECT_EQ(calls, expected);
    EXPECT_TRUE(allOnMain);
}

} // namespace

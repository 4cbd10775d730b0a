/*
 * Runs web-to-PDF conversions end to end and inspects the resulting file with outside tools such
 * as pdfinfo, pdftotext and qpdf. The pages come from a local HTTP server or from files in the
 * app's folders, and pass through a helper that queues an operation, waits for its callback and
 * hands back the error, if any. Conversions write to one output path per test, so a later run in
 * the same test meets what an earlier one left there. The last test leaves conversion aside and
 * strips empty pages from hand-made documents in place.
 */
#include "core/OVPathUtilities.h"
#include "pdf/Processor/PVConversionOperation.h"
#include "pdf/Processor/PVProcessor.h"
#include "platform/foundation/OVDispatch.h"
#include "platform/foundation/OVOperationQueue.h"

#include "support/LocalHttpServer.h"
#include "support/PDFFixtureBuilder.h"
#include "support/TestAppHome.h"
#include "support/TestWait.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

namespace {

// Returns what the program printed on standard output within 60 seconds. A program that cannot
// start gives an empty string, so a missing tool shows up as a failed text match in the caller.
QString conversionTestRun(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(60000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

class ConversionTest : public TestAppHomeFixture
{
protected:
    QString outputPath() const { return QDir(appHome().rootPath()).filePath(QStringLiteral("converted.pdf")); }

    // Runs a conversion to its end; the error it ended with, if any.
    std::optional<OVError> convert(const QUrl &url, const QVariantMap &options = {}, int loadTimeLimitMs = 60000,
                                   bool cancelAfterStart = false)
    {
        // The callback fills these three locals by reference while this function waits below, and
        // `done` is set last, once the other two hold their values.
        bool done = false;
        std::optional<OVError> failure;
        QUrl reported;
        auto operation = std::make_shared<PVConversionOperation>(
            url, QUrl::fromLocalFile(outputPath()), options, [&](const QUrl &output, const std::optional<OVError> &error) {
                EXPECT_TRUE(OVDispatch::isMainThread());
                reported = output;
                failure = error;
                done = true;
            });
        // Set before the operation is queued, because the queue may start it as soon as it is
        // added.
        operation->setLoadTimeLimitMs(loadTimeLimitMs);
        PVProcessor::conversionOperationQueue()->addOperation(operation);
        if (cancelAfterStart) {
            // Cancelling must hit a run that is under way, not one still waiting in the queue, so
            // this waits for execution to begin first.
            TestWait::until([&] { return operation->isExecuting(); }, 20000);
            operation->cancel();
        }
        // The 90 seconds exceed the default load limit of 60, so a load that runs out of time
        // comes back as the operation's own error before this wait gives up. A cancelled run must
        // call back too.
        EXPECT_TRUE(TestWait::until([&] { return done; }, 90000)) << url.toString().toStdString();
        // The callback names the requested output even when the run failed or was cancelled and no
        // file exists there.
        EXPECT_EQ(reported, QUrl::fromLocalFile(outputPath()));
        return failure;
    }
};

TEST_F(ConversionTest, WebPageBecomesA4PagesWithItsTitle)
{
    LocalHttpServer server;
    ASSERT_TRUE(server.isListening());
    QByteArray html = "<html><head><title>Weather briefing</title></head><body><h1>Route weather</h1>";
    // 150 paragraphs are too many for one A4 page, which the check for more than one page relies
    // on.
    for (int i = 0; i < 150; ++i)
        html += "<p>Paragraph " + QByteArray::number(i) + " of the forecast</p>";
    html += "</body></html>";
    server.on("GET", QStringLiteral("/page.html"), LocalHttpResponse::text(html, "text/html; charset=utf-8"));

    const std::optional<OVError> error = convert(server.url(QStringLiteral("/page.html")));
    ASSERT_FALSE(error) << error->description().toStdString();
    const QList<PDFFixtureBuilder::InfoPage> pages = PDFFixtureBuilder::pdfinfoBoxes(outputPath());
    ASSERT_GT(pages.size(), 1);
    for (const PDFFixtureBuilder::InfoPage &page : pages) {
        // A4 is 210 × 297 mm, or about 595.3 × 841.9 points at 72 per inch, hence the tolerance of
        // one point.
        EXPECT_NEAR(page.mediaBox.width(), 595, 1);
        EXPECT_NEAR(page.mediaBox.height(), 842, 1);
    }
    const QString info = conversionTestRun(QStringLiteral("pdfinfo"), {outputPath()});
    // The run of spaces is pdfinfo's own column padding and is part of the match.
    EXPECT_TRUE(info.contains(QStringLiteral("Title:           Weather briefing"))) << info.toStdString();
    const QString text = conversionTestRun(QStringLiteral("pdftotext"), {outputPath(), QStringLiteral("-")});
    // The loop counts from 0, so 149 is the last paragraph; finding it shows the end of the page
    // was not cut off.
    EXPECT_TRUE(text.contains(QStringLiteral("Paragraph 149 of the forecast")));
    QString check;
    EXPECT_TRUE(PDFFixtureBuilder::runQpdf({QStringLiteral("--check"), outputPath()}, &check)) << check.toStdString();
    EXPECT_FALSE(QFile::exists(outputPath() + QStringLiteral(".part")));
}

TEST_F(ConversionTest, LocalSingleImagePageTakesTheImageSizeAndItsTitle)
{
    const QString folder = OVPathUtilities::applicationDocumentsFolderPath();
    ASSERT_TRUE(QDir().mkpath(folder));
    QImage image(800, 600, QImage::Format_RGB32);
    image.fill(Qt::darkBlue);
    ASSERT_TRUE(image.save(QDir(folder).filePath(QStringLiteral("chart.png"))));
    const QString page = QDir(folder).filePath(QStringLiteral("chart.html"));
    QFile file(page);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("<html><head><title>Approach chart</title></head><body><img src=\"chart.png\"></body></html>");
    // Closing flushes the page to disk before the conversion reads it.
    file.close();

    const std::optional<OVError> error = convert(QUrl::fromLocalFile(page));
    ASSERT_FALSE(error) << error->description().toStdString();
    const QList<PDFFixtureBuilder::InfoPage> pages = PDFFixtureBuilder::pdfinfoBoxes(outputPath());
    ASSERT_GE(pages.size(), 1);
    // The factor is very nearly 0.625, so the 800 × 600 image should give a page of about 500 ×
    // 375 points.
    EXPECT_NEAR(pages.first().mediaBox.width(), 800 * 0.6249999906867744, 1.5);
    EXPECT_NEAR(pages.first().mediaBox.height(), 600 * 0.6249999906867744, 1.5);
    const QString info = conversionTestRun(QStringLiteral("pdfinfo"), {outputPath()});
    EXPECT_TRUE(info.contains(QStringLiteral("Title:           Approach chart"))) << info.toStdString();

    // An image from outside the app's home is not read, even for a page of the home.
    const QString outside = QDir(appHome().rootPath()).filePath(QStringLiteral("outside.png"));
    ASSERT_FALSE(OVPathUtilities::applicationHomeFolderPath().isEmpty());
    ASSERT_FALSE(outside.startsWith(OVPathUtilities::applicationHomeFolderPath()));
    // The same 800 × 600 image is used again, so if it were read the page would come out about 500
    // points wide, as above.
    ASSERT_TRUE(image.save(outside));
    const QString reaching = QDir(folder).filePath(QStringLiteral("reaching.html"));
    QFile reachingFile(reaching);
    ASSERT_TRUE(reachingFile.open(QIODevice::WriteOnly));
    reachingFile.write("<html><body><img src=\"" + QUrl::fromLocalFile(outside).toEncoded() + "\"></body></html>");
    reachingFile.close();
    // A blocked image does not fail the conversion; the page is still converted, without it.
    ASSERT_FALSE(convert(QUrl::fromLocalFile(reaching)));
    const QList<PDFFixtureBuilder::InfoPage> blocked = PDFFixtureBuilder::pdfinfoBoxes(outputPath());
    ASSERT_GE(blocked.size(), 1);
    // The width must differ from 500 by more than 2 points, which lies outside the 1.5 allowed for
    // a match above. A file left over from the first run would fail here as well.
    EXPECT_GT(std::abs(blocked.first().mediaBox.width() - 800 * 0.6249999906867744), 2);

    // The title option wins over the page's own.
    ASSERT_FALSE(convert(QUrl::fromLocalFile(page), {{kPVProcessorDocumentTitle, QStringLiteral("Chart LSZH")}}));
    EXPECT_TRUE(conversionTestRun(QStringLiteral("pdfinfo"), {outputPath()}).contains(QStringLiteral("Title:           Chart LSZH")));
}

TEST_F(ConversionTest, FailedRunsEndWithTheirErrorAndWriteNothing)
{
    LocalHttpServer server;
    ASSERT_TRUE(server.isListening());
    // The answer takes 8 seconds: longer than the 1 second limit of the timeout case, and long
    // enough to cancel while the load is pending.
    server.on("GET", QStringLiteral("/slow.html"), LocalHttpResponse::text("<p>late</p>", "text/html").withDelay(8000));
    LocalHttpServer gone;
    // The address is taken while the server still runs; after stop() nothing listens there and the
    // connection fails.
    const QUrl unreachable = gone.url(QStringLiteral("/page.html"));
    gone.stop();

    struct Case
    {
        const char *name;
        QUrl url;
        int limitMs;
        int code;
    };
    // Cases not about time keep the 60 second limit, so their error cannot be a timeout.
    const QList<Case> cases = {
        {"unreachable", unreachable, 60000, PVConversionOperation::kErrorLoadFailed},
        {"timed out", server.url(QStringLiteral("/slow.html")), 1000, PVConversionOperation::kErrorTimedOut},
        {"a file outside the app's home", QUrl::fromLocalFile(QStringLiteral("/etc/hostname")), 60000,
         PVConversionOperation::kErrorNotLoadable},
        {"another scheme", QUrl(QStringLiteral("data:text/html,<p>x</p>")), 60000, PVConversionOperation::kErrorNotLoadable},
    };
    for (const Case &entry : cases) {
        const std::optional<OVError> error = convert(entry.url, {}, entry.limitMs);
        ASSERT_TRUE(error) << entry.name;
        EXPECT_EQ(error->code(), entry.code) << entry.name;
        // This holds from case to case because no run in this test succeeds in writing the output.
        EXPECT_FALSE(QFile::exists(outputPath())) << entry.name;
    }

    // Cancelled while loading: no file and no error.
    EXPECT_FALSE(convert(server.url(QStringLiteral("/slow.html")), {}, 60000, true));
    EXPECT_FALSE(QFile::exists(outputPath()));

    // On the main thread it would wait for itself.
    PVConversionOperation onMain(server.url(QStringLiteral("/slow.html")), QUrl::fromLocalFile(outputPath()), {}, {});
    // Calling start() directly bypasses the queue and runs on the test's own thread. The error is
    // there as soon as it returns, with no waiting.
    onMain.start();
    ASSERT_TRUE(onMain.error());
    EXPECT_EQ(onMain.error()->code(), PVConversionOperation::kErrorMainThread);

    // An output that is no file is refused at once.
    std::optional<OVError> refused;
    EXPECT_EQ(PVProcessor::defaultProcessor()->generatePDFFromURL(server.url(QStringLiteral("/slow.html")),
                                                                  QUrl(QStringLiteral("http://127.0.0.1/out.pdf")), {},
                                                                  [&](const QUrl &, const std::optional<OVError> &error) { refused = error; }),
              nullptr);
    // Checked without waiting: the callback has to run before generatePDFFromURL returns its null
    // operation.
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->code(), 800);
}

TEST_F(ConversionTest, StrippingDropsOnlyTheTrailingEmptyPagesAndKeepsEachBox)
{
    using PDFFixtureBuilder::HandPage;
    HandPage text;
    HandPage empty;
    empty.content = "0 0 m";            // 5 bytes
    HandPage twelve;
    twelve.content = "0 0 m 1 1 l ";    // 12 bytes: stays
    // Differs from `text` in its box alone, so a kept page that lost its own size is noticed.
    HandPage small = text;
    small.mediaBox = QRectF(0, 0, 300, 200);
    struct Case
    {
        const char *name;
        QList<HandPage> pages;
        int kept;
    };
    // In the first case the last two pages go, while the empty page at index 1 stays because
    // `small` follows it: 5 pages become 3. The other cases lose nothing.
    const QList<Case> cases = {
        {"trailing run", {text, empty, small, empty, empty}, 3},
        {"twelve bytes", {text, twelve}, 2},
        {"nothing to strip", {text, small}, 2},
    };
    for (const Case &entry : cases) {
        QFile file(outputPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(PDFFixtureBuilder::handMadePDF(entry.pages));
        file.close();
        // The file is rewritten in place, and the call reports success even when there was nothing
        // to strip.
        EXPECT_TRUE(PVStripEmptyPagesOfPDFAtURL({}, QUrl::fromLocalFile(outputPath()))) << entry.name;
        const QList<PDFFixtureBuilder::InfoPage> pages = PDFFixtureBuilder::pdfinfoBoxes(outputPath());
        // Has to stop the test on a mismatch, since the loop below indexes the input pages by the
        // output's count. Pages go from the end only, so page i of the result is page i of the
        // input.
        ASSERT_EQ(pages.size(), entry.kept) << entry.name;
        for (int i = 0; i < pages.size(); ++i)
            EXPECT_EQ(pages.at(i).mediaBox, entry.pages.at(i).mediaBox) << entry.name << i;
    }
}

} // namespace

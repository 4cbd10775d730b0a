// Small hostile files: page trees that loop, and a page whose contents inflate to a gigabyte.
// Each opens, draws and reads within bounds: the reachable page drawn, an empty page beyond the
// content budget, no render without an end, memory bounded.
#include "core/OVPathUtilities.h"
#include "pdf/PVDocument.h"
#include "pdf/PdfRoadFixture.h"
#include "pdf/Renderer/PVRenderQueue.h"
#include "pdf/PVPageTextSource.h"
#include "pdf/Search/PVSearchOperation.h"
#include "platform/logging/OVLog.h"
#include "platform/pdf/OVPDFDocumentRef.h"

#include "support/PDFFixtureBuilder.h"
#include "support/TestAppHome.h"
#include "support/TestWait.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>

#include <gtest/gtest.h>

#include <atomic>
#include <malloc.h>
#include <future>
#include <thread>

namespace {

// The address sanitizer pads every allocation, keeps what is freed from reuse for a while and a
// shadow of what was touched, all in the resident size: it is bounded only in a build without it.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kHostileResidentBounded = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kHostileResidentBounded = false;
#else
constexpr bool kHostileResidentBounded = true;
#endif
#else
constexpr bool kHostileResidentBounded = true;
#endif

// A classic file of the objects 1..n, the catalog first.
QByteArray hostileClassic(const QList<QByteArray> &bodies)
{
    QByteArray out = "%PDF-1.7\n";
    QList<qsizetype> offsets;
    for (qsizetype i = 0; i < bodies.size(); ++i) {
        offsets << out.size();
        out += QByteArray::number(i + 1) + " 0 obj\n" + bodies.at(i) + "\nendobj\n";
    }
    const qsizetype xref = out.size();
    out += "xref\n0 " + QByteArray::number(bodies.size() + 1) + "\n0000000000 65535 f \n";
    for (const qsizetype offset : offsets)
        out += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    out += "trailer\n<< /Size " + QByteArray::number(bodies.size() + 1) + " /Root 1 0 R >>\nstartxref\n" + QByteArray::number(xref)
           + "\n%%EOF\n";
    return out;
}

const QByteArray kHostileText = "BT /F1 36 Tf 20 140 Td (Looped tree page) Tj ET";
QByteArray hostileStream()
{
    return "<< /Length " + QByteArray::number(kHostileText.size()) + " >>\nstream\n" + kHostileText + "\nendstream";
}
const QByteArray kHostileFont = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>";
const QByteArray kHostilePage = "/Type /Page /MediaBox [0 0 300 300] /Resources << /Font << /F1 5 0 R >> >> /Contents 4 0 R";

struct HostileTree
{
    const char *label;
    QByteArray bytes;
    // The pages other readers draw: 0 when the tree reaches none.
    int pages;
};

QList<HostileTree> hostileTrees()
{
    return {
        // The root names itself beside the page.
        {"node-names-itself",
         hostileClassic({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [2 0 R 3 0 R] /Count 1 >>",
                         "<< " + kHostilePage + " /Parent 2 0 R >>", hostileStream(), kHostileFont}),
         1},
        // An inner node names the root, its parent, among its kids.
        {"kid-names-its-parent",
         hostileClassic({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                         "<< /Type /Pages /Parent 2 0 R /Kids [2 0 R 6 0 R] /Count 1 >>", hostileStream(), kHostileFont,
                         "<< " + kHostilePage + " /Parent 3 0 R >>"}),
         1},
        // Inherited attributes from the node in the loop.
        {"inherited-through-the-loop",
         hostileClassic({"<< /Type /Catalog /Pages 2 0 R >>",
                         "<< /Type /Pages /Kids [3 0 R 2 0 R] /Count 1 /MediaBox [0 0 300 300] /Resources << /Font << /F1 5 0 R >> >> >>",
                         "<< /Type /Page /Parent 2 0 R /Contents 4 0 R >>", hostileStream(), kHostileFont}),
         1},
        {"root-is-only-a-loop", hostileClassic({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [2 0 R] /Count 1 >>"}), 0},
    };
}

int hostileDarkPixels(const QImage &image)
{
    int dark = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            dark += qGray(image.pixel(x, y)) < 128 ? 1 : 0;
    return dark;
}

// The peak resident size since the last reset, in bytes.
qint64 hostilePeakResident()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong() * 1024;
    return -1;
}

qint64 hostileResident()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong() * 1024;
    return -1;
}

// The peak resident size from now on starts at the current one.
bool hostileResetPeak()
{
    // Freed heap is handed back first, so a step is not measured against what the last one left.
    malloc_trim(0);
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    return clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
}

// A search of the whole bomb file finds "bomb" on the page beside the bomb alone, and its text
// source gives the bomb page no text and the other its words; each step within `bound` of peak
// memory over what the process held before it.
void hostileSearchAndReadTheBombFile(PVDocument *document, const QString &path, qint64 bound)
{
    ASSERT_TRUE(hostileResetPeak());
    qint64 before = hostileResident();
    auto operation = std::make_shared<PVSearchOperation>(document, QStringLiteral("bomb"));
    operation->shouldSearchAllPages = true;
    operation->start();
    const QList<PVSearchResultRef> results = operation->searchResults();
    ASSERT_EQ(results.size(), 1);
    EXPECT_EQ(results.first()->pageIndex, 1u);
    if (kHostileResidentBounded) {
        EXPECT_LT(hostilePeakResident() - before, bound) << "search: " << (hostilePeakResident() - before) / (1 << 20) << " MiB";
    }

    ASSERT_TRUE(hostileResetPeak());
    before = hostileResident();
    OVError error;
    std::unique_ptr<PVPageTextSource> source = PVPageTextSource::open(path, &error);
    ASSERT_TRUE(source) << error.description().toStdString();
    ASSERT_EQ(source->pageCount(), 2);
    EXPECT_TRUE(source->textForPage(0).trimmed().isEmpty());
    EXPECT_TRUE(source->textForPage(1).contains(QStringLiteral("Beside the bomb")));
    if (kHostileResidentBounded) {
        EXPECT_LT(hostilePeakResident() - before, bound) << "text source: " << (hostilePeakResident() - before) / (1 << 20) << " MiB";
    }
}

class HostilePagesTest : public TestAppHomeFixture
{
};

class HostileTreeTest : public HostilePagesTest, public testing::WithParamInterface<HostileTree>
{
};

class HostileTreeInTheApp : public PdfRoadFixture, public testing::WithParamInterface<HostileTree>
{
};

class HostileBombInTheApp : public PdfRoadFixture
{
};

// The process's threads of that name that the kernel has running or ready to run now.
int hostileRunningThreads(const QByteArray &name)
{
    int running = 0;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(task + QStringLiteral("/comm")));
        QFile stat(tasks.filePath(task + QStringLiteral("/stat")));
        if (!comm.open(QIODevice::ReadOnly) || !stat.open(QIODevice::ReadOnly) || !comm.readAll().trimmed().startsWith(name))
            continue;
        // "pid (comm) S ...": the state follows the last parenthesis.
        const QByteArray line = stat.readAll();
        const qsizetype close = line.lastIndexOf(')');
        running += close > 0 && line.mid(close + 2, 1) == "R" ? 1 : 0;
    }
    return running;
}

}

// Each loop: the object layer and the document reach the page the tree holds, and it is drawn
// with its text, in a render that ends; a tree that reaches no page opens as no document.
TEST_P(HostileTreeTest, theReachablePageIsDrawnOrTheFileRefused)
{
    const HostileTree &tree = GetParam();
    const QString path = appHome().writeFile(QStringLiteral("%1.pdf").arg(tree.label), tree.bytes);
    auto document = PVDocument::documentWithURL(QUrl::fromLocalFile(path));
    ASSERT_TRUE(document);
    if (tree.pages == 0) {
        EXPECT_FALSE(document->isValid());
        return;
    }
    ASSERT_TRUE(document->isValid());
    EXPECT_EQ(document->pageCount(), quint64(tree.pages));

    OVError error;
    auto reference = OVPDFDocumentRef::createWithFile(path, &error);
    ASSERT_TRUE(reference) << error.description().toStdString();
    ASSERT_EQ(reference->pageCount(), tree.pages);
    // On a thread of its own, so a render without an end fails the test instead of hanging it.
    auto done = std::make_shared<std::promise<QImage>>();
    std::future<QImage> drawn = done->get_future();
    auto renderError = std::make_shared<OVError>();
    std::thread([reference, done, renderError] { done->set_value(reference->renderPage(0, QSize(300, 300), renderError.get())); }).detach();
    ASSERT_TRUE(TestWait::until([&] { return drawn.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 60000));
    const QImage image = drawn.get();
    ASSERT_FALSE(image.isNull()) << renderError->description().toStdString();
    EXPECT_GT(hostileDarkPixels(image), 200);
}

INSTANTIATE_TEST_SUITE_P(Loops, HostileTreeTest, testing::ValuesIn(hostileTrees()),
                         [](const testing::TestParamInfo<HostileTree> &tree) {
                             return QString::fromLatin1(tree.param.label).replace('-', '_').toStdString();
                         });

// Each loop from the Transfer Area of the app as it ships, opened by a click: the reader draws
// the reachable page (a tree that reaches none: "Document cannot be opened" and no reader); after
// Back no render runs on and no render thread is busy; the quit is not held by a render.
TEST_P(HostileTreeInTheApp, theReaderDrawsWhatTheTreeReachesAndNothingRunsOnAfterBack)
{
    const HostileTree &tree = GetParam();
    publishDemoContent();
    ASSERT_TRUE(startApp());
    ASSERT_TRUE(signInByClicks()) << visibleAlerts().join('\n').toStdString();
    const QString area = OVPathUtilities::applicationDocumentsFolderPath();
    ASSERT_TRUE(QDir().mkpath(area));
    const QString name = QStringLiteral("%1.pdf").arg(QLatin1String(tree.label));
    QFile file(QDir(area).filePath(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(tree.bytes);
    file.close();
    ASSERT_TRUE(openTransferFileByClicks(name));
    if (tree.pages == 0) {
        ASSERT_TRUE(waitFor([] { return !visibleAlerts().isEmpty(); }, 20000));
        EXPECT_EQ(visibleAlerts(), QStringList{QStringLiteral("Error: Document cannot be opened")});
        EXPECT_TRUE(clickAlertButton(QStringLiteral("OK")));
        EXPECT_EQ(findVisible<PVViewController>(), nullptr);
    } else {
        PVViewController *reader = nullptr;
        ASSERT_TRUE(waitFor(
            [&] {
                reader = findVisible<PVViewController>();
                PVPageView *page = reader ? reader->pageViewForPage(0) : nullptr;
                return page && hostileDarkPixels(page->backgroundImage()) > 200;
            },
            30000))
            << visibleAlerts().join('\n').toStdString();
        EXPECT_EQ(reader->document()->pageCount(), quint64(tree.pages));
        grab(QStringLiteral("pdf-loop-%1").arg(QLatin1String(tree.label)));
        ASSERT_TRUE(WindowInput::click(backButton(navigationOf(reader))));
        ASSERT_TRUE(waitFor([] { return !findVisible<PVViewController>(); }));
    }
    PVRenderQueue *queue = PVRenderQueue::sharedRenderQueue();
    EXPECT_TRUE(waitFor([&] {
        return queue->numberOfRunningJobs() == 0 && queue->numberOfQueuedJobs() == 0 && hostileRunningThreads("com.orvanta.pdf") == 0;
    })) << queue->numberOfRunningJobs() << " running, " << hostileRunningThreads("com.orvanta.pdf") << " render threads busy";
    quitApp();
    OVLog::flush();
    const QString log = logText();
    EXPECT_TRUE(log.contains(QStringLiteral("Start-up finished")));
    EXPECT_FALSE(log.contains(QStringLiteral("still running"))) << log.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Loops, HostileTreeInTheApp, testing::ValuesIn(hostileTrees()),
                         [](const testing::TestParamInfo<HostileTree> &tree) {
                             return QString::fromLatin1(tree.param.label).replace('-', '_').toStdString();
                         });

// One page whose contents inflate to 1 GiB of spaces (1 MB on disk): it opens, draws empty,
// searches and gives no text, each within a fixed memory bound; the page beside it reads as usual.
TEST_F(HostilePagesTest, aFlateBombPageStaysWithinTheBudget)
{
    const QString path = appHome().path(QStringLiteral("bomb.pdf"));
    ASSERT_TRUE(PDFFixtureBuilder::writeFlateBombPDF(path, true));
    ASSERT_LT(QFile(path).size(), 2 * 1024 * 1024);

    // What each step may add to the peak: the budget of one page twice (decoded bytes and the
    // reader's copy) and room for the reader itself.
    constexpr qint64 kBound = qint64(400) << 20;
    ASSERT_TRUE(hostileResetPeak());
    qint64 before = hostileResident();
    auto document = PVDocument::documentWithURL(QUrl::fromLocalFile(path));
    ASSERT_TRUE(document && document->isValid());
    EXPECT_EQ(document->pageCount(), 2u);
    OVError error;
    auto reference = OVPDFDocumentRef::createWithFile(path, &error);
    ASSERT_TRUE(reference) << error.description().toStdString();
    const QImage bombPage = reference->renderPage(0, QSize(150, 150));
    ASSERT_FALSE(bombPage.isNull());
    EXPECT_EQ(hostileDarkPixels(bombPage), 0);
    EXPECT_GT(hostileDarkPixels(reference->renderPage(1, QSize(300, 300))), 100);
    if (kHostileResidentBounded) {
        EXPECT_LT(hostilePeakResident() - before, kBound) << "open and draw";
    }

    ASSERT_NO_FATAL_FAILURE(hostileSearchAndReadTheBombFile(document.get(), path, kBound));
}

// One page of two million one-glyph text shows, 150 KB on disk and within the budget on bytes: it
// opens and draws empty, searches and gives no text, each within a fixed memory bound; the page
// beside it reads as usual.
TEST_F(HostilePagesTest, aGlyphBombPageStaysWithinABoundOfWhatAPageCanShow)
{
    const QString path = appHome().path(QStringLiteral("glyph-bomb.pdf"));
    ASSERT_TRUE(PDFFixtureBuilder::writeGlyphBombPDF(path, true));
    ASSERT_LT(QFile(path).size(), 512 * 1024);

    constexpr qint64 kBound = qint64(128) << 20;
    ASSERT_TRUE(hostileResetPeak());
    qint64 before = hostileResident();
    auto document = PVDocument::documentWithURL(QUrl::fromLocalFile(path));
    ASSERT_TRUE(document && document->isValid());
    OVError error;
    auto reference = OVPDFDocumentRef::createWithFile(path, &error);
    ASSERT_TRUE(reference) << error.description().toStdString();
    EXPECT_FALSE(reference->renderPage(0, QSize(150, 150)).isNull());
    EXPECT_GT(hostileDarkPixels(reference->renderPage(1, QSize(300, 300))), 100);
    if (kHostileResidentBounded) {
        EXPECT_LT(hostilePeakResident() - before, kBound) << "open and draw: " << (hostilePeakResident() - before) / (1 << 20) << " MiB";
    }

    ASSERT_NO_FATAL_FAILURE(hostileSearchAndReadTheBombFile(document.get(), path, kBound));
}

// The glyph bomb from the Transfer Area of the app as it ships, opened by a click: its page shows
// (empty), and once Back has closed it the process holds no more than a bound above what it held
// before.
TEST_F(HostileBombInTheApp, aGlyphBombPageShowsAndItsMemoryIsGivenBackAfterBack)
{
    publishDemoContent();
    ASSERT_TRUE(startApp());
    ASSERT_TRUE(signInByClicks()) << visibleAlerts().join('\n').toStdString();
    const QString area = OVPathUtilities::applicationDocumentsFolderPath();
    ASSERT_TRUE(QDir().mkpath(area));
    ASSERT_TRUE(PDFFixtureBuilder::writeGlyphBombPDF(QDir(area).filePath(QStringLiteral("glyph-bomb.pdf")), true));
    malloc_trim(0);
    const qint64 before = hostileResident();
    ASSERT_TRUE(hostileResetPeak());
    ASSERT_TRUE(openTransferFileByClicks(QStringLiteral("glyph-bomb.pdf")));
    PVViewController *reader = nullptr;
    ASSERT_TRUE(waitFor(
        [&] {
            reader = findVisible<PVViewController>();
            PVPageView *page = reader ? reader->pageViewForPage(0) : nullptr;
            return page && !page->backgroundImage().isNull();
        },
        60000))
        << visibleAlerts().join('\n').toStdString();
    const qint64 peak = hostilePeakResident() - before;
    if (kHostileResidentBounded) {
        EXPECT_LT(peak, qint64(256) << 20) << "shown: " << peak / (1 << 20) << " MiB above before";
    }
    ASSERT_TRUE(WindowInput::click(backButton(navigationOf(reader))));
    ASSERT_TRUE(waitFor([] { return !findVisible<PVViewController>(); }));
    PVRenderQueue *queue = PVRenderQueue::sharedRenderQueue();
    ASSERT_TRUE(waitFor([&] { return queue->numberOfRunningJobs() == 0 && queue->numberOfQueuedJobs() == 0; }, 60000));
    // What the way back queued (the document's last owners) has run.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    if (kHostileResidentBounded) {
        EXPECT_LT(hostileResident() - before, qint64(96) << 20) << "after Back: " << (hostileResident() - before) / (1 << 20) << " MiB above before";
    }
}

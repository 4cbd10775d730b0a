// The app itself (its binary, as a crew member starts it) quit while its reader renders a long
// manual: the home is signed in and synchronised by clicks in this process first, then the app is
// started on a link to the manual, and told to stop once it has begun to render pages.
#include "documentation/screens/favorites/OVFavoritesButtonItem.h"
#include "pdf/Helper/PVGeometry.h"
#include "pdf/PVDocument.h"
#include "pdf/PVPageInfo.h"
#include "pdf/PdfRoadFixture.h"
#include "pdf/TextParser/PVGlyph.h"
#include "pdf/TextParser/PVTextParser.h"
#include "pdfreader/Views/PVPageView.h"
#include "pdfreader/Controller/PVViewController.h"
#include "pdfreader/PVAnnotationBarButtonItem.h"
#include "pdfreader/Toolbar/PVAnnotationToolbar.h"
#include "platform/foundation/OVUserDefaults.h"
#include "shell/OVAppRoot.h"
#include "shell/SceneDelegate.h"
#include "support/AssembledApp.h"
#include "support/TestPaths.h"
#include "support/TestScreens.h"
#include "support/TestWait.h"
#include "support/TestXServer.h"
#include "support/WindowInput.h"

#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QMainWindow>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include <csignal>

namespace {

const QString kReaderQuitManual = QStringLiteral("/usr/share/doc/texlive-doc/latex/memoir/memman.pdf");
// The operator's manual by its identifier, as a link of the app's scheme.
const QString kReaderQuitLink = QStringLiteral("orvanta://documentation/viewer?serverid=d-om-a");

class ReaderQuitProcess : public AssembledAppFixture
{
};

// Twenty starts on the link to the operator's manual (memman.pdf, 615 pages), each stopped by a termination signal as soon as the reader's first renders are queued:
// every run ends with exit code 0 and its own "stopped" line, and its exit line says it found
// renders queued or running (else the run proves nothing).
TEST_F(ReaderQuitProcess, TheAppQuitWithRendersQueuedExitsCleanlyEveryTime)
{
    ASSERT_TRUE(QFileInfo::exists(kReaderQuitManual)) << "texlive-latex-recommended-doc is missing";
    for (const QString &name : {QStringLiteral("om-a-rev1.pdf"), QStringLiteral("om-a-rev2.pdf")})
        replaceDemoContentFile(name, kReaderQuitManual);
    publishDemoContent();
    ASSERT_TRUE(startApp());
    ASSERT_TRUE(signInByClicks()) << visibleAlerts().join('\n').toStdString();
    ASSERT_TRUE(synchroniseByClicks()) << lastRunOutcome().toStdString();
    root()->openLink(kReaderQuitLink);
    EXPECT_TRUE(waitFor([] { return findVisible<PVViewController>() != nullptr; }, 20000)) << visibleAlerts().join('\n').toStdString();
    quitApp();

    // The app as it ships, in this home, on the manual's link; its log on standard error.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.remove(QStringLiteral("ORVANTA_LOG_QUIET"));
    const QRegularExpression underWay(QStringLiteral("Exit with page renders under way: (\\d+) queued dropped, (\\d+) running awaited"));
    int runsWithRendersUnderWay = 0;
    constexpr int kRuns = 20;
    QStringList underWayByRun;
    for (int run = 0; run < kRuns; ++run) {
        SCOPED_TRACE(run);
        QProcess app;
        app.setProcessEnvironment(environment);
        app.setProcessChannelMode(QProcess::MergedChannels);
        app.start(TestPaths::appBinary(), {kReaderQuitLink});
        ASSERT_TRUE(app.waitForStarted(10000));
        QByteArray output;
        // The reader has queued its first renders of the manual.
        ASSERT_TRUE(TestWait::until(
            [&] {
                output += app.readAll();
                return output.contains("Page renders queued for") || app.state() == QProcess::NotRunning;
            },
            60000));
        ASSERT_EQ(app.state(), QProcess::Running) << output.toStdString();
        ASSERT_EQ(::kill(pid_t(app.processId()), SIGTERM), 0);
        ASSERT_TRUE(TestWait::until([&] { return app.state() == QProcess::NotRunning; }, 30000));
        output += app.readAll();
        EXPECT_EQ(app.exitStatus(), QProcess::NormalExit) << output.toStdString();
        EXPECT_EQ(app.exitCode(), 0) << output.toStdString();
        EXPECT_TRUE(output.contains("==== OrvantaApp stopped ====")) << output.toStdString();
        const QRegularExpressionMatch found = underWay.match(QString::fromUtf8(output));
        underWayByRun << (found.hasMatch() ? found.captured(1) + QLatin1Char('/') + found.captured(2) : QStringLiteral("-"));
        if (found.hasMatch() && found.captured(1).toInt() + found.captured(2).toInt() > 0)
            ++runsWithRendersUnderWay;
    }
    // Every exit found renders queued or running (queued/running by run in the message).
    EXPECT_EQ(runsWithRendersUnderWay, kRuns) << underWayByRun.join(QLatin1Char(' ')).toStdString();
}

// The app itself on a display of its own, a manual open in its reader and a tool of the
// annotation bar chosen by clicks through the display's input, then quit by Ctrl+Q or by a
// termination signal: the reader goes with the tool chosen, the app ends as it should, and what
// the crew marked before the quit is in the file.
class ReaderQuitWithATool : public PdfRoadFixture
{
};

// The first page's annotations by subtype, as pypdf reads them.
QStringList readerQuitSubtypes(const QString &path)
{
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import sys\nfrom pypdf import PdfReader\n"
                                 "for a in PdfReader(sys.argv[1]).pages[0].get('/Annots') or []: print(a.get_object().get('/Subtype'))"),
                  path});
    python.waitForFinished(60000);
    return QString::fromUtf8(python.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

TEST_F(ReaderQuitWithATool, TheAppQuitWithADrawingToolChosenExitsCleanly)
{
    const QString manual = QStringLiteral("/usr/share/doc/texlive-doc/latex/caption/caption-light.pdf");
    ASSERT_TRUE(QFileInfo::exists(manual)) << "texlive-latex-recommended-doc is missing";
    for (const char *tool : {"Xvfb", "xdotool"})
        ASSERT_FALSE(QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) << tool << " is missing (scripts/setup.sh)";

    // Signed in and synchronised by clicks here; the manual opened from its link as the app's
    // process opens it, to learn where its bar's buttons and a word of its first page are in a
    // window of this size (the app opens at the size the window last had, kept in the home).
    for (const QString &name : {QStringLiteral("om-a-rev1.pdf"), QStringLiteral("om-a-rev2.pdf")})
        replaceDemoContentFile(name, manual);
    publishDemoContent();
    QMainWindow *window = startApp();
    ASSERT_TRUE(window);
    ASSERT_TRUE(signInByClicks()) << visibleAlerts().join('\n').toStdString();
    ASSERT_TRUE(synchroniseByClicks()) << lastRunOutcome().toStdString();
    root()->openLink(kReaderQuitLink);
    PVViewController *reader = nullptr;
    ASSERT_TRUE(waitFor([&] { return (reader = findVisible<PVViewController>()) && reader->pageViewForPage(0); }, 30000))
        << visibleAlerts().join('\n').toStdString();
    // The bar's items are in place once the documentation's favourites button has joined them.
    QWidget *annotationButton = nullptr;
    ASSERT_TRUE(waitFor([&] {
        auto *favourites = reader->findChild<OVFavoritesButtonItem *>(QString(), Qt::FindDirectChildrenOnly);
        QWidget *favouritesButton = favourites ? TestScreens::visibleBarButton(navigationOf(reader), favourites) : nullptr;
        annotationButton = TestScreens::visibleBarButton(navigationOf(reader), reader->annotationButtonItem());
        return favouritesButton && annotationButton
               && WindowInput::pointInWindow(favouritesButton).x() > WindowInput::pointInWindow(annotationButton).x();
    }));
    const QPoint annotationAt = WindowInput::pointInWindow(annotationButton);
    const QString file = reader->document()->fileURL().toLocalFile();
    ASSERT_TRUE(QFileInfo::exists(file)) << file.toStdString();
    // A word of six letters or more in the page's upper half: a drag along it marks it.
    PVPageView *page = reader->pageViewForPage(0);
    QPoint wordFrom, wordTo;
    const auto parser = reader->document()->textParserForPage(0);
    ASSERT_TRUE(parser);
    for (const PVWordRef &word : parser->words()) {
        const QRectF inView = PVConvertPDFRectToViewRect(0, word->frame(), page->pageInfo()->pageRect(), page->bounds());
        const QRectF rect(inView.topLeft() * page->zoomScale(), inView.size() * page->zoomScale());
        if (word->stringValue().size() < 6 || rect.width() < 30 || rect.center().y() > page->height() / 2)
            continue;
        wordFrom = page->mapTo(window, QPointF(rect.left() + 2, rect.center().y()).toPoint());
        wordTo = page->mapTo(window, QPointF(rect.right() - 2, rect.center().y()).toPoint());
        break;
    }
    ASSERT_NE(wordFrom, wordTo) << "no word to mark on the first page";
    ASSERT_TRUE(WindowInput::click(annotationButton));
    PVAnnotationToolbar *toolbar = reader->annotationButtonItem()->annotationToolbar();
    ASSERT_TRUE(waitFor([&] { return toolbar && toolbar->isVisible(); }));
    const auto toolAt = [&](quint32 mode) {
        QWidget *button = toolbar->widgetForAction(toolbar->actionForMode(mode));
        return button ? WindowInput::pointInWindow(button) : QPoint();
    };
    const QSize windowSize = window->size();
    ASSERT_TRUE(waitFor([&] {
        const QVariantMap kept = OVUserDefaults::standardUserDefaults()->dictionaryForKey(SceneDelegate::windowSizeKey());
        return QSize(kept.value(QStringLiteral("width")).toInt(), kept.value(QStringLiteral("height")).toInt()) == windowSize;
    }));
    struct Quit
    {
        const char *how;
        const char *tool;
        QPoint toolAt;
        // A drawing tool locks the reader; a markup tool marks the word, which the quit saves.
        bool locks;
    };
    const Quit quits[] = {{"ctrl+q", "Ink", toolAt(PVAnnotationToolbar::ModeInk), true},
                          {"SIGTERM", "Ink", toolAt(PVAnnotationToolbar::ModeInk), true},
                          {"ctrl+q", "Highlight", toolAt(PVAnnotationToolbar::ModeHighlight), false}};
    quitApp();

    TestXServer server;
    ASSERT_FALSE(server.display().isEmpty()) << "no X server could be started";
    QProcessEnvironment environment = TestPaths::appEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("QT_XCB_GL_INTEGRATION"), QStringLiteral("none"));
    environment.insert(QStringLiteral("DISPLAY"), server.display());
    environment.remove(QStringLiteral("ORVANTA_LOG_QUIET"));
    for (const Quit &quit : quits) {
        SCOPED_TRACE(std::string(quit.how) + " with " + quit.tool);
        ASSERT_FALSE(quit.toolAt.isNull());
        QProcess app;
        const auto stop = qScopeGuard([&] { TestPaths::stopApp(app); });
        app.setProcessEnvironment(environment);
        app.setProcessChannelMode(QProcess::MergedChannels);
        app.start(TestPaths::appBinary(), {kReaderQuitLink});
        ASSERT_TRUE(app.waitForStarted(10000));
        QByteArray output;
        const auto logged = [&](const QByteArray &line, int timeout = 60000) {
            TestWait::until(
                [&] {
                    output += app.readAll();
                    return output.contains(line) || app.state() == QProcess::NotRunning;
                },
                timeout);
            return output.contains(line);
        };
        ASSERT_TRUE(logged("Page renders queued for")) << output.toStdString();
        const qulonglong shown = server.window(QStringLiteral("Orvanta"));
        ASSERT_NE(shown, 0u) << server.lastError();
        ASSERT_EQ(server.windowSize(shown), windowSize);
        // The bar's button, pressed again should the first press have come while the reader's
        // bars were still on their way in.
        bool barShown = false;
        for (int press = 0; press < 3 && !barShown; ++press) {
            ASSERT_TRUE(server.click(QStringLiteral("Orvanta"), annotationAt)) << server.lastError();
            barShown = logged("Annotation bar shown", 5000);
        }
        ASSERT_TRUE(barShown) << output.toStdString();
        ASSERT_TRUE(server.click(QStringLiteral("Orvanta"), quit.toolAt)) << server.lastError();
        ASSERT_TRUE(logged(QByteArray("Annotation bar mode: ") + quit.tool, 20000)) << output.toStdString();
        if (!quit.locks) {
            ASSERT_TRUE(server.drag(QStringLiteral("Orvanta"), wordFrom, wordTo)) << server.lastError();
        }

        if (QByteArray(quit.how) == "SIGTERM")
            ASSERT_EQ(::kill(pid_t(app.processId()), SIGTERM), 0);
        else
            ASSERT_TRUE(server.key(QStringLiteral("Orvanta"), QString::fromLatin1(quit.how))) << server.lastError();
        ASSERT_TRUE(TestWait::until([&] { return app.state() == QProcess::NotRunning; }, 30000)) << output.toStdString();
        output += app.readAll();
        EXPECT_EQ(app.exitStatus(), QProcess::NormalExit) << output.toStdString();
        EXPECT_EQ(app.exitCode(), 0) << output.toStdString();
        EXPECT_TRUE(output.contains("==== OrvantaApp stopped ====")) << output.toStdString();
        if (quit.locks)
            EXPECT_TRUE(output.contains("Reader closing in annotation mode")) << output.toStdString();
        else
            EXPECT_TRUE(readerQuitSubtypes(file).contains(QStringLiteral("/Highlight"))) << readerQuitSubtypes(file).join(' ').toStdString();
    }
}

} // namespace

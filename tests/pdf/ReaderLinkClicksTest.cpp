// Links on a PDF page clicked in the reader as the crew clicks them: a mail link writes its
// message file, and links that lead out of the document's folder or to a file that could run
// open nothing and reach no opener of the desktop, whatever the link action.
#include "pdf/PVDocument.h"
#include "pdf/PVGlobals.h"
#include "pdfreader/Annotations/PVLinkAnnotationView.h"
#include "pdfreader/Controller/PVViewController.h"
#include "pdfreader/Views/PVPageView.h"
#include "pdfreader/Views/PVScrollView.h"
#include "platform/application/OVURLOpener.h"
#include "preferences/OVMailComposer.h"
#include "ui/OVAlertController.h"

#include "ReaderScreenFixture.h"
#include "support/PDFFixtureBuilder.h"
#include "support/TestLogCapture.h"
#include "support/TestScreens.h"
#include "support/TestWait.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMouseEvent>

#include <algorithm>

#include <gtest/gtest.h>

namespace {

// One page with a link box per action, from the top down, 60 points high each.
QByteArray linkClicksPDF(const QList<QByteArray> &actions)
{
    // Object numbers follow list order, starting at 1: catalog 1, page tree 2, page 3. The links
    // come after these, so the first one is object 4.
    QList<QByteArray> objects = {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"};
    QByteArray annots;
    // The page names its links before they are appended, so 4 + i has to match the order of the
    // second loop. Two actions give "4 0 R 5 0 R ".
    for (qsizetype i = 0; i < actions.size(); ++i)
        annots += QByteArray::number(4 + i) + " 0 R ";
    objects.append("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [" + annots + "] >>");
    for (qsizetype i = 0; i < actions.size(); ++i) {
        // Boxes start every 100 points: the first spans 682 to 742, the fourth 382 to 442. Seven
        // fit on the 792 point page; an eighth would reach down to -18.
        const int top = 742 - int(i) * 100;
        objects.append("<< /Type /Annot /Subtype /Link /Rect [100 " + QByteArray::number(top - 60) + " 400 " + QByteArray::number(top)
                       + "] /Border [0 0 0] /A " + actions.at(i) + " >>");
    }
    return PDFFixtureBuilder::classicPDF(objects);
}

void linkClicksMouse(QWidget *widget, QEvent::Type type, QPointF position)
{
    // A release carries no held buttons, although the event still names the left one as its cause,
    // as Qt does for real mouse input.
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, position, widget->mapToGlobal(position), Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

class ReaderLinkClicksTest : public ReaderScreenFixture
{
protected:
    // Puts recorders in place of both ways out to the desktop. They report success, so the app
    // acts as if the opening had worked while nothing leaves the test.
    void SetUp() override
    {
        ReaderScreenFixture::SetUp();
        OVURLOpener::setOpenHandler([this](const QUrl &url) { return opened.append(url), true; });
        // Each launch is kept as one list, the program first and its arguments after it.
        OVMailComposer::setLauncher([this](const QString &program, const QStringList &arguments) {
            return launched.append(QStringList{program} + arguments), true;
        });
    }
    // The recorders capture this fixture, so they are removed before it goes. The reader is
    // destroyed before the base fixture is torn down.
    void TearDown() override
    {
        OVURLOpener::setOpenHandler(nullptr);
        OVMailComposer::resetLauncher();
        reader.reset();
        ReaderScreenFixture::TearDown();
    }
    // Writes a file below the app's home, making its folders, and returns the full path. The file
    // closes on return, so the bytes are on disk when the caller uses the path.
    QString write(const QString &relative, const QByteArray &data)
    {
        const QString path = QDir(appHome().path(QString())).filePath(relative);
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(data);
        return path;
    }
    void showReader(const QString &path)
    {
        reader = std::make_unique<PVViewController>(std::shared_ptr<PVDocument>(PVDocument::documentWithURL(QUrl::fromLocalFile(path))));
        reader->resize(768, 1024);
        reader->show();
        // The page view has to exist before a test goes on: click() uses it without a null check.
        ASSERT_TRUE(TestWait::until([&] { return reader->viewDidAppearCalled() && reader->pageViewForPage(0); }, 30000));
    }
    // The page's link views from the top down.
    QList<PVLinkAnnotationView *> linkViews(qsizetype expected)
    {
        QList<PVLinkAnnotationView *> links;
        EXPECT_TRUE(TestWait::until([&] {
            // The condition runs again and again, so the list starts empty each time; otherwise
            // links found in an earlier round would be counted twice.
            links.clear();
            if (PVPageView *page = reader->pageViewForPage(0))
                for (PVLinkAnnotationBaseView *view : page->visibleAnnotationViews())
                    if (auto *link = qobject_cast<PVLinkAnnotationView *>(view); link && link->isVisible() && link->width() > 0)
                        links.append(link);
            // The count has to match exactly. After a timeout the list may be shorter or longer,
            // which is why the tests assert its size before they index it.
            return links.size() == expected;
        }, 30000));
        // Screen y grows downwards, so after sorting, index i is the link of action i in
        // linkClicksPDF(), whatever order the page lists its views in.
        std::sort(links.begin(), links.end(), [](const QWidget *a, const QWidget *b) { return a->mapToGlobal(QPoint()).y() < b->mapToGlobal(QPoint()).y(); });
        return links;
    }
    void click(PVLinkAnnotationView *link)
    {
        PVScrollView *scroll = reader->pageViewForPage(0)->scrollView();
        // The click goes to the scroll view's viewport and not to the link view, so the reader
        // itself has to find the link under the point. Global coordinates bridge the two widgets.
        const QPointF at = scroll->viewport()->mapFromGlobal(link->mapToGlobal(link->rect().center()));
        linkClicksMouse(scroll->viewport(), QEvent::MouseButtonPress, at);
        linkClicksMouse(scroll->viewport(), QEvent::MouseButtonRelease, at);
        QApplication::processEvents();
    }
    // Lists the message files in all subfolders. The order is not defined, so a new file is found
    // by comparing with an earlier list, not by position.
    QStringList messageFiles() const
    {
        QStringList files;
        QDirIterator it(OVMailComposer::mailFolderPath(), {QStringLiteral("*.eml")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            files.append(it.next());
        return files;
    }

    std::unique_ptr<PVViewController> reader;
    QList<QUrl> opened;
    QList<QStringList> launched;
};

} // namespace

TEST_F(ReaderLinkClicksTest, AClickedMailLinkWritesItsMessageFileWithTheAddressAndSubject)
{
    // The address and subject are percent-encoded here: %40 has to arrive as "@" and %20 as a
    // space for the checks on the message to pass.
    showReader(write(QStringLiteral("manuals/ops.pdf"),
                     linkClicksPDF({"<< /S /URI /URI (mailto:ops%40example.com?Subject=Fuel%20check%20LEMD) >>"})));
    const QList<PVLinkAnnotationView *> links = linkViews(1);
    ASSERT_EQ(links.size(), 1);
    const QStringList before = messageFiles();
    click(links.first());
    ASSERT_TRUE(TestWait::until([&] { return messageFiles().size() == before.size() + 1; }));
    QString written;
    for (const QString &file : messageFiles())
        if (!before.contains(file))
            written = file;
    QFile message(written);
    ASSERT_TRUE(message.open(QIODevice::ReadOnly));
    const QByteArray text = message.readAll();
    EXPECT_TRUE(text.contains("To: ops@example.com")) << text.left(400).toStdString();
    EXPECT_TRUE(text.contains("Subject: Fuel check LEMD")) << text.left(400).toStdString();
    ASSERT_EQ(launched.size(), 1);
    // This matches a whole list element, so the bare address has to be an argument of its own; a
    // mailto address containing it would not do.
    EXPECT_TRUE(launched.first().contains(QStringLiteral("ops@example.com")));
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(ReaderLinkClicksTest, LinksOutOfTheFolderAndToAFileThatCouldRunOpenNothingAndReachNoOpener)
{
    // This file really exists, so the refusal of its link can't be put down to a missing target.
    write(QStringLiteral("outside/secret.pdf"), PDFFixtureBuilder::handMadePDF({PDFFixtureBuilder::HandPage()}));
    // Running this entry would create a file called "ran", which the end of each round looks for.
    const QString desktop = write(QStringLiteral("manuals/run.desktop"), "[Desktop Entry]\nType=Application\nExec=touch ran\n");
    const QString path = write(QStringLiteral("manuals/ops.pdf"),
                               linkClicksPDF({"<< /S /GoToR /F (../../etc/x.pdf) /D [0 /Fit] >>",
                                              "<< /S /GoToR /F (../outside/secret.pdf) /D [0 /Fit] >>",
                                              "<< /S /URI /URI (" + QUrl::fromLocalFile(desktop).toEncoded() + ") >>",
                                              "<< /S /Launch /F (run.desktop) >>"}));
    // Every link action gets a new reader on the same file, and the action is set before the first
    // click.
    for (const qint64 linkAction : {1, 2, 3}) {
        showReader(path);
        reader->documentController()->setLinkAction(PVLinkAction(linkAction));
        const QList<PVLinkAnnotationView *> links = linkViews(4);
        ASSERT_EQ(links.size(), 4);
        // Out of the folder, or a file that is no PDF (the launch link): "File Not Found"; the
        // file address is refused without a word. A tap is told from a double tap only after a
        // while, so each waits for its answer.
        for (int i = 0; i < 4; ++i) {
            // Made before the click and anew for each link, so the refusal's log line is caught
            // and one from an earlier round can't count.
            TestLogCapture log;
            click(links.at(i));
            if (i != 2) {
                OVAlertController *alert = nullptr;
                ASSERT_TRUE(TestWait::until([&] { return (alert = TestScreens::alertTitled(QStringLiteral("File Not Found"))); }))
                    << linkAction << " " << i;
                // Several links raise an alert with the same title, so each is closed before the
                // next click; a leftover one would satisfy the next wait.
                alert->close();
                QApplication::processEvents();
            } else {
                EXPECT_TRUE(TestWait::until([&] { return log.contains(QStringLiteral("files are not opened")); })) << linkAction;
            }
            // The reader still shows the document it started with: no link replaced it, and none
            // put a screen over it.
            EXPECT_EQ(reader->document()->fileURL().toLocalFile(), path) << linkAction << " " << i;
            EXPECT_EQ(reader->modalController(), nullptr) << linkAction << " " << i;
        }
        EXPECT_TRUE(opened.isEmpty()) << linkAction;
        EXPECT_TRUE(launched.isEmpty()) << linkAction;
        EXPECT_FALSE(QFile::exists(QDir(appHome().path(QStringLiteral("manuals"))).filePath(QStringLiteral("ran"))));
        reader.reset();
    }
}

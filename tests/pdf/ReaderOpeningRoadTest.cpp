// PDFs opened as a crew member opens them: clicked in the Transfer Area or the library of the app
// as app/main.cpp builds it, every click and key handed to the top-level window. A search and the
// way back right after it; locked files that ask for their password; damaged ones refused.
#include "core/OVPathUtilities.h"
#include "pdf/PVDocument.h"
#include "pdf/PdfRoadFixture.h"
#include "pdfreader/Controller/PVReaderBars.h"
#include "pdfreader/Controller/PVSearchViewController.h"
#include "pdfreader/PVBarButtonItems.h"
#include "pdfreader/PVPasswordView.h"
#include "support/PDFFixtureBuilder.h"
#include "support/TestScreens.h"
#include "transfer/area/screens/OVTransferSplitViewController.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

const QByteArray kOpeningPage = "BT /F1 24 Tf 60 700 Td (It really is page one) Tj ET";

QByteArray openingPDF()
{
    return PDFFixtureBuilder::handMadePDF({PDFFixtureBuilder::HandPage{QRectF(0, 0, 612, 792), 0, kOpeningPage}});
}

// Keys for the text, one by one, to the window of the field that has the focus.
void openingTypeThroughWindow(QWidget *field, const QString &text)
{
    for (const QChar ch : text) {
        const int code = ch.isLetter() ? Qt::Key_A + (ch.toUpper().unicode() - 'A') : ch.isDigit() ? Qt::Key_0 + (ch.unicode() - '0') : ch.unicode();
        WindowInput::key(field, code, Qt::NoModifier, QString(ch));
    }
}

class ReaderOpeningRoad : public PdfRoadFixture
{
protected:
    void startSignedIn()
    {
        publishDemoContent();
        ASSERT_TRUE(startApp());
        ASSERT_TRUE(signInByClicks()) << visibleAlerts().join('\n').toStdString();
    }

    // Puts the bytes into the Transfer Area's folder under that name.
    static QString putInTransferArea(const QString &name, const QByteArray &bytes)
    {
        const QString area = OVPathUtilities::applicationDocumentsFolderPath();
        QDir().mkpath(area);
        QFile file(QDir(area).filePath(name));
        if (!file.open(QIODevice::WriteOnly))
            return {};
        file.write(bytes);
        return file.fileName();
    }

    // The reader once it shows its page or its password view.
    PVViewController *shownReader()
    {
        PVViewController *reader = nullptr;
        waitFor([&] { return (reader = findVisible<PVViewController>()) && (reader->pageViewForPage(0) || findVisible<PVPasswordView>()); }, 30000);
        return reader;
    }
};

}

// Search, a word and Return, Escape or not, then Back at once, round after round in one process:
// the app stays up and the Transfer Area's list shows again each time.
TEST_F(ReaderOpeningRoad, BackRightAfterASearchReturnsToTheListRoundAfterRound)
{
    startSignedIn();
    ASSERT_FALSE(putInTransferArea(QStringLiteral("search-back.pdf"), openingPDF()).isEmpty());
    const int readersBefore = PVViewController::liveInstanceCount();
    for (int round = 0; round < 4; ++round) {
        const bool escape = round % 2 == 1;
        SCOPED_TRACE(escape ? "escape first" : "straight back");
        ASSERT_TRUE(openTransferFileByClicks(QStringLiteral("search-back.pdf")));
        PVViewController *reader = shownReader();
        ASSERT_TRUE(reader && reader->pageViewForPage(0)) << visibleAlerts().join('\n').toStdString();
        OVNavigationController *navigation = navigationOf(reader);
        ASSERT_TRUE(WindowInput::click(TestScreens::visibleBarButton(navigation, reader->bars()->searchButtonItem())));
        PVSearchViewController *search = nullptr;
        ASSERT_TRUE(waitFor([&] { return (search = findVisible<PVSearchViewController>()) && search->searchBar()->isVisible(); }));
        ASSERT_TRUE(WindowInput::click(search->searchBar()));
        ASSERT_TRUE(waitFor([&] { return search->searchBar()->hasFocus(); }));
        // The last search's text comes back with the screen.
        while (!search->searchBar()->text().isEmpty())
            WindowInput::key(search->searchBar(), Qt::Key_Backspace, Qt::NoModifier, QString());
        openingTypeThroughWindow(search->searchBar(), QStringLiteral("really"));
        EXPECT_EQ(search->searchBar()->text(), QStringLiteral("really"));
        WindowInput::key(search->searchBar(), Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        ASSERT_TRUE(waitFor([&] { return !search->visibleSearchResults().isEmpty(); })) << "the word is found";
        if (escape) {
            WindowInput::key(search->searchBar(), Qt::Key_Escape, Qt::NoModifier, QString());
            QCoreApplication::processEvents();
        }
        QWidget *back = backButton(navigation);
        ASSERT_NE(back, nullptr);
        ASSERT_TRUE(WindowInput::click(back));
        ASSERT_TRUE(waitFor([] { return !findVisible<PVViewController>() && findVisible<OVTransferSplitViewController>(); }))
            << "round " << round;
        // Whatever the way back queued runs too.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        EXPECT_EQ(PVViewController::liveInstanceCount(), readersBefore) << "the reader went with the way back";
    }
}

struct OpeningRow
{
    const char *name;
    // The qpdf encryption's user password; none for a plain file.
    std::optional<QString> userPassword;
    // Cut to a third: no PDF at all.
    bool truncated = false;
};

// Locked, openable and damaged files, clicked in the Transfer Area (the locked one also from the
// library): a file locked by a password shows the password view, a wrong password keeps it
// locked, the right one shows page 1; one whose user password is empty opens on page 1; a cut
// file is "Document cannot be opened" and no reader comes.
TEST_F(ReaderOpeningRoad, LockedFilesAskForTheirPasswordOnBothRoadsAndOnlyDamagedOnesAreRefused)
{
    QTemporaryDir made;
    const QString plain = QDir(made.path()).filePath(QStringLiteral("plain.pdf"));
    {
        QFile file(plain);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(openingPDF());
    }
    const auto encrypted = [&](const QString &user) {
        const QString out = QDir(made.path()).filePath(QStringLiteral("locked-%1.pdf").arg(user.isEmpty() ? QStringLiteral("open") : user));
        QString error;
        EXPECT_TRUE(PDFFixtureBuilder::runQpdf({QStringLiteral("--encrypt"), user, QStringLiteral("owner-pw"), QStringLiteral("256"), QStringLiteral("--"), plain, out}, &error))
            << error.toStdString();
        QFile file(out);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    const QByteArray locked = encrypted(QStringLiteral("crew7"));
    const QByteArray openLocked = encrypted(QString());
    QFile whole(plain);
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    const QByteArray plainBytes = whole.readAll();

    // The locked file is the library's manual too.
    const QString lockedPath = QDir(made.path()).filePath(QStringLiteral("locked-crew7.pdf"));
    for (const QString &name : {QStringLiteral("om-a-rev1.pdf"), QStringLiteral("om-a-rev2.pdf")})
        replaceDemoContentFile(name, lockedPath);
    startSignedIn();
    ASSERT_TRUE(synchroniseByClicks()) << lastRunOutcome().toStdString();

    const QList<std::pair<QString, QByteArray>> rows{{QStringLiteral("locked.pdf"), locked},
                                                     {QStringLiteral("empty-user-password.pdf"), openLocked},
                                                     {QStringLiteral("cut.pdf"), plainBytes.left(plainBytes.size() / 3)}};
    for (const auto &[name, bytes] : rows)
        ASSERT_FALSE(putInTransferArea(name, bytes).isEmpty());

    const auto unlockAndLeave = [&](const char *road) {
        SCOPED_TRACE(road);
        PVViewController *reader = shownReader();
        ASSERT_NE(reader, nullptr) << visibleAlerts().join('\n').toStdString();
        EXPECT_TRUE(visibleAlerts().isEmpty()) << visibleAlerts().join('\n').toStdString();
        PVPasswordView *password = findVisible<PVPasswordView>();
        ASSERT_NE(password, nullptr) << "a locked file asks for its password";
        EXPECT_EQ(reader->pageViewForPage(0), nullptr);
        grab(QStringLiteral("pdf-locked-%1").arg(QLatin1String(road)));
        // The window takes the keys again once the synchronisation's notice has gone.
        QWidget *top = reader->window();
        top->activateWindow();
        ASSERT_TRUE(waitFor([&] { return top->isActiveWindow(); }));
        for (const QString &typed : {QStringLiteral("wrong1"), QStringLiteral("crew7")}) {
            ASSERT_TRUE(WindowInput::click(password->passwordField()));
            ASSERT_TRUE(waitFor([&] { return password->passwordField()->hasFocus(); }))
                << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "no focus");
            while (!password->passwordField()->text().isEmpty())
                WindowInput::key(password->passwordField(), Qt::Key_Backspace, Qt::NoModifier, QString());
            openingTypeThroughWindow(password->passwordField(), typed);
            WindowInput::key(password->passwordField(), Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
            if (typed.startsWith(QStringLiteral("wrong"))) {
                QCoreApplication::processEvents();
                EXPECT_TRUE(reader->document()->isLocked()) << "a wrong password keeps it locked";
                EXPECT_TRUE(password->isVisible());
            }
        }
        EXPECT_TRUE(waitFor([&] { return reader->pageViewForPage(0) && !password->isVisible(); })) << "the right one shows page 1";
        EXPECT_FALSE(reader->document()->isLocked());
        ASSERT_TRUE(WindowInput::click(backButton(navigationOf(reader))));
        ASSERT_TRUE(waitFor([] { return !findVisible<PVViewController>(); }));
    };

    ASSERT_TRUE(openTransferFileByClicks(QStringLiteral("locked.pdf")));
    unlockAndLeave("transfer");

    ASSERT_TRUE(openTransferFileByClicks(QStringLiteral("empty-user-password.pdf")));
    {
        PVViewController *reader = shownReader();
        ASSERT_TRUE(reader && reader->pageViewForPage(0)) << visibleAlerts().join('\n').toStdString();
        EXPECT_EQ(findVisible<PVPasswordView>(), nullptr);
        ASSERT_TRUE(WindowInput::click(backButton(navigationOf(reader))));
        ASSERT_TRUE(waitFor([] { return !findVisible<PVViewController>(); }));
    }

    ASSERT_TRUE(openTransferFileByClicks(QStringLiteral("cut.pdf")));
    ASSERT_TRUE(waitFor([] { return !visibleAlerts().isEmpty(); }, 20000));
    EXPECT_EQ(visibleAlerts(), QStringList{QStringLiteral("Error: Document cannot be opened")});
    EXPECT_TRUE(clickAlertButton(QStringLiteral("OK")));
    EXPECT_EQ(findVisible<PVViewController>(), nullptr);

    ASSERT_TRUE(openDocumentByClicks(QStringLiteral("Operations"), QStringLiteral("Operations Manual Part A")));
    unlockAndLeave("library");
}

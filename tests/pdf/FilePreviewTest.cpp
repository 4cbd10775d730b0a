/*
 * Writes six small files into the test home and gives each to a new PVFilePreviewController,
 * checking the kind it finds, the view it shows, whether it hands the file to the desktop and
 * whether it saves an exact copy. The open handler set on OVURLOpener records URLs instead of
 * launching anything, so the count at the end covers all rows together.
 */
#include "pdfreader/Controller/PVFilePreviewController.h"
#include "pdfreader/Controller/PVViewController.h"
#include "platform/application/OVURLOpener.h"

#include "support/PDFFixtureBuilder.h"
#include "support/TestAppHome.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPlainTextEdit>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

class FilePreviewTest : public TestAppHomeFixture
{
protected:
    void TearDown() override
    {
        // The handler is set through a static call and captures a local list of the test by
        // reference, so it must be gone once the test body has ended, even after a failed ASSERT.
        OVURLOpener::setOpenHandler(nullptr);
        TestAppHomeFixture::TearDown();
    }
    QString write(const QString &name, const QByteArray &bytes, bool executable = false)
    {
        const QString path = QDir(appHome().rootPath()).filePath(name);
        QFile file(path);
        // EXPECT rather than ASSERT, because ASSERT macros return without a value and can't be
        // used in a function that returns one.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        if (executable)
            file.setPermissions(file.permissions() | QFile::ExeOwner);
        return path;
    }
};

} // namespace

TEST_F(FilePreviewTest, PdfImagesAndTextShowInTheAppOthersOnlyWhenConfirmedAndProgramsOnlySaved)
{
    QList<QUrl> opened;
    // The comma expression records the URL and then returns true, so the opener takes it as
    // opened.
    OVURLOpener::setOpenHandler([&](const QUrl &url) { return opened.append(url), true; });
    const QString pdf = QDir(appHome().rootPath()).filePath("attached.pdf");
    ASSERT_TRUE(PDFFixtureBuilder::writePaintedPDF(pdf, 1));
    QImage picture(20, 10, QImage::Format_RGB32);
    picture.fill(Qt::red);
    const QString png = QDir(appHome().rootPath()).filePath("picture.dat");
    // The format is named because Qt would otherwise choose it from the suffix, and .dat names
    // none.
    ASSERT_TRUE(picture.save(png, "PNG"));
    // Some names mislead on purpose of the check: picture.dat must be found to be an image, and
    // report.pdf, a script with the execute bit, a program. x.desktop counts as a program without
    // that bit.
    const struct
    {
        QString path;
        PVFilePreviewController::Kind kind;
    } rows[] = {
        {pdf, PVFilePreviewController::Kind::PDF},
        {png, PVFilePreviewController::Kind::Image},
        {write("notes.txt", "<b>Fuel</b> 12.4 t"), PVFilePreviewController::Kind::Text},
        {write("sheet.ods", QByteArray("PK\x03\x04", 4) + QByteArray(200, '\0')), PVFilePreviewController::Kind::Other},
        {write("report.pdf", "#!/bin/sh\nrm -rf ~\n", true), PVFilePreviewController::Kind::Executable},
        {write("x.desktop", "[Desktop Entry]\nType=Application\nExec=rm -rf ~\n"), PVFilePreviewController::Kind::Executable},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.path.toStdString());
        PVFilePreviewController preview;
        EXPECT_EQ(preview.numberOfPreviewItems(), 0);
        preview.setPreviewURL(QUrl::fromLocalFile(row.path));
        EXPECT_EQ(preview.numberOfPreviewItems(), 1);
        EXPECT_EQ(preview.kind(), row.kind);
        if (row.kind == PVFilePreviewController::Kind::PDF) {
            EXPECT_NE(qobject_cast<PVViewController *>(preview.contentView()), nullptr);
        }
        if (row.kind == PVFilePreviewController::Kind::Text) {
            auto *text = qobject_cast<QPlainTextEdit *>(preview.contentView());
            ASSERT_NE(text, nullptr);
            // Shown as it is: markup is never rendered.
            EXPECT_EQ(text->toPlainText(), "<b>Fuel</b> 12.4 t");
        }
        // Only a file that nothing runs and the app cannot show goes to the desktop, and only
        // when confirmed.
        EXPECT_EQ(!preview.openButton()->isHidden(), row.kind == PVFilePreviewController::Kind::Other);
        preview.setConfirmationHandler([](const QString &) { return false; });
        EXPECT_FALSE(preview.openWithDesktop());
        preview.setConfirmationHandler([](const QString &) { return true; });
        EXPECT_EQ(preview.openWithDesktop(), row.kind == PVFilePreviewController::Kind::Other);
        // Every file can be saved elsewhere.
        const QString target = QDir(appHome().rootPath()).filePath("saved-copy");
        // Every row saves to the same path, so from the second row on saveCopy has to replace the
        // copy left by the row before. The byte comparison below would catch a stale one.
        preview.setSavePathHandler([&](const QString &) { return target; });
        EXPECT_TRUE(preview.saveCopy());
        QFile original(row.path), copy(target);
        ASSERT_TRUE(original.open(QIODevice::ReadOnly) && copy.open(QIODevice::ReadOnly));
        EXPECT_EQ(copy.readAll(), original.readAll());
    }
    // Twelve calls to openWithDesktop were made, two per row; only the confirmed one for sheet.ods
    // may reach the handler.
    EXPECT_EQ(opened.size(), 1);
}

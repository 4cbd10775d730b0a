#include "TransferScreensSupport.h"

#include "appcore/OVTransferAreaPresenters.h"
#include "core/OVPathUtilities.h"
#include "platform/foundation/OVClock.h"
#include "platform/media/OVCameraFrameSource.h"
#include "preferences/OVPreferences.h"
#include "shell/MainTabDefinition.h"
#include "shell/MainWindowViewControllerFactory.h"
#include "shell/OVAppRoot.h"
#include "support/FixtureBuilders.h"
#include "support/TestAppHome.h"
#include "support/TestScreens.h"
#include "transfer/area/OVTransferAreaHooks.h"
#include "transfer/area/OVTransferImport.h"
#include "transfer/area/screens/OVTransferCamera.h"
#include "transfer/area/screens/OVTransferCaptureView.h"
#include "transfer/area/screens/OVTransferSplitViewController.h"
#include "transfer/area/screens/TransferViewController.h"
#include "ui/OVAlertController.h"
#include "ui/OVMenuItem.h"
#include "ui/OVPhotoLibrary.h"
#include "ui/OVPopoverMenuViewController.h"

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolBar>

using FixtureBuilders::readFile;
using FixtureBuilders::writeFile;
using namespace TransferScreens;

namespace {

// What a fake camera was asked, and how it answers.
struct TransferImportsCameraLog
{
    int starts = 0;
    int stops = 0;
    int captures = 0;
    bool readyAtStart = true;
    bool failCapture = false;
};

// Camera pictures from the test: a green picture once started, a photo (or a failure) a turn
// after each capture.
class TransferImportsFrames : public OVCameraFrameSource
{
public:
    explicit TransferImportsFrames(std::shared_ptr<TransferImportsCameraLog> log) : m_log(std::move(log)) {}
    void start() override
    {
        ++m_log->starts;
        QImage frame(320, 240, QImage::Format_RGB32);
        frame.fill(Qt::darkGreen);
        Q_EMIT frameAvailable(frame);
        setReady(m_log->readyAtStart);
    }
    void stop() override { ++m_log->stops; }
    bool isReadyForCapture() const override { return m_ready; }
    void capture() override
    {
        ++m_log->captures;
        QTimer::singleShot(0, this, [this] {
            if (m_log->failCapture) {
                Q_EMIT failed(QStringLiteral("sensor lost"));
                return;
            }
            QImage photo(64, 48, QImage::Format_RGB32);
            photo.fill(Qt::darkGreen);
            Q_EMIT photoCaptured(photo);
        });
    }
    void setReady(bool ready)
    {
        m_ready = ready;
        Q_EMIT readyForCaptureChanged(ready);
    }

private:
    std::shared_ptr<TransferImportsCameraLog> m_log;
    bool m_ready = false;
};

// A camera that is there and lets the crew in: the app's capture screen over the test's pictures.
class TransferImportsCamera : public OVTransferCamera
{
public:
    explicit TransferImportsCamera(AuthorizationStatus status) : m_status(status) {}
    AuthorizationStatus authorizationStatus() const override { return m_status; }
    void requestAccess(std::function<void(bool)> answer) override { answer(false); }
    QWidget *createCaptureView(QWidget *parent, std::function<void(const QImage &)> captured, std::function<void()> cancelled) override
    {
        return new OVTransferCaptureView(std::make_unique<TransferImportsFrames>(std::make_shared<TransferImportsCameraLog>()),
                                         std::move(captured), std::move(cancelled), parent);
    }

private:
    AuthorizationStatus m_status;
};

class TransferImports : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        ASSERT_TRUE(outside.isValid());
        root = OVPathUtilities::applicationDocumentsFolderPath();
        ASSERT_TRUE(QDir().mkpath(root));
        album = QDir(outside.path()).filePath(QStringLiteral("Album"));
        ASSERT_TRUE(QDir().mkpath(album));
        OVPreferences *preferences = OVPreferences::sharedInstance();
        preferences->setString(album, OVPhotoLibrary::albumFolderKey());
        preferences->setTransferImportEnabled(true);
        preferences->setTransferBackupEnabled(true);
    }
    void TearDown() override
    {
        tab.reset();
        OVTransferSplitViewController::setDocumentPathsProvider(nullptr);
        OVPhotoLibrary::setAuthorizationProvider(nullptr);
        OVPhotoLibrary::setPickPathProvider(nullptr);
        OVTransferCamera::setFactory(nullptr);
        OVTransferAreaHooks::shared() = OVTransferAreaHooks();
        OVClock::setTimeSource({});
    }
    QString at(const QString &relative) const { return QDir(root).filePath(relative); }
    void openTab()
    {
        for (const MainTabDefinition &definition : MainTabDefinition::allTabs()) {
            if (definition.kind == MainTabKind::transfer)
                tab.reset(MainWindowViewControllerFactory::makeTab(definition));
        }
        ASSERT_TRUE(tab);
        split = qobject_cast<OVTransferSplitViewController *>(tab->rootViewController());
        ASSERT_NE(split, nullptr);
        tab->resize(1100, 760);
        tab->show();
        ASSERT_TRUE(TestWait::until([&] { return split->filesViewController()->isVisible(); }));
    }
    static QStringList ids(const OVMenuItemList &items)
    {
        QStringList list;
        for (const auto &item : items)
            list << item->itemId();
        return list;
    }
    // Chooses the item of the open popover menu by a tap on its row.
    void choose(const QString &id)
    {
        ASSERT_TRUE(TestWait::until([&] { return split->openMenu() && split->openMenu()->isVisible(); }));
        const int row = int(ids(split->openMenu()->menuItems()).indexOf(id));
        ASSERT_GE(row, 0) << id.toStdString();
        tapRow(split->openMenu()->menuTable(), 0, row);
    }
    // The import menu from the bar's import button, then its item.
    void importThrough(const QString &id)
    {
        QWidget *button = nullptr;
        ASSERT_TRUE(TestWait::until([&] { return (button = split->widgetForBarButtonItem(split->importButton())) && button->isVisible(); }));
        EXPECT_GE(button->height(), 44);
        EXPECT_GE(button->width(), 44);
        click(button);
        choose(id);
    }
    static QWidget *visibleBackupScreen()
    {
        for (QWidget *widget : QApplication::allWidgets())
            if (widget->objectName() == QLatin1String("transferBackupScreen") && widget->isVisible())
                return widget;
        return nullptr;
    }
    static bool isJPEG(const QByteArray &bytes) { return bytes.startsWith("\xFF\xD8\xFF"); }

    TestAppHome home;
    QTemporaryDir outside;
    QString root;
    QString album;
    std::unique_ptr<OVNavigationController> tab;
    OVTransferSplitViewController *split = nullptr;
};

TEST_F(TransferImports, TheImportMenuFollowsTheSettingAndDocumentsNeverReplaceAFile)
{
    ASSERT_TRUE(QDir().mkpath(at(QStringLiteral("Manuals"))));
    ASSERT_TRUE(writeFile(at(QStringLiteral("Manuals/notes.txt")), "crew's own"));
    ASSERT_TRUE(writeFile(QDir(outside.path()).filePath(QStringLiteral("notes.txt")), "picked"));
    ASSERT_TRUE(writeFile(QDir(outside.path()).filePath(QStringLiteral("ops.pdf")), "%PDF-1.4 ops"));
    openTab();
    grabBothThemes(tab.get(), QStringLiteral("transfer-split-import-bar"));
    EXPECT_EQ(ids(split->importMenuItems()), (QStringList{"4", "5", "6"}));
    split->groupButtonAction();
    ASSERT_NE(split->openMenu(), nullptr);
    EXPECT_EQ(ids(split->openMenu()->menuItems()).mid(0, 3), (QStringList{"106", "108", "107"}));
    split->dismissPopover();
    OVPreferences::sharedInstance()->setTransferImportEnabled(false);
    EXPECT_TRUE(split->importMenuItems().isEmpty());
    OVPreferences::sharedInstance()->setTransferImportEnabled(true);

    // Into the active folder; the name it holds already keeps its file.
    split->folderManager()->setActiveFolder(split->folderManager()->rootFolder()->subFolderNodes().value(0));
    ASSERT_EQ(split->folderManager()->activeFolder()->folderName(), QStringLiteral("Manuals"));
    OVTransferSplitViewController::setDocumentPathsProvider([this](QWidget *) {
        return QStringList{QDir(outside.path()).filePath(QStringLiteral("notes.txt")), QDir(outside.path()).filePath(QStringLiteral("ops.pdf")),
                           QDir(outside.path()).filePath(QStringLiteral("missing.pdf"))};
    });
    importThrough(QStringLiteral("4"));
    // The name the folder holds and the vanished file are told, together.
    OVAlertController *alert = nullptr;
    ASSERT_TRUE(TestWait::until([&] { return (alert = TestScreens::alertWithMessage(QStringLiteral("2 of the documents could not be imported."))); }));
    TestScreens::clickAlertButton(alert, QStringLiteral("OK"));
    EXPECT_TRUE(QFileInfo::exists(at(QStringLiteral("Manuals/ops.pdf"))));
    EXPECT_TRUE(TestWait::until([&] { return !split->folderManager()->isHoldingReReads(); }));
    // The bar keeps its buttons through a theme change after the menus closed: its night grab
    // showed none, the bar's new buttons waiting for a later layout.
    for (int change = 0; change < 2; ++change) {
        OVThemeManager::sharedThemeManager()->nextTheme();
        QCoreApplication::processEvents();
        for (QAction *action : split->navigationBar()->actions())
            EXPECT_TRUE(split->navigationBar()->widgetForAction(action)->isVisible()) << action->objectName().toStdString();
    }
    grabBothThemes(tab.get(), QStringLiteral("transfer-imported-document"));
    EXPECT_EQ(readFile(at(QStringLiteral("Manuals/ops.pdf"))), QByteArray("%PDF-1.4 ops"));
    EXPECT_EQ(readFile(at(QStringLiteral("Manuals/notes.txt"))), QByteArray("crew's own"));
    EXPECT_EQ(QDir(at(QStringLiteral("Manuals"))).entryList(QDir::Files | QDir::Hidden), (QStringList{"notes.txt", "ops.pdf"}));
}

TEST_F(TransferImports, PicturesFromTheAlbumAndTheCameraLandAsJPEGsBesideTheCrewsFiles)
{
    // A PNG named like a crew file: JPEG bytes under ".jpeg", and a free name beside the crew's.
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    ASSERT_TRUE(picture.save(QDir(album).filePath(QStringLiteral("chart.png")), "PNG"));
    ASSERT_TRUE(writeFile(at(QStringLiteral("chart.png")), "crew chart"));
    ASSERT_TRUE(writeFile(at(QStringLiteral("chart.jpeg")), "crew photo"));
    openTab();
    auto status = OVPhotoLibrary::AuthorizationStatus::Authorized;
    OVPhotoLibrary::setAuthorizationProvider([&status](std::function<void(OVPhotoLibrary::AuthorizationStatus)> answer) { answer(status); });
    QStringList asked;
    OVPhotoLibrary::setPickPathProvider([&](QWidget *, const QString &folder) {
        asked << folder;
        return QDir(folder).filePath(QStringLiteral("chart.png"));
    });
    importThrough(QStringLiteral("5"));
    ASSERT_TRUE(TestWait::until([&] { return QFileInfo::exists(at(QStringLiteral("chart-1.jpeg"))); }));
    EXPECT_EQ(asked, QStringList{album});
    EXPECT_TRUE(isJPEG(readFile(at(QStringLiteral("chart-1.jpeg")))));
    EXPECT_EQ(QImage(at(QStringLiteral("chart-1.jpeg"))).size(), QSize(40, 30));
    EXPECT_EQ(readFile(at(QStringLiteral("chart.png"))), QByteArray("crew chart"));
    EXPECT_EQ(readFile(at(QStringLiteral("chart.jpeg"))), QByteArray("crew photo"));

    // Denied: the way to the settings; limited: nothing at all.
    status = OVPhotoLibrary::AuthorizationStatus::Denied;
    importThrough(QStringLiteral("5"));
    OVAlertController *alert = nullptr;
    ASSERT_TRUE(TestWait::until([&] { return (alert = TestScreens::alertTitled(QStringLiteral("no camera roll permissions"))); }));
    EXPECT_EQ(alert->message(), QStringLiteral("allow access in settings"));
    TestScreens::clickAlertButton(alert, QStringLiteral("Cancel"));
    status = OVPhotoLibrary::AuthorizationStatus::Limited;
    asked.clear();
    importThrough(QStringLiteral("5"));
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_EQ(TestScreens::alertTitled(QStringLiteral("no camera roll permissions")), nullptr);

    // The camera, at 14:07:09 on 5 March 2026: named by month, day, calendar year, minute and
    // second, kept in the album too; a second photo in the same second takes a free name.
    const QDateTime shot(QDate(2026, 3, 5), QTime(14, 7, 9));
    OVClock::setTimeSource([shot] { return shot.toUTC(); });
    OVTransferCamera::setFactory([] { return std::make_unique<TransferImportsCamera>(OVTransferCamera::AuthorizationStatus::Authorized); });
    for (const char *expected : {"IMG_030520260709.jpeg", "IMG_030520260709-1.jpeg"}) {
        importThrough(QStringLiteral("6"));
        ASSERT_TRUE(TestWait::until([&] { return split->cameraSheet() && split->cameraSheet()->isVisible(); }));
        grabBothThemes(split->cameraSheet(), QStringLiteral("transfer-camera-sheet"));
        auto *view = split->cameraSheet()->findChild<OVTransferCaptureView *>();
        ASSERT_NE(view, nullptr);
        ASSERT_TRUE(TestWait::until([&] { return view->takePhotoButton()->isEnabled(); }));
        click(view->takePhotoButton());
        ASSERT_TRUE(TestWait::until([&] { return QFileInfo::exists(at(QLatin1String(expected))); })) << expected;
        EXPECT_TRUE(isJPEG(readFile(at(QLatin1String(expected)))));
        EXPECT_TRUE(TestWait::until([&] { return !split->cameraSheet(); }));
    }
    EXPECT_TRUE(isJPEG(readFile(QDir(album).filePath(QStringLiteral("IMG_030520260709.jpeg")))));
    // The week-based year would name that date's 28 December 2025 photo 2026.
    EXPECT_EQ(OVTransferImport::cameraImageName(QDateTime(QDate(2025, 12, 28), QTime(10, 1, 2))), QStringLiteral("IMG_122820250102.jpeg"));

    // No camera on the device (the on-demand module's camera on this machine, which has none),
    // or one refused: the way to the settings, no photo.
    for (const bool real : {true, false}) {
        if (real)
            OVTransferCamera::setFactory(nullptr);
        else
            OVTransferCamera::setFactory([] { return std::make_unique<TransferImportsCamera>(OVTransferCamera::AuthorizationStatus::Denied); });
        if (real && OVTransferCamera::create() && OVTransferCamera::create()->authorizationStatus() == OVTransferCamera::AuthorizationStatus::Authorized)
            continue; // a machine with a camera
        importThrough(QStringLiteral("6"));
        ASSERT_TRUE(TestWait::until([&] { return (alert = TestScreens::alertTitled(QStringLiteral("no camera permissions"))); })) << real;
        EXPECT_EQ(alert->message(), QStringLiteral("allow camera access in settings"));
        TestScreens::clickAlertButton(alert, QStringLiteral("Cancel"));
        EXPECT_EQ(split->cameraSheet(), nullptr);
    }
}

// The capture screen shows the camera's picture, takes one photo once the camera is ready, and
// ends once, the camera stopped, on a photo, a cancel, a failing camera or its own end.
TEST_F(TransferImports, TheCaptureScreenTakesOnePhotoOnceTheCameraIsReadyAndEndsOnce)
{
    struct Case
    {
        const char *name;
        bool readyAtStart;
        bool failCapture;
        bool cancel;
        int photos;
        int cancels;
    };
    const Case cases[] = {
        {"photo", false, false, false, 1, 0},
        {"failing camera", true, true, false, 0, 1},
        {"cancel", true, false, true, 0, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto log = std::make_shared<TransferImportsCameraLog>();
        log->readyAtStart = c.readyAtStart;
        log->failCapture = c.failCapture;
        auto frames = std::make_unique<TransferImportsFrames>(log);
        TransferImportsFrames *source = frames.get();
        int photos = 0;
        int cancels = 0;
        auto view = std::make_unique<OVTransferCaptureView>(std::move(frames), [&](const QImage &photo) { photos += photo.isNull() ? 0 : 1; },
                                                            [&] { ++cancels; });
        view->resize(640, 520);
        view->show();
        QCoreApplication::processEvents();
        EXPECT_EQ(log->starts, 1);
        ASSERT_FALSE(view->previewView()->pixmap().isNull());
        EXPECT_EQ(view->previewView()->pixmap().toImage().pixelColor(view->previewView()->pixmap().rect().center()), QColor(Qt::darkGreen));
        EXPECT_GE(view->takePhotoButton()->height(), 44);
        EXPECT_GE(view->cancelButton()->height(), 44);
        if (!c.readyAtStart) {
            // Not ready yet: the button does nothing.
            EXPECT_FALSE(view->takePhotoButton()->isEnabled());
            view->takePhotoButton()->click();
            EXPECT_EQ(log->captures, 0);
            source->setReady(true);
            grabBothThemes(view.get(), QStringLiteral("transfer-capture-view"));
        }
        if (c.cancel) {
            click(view->cancelButton());
        } else {
            // A second press while the photo is on its way takes none.
            view->takePhotoButton()->click();
            view->takePhotoButton()->click();
            EXPECT_EQ(log->captures, 1);
        }
        ASSERT_TRUE(TestWait::until([&] { return photos + cancels > 0; }));
        QCoreApplication::processEvents();
        EXPECT_EQ(photos, c.photos);
        EXPECT_EQ(cancels, c.cancels);
        EXPECT_EQ(log->stops, 1);
        EXPECT_FALSE(view->takePhotoButton()->isEnabled());
        view.reset();
        EXPECT_EQ(log->stops, 1);
    }
    // A screen closed while its camera runs stops it.
    auto log = std::make_shared<TransferImportsCameraLog>();
    auto view = std::make_unique<OVTransferCaptureView>(std::make_unique<TransferImportsFrames>(log), [](const QImage &) {}, [] {});
    view.reset();
    EXPECT_EQ(log->stops, 1);
}

TEST_F(TransferImports, TheBackupScreenOpensOnlyWhenTheAreaHoldsSomething)
{
    OVAppRoot::fillSeams();
    openTab();
    EXPECT_FALSE(split->backupButton()->isEnabled());
    split->backupAction();
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(visibleBackupScreen(), nullptr);

    ASSERT_TRUE(writeFile(at(QStringLiteral("notes.txt")), "x"));
    split->setupToolbar();
    EXPECT_TRUE(split->backupButton()->isEnabled());
    QWidget *button = nullptr;
    ASSERT_TRUE(TestWait::until([&] { return (button = split->widgetForBarButtonItem(split->backupButton())) && button->isVisible(); }));
    EXPECT_GE(button->height(), 44);
    click(button);
    QWidget *screen = nullptr;
    ASSERT_TRUE(TestWait::until([&] { return (screen = visibleBackupScreen()); }));
    screen->window()->close();
}

} // namespace

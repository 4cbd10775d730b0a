// The Transfer Area tab's imports: documents, album pictures and camera photos into the active
// folder, and the backup screen.
#include "transfer/area/screens/OVTransferSplitViewController.h"

#include "core/OVLocalized.h"
#include "core/OVPathUtilities.h"
#include "platform/foundation/OVClock.h"
#include "platform/foundation/OVSeams.h"
#include "platform/logging/OVLog.h"
#include "preferences/OVPreferences.h"
#include "transfer/area/OVTransferAreaHooks.h"
#include "transfer/area/OVTransferImport.h"
#include "transfer/area/screens/OVTransferCamera.h"
#include "transfer/area/screens/TransferViewController.h"
#include "ui/OVBackgroundWork.h"
#include "ui/OVMenuItem.h"
#include "ui/OVPhotoLibrary.h"
#include "ui/OVPopoverMenuViewController.h"
#include "ui/OVUIUtilities.h"

#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QPointer>
#include <QVBoxLayout>

namespace {

// Holds one provider for the whole process in a function-local static, built on first use, so each
// controller reads the provider that was set last. It starts out empty, and importDocument then
// falls back to the file dialog.
OVTransferSplitViewController::DocumentPathsProvider &transferImportDocumentPaths()
{
    static OVTransferSplitViewController::DocumentPathsProvider provider;
    return provider;
}

// The folder a new file lands in: the active one, else the root.
QString transferImportTargetFolder(const OVFolderManager *manager)
{
    // Asked afresh for each import, so a file goes to whichever folder is active at that moment. A
    // null manager or no active folder gives the application's documents folder.
    if (manager && manager->activeFolder())
        return manager->activeFolder()->path();
    return OVPathUtilities::applicationDocumentsFolderPath();
}

}

QDialog *OVTransferSplitViewController::cameraSheet() const
{
    return m_cameraSheet;
}

void OVTransferSplitViewController::setDocumentPathsProvider(DocumentPathsProvider provider)
{
    transferImportDocumentPaths() = std::move(provider);
}

// The ids are the enum values written as decimal text. With the import preference off the list is
// empty, so the menu has no entries.
OVMenuItemList OVTransferSplitViewController::importMenuItems() const
{
    if (!OVPreferences::sharedInstance()->transferImportEnabled())
        return {};
    auto item = [](int id, const char *title) { return OVMenuItem::menuItemWithItemId(QString::number(id), OVLocalizedString(title)); };
    return {item(ImportDocument, "Import Document"), item(SelectImage, "Select Image"), item(TakePhoto, "Take Photo")};
}

void OVTransferSplitViewController::showImportMenu(QAction *anchor)
{
    OVPopoverMenuViewController *menu = makePopoverMenu(OVLocalizedString("Settings"), importMenuItems());
    // A call without an action, such as one made from code, hangs the popover on the import button
    // instead.
    showControllerAsPopover(menu, anchor ? anchor : m_importButton);
}

// An installed provider replaces the file dialog altogether. Both routes end in didPickDocuments,
// which takes an empty list as a cancelled choice.
void OVTransferSplitViewController::importDocument()
{
    QStringList paths;
    if (const DocumentPathsProvider &provider = transferImportDocumentPaths())
        paths = provider(this);
    else
        paths = QFileDialog::getOpenFileNames(this, OVLocalizedString("Import Document"), QDir::homePath(),
                                              OVLocalizedString("Documents") + QStringLiteral(" (*)"));
    didPickDocuments(paths);
}

// The target folder is settled here, before the work starts, and both it and the paths are
// captured by value. The worker therefore touches no member of this screen, and switching the
// active folder halfway does not split one import over two folders.
void OVTransferSplitViewController::didPickDocuments(const QStringList &paths)
{
    if (paths.isEmpty())
        return;
    // As a copy in the area: on a worker behind the overlay, the area's folders re-read once the
    // last document is in; what could not come in is told.
    const QString folder = transferImportTargetFolder(m_folderManager.get());
    // The completion callback captures a copy of this handle, which keeps the folders from being
    // re-read after this method has returned. Without a manager the handle is null and nothing is
    // held.
    OVFolderManager::ReReadHold hold = m_folderManager ? m_folderManager->holdReReads() : nullptr;
    OVBackgroundWork::run<int>(
        this, OVLocalizedString("Importing documents"),
        [paths, folder](const OVBackgroundWork::Progress &progress) {
            // One failing document does not stop the rest. With three paths of which the second
            // fails, progress still reports 1, 2 and 3 of 3, and the returned count is 1.
            int failed = 0;
            qint64 done = 0;
            for (const QString &path : paths) {
                failed += OVTransferImport::copyDocument(path, folder) ? 0 : 1;
                progress(++done, paths.size());
            }
            return failed;
        },
        [hold](const int &failed) mutable {
            // Released before the alert is raised, so the lists do not have to wait for the user
            // to read the message. The lambda is mutable because this changes its captured copy.
            hold.reset();
            if (failed > 0)
                OVUIUtilities::showAlertWithTitle(OVLocalizedString("Error"),
                                                  OVLocalizedString("%1 of the documents could not be imported.").arg(failed));
        });
}

// The answer may come after this screen has gone, so the callback holds a QPointer and tests it
// first. Only Authorized opens the picker; NotDetermined and Limited end without a message.
void OVTransferSplitViewController::selectImage()
{
    const QPointer<OVTransferSplitViewController> self(this);
    OVPhotoLibrary::requestAuthorization([self](OVPhotoLibrary::AuthorizationStatus status) {
        if (!self)
            return;
        switch (status) {
        case OVPhotoLibrary::AuthorizationStatus::Authorized:
            if (const std::optional<OVPhotoLibrary::PickedImage> picked = OVPhotoLibrary::pickImage(self))
                self->didFinishPickingImage(picked->image, picked->originalFilename);
            break;
        case OVPhotoLibrary::AuthorizationStatus::Restricted:
        case OVPhotoLibrary::AuthorizationStatus::Denied:
            OVUIUtilities::showAlertToSettings(OVLocalizedString("no camera roll permissions"), OVLocalizedString("allow access in settings"));
            break;
        case OVPhotoLibrary::AuthorizationStatus::NotDetermined:
        case OVPhotoLibrary::AuthorizationStatus::Limited:
            break;
        }
    });
}

// Acts on the camera's current permission. No camera object at all is treated as Restricted, so it
// ends in the same settings alert as a refusal.
void OVTransferSplitViewController::takePhoto()
{
    std::shared_ptr<OVTransferCamera> camera = OVTransferCamera::create();
    const OVTransferCamera::AuthorizationStatus status =
        camera ? camera->authorizationStatus() : OVTransferCamera::AuthorizationStatus::Restricted;
    switch (status) {
    case OVTransferCamera::AuthorizationStatus::NotDetermined: {
        const QPointer<OVTransferSplitViewController> self(this);
        camera->requestAccess([self](bool granted) {
            if (!self)
                return;
            // A refusal runs takePhoto again, which reads the status afresh. Once that reads
            // Denied, the user gets the settings alert from the one place that shows it.
            if (granted)
                self->showCamera();
            else
                self->takePhoto();
        });
        break;
    }
    case OVTransferCamera::AuthorizationStatus::Authorized:
        showCamera();
        break;
    case OVTransferCamera::AuthorizationStatus::Restricted:
    case OVTransferCamera::AuthorizationStatus::Denied:
        OVUIUtilities::showAlertToSettings(OVLocalizedString("no camera permissions"), OVLocalizedString("allow camera access in settings"));
        break;
    }
}

void OVTransferSplitViewController::showCamera()
{
    // One capture sheet at a time: a second request while the sheet is recorded does nothing.
    if (m_cameraSheet)
        return;
    // The capture screen stands on its own once made; the camera object is not needed after.
    std::unique_ptr<OVTransferCamera> camera = OVTransferCamera::create();
    if (!camera) {
        OVUIUtilities::showAlertToSettings(OVLocalizedString("no camera permissions"), OVLocalizedString("allow camera access in settings"));
        return;
    }
    auto *sheet = new QDialog(this);
    sheet->setObjectName(QStringLiteral("transferCameraSheet"));
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setWindowTitle(OVLocalizedString("Take Photo"));
    sheet->resize(640, 520);
    auto *layout = new QVBoxLayout(sheet);
    layout->setContentsMargins(0, 0, 0, 0);
    // The capture callbacks can fire when the sheet or this screen is already gone. Each is
    // guarded on its own, so a photo is still stored if only the sheet has closed.
    const QPointer<OVTransferSplitViewController> self(this);
    const QPointer<QDialog> guard(sheet);
    QWidget *view = camera->createCaptureView(
        sheet,
        [self, guard](const QImage &photo) {
            // The sheet is closed first, so the camera view is out of the way before the photo is
            // saved.
            if (guard)
                guard->close();
            if (self)
                self->didFinishPickingImage(photo);
        },
        [guard] {
            if (guard)
                guard->close();
        });
    layout->addWidget(view);
    m_cameraSheet = sheet;
    sheet->show();
}

// The file name decides the route. With an original name the picture is only written to the
// folder, under a name derived from it. Without one it counts as a camera photo, which goes to the
// photo album as well and is named after the current time. A null image writes nothing and returns
// an empty string.
QString OVTransferSplitViewController::didFinishPickingImage(const QImage &image, const QString &originalFilename)
{
    if (image.isNull())
        return {};
    const QString folder = transferImportTargetFolder(m_folderManager.get());
    if (!originalFilename.isEmpty())
        return OVTransferImport::writeJPEG(image, folder, OVTransferImport::pickedImageName(originalFilename));
    QString error;
    // A failed album save is only logged, because the copy in the transfer folder is written in
    // either case and is the one whose result is returned.
    if (!OVPhotoLibrary::saveToAlbum(image, OVTransferImport::cameraImageName(OVClock::now().toLocalTime()), &error))
        OVLog::info(QStringLiteral("Error when saving the image: %1").arg(error));
    return saveImage(image);
}

QString OVTransferSplitViewController::saveImage(const QImage &image)
{
    return OVTransferImport::writeJPEG(image, transferImportTargetFolder(m_folderManager.get()),
                                       OVTransferImport::cameraImageName(OVClock::now().toLocalTime()));
}

// Looks at the root documents folder, not the active one. Subfolders count as content, while
// hidden entries do not, since the filter lacks QDir::Hidden.
bool OVTransferSplitViewController::canBackup() const
{
    return !QDir(OVPathUtilities::applicationDocumentsFolderPath()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot);
}

void OVTransferSplitViewController::backupAction()
{
    // Tested again here, so a call that arrives while the folder is empty does not open the backup
    // screen.
    if (!canBackup())
        return;
    if (const auto &showBackup = OVTransferAreaHooks::shared().showBackup; OVSeams::filled(showBackup, "OVTransferAreaHooks::showBackup"))
        showBackup(this);
}

/*
 * Opens a file from the transfer area: its type picks a viewer, the navigation stack is found by
 * walking up from the presenting widget, and the matching screen is pushed, or a restore or import
 * begins. Slow steps go through OVBackgroundWork, where the worker part handles files and returns
 * a plain value, and the completion part builds the widgets. The presenter may be destroyed in
 * between, so completions that push a screen hold it weakly and look the stack up again. HTML zips
 * and books expand into a hidden folder beside the file, while eForms share one work folder that
 * is emptied for each.
 */
#include "appcore/OVTransferAreaPresenters.h"

#include "appcore/OVModuleManager.h"
#include "briefings/OVBriefingImporter.h"
#include "core/OVPathUtilities.h"
#include "diagnostics/screens/OVBackupViewController.h"
#include "eforms/record/OVFormsHelper.h"
#include "eforms/screens/OVEFormsWebFormDelegate.h"
#include "eforms/screens/OVEFormsWebFormViewController.h"
#include "model/Briefing.h"
#include "module/OVModule.h"
#include "platform/files/OVZipArchive.h"
#include "platform/foundation/OVDispatch.h"
#include "transfer/area/OVTransferURLHandler.h"
#include "ui/OVBackgroundWork.h"
#include "ui/OVAlertAction.h"
#include "ui/OVResourceHelper.h"

#include "core/OVDocumentTypes.h"
#include "core/OVLocalized.h"
#include "epub/screens/BookReaderContainer.h"
#include "epub/screens/OVBookReader.h"
#include "pdf/PVDocument.h"
#include "pdfreader/PVTabBarView.h"
#include "pdfreader/Controller/PVFilePreviewController.h"
#include "pdfreader/Controller/PVViewController.h"
#include "viewers/screens/OVTabbedDocumentViewController.h"
#include "viewers/screens/OVXMLDocumentSplitViewController.h"
#include "platform/logging/OVLog.h"
#include "store/OVPeerStoreManager.h"
#include "store/screens/OVPeerStorePeersTableViewController.h"
#include "transfer/area/OVTransferAreaHooks.h"
#include "ui/OVCustomSplitViewController.h"
#include "ui/OVNavigationController.h"
#include "ui/OVUIUtilities.h"
#include "viewers/screens/OVWebPreviewController.h"

#include <QDir>
#include <QFileInfo>

namespace {

void transferOpenerPush(OVNavigationController *navigation, QWidget *screen)
{
    // The split view hides the stack's bar under its own; the viewer needs it for the way back.
    navigation->setNavigationBarHidden(false);
    navigation->pushViewController(screen, true);
}

// The file is the app's to open, but it is damaged: the crew is told, nothing else opens it.
bool transferOpenerFailed(const QString &path)
{
    // Only the file name goes to the log, not the folder it lies in.
    OVLog::info(QStringLiteral("Transfer area: %1 could not be opened in the app").arg(QFileInfo(path).fileName()));
    OVUIUtilities::showAlertWithTitle(OVLocalizedString("Error"), OVLocalizedString("Document cannot be opened"));
    return true;
}

// The folder an HTML zip or a book is expanded into, emptied when the file is newer than the
// expansion (a file received again under the same name), so that its own pages are shown.
QString transferOpenerFreshExpandFolder(const QString &path)
{
    // Returns the path whether or not the folder exists; nothing is created here. An expansion
    // last modified at 10:00 is removed for a file modified at 10:05 and kept for one modified at
    // 09:55 or at exactly 10:00.
    const QString folder = OVTransferAreaPresenters::expandFolderForFile(path);
    const QFileInfo expansion(folder);
    if (expansion.isSymLink() || (expansion.exists() && !expansion.isDir())) {
        // A link or plain file in the folder's place is removed itself; a link is not followed, so
        // what it points to stays untouched.
        QFile::remove(folder);
    } else if (expansion.isDir() && QFileInfo(path).lastModified() > expansion.lastModified()) {
        if (!QDir(folder).removeRecursively())
            OVLog::info(QStringLiteral("Transfer area: the old expansion of %1 could not be removed").arg(QFileInfo(path).fileName()));
    }
    return folder;
}


// A PDF opens in the tabbed viewer: the tabs left open last time, this file's tab shown.
bool transferOpenerOpenPDF(OVNavigationController *navigation, const QString &path)
{
    // The shared pointer takes ownership at once, so the early return below frees the document,
    // and the tabbed viewer can share it afterwards.
    std::shared_ptr<PVDocument> document(PVDocument::documentWithURL(QUrl::fromLocalFile(path)));
    // A damaged or truncated file would open to an empty reader: the crew is told instead. A locked
    // one has no pages until it is unlocked: the reader asks for its password.
    if (!document || (!document->isValid() && !document->isLocked()))
        return transferOpenerFailed(path);
    // Set before the merge, so this document already carries its file name when it joins the tabs
    // and the loop below leaves it alone.
    document->setTitle(QFileInfo(path).fileName());
    auto *reader = new PVViewController;
    reader->setObjectName(QStringLiteral("transferPDFReader"));
    auto *tabbed = new OVTabbedDocumentViewController(reader);
    tabbed->setObjectName(QStringLiteral("transferTabbedViewer"));
    tabbed->restoreStateAndMergeWithDocuments({document});
    // The tabs left open are named as this one is: by their file names.
    bool renamed = false;
    for (const std::shared_ptr<PVDocument> &open : tabbed->documents()) {
        // A title of spaces counts as empty: a restored tab titled "  " for Manual.pdf becomes
        // "Manual.pdf". A real title is kept, and a document without a local file has no file name
        // to borrow.
        if (open->title().trimmed().isEmpty() && open->fileURL().isLocalFile()) {
            open->setTitle(open->fileURL().fileName());
            renamed = true;
        }
    }
    // Skipped when no title changed. After a reload the current document is selected again,
    // without animation, so that the bar and the shown page agree.
    if (renamed) {
        tabbed->tabBar()->reloadData();
        tabbed->selectCurrentDocumentInTabBarAnimated(false, false);
    }
    tabbed->setWindowTitle(QFileInfo(path).fileName());
    transferOpenerPush(navigation, tabbed);
    return true;
}

// An HTML zip expands beside itself on a worker, behind the overlay; its viewer comes after.
void transferOpenerOpenHTMLZip(QWidget *presenter, const QString &path)
{
    using Contents = std::optional<OVXMLDocumentSplitViewController::Contents>;
    // The result is optional: an empty one is how the worker reports that the zip could not be
    // prepared.
    OVBackgroundWork::run<Contents>(
        presenter, OVLocalizedString("Opening document"),
        [path](const OVBackgroundWork::Progress &progress) {
            // The folder argument is evaluated before prepare is entered, so a stale expansion is
            // already gone when the new one is read or written. Both steps touch the disk and
            // therefore stay on the worker.
            return OVXMLDocumentSplitViewController::prepare(path, transferOpenerFreshExpandFolder(path), progress);
        },
        [presenter = QPointer<QWidget>(presenter), path](const Contents &contents) {
            // The weak pointer reads as null once the presenter is destroyed; the walk then finds
            // no stack and no viewer is built.
            OVNavigationController *navigation = OVTransferAreaPresenters::navigationControllerOf(presenter);
            if (!contents || !navigation) {
                transferOpenerFailed(path);
                return;
            }
            // Widgets may be created only on the GUI thread, which is why the worker hands over
            // contents and the viewer is made here.
            auto *viewer = new OVXMLDocumentSplitViewController(*contents);
            viewer->setObjectName(QStringLiteral("transferHTMLZipViewer"));
            transferOpenerPush(navigation, viewer);
        });
}

// A book opens in the ePub reader, which unpacks it beside itself (an expansion older than the
// file is cleared first, on a worker) and tells the crew itself when it cannot be read.
void transferOpenerOpenBook(QWidget *presenter, const QString &path)
{
    // The worker only clears an outdated expansion and returns the folder's path; the book itself
    // is first read by the reader in the completion.
    OVBackgroundWork::run<QString>(
        presenter, OVLocalizedString("Opening book"), [path](const OVBackgroundWork::Progress &) { return transferOpenerFreshExpandFolder(path); },
        [presenter = QPointer<QWidget>(presenter), path](const QString &folder) {
            OVNavigationController *navigation = OVTransferAreaPresenters::navigationControllerOf(presenter);
            // A missing stack says nothing about the book, so this ends quietly, without the
            // damaged-document alert.
            if (!navigation)
                return;
            // The split view hides the stack's bar under its own; the reader needs it.
            navigation->setNavigationBarHidden(false);
            // The reader owns its entry from here.
            auto *reader = new OVBookReader;
            reader->openReader(path, folder, navigation, false, true);
        });
}

// The eForm page of an archive opened from the transfer area: its cancel (and the save that packs
// the archive back) takes the page off the stack.
class TransferOpenerEFormDelegate : public QObject, public OVEFormsWebFormDelegate
{
public:
    // Being a child of the screen, the delegate is destroyed along with it and needs no other
    // owner.
    explicit TransferOpenerEFormDelegate(OVEFormsWebFormViewController *screen) : QObject(screen) {}
    void eFormsWebForm(OVEFormsWebFormViewController *controller, unsigned action) override
    {
        if (action != OVEFormActionCancel)
            return;
        OVNavigationController *navigation = OVNavigationController::navigationControllerOf(controller);
        // Pops only while the form is on top; if another screen had been pushed over it, the pop
        // would take that one instead.
        if (navigation && navigation->topViewController() == controller) {
            // Deletion is deferred because this call arrives from the form itself: deleting it
            // here would destroy both the caller and this delegate, its child, while they are
            // still running.
            if (QWidget *popped = navigation->popViewControllerAnimated(true))
                popped->deleteLater();
        }
    }
};

// The eForm archive is unpacked afresh into Documents/"Extracted"/<name>, the one eForm being
// worked on from the transfer area; an earlier one's folder goes first.
void transferOpenerOpenEForm(QWidget *presenter, const QString &path)
{
    // The worker deletes this whole folder before unpacking, so nothing that must outlast the next
    // eForm may be kept in it.
    const QString workRoot = QDir(OVPathUtilities::applicationDocumentsFolderPath()).filePath(QStringLiteral("Extracted"));
    // Only the last suffix is dropped, so an archive named Report.v2 plus its extension unpacks
    // into a folder called Report.v2.
    const QString formFolder = QDir(workRoot).filePath(QFileInfo(path).completeBaseName());
    OVBackgroundWork::run<bool>(
        presenter, OVLocalizedString("Opening eForm"),
        [path, workRoot, formFolder](const OVBackgroundWork::Progress &progress) {
            // Whatever holds the name is cleared first. A link or plain file is removed as a
            // single entry, so a link's target survives; a real folder goes with its contents. If
            // that fails the job stops, rather than mixing two forms.
            const QFileInfo existing(workRoot);
            if (existing.isSymLink() || existing.isFile())
                QFile::remove(workRoot);
            else if (existing.exists() && !QDir(workRoot).removeRecursively())
                return false;
            if (!QDir().mkpath(workRoot))
                return false;
            OVError error;
            if (!OVZipArchive::unzipFile(path, formFolder, &error, progress)) {
                OVLog::info(QStringLiteral("Transfer area: the eForm %1 cannot be unpacked: %2").arg(QFileInfo(path).fileName(), error.text()));
                // A failed unpacking can leave some files behind; removing the work folder keeps a
                // partial form from lingering there.
                QDir(workRoot).removeRecursively();
                return false;
            }
            return true;
        },
        [presenter = QPointer<QWidget>(presenter), path, formFolder](const bool &unpacked) {
            OVNavigationController *navigation = OVTransferAreaPresenters::navigationControllerOf(presenter);
            if (!unpacked || !navigation) {
                transferOpenerFailed(path);
                return;
            }
            // The script handler, script and style sheet are put in place after unpacking, which
            // would fail to find its folder emptied otherwise, and before the screen learns the
            // path, so that they are there when the page is loaded.
            OVResourceHelper::copyOrvantaJSHandlerToFolder(formFolder);
            OVResourceHelper::copyOrvantaJSToFolder(formFolder);
            OVResourceHelper::generateOrvantaCSSInFolder(formFolder);
            auto *screen = new OVEFormsWebFormViewController;
            screen->setObjectName(QStringLiteral("transferEFormPage"));
            screen->setDelegate(new TransferOpenerEFormDelegate(screen));
            screen->setPathToERPFolderInTransfer(formFolder);
            transferOpenerPush(navigation, screen);
        });
}

// A backup puts the whole Documents folder back as it was packed: asked first, then restored
// under the overlay, and the result told.
void transferOpenerRestoreBackup(QWidget *presenter, const QString &path)
{
    // The alert is answered at some later time, when the presenter may already be gone; the
    // restore is then not started, as the overlay would have nothing to cover.
    const QPointer<QWidget> guard(presenter);
    OVUIUtilities::showAlertWithTitle(
        OVLocalizedString("Backup File"), OVLocalizedString("Backup file will be restored now."),
        {OVAlertAction::actionWithTitle(OVLocalizedString("Cancel"), OVAlertAction::Style::Cancel),
         OVAlertAction::actionWithTitle(OVLocalizedString("Restore"), OVAlertAction::Style::Default, [guard, path] {
             if (!guard)
                 return;
             // Carries the error's text out of the worker, since the error object itself is local
             // to it and ends with it.
             struct Outcome
             {
                 bool restored = false;
                 QString problem;
             };
             OVBackgroundWork::run<Outcome>(
                 guard, OVLocalizedString("Restoring backup"),
                 [path](const OVBackgroundWork::Progress &progress) {
                     OVError error;
                     const bool restored = OVTransferURLHandler::restoreBackup(path, &error, progress);
                     return Outcome{restored, error.text()};
                 },
                 [](const Outcome &outcome) {
                     // Uses nothing of the presenter, so the result is told even if the screen
                     // that started the restore has closed meanwhile.
                     if (outcome.restored) {
                         OVUIUtilities::showAlertWithTitle(OVLocalizedString("Backup File"), OVLocalizedString("The backup has been restored."));
                     } else {
                         OVLog::info(QStringLiteral("Transfer area: the backup could not be restored: ") + outcome.problem);
                         OVUIUtilities::showAlertWithTitle(OVLocalizedString("Backup File"),
                                                           OVLocalizedString("The backup could not be restored:") + QLatin1Char(' ')
                                                               + outcome.problem);
                     }
                 });
         })});
}

// A flight-folder package goes to the briefings, when the crew has that module.
void transferOpenerImportEFF(const QString &path)
{
    // Checked before asking, so the crew is not offered an import that has nowhere to go. The
    // lookup may give null, and a module that exists but is switched off is refused in the same
    // way.
    OVModule *briefings = OVModuleManager::sharedModuleManager()->moduleByName(QStringLiteral("moduleBriefing"));
    if (!briefings || !briefings->isEnabled()) {
        OVUIUtilities::showAlertWithTitle(OVLocalizedString("Error"), OVLocalizedString("Briefing module is disabled"));
        return;
    }
    OVUIUtilities::showAlertWithTitle(
        OVLocalizedString("EFF import"), OVLocalizedString("EFF file will be imported into Briefing module"),
        {OVAlertAction::actionWithTitle(OVLocalizedString("Import"), OVAlertAction::Style::Default,
                                        [path] {
                                            // A briefing means success, whatever the error holds.
                                            // Without one, the error's own text is shown if it has
                                            // any; a missing error or an empty text falls back to
                                            // the general message, so the alert is never blank.
                                            OVBriefingImporter::importBriefingFromTransferAtPath(path, [](Briefing *briefing, std::optional<OVError> error) {
                                                if (briefing)
                                                    OVUIUtilities::showAlertWithTitle(
                                                        OVLocalizedString("Success"),
                                                        OVLocalizedString("Briefing %1 has been successfully imported").arg(briefing->displayName()));
                                                else if (error && !error->text().isEmpty())
                                                    OVUIUtilities::showAlertWithTitle(OVLocalizedString("Error"), error->text());
                                                else
                                                    OVUIUtilities::showAlertWithTitle(OVLocalizedString("Error"),
                                                                                      OVLocalizedString("Briefing could not be imported"));
                                            });
                                        }),
         OVAlertAction::actionWithTitle(OVLocalizedString("Cancel"), OVAlertAction::Style::Cancel)});
}

} // namespace

namespace OVTransferAreaPresenters {

// The nearest match wins, starting with the presenter itself. A split view without a stack does
// not end the search, which goes on to its parents. A null presenter gives null.
OVNavigationController *navigationControllerOf(QWidget *presenter)
{
    for (QWidget *widget = presenter; widget; widget = widget->parentWidget()) {
        if (auto *split = qobject_cast<OVCustomSplitViewController *>(widget))
            if (OVNavigationController *navigation = split->splitViewNavigationController())
                return navigation;
        if (auto *navigation = qobject_cast<OVNavigationController *>(widget))
            return navigation;
    }
    return nullptr;
}

void showPeerStorePeers(QWidget *presenter)
{
    if (OVNavigationController *navigation = navigationControllerOf(presenter)) {
        // The stack's bar carries the way back, so it is shown before the push. Without a stack
        // the call does nothing.
        navigation->setNavigationBarHidden(false);
        navigation->pushViewController(new OVPeerStorePeersTableViewController, true);
    }
}

void showBackup(QWidget *presenter)
{
    auto *backup = new OVBackupViewController;
    backup->setObjectName(QStringLiteral("transferBackupScreen"));
    // Shown as a sheet over the presenter, so unlike the pushed screens it needs no navigation
    // stack.
    OVUIUtilities::showControllerAsFormSheet(backup, presenter);
}

QString expandFolderForFile(const QString &path)
{
    const QFileInfo info(path);
    // The leading dot hides the folder in Unix-style listings, and only the last suffix is
    // dropped: Manual.v2.zip expands into .Manual.v2 in the same directory.
    return info.dir().filePath(QLatin1Char('.') + info.completeBaseName());
}

// Goes by the file name's extension, not by the contents, so a damaged file still gets its viewer
// here and is found out only on opening. A folder or a missing file gives None, even when its name
// ends in .pdf.
Viewer viewerForFile(const QString &path)
{
    const QFileInfo info(path);
    if (!info.isFile())
        return Viewer::None;
    const QString uti = OVDocumentTypes::utiForFileExtension(info.suffix());
    if (uti.compare(QLatin1String("public.pdf"), Qt::CaseInsensitive) == 0 || uti.compare(QLatin1String("com.adobe.pdf"), Qt::CaseInsensitive) == 0)
        return Viewer::PDF;
    if (uti.compare(QLatin1String("org.idpf.epub-container"), Qt::CaseInsensitive) == 0)
        return Viewer::Book;
    if (uti.compare(QLatin1String("public.zip-archive"), Qt::CaseInsensitive) == 0)
        return Viewer::HTMLZip;
    if (uti.compare(OVDocumentTypes::backupPackageUTI(), Qt::CaseInsensitive) == 0)
        return Viewer::Backup;
    if (uti.compare(QLatin1String("public.erp-archive"), Qt::CaseInsensitive) == 0)
        return Viewer::EForm;
    if (uti.compare(OVDocumentTypes::electronicFlightFolderUTI(), Qt::CaseInsensitive) == 0)
        return Viewer::FlightFolder;
    // Pictures are recognised only when the extension has no type in the table; a file with a
    // known type that matched nothing above ends as None, even if it is an image.
    if (uti.isEmpty() && PVFilePreviewController::kindOfFile(path) == PVFilePreviewController::Kind::Image)
        return Viewer::Picture;
    return Viewer::None;
}

// True means the file has been taken on, not that it is on screen: the worker-based cases return
// before their work is done, and a damaged PDF also returns true because the crew has already been
// told. False means no such file, or no stack to show it on.
bool openFile(QWidget *presenter, const QString &path)
{
    const Viewer viewer = viewerForFile(path);
    // None covers both a missing file and an existing one without a viewer of its own; this test
    // separates them, and the latter goes on to the web preview.
    if (viewer == Viewer::None && !QFileInfo(path).isFile())
        return false;
    OVNavigationController *navigation = navigationControllerOf(presenter);
    if (!navigation) {
        OVLog::error(QStringLiteral("Transfer area: no navigation controller to open %1 on").arg(QFileInfo(path).fileName()));
        return false;
    }
    const QString name = QFileInfo(path).fileName();
    switch (viewer) {
    case Viewer::PDF:
        return transferOpenerOpenPDF(navigation, path);
    case Viewer::Picture: {
        auto *preview = new PVFilePreviewController;
        preview->setObjectName(QStringLiteral("transferPicturePreview"));
        preview->setPreviewURL(QUrl::fromLocalFile(path));
        transferOpenerPush(navigation, preview);
        return true;
    }
    case Viewer::HTMLZip:
        // This and the other worker-based cases get the presenter rather than the stack found
        // above, which might be gone by the time their work ends.
        transferOpenerOpenHTMLZip(presenter, path);
        return true;
    case Viewer::Book:
        transferOpenerOpenBook(presenter, path);
        return true;
    case Viewer::Backup:
        transferOpenerRestoreBackup(presenter, path);
        return true;
    case Viewer::EForm:
        transferOpenerOpenEForm(presenter, path);
        return true;
    case Viewer::FlightFolder:
        transferOpenerImportEFF(path);
        return true;
    case Viewer::None: {
        auto *preview = new OVWebPreviewController(QUrl::fromLocalFile(path));
        preview->setObjectName(QStringLiteral("transferWebPreview"));
        transferOpenerPush(navigation, preview);
        return true;
    }
    }
    // Every case above returns, so only a value outside the listed ones would arrive here.
    return false;
}

}

#include "appcore/OVTransferAreaPresenters.h"

#include "core/OVDocumentTypes.h"
#include "core/OVLocalized.h"
#include "epub/model/BREpubParser.h"
#include "pdf/PVDocument.h"
#include "pdf/ui/Controller/PVFilePreviewController.h"
#include "pdf/ui/Controller/PVViewController.h"
#include "platform/logging/OVLog.h"
#include "store/OVPeerStoreManager.h"
#include "store/screens/OVPeerStorePeersTableViewController.h"
#include "transfer/area/OVTransferAreaHooks.h"
#include "ui/OVCustomSplitViewController.h"
#include "ui/OVNavigationController.h"
#include "ui/OVUIUtilities.h"
#include "viewers/HTMLZip/OVHTMLZipManager.h"
#include "viewers/screens/OVLocalPageViewController.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

#include <algorithm>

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
    OVLog::info(QStringLiteral("Transfer area: %1 could not be opened in the app").arg(QFileInfo(path).fileName()));
    OVUIUtilities::showAlertWithTitle(OVLocalizedString("Error"), OVLocalizedString("Document cannot be opened"));
    return true;
}

// The first page of the expanded HTML-zip document: its index file, else the first HTML file of
// its table of contents' folder in name order.
QString transferOpenerHTMLZipPage(const OVHTMLZipManager &manager)
{
    const QDir folder(manager.expandFolderPath());
    if (!manager.indexFile().isEmpty()) {
        const QString index = folder.filePath(manager.htmlFileMap().value(manager.indexFile().toLower(), manager.indexFile()).toString());
        if (QFileInfo(index).isFile())
            return index;
    }
    QStringList pages;
    QDirIterator it(manager.expandFolderPath(), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        if (OVHTMLZipManager::isHTMLFileName(file))
            pages << file;
    }
    std::sort(pages.begin(), pages.end());
    return pages.value(0);
}

// The folder an HTML zip or a book is expanded into, emptied when the file is newer than the
// expansion (a file received again under the same name), so that its own pages are shown.
QString transferOpenerFreshExpandFolder(const QString &path)
{
    const QString folder = OVTransferAreaPresenters::expandFolderForFile(path);
    const QFileInfo expansion(folder);
    if (expansion.isSymLink() || (expansion.exists() && !expansion.isDir())) {
        QFile::remove(folder);
    } else if (expansion.isDir() && QFileInfo(path).lastModified() > expansion.lastModified()) {
        if (!QDir(folder).removeRecursively())
            OVLog::info(QStringLiteral("Transfer area: the old expansion of %1 could not be removed").arg(QFileInfo(path).fileName()));
    }
    return folder;
}

} // namespace

namespace OVTransferAreaPresenters {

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

QString expandFolderForFile(const QString &path)
{
    const QFileInfo info(path);
    return info.dir().filePath(QLatin1Char('.') + info.completeBaseName());
}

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
    if (uti.isEmpty() && PVFilePreviewController::kindOfFile(path) == PVFilePreviewController::Kind::Image)
        return Viewer::Picture;
    return Viewer::None;
}

bool openFile(QWidget *presenter, const QString &path)
{
    const Viewer viewer = viewerForFile(path);
    if (viewer == Viewer::None)
        return false;
    OVNavigationController *navigation = navigationControllerOf(presenter);
    if (!navigation) {
        OVLog::error(QStringLiteral("Transfer area: no navigation controller to open %1 on").arg(QFileInfo(path).fileName()));
        return false;
    }
    const QString name = QFileInfo(path).fileName();
    switch (viewer) {
    case Viewer::PDF: {
        std::shared_ptr<PVDocument> document(PVDocument::documentWithURL(QUrl::fromLocalFile(path)));
        if (!document)
            return transferOpenerFailed(path);
        auto *reader = new PVViewController(document);
        reader->setObjectName(QStringLiteral("transferPDFReader"));
        reader->setWindowTitle(name);
        transferOpenerPush(navigation, reader);
        return true;
    }
    case Viewer::Picture: {
        auto *preview = new PVFilePreviewController;
        preview->setObjectName(QStringLiteral("transferPicturePreview"));
        preview->setPreviewURL(QUrl::fromLocalFile(path));
        transferOpenerPush(navigation, preview);
        return true;
    }
    case Viewer::HTMLZip: {
        OVHTMLZipManager manager(path, transferOpenerFreshExpandFolder(path));
        if (!manager.prepareHTMLZipSynchronously())
            return transferOpenerFailed(path);
        const QString page = transferOpenerHTMLZipPage(manager);
        if (page.isEmpty())
            return transferOpenerFailed(path);
        const QString title = manager.displayName().isEmpty() ? name : manager.displayName();
        transferOpenerPush(navigation, new OVLocalPageViewController(manager.expandFolderPath(), page, title));
        return true;
    }
    case Viewer::Book: {
        BREpubParser parser;
        OVError error;
        const BRBookRef book = parser.readEpub(path, false, transferOpenerFreshExpandFolder(path), &error);
        if (!book) {
            OVLog::info(QStringLiteral("Transfer area: the book %1 cannot be read: %2").arg(name, error.text()));
            return transferOpenerFailed(path);
        }
        QString page;
        for (const Spine &item : book->spine.spineReferences) {
            if (item.resource && item.resource->fullHref && QFileInfo(*item.resource->fullHref).isFile()) {
                page = *item.resource->fullHref;
                break;
            }
        }
        if (page.isEmpty())
            return transferOpenerFailed(path);
        transferOpenerPush(navigation, new OVLocalPageViewController(parser.bookBasePath(), page, book->title().value_or(name)));
        return true;
    }
    case Viewer::None:
        break;
    }
    return false;
}

void install()
{
    OVTransferAreaHooks &hooks = OVTransferAreaHooks::shared();
    hooks.openFileInApp = [](QWidget *presenter, const QString &path) { return openFile(presenter, path); };
    hooks.isPeerStoreConnected = [] { return OVPeerStoreManager::shared()->peerStoreIsConnected(); };
    hooks.showPeerStorePeers = [](QWidget *presenter) {
        if (OVNavigationController *navigation = navigationControllerOf(presenter))
            transferOpenerPush(navigation, new OVPeerStorePeersTableViewController);
    };
}

}

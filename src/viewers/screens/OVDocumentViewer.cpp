#include "viewers/screens/OVDocumentViewer.h"

#include "core/OVLocalized.h"
#include "model/Document.h"
#include "model/DocumentVersion.h"
#include "model/Favorite.h"
#include "pdf/ui/Controller/PVViewController.h"
#include "platform/application/OVURLOpener.h"
#include "platform/foundation/OVClock.h"
#include "platform/foundation/OVMainThread.h"
#include "platform/logging/OVLog.h"
#include "platform/store/OVManagedObjectContext.h"
#include "ui/OVNavigationController.h"
#include "ui/OVUIUtilities.h"
#include "viewers/OVPDFDocument.h"

#include <QFileInfo>

namespace {
OVDocumentViewer::ExternalOpener &viewerExternalOpener()
{
    static OVDocumentViewer::ExternalOpener opener;
    return opener;
}
} // namespace

void OVDocumentViewer::setExternalOpener(ExternalOpener opener) { viewerExternalOpener() = std::move(opener); }

OVDocumentViewer::OVDocumentViewer(QObject *parent) : QObject(parent) { OV_ASSERT_MAIN_THREAD(); }

OVDocumentViewer::~OVDocumentViewer() = default;

QString OVDocumentViewer::appTypeForDocument(Document *document) { return document ? document->appType() : QString(); }

void OVDocumentViewer::changeTimeStampForVersion(DocumentVersion *version)
{
    Document *document = version ? version->document() : nullptr;
    if (!document)
        return;
    Favorite *favorite = document->favorite() ? document->favorite() : document->insertFavorite();
    if (!favorite)
        return;
    favorite->setLastOpened(OVClock::now());
    OVManagedObjectContext *context = document->managedObjectContext();
    if (!context || !context->hasChanges())
        return;
    OVError error;
    if (!context->save(&error))
        OVLog::error(QStringLiteral("The opening of document %1 could not be recorded: %2").arg(document->fileID(), error.description()));
}

bool OVDocumentViewer::hasFileOrAlert(DocumentVersion *version)
{
    if (!version || !version->document()) {
        OVLog::error(QStringLiteral("No document version to open"));
        return false;
    }
    const QString path = version->filePath();
    if (version->isDownloaded().toBool() && !path.isEmpty() && QFileInfo(path).isFile())
        return true;
    // Marked downloaded in the store, but the file is not (or no longer) on the device.
    OVLog::error(QStringLiteral("Document %1 cannot be opened: its file is not on the device").arg(version->document()->fileID()));
    OVUIUtilities::showAlertWithTitle(OVLocalizedString("Error"), OVLocalizedString("Document cannot be opened, it has to be downloaded first"));
    return false;
}

bool OVDocumentViewer::pushReader(PVViewController *reader, OVNavigationController *navigationController)
{
    // One reader at a time: a new opening replaces the one still open.
    if (m_reader)
        closeDocument();
    m_reader = reader;
    m_readerNavigation = navigationController;
    // The module's root hides the stack's bar under its own; the reader needs it for the way back.
    navigationController->setNavigationBarHidden(false);
    if (m_delegate)
        m_delegate->documentViewerWillOpenFullScreen(this, true);
    navigationController->pushViewController(reader, true);
    if (m_delegate)
        m_delegate->documentViewerDidOpenFullScreen(this, true);
    return true;
}

bool OVDocumentViewer::openVersion(DocumentVersion *version, OVNavigationController *navigationController, QWidget *view,
                                   const QString &searchText, const QString &chapterName, const QString &chapterId,
                                   const QString &chapterFileName)
{
    OV_ASSERT_MAIN_THREAD();
    Q_UNUSED(view);
    if (!hasFileOrAlert(version))
        return false;
    if (!searchText.isEmpty())
        m_searchText = searchText;
    m_chapterName = chapterName;
    m_chapterId = chapterId;
    m_chapterFileName = chapterFileName;
    Document *document = version->document();
    if (document->isPDF())
        return openVersionWithZAZUVEda(version, 0, navigationController);

    const QString path = version->filePath();
    const auto &opener = viewerExternalOpener();
    const bool opened = opener ? opener(path) : OVURLOpener::openFile(path);
    if (!opened) {
        OVLog::error(QStringLiteral("Document %1 (%2) has no application to open it").arg(document->fileID(), document->fileName()));
        OVUIUtilities::showAlertWithTitle(OVLocalizedString("Error"), OVLocalizedString("Document cannot be opened"));
        return false;
    }
    m_searchText.clear();
    changeTimeStampForVersion(version);
    Q_EMIT versionOpened(version, false);
    return true;
}

bool OVDocumentViewer::openVersionWithZAZUVEda(DocumentVersion *version, quint64 page, OVNavigationController *navigationController)
{
    OV_ASSERT_MAIN_THREAD();
    if (!hasFileOrAlert(version))
        return false;
    if (!navigationController) {
        OVLog::error(QStringLiteral("No navigation controller to show the PDF reader on"));
        return false;
    }
    auto document = std::make_shared<OVPDFDocument>(version);
    auto *reader = new PVViewController(document);
    reader->setObjectName(QStringLiteral("documentReader"));
    reader->setWindowTitle(version->document()->displayName());
    if (page > 0 && page < document->pageCount())
        reader->setPage(page);
    pushReader(reader, navigationController);
    m_searchText.clear();
    changeTimeStampForVersion(version);
    Q_EMIT versionOpened(version, true);
    return true;
}

PVViewController *OVDocumentViewer::openZAZUVEdaWithController(OVNavigationController *navigationController)
{
    OV_ASSERT_MAIN_THREAD();
    if (!navigationController)
        return nullptr;
    auto *reader = new PVViewController;
    reader->setObjectName(QStringLiteral("documentReader"));
    pushReader(reader, navigationController);
    return reader;
}

PVViewController *OVDocumentViewer::pdfController() const { return m_reader; }

bool OVDocumentViewer::isPDFViewerVisible() const { return m_reader && m_reader->isVisible(); }

void OVDocumentViewer::closeDocument()
{
    if (!m_reader)
        return;
    QPointer<PVViewController> reader = m_reader;
    QPointer<OVNavigationController> navigation = m_readerNavigation;
    m_reader.clear();
    m_readerNavigation.clear();
    if (m_delegate)
        m_delegate->documentViewerWillCloseFullScreen(this, true);
    if (navigation && navigation->viewControllers().contains(reader.data())) {
        // Screens pushed above the reader go with it.
        while (navigation->topViewController() != reader.data())
            if (QWidget *above = navigation->popViewControllerAnimated(false))
                above->deleteLater();
        navigation->popViewControllerAnimated(true);
    }
    if (reader)
        reader->deleteLater();
    if (m_delegate)
        m_delegate->documentViewerDidCloseFullScreen(this, true);
}

void OVDocumentViewer::resetViewer()
{
    m_searchText.clear();
    m_chapterName.clear();
    m_chapterId.clear();
    m_chapterFileName.clear();
    if (m_reader && (!m_readerNavigation || !m_readerNavigation->viewControllers().contains(m_reader.data()))) {
        // The crew went back from the reader: it is no longer open.
        m_reader->deleteLater();
        m_reader.clear();
        m_readerNavigation.clear();
    }
}

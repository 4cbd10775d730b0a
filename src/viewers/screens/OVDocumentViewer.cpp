#include "viewers/screens/OVDocumentViewer.h"

#include "core/OVLocalized.h"
#include "model/CoreDataHelper.h"
#include "model/Document.h"
#include "model/DocumentVersion.h"
#include "model/Favorite.h"
#include "pdf/PVGlobals.h"
#include "pdfreader/Controller/PVViewController.h"
#include "pdfreader/PVAnnotationBarButtonItem.h"
#include "pdfreader/PVActionSheet.h"
#include "platform/application/OVURLOpener.h"
#include "platform/foundation/OVClock.h"
#include "platform/foundation/OVMainThread.h"
#include "platform/foundation/OVSeams.h"
#include "platform/logging/OVLog.h"
#include "platform/store/OVManagedObjectContext.h"
#include "ui/OVAlertController.h"
#include "ui/OVBackgroundWork.h"
#include "platform/foundation/OVNotificationCenter.h"
#include "ui/OVNavigationController.h"
#include "ui/OVThemeManager.h"
#include "ui/OVUITheme.h"
#include "ui/OVUIUtilities.h"
#include "viewers/OVPDFDocument.h"
#include "viewers/screens/OVXMLDocumentSplitViewController.h"

#include <QAction>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QLabel>

namespace {

// What the reader opened without a document shows: what belongs there and how a document gets
// there, in the theme's text colour, over the middle of the reader until a document is in it.
class OVEmptyReaderNote : public QLabel
{
public:
    explicit OVEmptyReaderNote(PVViewController *reader)
        : QLabel(OVLocalizedString("No document is open.") + QStringLiteral("\n\n")
                     + OVLocalizedString("Documents from the Library, a search, a link or the Transfer Area open here."),
                 reader),
          m_reader(reader)
    {
        setObjectName(QStringLiteral("emptyReaderNote"));
        // Laid over the reader's empty page on purpose.
        setProperty("ovOverlay", true);
        setAlignment(Qt::AlignCenter);
        setWordWrap(true);
        setTextFormat(Qt::PlainText);
        QFont face = font();
        face.setPixelSize(17);
        setFont(face);
        applyTheme();
        OVNotificationCenter::defaultCenter()->addObserver(this, OVThemeManager::colorSchemaChangedNotification(),
                                                           [this](const OVNotification &) { applyTheme(); });
        QObject::connect(reader, &PVViewController::pageChanged, this, [this] { follow(); });
        reader->installEventFilter(this);
        follow();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_reader && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
            follow();
        return QLabel::eventFilter(watched, event);
    }

private:
    void follow()
    {
        setVisible(!m_reader->document());
        const int side = qMin(520, m_reader->width() - 48);
        setGeometry((m_reader->width() - side) / 2, m_reader->height() / 3, qMax(0, side), heightForWidth(qMax(0, side)));
        raise();
    }
    void applyTheme()
    {
        const OVUITheme *theme = OVThemeManager::sharedThemeManager()->currentTheme();
        QPalette colours = palette();
        if (theme)
            colours.setColor(QPalette::WindowText, theme->colorForName(QStringLiteral("textColor")));
        setPalette(colours);
    }

    PVViewController *m_reader;
};

OVDocumentViewer::BookOpener &viewerBookOpener()
{
    static OVDocumentViewer::BookOpener opener;
    return opener;
}

bool isBookDocument(Document *document)
{
    return document && document->appType().compare(QLatin1String("epub"), Qt::CaseInsensitive) == 0;
}

bool isHTMLZipDocument(Document *document)
{
    return document && document->appType().compare(QLatin1String("htmlzip"), Qt::CaseInsensitive) == 0;
}

// The private folder a version's archive is expanded into: its working folder, else (a version
// without a file hash) a hidden folder beside its file. An expansion that a stop cut short (its
// table of contents, written last, is missing) is cleared so that it is made anew.
QString viewerExpandFolder(DocumentVersion *version)
{
    QString folder = version->workingFolder().toLocalFile();
    if (folder.isEmpty()) {
        const QFileInfo file(version->filePath());
        folder = file.dir().filePath(QLatin1Char('.') + file.completeBaseName());
    }
    const QFileInfo expansion(folder);
    if (expansion.isSymLink() || (expansion.exists() && !expansion.isDir()))
        QFile::remove(folder);
    else if (expansion.isDir() && !QFileInfo::exists(QDir(folder).filePath(QStringLiteral("OVTOC.xml"))))
        QDir(folder).removeRecursively();
    QDir().mkpath(QFileInfo(folder).absolutePath());
    return folder;
}
} // namespace

void OVDocumentViewer::setBookOpener(BookOpener opener) { viewerBookOpener() = std::move(opener); }

bool OVDocumentViewer::hasBookOpener() { return bool(viewerBookOpener()); }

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
    if (isBookDocument(document) && hasBookOpener())
        return openBook(version, navigationController);
    if (isHTMLZipDocument(document))
        return openHTMLZip(version, navigationController);

    const QString path = version->filePath();
    // Any other kind goes to the desktop's application for it.
    if (!OVURLOpener::openFile(path)) {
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
    // A damaged or truncated file would open to an empty reader: the crew is told instead. A locked
    // one has no pages until it is unlocked: the reader asks for its password.
    if (!document->isValid() && !document->isLocked()) {
        OVLog::error(QStringLiteral("Document %1 cannot be opened: its file is not a readable PDF").arg(version->document()->fileID()));
        OVUIUtilities::showAlertWithTitle(OVLocalizedString("Error"), OVLocalizedString("Document cannot be opened"));
        return false;
    }
    auto *reader = new PVViewController(document);
    reader->setObjectName(QStringLiteral("documentReader"));
    reader->setWindowTitle(version->document()->displayName());
    installAnnotationButton(reader);
    if (page > 0 && page < document->pageCount())
        reader->setPage(page);
    pushReader(reader, navigationController);
    m_searchText.clear();
    changeTimeStampForVersion(version);
    Q_EMIT versionOpened(version, true);
    return true;
}

bool OVDocumentViewer::openHTMLZip(DocumentVersion *version, OVNavigationController *navigationController)
{
    Document *document = version->document();
    if (!navigationController) {
        OVLog::error(QStringLiteral("No navigation controller to show the HTML document on"));
        return false;
    }
    // The archive expands into the version's own folder on a worker, behind the overlay; the
    // viewer reads that folder and nothing else.
    using Contents = std::optional<OVXMLDocumentSplitViewController::Contents>;
    const QString zipPath = version->filePath();
    const QString folder = viewerExpandFolder(version);
    const QString fileID = document->fileID();
    const QString title = document->displayName();
    const QString versionID = version->ovUIID();
    OVManagedObjectContext *context = version->managedObjectContext();
    QPointer<OVDocumentViewer> self(this);
    QPointer<OVNavigationController> navigation(navigationController);
    m_searchText.clear();
    OVBackgroundWork::run<Contents>(
        navigationController, OVLocalizedString("Opening document"),
        [zipPath, folder](const OVBackgroundWork::Progress &progress) {
            return OVXMLDocumentSplitViewController::prepare(zipPath, folder, progress);
        },
        [self, navigation, fileID, title, versionID, context](const Contents &contents) {
            if (!self || !navigation)
                return;
            if (!contents) {
                OVLog::error(QStringLiteral("Document %1 cannot be opened: its archive holds no readable page").arg(fileID));
                OVUIUtilities::showAlertWithTitle(OVLocalizedString("Error"), OVLocalizedString("Document cannot be opened"));
                return;
            }
            OVXMLDocumentSplitViewController::Contents shown = *contents;
            if (!title.isEmpty())
                shown.title = title;
            auto *viewer = new OVXMLDocumentSplitViewController(shown);
            viewer->setObjectName(QStringLiteral("documentHTMLZipViewer"));
            viewer->setWindowTitle(shown.title);
            // The module's root hides the stack's bar under its own; the viewer needs it for the way back.
            navigation->setNavigationBarHidden(false);
            navigation->pushViewController(viewer, true);
            // The version is looked up again: the store may have let go of it meanwhile.
            DocumentVersion *current = context ? CoreDataHelper::versionByOVUIID(versionID, context) : nullptr;
            if (!current)
                return;
            changeTimeStampForVersion(current);
            Q_EMIT self->versionOpened(current, false);
        });
    return true;
}

void OVDocumentViewer::installAnnotationButton(PVViewController *reader)
{
    // The crew annotates the documents they read: the reader's bar carries the annotation bar's
    // button. The marks are kept as the document's save mode says. A file that cannot keep them
    // (an encrypted one, embedded marks only) gets in its place an item that tells why.
    PVAnnotationBarButtonItem *annotations = reader->annotationButtonItem();
    QList<QAction *> items = reader->rightBarButtonItems();
    if (annotations->isAvailableBlocking()) {
        items.prepend(annotations);
    } else {
        auto *unavailable = new QAction(annotations->icon(), annotations->text(), reader);
        unavailable->setObjectName(QStringLiteral("annotationsUnavailable"));
        const QString why = OVLocalizedString("Annotations cannot be saved in this document.");
        unavailable->setToolTip(why);
        connect(unavailable, &QAction::triggered, reader,
                [why] { OVUIUtilities::showAlertWithTitle(OVLocalizedString("Annotations"), why); });
        items.prepend(unavailable);
    }
    reader->setRightBarButtonItems(items);
}

bool OVDocumentViewer::openBook(DocumentVersion *version, OVNavigationController *navigationController)
{
    Document *document = version->document();
    if (!navigationController) {
        OVLog::error(QStringLiteral("No navigation controller to show the book reader on"));
        return false;
    }
    BookOpening opening;
    opening.path = version->filePath();
    opening.unzipPath = version->workingFolder().toLocalFile();
    if (opening.unzipPath.isEmpty()) {
        // A version without a file hash has no working folder: a hidden folder beside its file.
        const QFileInfo file(opening.path);
        opening.unzipPath = file.dir().filePath(QLatin1Char('.') + file.completeBaseName());
    }
    // The working folders' parent may not have been made yet; the reader makes only the last.
    QDir().mkpath(QFileInfo(opening.unzipPath).absolutePath());
    opening.navigationController = navigationController;
    opening.confirmationRequired = document->needsToBeConfirmed().toBool();
    opening.exportable = document->isExportable().toBool();
    if (opening.confirmationRequired) {
        QPointer<OVDocumentViewer> self(this);
        QPointer<OVNavigationController> navigation(navigationController);
        const QString versionID = version->ovUIID();
        OVManagedObjectContext *context = version->managedObjectContext();
        opening.confirmationAction = [self, navigation, versionID, context] {
            if (!self)
                return;
            // The version is looked up again: the store may have let go of it while the crew read.
            DocumentVersion *current = context ? CoreDataHelper::versionByOVUIID(versionID, context) : nullptr;
            if (!current) {
                OVLog::error(QStringLiteral("The version %1 to confirm is no longer stored").arg(versionID));
                return;
            }
            self->displayConfirmationAlertForVersion(current, navigation ? navigation->topViewController() : nullptr);
        };
    }
    m_searchText.clear();
    if (!viewerBookOpener()(opening)) {
        OVLog::error(QStringLiteral("Document %1 (%2) could not be opened in the book reader").arg(document->fileID(), document->fileName()));
        OVUIUtilities::showAlertWithTitle(OVLocalizedString("Error"), OVLocalizedString("Document cannot be opened"));
        return false;
    }
    changeTimeStampForVersion(version);
    Q_EMIT versionOpened(version, false);
    return true;
}

void OVDocumentViewer::displayConfirmationAlertForVersion(DocumentVersion *version, QWidget *presentingViewController,
                                                          std::function<void()> afterConfirm)
{
    displayConfirmationAlertForDocument(version ? version->document() : nullptr, presentingViewController, std::move(afterConfirm));
}

void OVDocumentViewer::displayConfirmationAlertForDocument(Document *document, QWidget *presentingViewController,
                                                           std::function<void()> afterConfirm)
{
    OV_ASSERT_MAIN_THREAD();
    if (!document)
        return;
    QWidget *over = presentingViewController ? presentingViewController->window() : nullptr;
    const QString message =
        OVLocalizedString("Please confirm that you have read the document \r\n '%@'").replace(QLatin1String("%@"), document->displayName());
    // The PDF controls' alert, as the reader's own questions look: "Later" only closes it.
    auto *alert = new PVAlertView(OVLocalizedString("Read Confirmation"), message, over);
    alert->setObjectName(QStringLiteral("readConfirmationAlert"));
    alert->setCancelButtonWithTitle(PVLocalize(OVLocalizedString("Later")), {});
    QPointer<OVDocumentViewer> self(this);
    alert->addButtonWithTitle(PVLocalize(OVLocalizedString("Confirm")), [self, document, afterConfirm](PVAlertView *) {
        if (!self)
            return;
        // Recorded first, on this (the main) thread; only then does anything close.
        self->confirmDocument(document);
        if (afterConfirm)
            afterConfirm();
    });
    if (over)
        OVAlertController::handKeyboardBackWhenClosed(alert, over);
    alert->showOnViewController(over);
}

void OVDocumentViewer::confirmDocument(Document *document)
{
    if (m_documentConfirmation) {
        m_documentConfirmation(document);
        return;
    }
    document->confirm();
    OVManagedObjectContext *context = document->managedObjectContext();
    OVError error;
    if (context && context->hasChanges() && !context->save(&error))
        OVLog::error(QStringLiteral("The confirmation of document %1 could not be saved: %2").arg(document->fileID(), error.description()));
}

PVViewController *OVDocumentViewer::openZAZUVEdaWithController(OVNavigationController *navigationController)
{
    OV_ASSERT_MAIN_THREAD();
    if (!navigationController)
        return nullptr;
    auto *reader = new PVViewController;
    reader->setObjectName(QStringLiteral("documentReader"));
    new OVEmptyReaderNote(reader);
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

// Without it an ePub of the documentation goes to the desktop instead of the app's book reader.
OV_SEAM(OVDocumentViewer::setBookOpener, OVDocumentViewer::hasBookOpener(), OVDocumentViewer::setBookOpener({}));

#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class Document;
class DocumentVersion;
class OVDocumentViewer;
class OVNavigationController;
class PVViewController;
class QWidget;

// What a document viewer tells the screen that owns it: the reader it opens covers that screen
// (pushed on its navigation controller) and uncovers it again. Every report is optional.
class OVDocumentViewerDelegate
{
public:
    virtual ~OVDocumentViewerDelegate() = default;
    virtual void documentViewerWillOpenFullScreen(OVDocumentViewer *viewer, bool animated) { Q_UNUSED(viewer); Q_UNUSED(animated); }
    virtual void documentViewerDidOpenFullScreen(OVDocumentViewer *viewer, bool animated) { Q_UNUSED(viewer); Q_UNUSED(animated); }
    virtual void documentViewerWillCloseFullScreen(OVDocumentViewer *viewer, bool animated) { Q_UNUSED(viewer); Q_UNUSED(animated); }
    virtual void documentViewerDidCloseFullScreen(OVDocumentViewer *viewer, bool animated) { Q_UNUSED(viewer); Q_UNUSED(animated); }
};

// Opens a stored document version in the viewer its kind needs. A PDF opens in the PDF
// framework's reader, pushed on the navigation controller it is given, at the page asked for; a
// version whose document's app type is "epub" goes to the app's book reader through the book
// opener the app installs, with the read confirmation as its Confirm button's action; an
// HTML-zip version is expanded into its own private folder and shown in the app's HTML-zip viewer,
// which reads that folder only (a damaged archive is told to the crew); any other
// kind goes to the desktop's application for it, through the opener (the app's URL
// opener, which refuses anything that would run; tests replace it). Only a version whose file is
// on the device opens: one the store calls downloaded whose file has gone opens nothing and tells
// the crew it has to be downloaded first. Each opening stamps the document's history (the
// `lastOpened` of its favourite record), which is also what "opened since the last
// synchronisation" reads for forced read confirmations. One viewer belongs to one module's split
// screen and holds at most one reader at a time. Main thread only.
class OVDocumentViewer : public QObject
{
    Q_OBJECT
public:
    explicit OVDocumentViewer(QObject *parent = nullptr);
    ~OVDocumentViewer() override;

    OVDocumentViewerDelegate *delegate() const { return m_delegate; }
    void setDelegate(OVDocumentViewerDelegate *delegate) { m_delegate = delegate; }

    // The search text the next opened viewer starts with (cleared by that opening).
    void setSearchTextWithSearchText(const QString &searchText) { m_searchText = searchText; }
    QString searchText() const { return m_searchText; }

    // Opens the version in the viewer of its kind; the chapter values are for viewers with a
    // table of contents and are kept for them. False when nothing opened (no version, no file,
    // no navigation controller for a PDF, a kind the desktop cannot open).
    bool openVersion(DocumentVersion *version, OVNavigationController *navigationController, QWidget *view, const QString &searchText,
                     const QString &chapterName = QString(), const QString &chapterId = QString(),
                     const QString &chapterFileName = QString());
    // Opens a PDF version at the page index (0 the first) in the reader pushed on the controller.
    bool openVersionWithZAZUVEda(DocumentVersion *version, quint64 page, OVNavigationController *navigationController);
    // Pushes the reader without a document.
    PVViewController *openZAZUVEdaWithController(OVNavigationController *navigationController);

    // The viewer type (app type text) of a document: its stored app type.
    static QString appTypeForDocument(Document *document);
    // Sets the document's history stamp to now and saves its context when it changed.
    static void changeTimeStampForVersion(DocumentVersion *version);

    // The reader is open and on screen.
    bool isPDFViewerVisible() const;
    PVViewController *pdfController() const;
    // Takes the reader off its navigation controller and lets it go (its annotations are saved
    // as it goes).
    void closeDocument();
    // Forgets what the last opening left: the reader once it is gone, the search text.
    void resetViewer();

    // What the book reader is handed for an ePub version.
    struct BookOpening
    {
        QString path;                                // the version's file
        QString unzipPath;                           // the version's working folder
        OVNavigationController *navigationController = nullptr;
        bool confirmationRequired = false;           // the document still needs to be confirmed
        bool exportable = false;                     // the document may leave the app
        std::function<void()> confirmationAction;    // set only when confirmation is required
    };
    // Opens the book reader; false when it did not open. Installed by the app; without it ePub
    // versions go to the desktop's application like other kinds.
    using BookOpener = std::function<bool(const BookOpening &opening)>;
    static void setBookOpener(BookOpener opener);
    static bool hasBookOpener();

    // How this viewer records a confirmation (the owning screen's document manager). Without it
    // the document is confirmed and its context saved here.
    using DocumentConfirmation = std::function<void(Document *document)>;
    void setDocumentConfirmation(DocumentConfirmation confirmation) { m_documentConfirmation = std::move(confirmation); }
    // The read-confirmation alert over the screen: "Later" closes it, "Confirm" records the
    // version's document and then runs afterConfirm (if any).
    void displayConfirmationAlertForVersion(DocumentVersion *version, QWidget *presentingViewController,
                                            std::function<void()> afterConfirm = {});
    // The same alert for a document, for screens that ask from a tile or row.
    void displayConfirmationAlertForDocument(Document *document, QWidget *presentingViewController,
                                             std::function<void()> afterConfirm = {});

Q_SIGNALS:
    // A version opened: inReader in the PDF reader, otherwise in the book reader or the desktop's
    // application.
    void versionOpened(DocumentVersion *version, bool inReader);

private:
    bool hasFileOrAlert(DocumentVersion *version);
    bool pushReader(PVViewController *reader, OVNavigationController *navigationController);
    bool openBook(DocumentVersion *version, OVNavigationController *navigationController);
    bool openHTMLZip(DocumentVersion *version, OVNavigationController *navigationController);
    static void installAnnotationButton(PVViewController *reader);
    void confirmDocument(Document *document);

    OVDocumentViewerDelegate *m_delegate = nullptr;
    QString m_searchText;
    QString m_chapterName;
    QString m_chapterId;
    QString m_chapterFileName;
    QPointer<PVViewController> m_reader;
    QPointer<OVNavigationController> m_readerNavigation;
    DocumentConfirmation m_documentConfirmation;
};

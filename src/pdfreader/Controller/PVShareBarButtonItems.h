#pragma once

#include "pdfreader/PVBarButtonItem.h"
#include "platform/application/OVDesktopApplications.h"
#include "platform/foundation/OVError.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <functional>
#include <memory>

class OVMailComposer;
class PVDocument;
class PVPrintInteraction;
struct PVPrintItem;

// Where the reader's exports and copies for printing, mail and other applications go: a folder
// "Sharing" in the app's temporary folder, readable by the user alone (0700), emptied the first
// time it is asked for after a start, so nothing handed out lingers past the next start. Each
// export gets a new sub-folder, so two exports of one name never meet. Main thread or any.
namespace PVSharingFolder {

QString path();
// A new empty folder inside; empty, with the error, when it cannot be made.
QString makeExportFolder(OVError *error = nullptr);
// The mask the flattened copies draw: every annotation type but links (a copy has nothing to tap).
quint64 flattenedAnnotationTypes();
// The processor's options for a copy whose annotations stay annotation objects.
QVariantMap annotationsKeptOptions();
// The document's files as attachments: its file name for each file and each data entry, the
// bytes as stored. Empty when none can be read.
QList<QPair<QString, QByteArray>> fileNamesWithData(PVDocument *document);

}

// The reader's print button. With both options (1 the document as stored, 2 with the annotations
// drawn in) a sheet asks which; with one, it prints that at once. "With annotations" writes a
// flattened copy to the sharing folder first while the progress box shows "Preparing..."; the
// copy or the document's files then go to the print panel, named by the document's title.
// A failed export prints nothing. Main thread.
class PVPrintBarButtonItem : public PVBarButtonItem
{
    Q_OBJECT
public:
    enum PrintOption : unsigned { PrintDocumentOnly = 1, PrintWithAnnotations = 2 };

    explicit PVPrintBarButtonItem(PVViewController *pdfController, QObject *parent = nullptr);
    ~PVPrintBarButtonItem() override;
    QIcon image() const override;
    QString actionName() const override;
    bool isAvailable() const override;
    QWidget *presentAnimated(bool animated, QWidget *sender) override;
    void dismissAnimated(bool animated) override;

    unsigned printOptions() const { return m_printOptions; }
    void setPrintOptions(unsigned options) { m_printOptions = options; }
    void showPrintControllerWithOptions(unsigned options, bool animated, QWidget *sender);
    // The files or bytes to print for the options, handed over on the main thread (empty when
    // there is nothing: a failed export, a document without readable files).
    void preparePrintItemsWithOptions(unsigned options, std::function<void(const QList<PVPrintItem> &)> completion);
    // The print panel while it shows (tests accept it).
    PVPrintInteraction *printInteraction() const { return m_printInteraction.get(); }
    bool isPrintControllerShowing() const { return m_printControllerShowing; }
    // Tests and desktops without printers: the panel preselects a PDF file there.
    void setOutputFileName(const QString &path) { m_outputFileName = path; }

Q_SIGNALS:
    void printingFinished(bool completed);

private:
    unsigned m_printOptions = 3;
    bool m_printControllerShowing = false;
    bool m_preparing = false;
    QString m_outputFileName;
    std::unique_ptr<PVPrintInteraction> m_printInteraction;
};

// The reader's e-mail button: the page, the visible pages or the document, as stored or
// flattened, or the document's files, as PDF attachments of a new message named by the
// document's title, handed to the desktop's mail program (OVMailComposer). A sheet offers the
// choices when more than one is left. Main thread.
class PVEmailBarButtonItem : public PVBarButtonItem
{
    Q_OBJECT
public:
    enum SendOption : unsigned {
        SendVisiblePage = 1,
        SendFlattenedPage = 2,
        SendVisiblePages = 4,
        SendFlattenedVisiblePages = 8,
        SendDocument = 16,
        SendFlattenedDocument = 32,
        SendDocumentFiles = 64,
        SendNoAttachment = 128,
    };

    explicit PVEmailBarButtonItem(PVViewController *pdfController, QObject *parent = nullptr);
    QIcon image() const override;
    QString actionName() const override;
    QWidget *presentAnimated(bool animated, QWidget *sender) override;

    unsigned sendOptions() const { return m_sendOptions; }
    void setSendOptions(unsigned options) { m_sendOptions = options; }
    // The options with the choices that mean the same here dropped (one visible page, one file).
    unsigned normalizedSendOptions(unsigned options) const;
    // The sheet's titles for the options, in the sheet's order.
    QStringList buttonTitlesForSendOptions(unsigned options) const;
    void showEmailControllerWithSendOptions(unsigned options, QWidget *sender, bool animated);
    // Adds what the mode asks for to the message; completion (main thread) learns whether
    // something was attached (always true for 128). Unknown modes and 0 do nothing.
    void attachDocumentToMailController(const std::shared_ptr<OVMailComposer> &composer, unsigned mode,
                                        std::function<void(bool attached)> completion);
    // The attachment's name for the page: the document's file name there.
    virtual QString fileNameForPage(quint64 page, unsigned sendOptions);

    void setMailComposeViewControllerCustomizationBlock(std::function<void(OVMailComposer &)> block)
    {
        m_mailCustomization = std::move(block);
    }
    void setActionSheetCustomizationBlock(std::function<void(PVActionSheet *)> block) { m_sheetCustomization = std::move(block); }
    // Where the last message was written (its ".eml" file), for the reader's note and tests.
    QString lastMessagePath() const { return m_lastMessagePath; }

Q_SIGNALS:
    // A message was handed on (sent true) or could not be made (false).
    void mailFinished(bool sent);

private:
    QList<quint64> pagesForMode(unsigned mode) const;

    unsigned m_sendOptions = 56;
    std::function<void(OVMailComposer &)> m_mailCustomization;
    std::function<void(PVActionSheet *)> m_sheetCustomization;
    QString m_lastMessagePath;
};

// The reader's Open in button: the document as stored or a flattened copy offered to the
// desktop's applications for PDF files, listed in a menu; the chosen one gets the file. The
// original is offered in place; a document of several files, of data or of a byte source is
// exported to the sharing folder first. No application: the alert "No Applications found".
// Main thread.
class PVOpenInBarButtonItem : public PVBarButtonItem
{
    Q_OBJECT
public:
    enum OpenOption : unsigned { OpenOriginal = 1, OpenFlattened = 2 };

    explicit PVOpenInBarButtonItem(PVViewController *pdfController, QObject *parent = nullptr);
    QIcon image() const override;
    QString actionName() const override;
    bool isAvailable() const override;
    QWidget *presentAnimated(bool animated, QWidget *sender) override;
    void dismissAnimated(bool animated) override;
    void didDismiss() override;

    unsigned openOptions() const { return m_openOptions; }
    void setOpenOptions(unsigned options) { m_openOptions = options; }
    bool allowFileMergingAndTempFiles() const { return m_allowFileMergingAndTempFiles; }
    void setAllowFileMergingAndTempFiles(bool allow) { m_allowFileMergingAndTempFiles = allow; }
    // The menu ends with "Print", which taps the reader's print item.
    bool showPrintAction() const { return m_showPrintAction; }
    void setShowPrintAction(bool show) { m_showPrintAction = show; }
    void setPrintItem(PVPrintBarButtonItem *item) { m_printItem = item; }

    bool isCompatibleDocument(PVDocument *document) const;
    void showOpenInControllerWithOptions(unsigned options, bool animated, QWidget *sender);
    // The file to offer (main thread), none when an export failed.
    void fileURLForDocument(const std::shared_ptr<PVDocument> &document, unsigned options, std::function<void(const QUrl &)> completion);
    bool isMenuShowing() const { return m_menuShowing; }
    // The file offered by the menu now.
    QUrl offeredFileURL() const { return m_offeredURL; }

Q_SIGNALS:
    // The file was handed to the application with this desktop file ID.
    void sentToApplication(const QString &applicationID, const QUrl &fileURL);

private:
    void endWithoutMenu();
    QWidget *presentMenu(const QUrl &url, const QList<OVDesktopApplication> &applications, QWidget *sender);

    unsigned m_openOptions = 3;
    bool m_allowFileMergingAndTempFiles = true;
    bool m_showPrintAction = false;
    bool m_menuShowing = false;
    QUrl m_offeredURL;
    QPointer<QWidget> m_sender;
    QPointer<PVPrintBarButtonItem> m_printItem;
};

// The reader's Share button: one sheet of what can be done with the document from here, each
// choice handed to the reader's own item, which then presents from the Share button as from its
// own: "Print", "Email" and "Open in...", in this order. A choice the document or the item's
// options rule out is left out (a file that forbids printing, e-mail options that leave nothing
// to send, a document no other application can be given), and so is one whose type is excluded;
// with nothing left there is no Share button and no empty sheet. Main thread.
class PVActivityBarButtonItem : public PVBarButtonItem
{
    Q_OBJECT
public:
    // The types of the built-in choices, for excludedActivityTypes.
    static QString activityTypePrint() { return QStringLiteral("print"); }
    static QString activityTypeMail() { return QStringLiteral("mail"); }
    static QString activityTypeOpenIn() { return QStringLiteral("openIn"); }

    explicit PVActivityBarButtonItem(PVViewController *pdfController, QObject *parent = nullptr);
    QIcon image() const override;
    QString actionName() const override;
    // A valid document and at least one choice.
    bool isAvailable() const override;
    QWidget *presentAnimated(bool animated, QWidget *sender) override;
    void dismissAnimated(bool animated) override;

    QStringList excludedActivityTypes() const { return m_excludedActivityTypes; }
    void setExcludedActivityTypes(const QStringList &types) { m_excludedActivityTypes = types; }
    // The reader's items the sheet offers now, in its order.
    QList<PVBarButtonItem *> activityItems() const;
    // The last sheet, while it shows.
    PVActionSheet *activityController() const { return actionSheet(); }

private:
    QStringList m_excludedActivityTypes;
};

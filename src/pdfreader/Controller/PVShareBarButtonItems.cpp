/*
 * Hands the reader's document to the outside: to the printer, to a mail message, to another
 * application, or to a share sheet that offers those three. Each item reduces its option bits to
 * the choices that make sense, shows a sheet when several remain, and then works with the one
 * picked. The work either passes the stored files or bytes on, or generates a new PDF on a worker
 * thread and comes back to the main thread to finish. Because items, readers and senders can go
 * away in between, callbacks hold them through QPointer and check before use. PDFs written to disk
 * and renamed copies go into folders below one sharing folder.
 */
#include "pdfreader/Controller/PVShareBarButtonItems.h"

#include "pdfreader/Controller/PVReaderBars.h"
#include "core/OVPathUtilities.h"
#include "pdf/Annotations/PVAnnotation.h"
#include "pdf/Helper/PVUtilities.h"
#include "pdf/PVDocument.h"
#include "pdf/PVDocumentProvider.h"
#include "pdf/PVGlobals.h"
#include "pdf/Processor/PVProcessor.h"
#include "pdfreader/Controller/PVPrintInteraction.h"
#include "pdfreader/Helper/PVIconGenerator.h"
#include "pdfreader/PVActionSheet.h"
#include "pdfreader/Views/PVProgressHUD.h"
#include "platform/foundation/OVDispatch.h"
#include "preferences/OVMailComposer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPixmap>
#include <QUuid>

#include <atomic>
#include <mutex>

namespace {

// One choice of a sheet: its title and the option value it stands for.
struct ShareChoice
{
    QString title;
    // An option bit for print, mail and open-in; for the share sheet a position in its list of
    // target items.
    unsigned value;
};

// The choice sheet of the share items, from the sender; the item keeps it and hears its going.
// None when the reader's delegate refuses it.
PVActionSheet *shareOfferChoices(PVBarButtonItem *item, const QList<ShareChoice> &choices, QWidget *sender, bool animated,
                                 const std::function<void(PVActionSheet *)> &customization,
                                 const std::function<void(unsigned)> &choose)
{
    PVViewController *reader = item->pdfController();
    if (!reader)
        return nullptr;
    auto *sheet = new PVActionSheet;
    for (const ShareChoice &choice : choices) {
        // Copied out of the loop, because the button runs long after the list of choices has gone.
        const unsigned value = choice.value;
        sheet->addButtonWithTitle(choice.title, 0, [choose, value] { choose(value); });
    }
    if (customization)
        customization(sheet);
    // The sheet can outlive the item, so its going must not reach a deleted one.
    QPointer<PVBarButtonItem> self(item);
    // The item is told only while it still has a sheet on record, which keeps an already ended
    // presentation from being ended again.
    sheet->setDestroyBlock([self] {
        if (self && self->actionSheet())
            self->didDismiss();
    });
    sheet->setCancelButtonWithTitle(PVLocalize(QStringLiteral("Cancel")), nullptr);
    // The delegate is asked once the sheet is complete, buttons and customization included, but
    // before anything is shown.
    if (!reader->delegateShouldShowController(sheet, nullptr, animated)) {
        // The block is cleared first, so that deleting a sheet that was never shown cannot report
        // a dismissal to the item.
        sheet->setDestroyBlock(nullptr);
        delete sheet;
        return nullptr;
    }
    // Without a sender the sheet is anchored to the reader itself.
    sheet->presentActionSheetInViewController(reader, sender ? sender : reader);
    item->setActionSheet(sheet);
    return sheet;
}

// The progress box of an export: "Preparing..." with the share of pages written.
void shareShowPreparing(quint64 pageIndex, quint64 written, quint64 count)
{
    Q_UNUSED(pageIndex);
    // A count of zero shows nothing and avoids the division. With count 4, written 0 shows 0.25
    // and written 3 shows 1.0, so the page in hand already counts.
    if (count > 0)
        PVProgressHUD::showProgress(double(written + 1) / double(count), PVLocalize(QStringLiteral("Preparing...")));
}

// Page indexes start at zero: three pages give 0, 1, 2. A null document gives an empty list, since
// the loop condition tests it before asking for the page count.
QList<quint64> shareAllPages(PVDocument *document)
{
    QList<quint64> pages;
    for (quint64 page = 0; document && page < document->pageCount(); ++page)
        pages.append(page);
    return pages;
}

// Exports the pages of the document into a file of the sharing folder on a worker; completion
// gets the file on the main thread, none on failure.
void shareExportToFile(const std::shared_ptr<PVDocument> &document, const QList<quint64> &pages, const QVariantMap &options,
                       const QString &fileName, std::function<void(const QUrl &)> completion)
{
    OVError error;
    const QString folder = PVSharingFolder::makeExportFolder(&error);
    if (folder.isEmpty()) {
        PVLogError(QStringLiteral("Failed to create directory: %1").arg(error.description()));
        // This runs before the function returns, whereas the outcome of an export arrives later.
        // Callers must therefore have their own state set before they call.
        completion(QUrl());
        return;
    }
    // Only the last part of the name is used, so "a/b.pdf" becomes "b.pdf" and the file lands
    // directly in the new folder.
    const QUrl target = QUrl::fromLocalFile(QDir(folder).filePath(QFileInfo(fileName).fileName()));
    // The captured shared pointer keeps the document alive until the export ends, even if the
    // reader closes it meanwhile.
    OVDispatch::asyncGlobal([document, pages, options, target, completion] {
        OVError exportError;
        const bool written = PVProcessor::defaultProcessor()->generatePDFFromDocument(document.get(), pages, target, options,
                                                                                      shareShowPreparing, &exportError);
        if (!written)
            PVLogWarning(QStringLiteral("Export failed: %1").arg(exportError.description()));
        // Back on the main thread, the progress box goes first, so that whatever the completion
        // shows does not appear together with it.
        OVDispatch::async([written, target, completion] {
            PVProgressHUD::dismiss();
            completion(written ? target : QUrl());
        });
    });
}

// A short alert on the reader for a share that could not be made.
void shareAlert(PVViewController *reader, const QString &title, const QString &message)
{
    // Callers may pass the controller as they got it; with none there is nowhere to show the
    // alert.
    if (!reader)
        return;
    auto *alert = new PVAlertView(title, message);
    alert->setCancelButtonWithTitle(PVLocalize(QStringLiteral("OK")), nullptr);
    alert->showOnViewController(reader);
}

// A null image becomes an empty icon here, so no pixmap is made from it.
QIcon shareIcon(int type, int style)
{
    const QImage image = PVIconGenerator::sharedGenerator()->iconForType(type, style);
    return image.isNull() ? QIcon() : QIcon(QPixmap::fromImage(image));
}

} // namespace

// ---- The sharing folder ----

QString PVSharingFolder::path()
{
    // Shared by the whole process: only the first call empties the folder. Later calls must leave
    // it alone, because files exported in this run may still be open in another application.
    static std::once_flag emptied;
    const QString folder = QDir(OVPathUtilities::applicationTemporaryFolderPath()).filePath(QStringLiteral("Sharing"));
    // What was handed out before this start goes: the applications that got it had their time.
    std::call_once(emptied, [folder] { QDir(folder).removeRecursively(); });
    // mkpath also succeeds when the folder is already there, so the owner-only permissions are set
    // again with each call.
    if (QDir().mkpath(folder))
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return folder;
}

// Each export gets a folder of its own with a random name. Two exports of "report.pdf" can then
// exist side by side, and both keep the plain file name that the receiving application shows.
// Returns an empty string and fills the error on failure.
QString PVSharingFolder::makeExportFolder(OVError *error)
{
    const QString root = path();
    const QString folder = QDir(root).filePath(QUuid::createUuid().toString(QUuid::WithoutBraces));
    // path() returns its name even when the folder could not be made, hence the check of the root.
    // mkdir creates just the one level and fails if the name is taken.
    if (!QFileInfo(root).isDir() || !QDir().mkdir(folder)) {
        PVError(PVProcessor::kErrorCannotWrite, QStringLiteral("Cannot create %1").arg(folder), error);
        return {};
    }
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return folder;
}

// The types that a flattening export is asked to handle: the full mask without the link bit. The
// cast widens the flag before it is inverted, so the upper half of the 64-bit mask stays set.
quint64 PVSharingFolder::flattenedAnnotationTypes()
{
    return PVAnnotationTypeAll & ~quint64(PVAnnotationTypeLink);
}

// The counterpart for exports that do not flatten: it names all types, links included, and asks
// for them as dictionaries. The mail and open-in items share it so that both treat unflattened
// exports alike.
QVariantMap PVSharingFolder::annotationsKeptOptions()
{
    return {{kPVProcessorAnnotationAsDictionary, true}, {kPVProcessorAnnotationTypes, PVAnnotationTypeAll}};
}

// Reads the document's sources into memory, the files first and the data blocks after them, under
// one running index. An unreadable file is logged and left out while the others are still
// returned.
QList<QPair<QString, QByteArray>> PVSharingFolder::fileNamesWithData(PVDocument *document)
{
    QList<QPair<QString, QByteArray>> entries;
    if (!document)
        return entries;
    quint64 index = 0;
    for (const QString &file : document->files()) {
        // Relative names are resolved by the document; absolute ones are taken as they are.
        QFile in(QFileInfo(file).isAbsolute() ? file : document->fileURLWithFileName(file).toLocalFile());
        if (in.open(QIODevice::ReadOnly))
            entries.append({document->fileNameForIndex(index), in.readAll()});
        else
            PVLogWarning(QStringLiteral("Cannot read %1").arg(in.fileName()));
        // Counted for unreadable files too, so that the later names stay matched. With files A and
        // B and one data block, and B unreadable, the entries carry the names of index 0 and index
        // 2.
        ++index;
    }
    for (const QByteArray &data : document->dataArray())
        entries.append({document->fileNameForIndex(index++), data});
    return entries;
}

// ---- Print ----

PVPrintBarButtonItem::PVPrintBarButtonItem(PVViewController *pdfController, QObject *parent) : PVBarButtonItem(pdfController, parent)
{
    setObjectName(QStringLiteral("PVPrintBarButtonItem"));
    updateAppearance();
}

PVPrintBarButtonItem::~PVPrintBarButtonItem() = default;

QIcon PVPrintBarButtonItem::image() const
{
    return shareIcon(PVIconTypePrint, itemStyle());
}

QString PVPrintBarButtonItem::actionName() const
{
    return PVLocalize(QStringLiteral("Print"));
}

bool PVPrintBarButtonItem::isAvailable() const
{
    PVViewController *reader = pdfController();
    // The order matters: the reader and document are tested before they are used, and the question
    // about the platform's printing comes last.
    return reader && reader->document() && reader->document()->isValid() && reader->document()->allowsPrinting()
        && PVPrintInteraction::isPrintingAvailable();
}

QWidget *PVPrintBarButtonItem::presentAnimated(bool animated, QWidget *sender)
{
    // The sheet is needed only when both low bits are set, that is 3. With 1 or 2 the stored
    // options go straight on, and null is returned because no widget was presented here.
    if ((m_printOptions & 3) != 3) {
        showPrintControllerWithOptions(m_printOptions, animated, sender);
        return nullptr;
    }
    QPointer<PVPrintBarButtonItem> self(this);
    QPointer<QWidget> from(sender);
    return shareOfferChoices(this,
                             {{PVLocalize(QStringLiteral("Print with annotations")), PrintWithAnnotations},
                              {PVLocalize(QStringLiteral("Print document only")), PrintDocumentOnly}},
                             sender, animated, {}, [self, from, animated](unsigned value) {
                                 if (self)
                                     self->showPrintControllerWithOptions(value, animated, from);
                             });
}

void PVPrintBarButtonItem::showPrintControllerWithOptions(unsigned options, bool animated, QWidget *sender)
{
    Q_UNUSED(animated);
    // Two flags cover two phases: m_preparing the time until the items are ready,
    // m_printControllerShowing the time the panel is up. A tap during either does nothing.
    if (m_preparing || m_printControllerShowing)
        return;
    // Set before the preparation starts, because that can call back before it returns.
    m_preparing = true;
    QPointer<PVPrintBarButtonItem> self(this);
    QPointer<QWidget> from(sender);
    preparePrintItemsWithOptions(options, [self, from](const QList<PVPrintItem> &items) {
        if (!self)
            return;
        // Cleared before the checks that follow, so that an attempt that ends early does not block
        // the next tap.
        self->m_preparing = false;
        // Asked for again, since the reader may have closed while the export ran.
        PVViewController *reader = self->pdfController();
        if (items.isEmpty() || !reader) {
            PVLogWarning(QStringLiteral("No printItems found. Aborting."));
            return;
        }
        OVError error;
        std::unique_ptr<PVPrintInteraction> interaction = PVPrintInteraction::create(&error);
        if (!interaction) {
            PVLogError(QStringLiteral("Could not print document. %1").arg(error.description()));
            shareAlert(reader, PVLocalize(QStringLiteral("Print")), error.description());
            return;
        }
        if (!self->m_outputFileName.isEmpty())
            interaction->setOutputFileName(self->m_outputFileName);
        // No widget of the panel exists to pass on, so the delegate is asked about the reader. On
        // refusal the local interaction is destroyed with this scope.
        if (!reader->delegateShouldShowController(reader, nullptr, true))
            return;
        // The plain pointer is taken before the move, which leaves the local variable empty. The
        // member then owns the panel and replaces the one of an earlier print.
        PVPrintInteraction *panel = interaction.get();
        self->m_printInteraction = std::move(interaction);
        // Connected before the panel is presented, so that no finish goes unheard.
        connect(panel, &PVPrintInteraction::finished, self, [self](bool completed, const QString &errorText) {
            if (!self)
                return;
            self->m_printControllerShowing = false;
            if (!errorText.isEmpty())
                PVLogError(QStringLiteral("Could not print document. %1").arg(errorText));
            else
                PVLogVerbose(QStringLiteral("Printing finished: %1").arg(completed));
            // Another item may have become the presenter by now; its state must not be ended by
            // this print.
            if (PVBarButtonItem::currentPresenter() == self)
                self->didDismiss();
            Q_EMIT self->printingFinished(completed);
        });
        QString title = reader->document()->title();
        if (title.isEmpty())
            title = reader->document()->fileName();
        // Takes the result of present, so a panel that did not appear leaves the item ready for
        // another try.
        self->m_printControllerShowing = panel->present(items, title, reader);
        if (!self->m_printControllerShowing)
            PVLogWarning(QStringLiteral("The print panel could not be shown."));
    });
}

// Works in two ways. With annotations, the whole document is exported to one flattened PDF and
// completion follows when that is done. Without, the stored sources are passed on, one item for
// each provider with content, and completion runs before this returns.
void PVPrintBarButtonItem::preparePrintItemsWithOptions(unsigned options, std::function<void(const QList<PVPrintItem> &)> completion)
{
    PVViewController *reader = pdfController();
    const std::shared_ptr<PVDocument> document = reader ? reader->document() : nullptr;
    if (!document) {
        completion({});
        return;
    }
    // This bit decides: if both option bits arrive together, the annotated export is made.
    if (options & PrintWithAnnotations) {
        const QVariantMap exportOptions{{kPVProcessorAnnotationTypes, PVSharingFolder::flattenedAnnotationTypes()}};
        // Only the file name of the temporary URL is used; the folder comes from the export.
        const QString name = PVTempFileURLWithPathExtension(QStringLiteral("print"), QStringLiteral("pdf")).fileName();
        shareExportToFile(document, shareAllPages(document.get()), exportOptions, name, [completion](const QUrl &url) {
            // A failed export turns into an empty list, on which the caller stops.
            completion(url.isEmpty() ? QList<PVPrintItem>() : QList<PVPrintItem>{PVPrintItem{url, {}}});
        });
        return;
    }
    QList<PVPrintItem> items;
    for (const std::shared_ptr<PVDocumentProvider> &provider : document->documentProviders()) {
        PVLogVerbose(QStringLiteral("Looking for content in %1").arg(provider->fileURL().toDisplayString()));
        // A local file goes by its URL, so its content need not be read into memory here.
        if (provider->fileURL().isLocalFile()) {
            items.append({provider->fileURL(), {}});
            continue;
        }
        // For other sources the bytes at hand come first, and a representation is requested only
        // when there are none. A provider that yields neither is skipped and the rest still print.
        QByteArray data = provider->data();
        OVError error;
        if (data.isEmpty())
            data = provider->dataRepresentationWithError(&error);
        if (data.isEmpty()) {
            PVLogWarning(QStringLiteral("Ignoring documentProvider. Failed to get NSData. %1").arg(error.description()));
            continue;
        }
        items.append({{}, data});
    }
    completion(items);
}

void PVPrintBarButtonItem::dismissAnimated(bool animated)
{
    Q_UNUSED(animated);
    // While the choice sheet is being dismissed there is no print panel to close, and the call
    // must leave the print state as it is.
    if (isDismissingSheet() || !m_printControllerShowing || !m_printInteraction)
        return;
    // Cleared before the panel is closed, so a repeated call returns at the check above.
    m_printControllerShowing = false;
    m_printInteraction->dismiss();
}

// ---- E-mail ----

PVEmailBarButtonItem::PVEmailBarButtonItem(PVViewController *pdfController, QObject *parent) : PVBarButtonItem(pdfController, parent)
{
    setObjectName(QStringLiteral("PVEmailBarButtonItem"));
    updateAppearance();
}

QIcon PVEmailBarButtonItem::image() const
{
    return shareIcon(PVIconTypeEmail, itemStyle());
}

QString PVEmailBarButtonItem::actionName() const
{
    return PVLocalize(QStringLiteral("Email"));
}

// Drops options that would offer the same thing twice. With one visible page, "visible page" and
// "visible pages" mean the same, so only the first stays; the flattened pair is treated alike. An
// option is removed only if its twin is set too, so a lone one survives.
unsigned PVEmailBarButtonItem::normalizedSendOptions(unsigned options) const
{
    PVViewController *reader = pdfController();
    const qsizetype visible = reader ? reader->visiblePageNumbers().size() : 0;
    const qsizetype providers = reader && reader->document() ? reader->document()->documentProviders().size() : 0;
    if ((options & SendVisiblePage) && (options & SendVisiblePages) && visible <= 1)
        options &= ~unsigned(SendVisiblePages);
    if ((options & SendFlattenedPage) && (options & SendFlattenedVisiblePages) && visible <= 1)
        options &= ~unsigned(SendFlattenedVisiblePages);
    // With exactly one provider, both options would end in the same plain attachment in
    // attachDocumentToMailController. The files option is the one that stays.
    if ((options & SendDocument) && (options & SendDocumentFiles) && providers == 1)
        options &= ~unsigned(SendDocument);
    return options;
}

// Gives the titles of the set options, in table order, with unset ones left out. presentAnimated
// pairs them with option values by position alone.
QStringList PVEmailBarButtonItem::buttonTitlesForSendOptions(unsigned options) const
{
    PVViewController *reader = pdfController();
    const qsizetype visible = reader ? reader->visiblePageNumbers().size() : 0;
    const qsizetype providers = reader && reader->document() ? reader->document()->documentProviders().size() : 0;
    // The rows must keep the same sequence as the order array in presentAnimated, or a button
    // would carry the title of another option. Wording follows the counts: "Email visible pages"
    // needs two visible pages, "Email document files" two providers.
    const QList<QPair<unsigned, QString>> table = {
        {SendVisiblePage, QStringLiteral("Email visible page")},
        {SendVisiblePages, visible < 2 ? QStringLiteral("Email visible page") : QStringLiteral("Email visible pages")},
        {SendFlattenedPage, QStringLiteral("Email flattened page")},
        {SendFlattenedVisiblePages, visible < 2 ? QStringLiteral("Email flattened page") : QStringLiteral("Email flattened pages")},
        {SendDocumentFiles, providers < 2 ? QStringLiteral("Email document") : QStringLiteral("Email document files")},
        {SendDocument, QStringLiteral("Email document")},
        {SendFlattenedDocument, QStringLiteral("Email flattened document")},
    };
    QStringList titles;
    for (const auto &[value, title] : table)
        if (options & value)
            titles.append(PVLocalize(title));
    return titles;
}

QWidget *PVEmailBarButtonItem::presentAnimated(bool animated, QWidget *sender)
{
    if (!pdfController()) {
        PVLogError(QStringLiteral("PDF controller is not set!"));
        return nullptr;
    }
    // The stored options stay untouched; duplicates are worked out for each tap, since the number
    // of visible pages changes while reading.
    const unsigned options = normalizedSendOptions(m_sendOptions);
    static const unsigned order[] = {SendVisiblePage,      SendVisiblePages,  SendFlattenedPage,    SendFlattenedVisiblePages,
                                     SendDocumentFiles,    SendDocument,      SendFlattenedDocument};
    const QStringList titles = buttonTitlesForSendOptions(options);
    QList<ShareChoice> choices;
    // The number of choices so far is also the position of the next title. If only the first and
    // the sixth option are set, they take titles 0 and 1.
    for (unsigned value : order)
        if (options & value)
            choices.append({titles.value(choices.size()), value});
    // With nothing to choose between, the options value itself serves as the send mode.
    if (choices.size() <= 1) {
        showEmailControllerWithSendOptions(options, sender, animated);
        return nullptr;
    }
    QPointer<PVEmailBarButtonItem> self(this);
    QPointer<QWidget> from(sender);
    return shareOfferChoices(this, choices, sender, animated, m_sheetCustomization, [self, from, animated](unsigned value) {
        if (self)
            self->showEmailControllerWithSendOptions(value, from, animated);
    });
}

// Turns a send mode into page indexes. The two single-page modes give the current page, the two
// visible-pages modes give what is on screen, and any other value gives the whole document.
QList<quint64> PVEmailBarButtonItem::pagesForMode(unsigned mode) const
{
    PVViewController *reader = pdfController();
    if (!reader || !reader->document())
        return {};
    switch (mode) {
    case SendVisiblePage:
    case SendFlattenedPage:
        return {reader->page()};
    case SendVisiblePages:
    case SendFlattenedVisiblePages: {
        QList<quint64> pages = reader->visiblePageNumbers();
        // Falls back to the current page, so these modes do not end with an empty list.
        if (pages.isEmpty())
            pages = {reader->page()};
        // Sorted so that the pages are exported in document order and the attachment takes its
        // name from the lowest one: 5, 4 becomes 4, 5.
        std::sort(pages.begin(), pages.end());
        return pages;
    }
    default:
        return shareAllPages(reader->document().get());
    }
}

QString PVEmailBarButtonItem::fileNameForPage(quint64 page, unsigned sendOptions)
{
    Q_UNUSED(sendOptions);
    PVViewController *reader = pdfController();
    return reader && reader->document() ? reader->document()->fileNameForPage(page) : QString();
}

// Takes one of three routes by mode: the stored bytes of each source, no attachment at all, or a
// PDF generated in memory from the pages of pagesForMode. Where completion is called, it comes
// through the main queue and not from within this call.
void PVEmailBarButtonItem::attachDocumentToMailController(const std::shared_ptr<OVMailComposer> &composer, unsigned mode,
                                                          std::function<void(bool attached)> completion)
{
    PVViewController *reader = pdfController();
    const std::shared_ptr<PVDocument> document = reader ? reader->document() : nullptr;
    if (!document)
        return;
    const qsizetype providers = document->documentProviders().size();
    // A whole document with a single source needs no export. With three sources, SendDocumentFiles
    // attaches up to three files, while SendDocument goes on to be merged into one generated PDF.
    const bool asFiles = mode == SendDocumentFiles || (mode == SendDocument && providers <= 1);
    if (asFiles) {
        const QList<QPair<QString, QByteArray>> entries = PVSharingFolder::fileNamesWithData(document.get());
        if (entries.isEmpty()) {
            PVLogWarning(QStringLiteral("Could not attach any files"));
            return;
        }
        for (const auto &[name, data] : entries)
            composer->addAttachmentData(data, QStringLiteral("application/pdf"), name);
        // Posted although the work is already done, so the caller sees the same order of events as
        // with an export.
        OVDispatch::async([completion] { completion(true); });
        return;
    }
    if (mode == SendNoAttachment) {
        OVDispatch::async([completion] { completion(true); });
        return;
    }
    static const unsigned pageModes[] = {SendVisiblePage,           SendFlattenedPage, SendVisiblePages,
                                         SendFlattenedVisiblePages, SendDocument,      SendFlattenedDocument};
    // The mode is compared as a whole value, so it must be exactly one of these modes and not a
    // combination of bits.
    if (std::find(std::begin(pageModes), std::end(pageModes), mode) == std::end(pageModes))
        return;
    const QList<quint64> pages = pagesForMode(mode);
    if (pages.isEmpty())
        return;
    const bool flattened = mode == SendFlattenedPage || mode == SendFlattenedVisiblePages || mode == SendFlattenedDocument;
    // As stored: the marks stay annotations of the pages, not drawn into them.
    const QVariantMap options = flattened ? QVariantMap{{kPVProcessorAnnotationTypes, PVSharingFolder::flattenedAnnotationTypes()}}
                                          : PVSharingFolder::annotationsKeptOptions();
    // Worked out before the worker starts, because it reads the reader through this item.
    const QString name = fileNameForPage(pages.first(), mode);
    QPointer<PVEmailBarButtonItem> self(this);
    // The worker holds the document and the composer by shared pointer, so both last until the
    // result is delivered, whatever happens to the item.
    OVDispatch::asyncGlobal([document, pages, options, composer, name, completion] {
        OVError error;
        const std::optional<QByteArray> data =
            PVProcessor::defaultProcessor()->generatePDFFromDocument(document.get(), pages, options, shareShowPreparing, &error);
        if (!data)
            PVLogWarning(QStringLiteral("Export failed: %1").arg(error.description()));
        // The composer is filled on the main thread, and before completion, which goes on to send
        // the message.
        OVDispatch::async([data, composer, name, completion] {
            if (data)
                composer->addAttachmentData(*data, QStringLiteral("application/pdf"), name);
            PVProgressHUD::dismiss();
            completion(bool(data));
        });
    });
}

void PVEmailBarButtonItem::showEmailControllerWithSendOptions(unsigned options, QWidget *sender, bool animated)
{
    Q_UNUSED(sender);
    Q_UNUSED(animated);
    PVViewController *reader = pdfController();
    if (!reader || !reader->document())
        return;
    // Shared because it must outlive this function: the callback below holds it until the message
    // is sent.
    auto composer = std::make_shared<OVMailComposer>();
    QString subject = reader->document()->title();
    composer->setSubject(subject);
    QPointer<PVEmailBarButtonItem> self(this);
    QPointer<PVViewController> readerGuard(reader);
    attachDocumentToMailController(composer, options, [self, readerGuard, composer](bool attached) {
        // Either may have gone while the attachment was being made; the message is then dropped
        // without being sent.
        if (!self || !readerGuard)
            return;
        if (!attached) {
            PVLogError(QStringLiteral("Failed to attach any files."));
            shareAlert(readerGuard, PVLocalize(QStringLiteral("Email")), PVLocalize(QStringLiteral("Failed to attach any files.")));
            Q_EMIT self->mailFinished(false);
            return;
        }
        // Runs after the subject and the attachments are in place, so it works on the full message
        // and can still change it before it is sent.
        if (self->m_mailCustomization)
            self->m_mailCustomization(*composer);
        if (!readerGuard->delegateShouldShowController(readerGuard, nullptr, true))
            return;
        OVError error;
        QString saved;
        const OVMailComposer::Outcome outcome = composer->send(&saved, &error);
        // Recorded for each outcome, so a path from an earlier message does not linger.
        self->m_lastMessagePath = saved;
        if (outcome == OVMailComposer::Outcome::Failed) {
            PVLogError(QStringLiteral("Could not write the message: %1").arg(error.description()));
            shareAlert(readerGuard, PVLocalize(QStringLiteral("Email")), error.description());
            Q_EMIT self->mailFinished(false);
            return;
        }
        // A saved message counts as success: the user is told where it is, and the signal below
        // still reports true.
        if (outcome == OVMailComposer::Outcome::Saved)
            shareAlert(readerGuard, PVLocalize(QStringLiteral("Email")),
                       PVLocalize(QStringLiteral("No mail program could be started. The message was saved as %1")).arg(saved));
        Q_EMIT self->mailFinished(true);
    });
}

// ---- Open in ----

PVOpenInBarButtonItem::PVOpenInBarButtonItem(PVViewController *pdfController, QObject *parent) : PVBarButtonItem(pdfController, parent)
{
    setObjectName(QStringLiteral("PVOpenInBarButtonItem"));
    updateAppearance();
}

QIcon PVOpenInBarButtonItem::image() const
{
    const QImage image = PVIconGenerator::systemActionImage();
    return image.isNull() ? QIcon() : QIcon(QPixmap::fromImage(image));
}

QString PVOpenInBarButtonItem::actionName() const
{
    return PVLocalize(QStringLiteral("Open in..."));
}

bool PVOpenInBarButtonItem::isAvailable() const
{
    PVViewController *reader = pdfController();
    return reader && reader->document() && isCompatibleDocument(reader->document().get());
}

// Whether the document can be offered as it is. If merging and temporary files are allowed, any
// document will do, since fileURLForDocument can export it. Otherwise it must be exactly one file
// with no data blocks and no data provider; two files, or one file and a block, fail.
bool PVOpenInBarButtonItem::isCompatibleDocument(PVDocument *document) const
{
    if (!document)
        return false;
    if (m_allowFileMergingAndTempFiles)
        return true;
    const bool single = document->files().size() == 1 && document->dataArray().isEmpty() && !document->dataProvider();
    if (!single)
        PVLogWarning(QStringLiteral("Document must consist of exactly one PDF file. (no data, no dataProviders)"));
    return single;
}

QWidget *PVOpenInBarButtonItem::presentAnimated(bool animated, QWidget *sender)
{
    PVViewController *reader = pdfController();
    if (!reader || !reader->document() || !isCompatibleDocument(reader->document().get()))
        return nullptr;
    // The other application may read the file from disk, so changed annotations are written first.
    // If saving fails, this is logged and the document is offered anyway.
    if (reader->document()->hasDirtyAnnotations()) {
        OVError error;
        if (!reader->document()->saveChangedAnnotationsWithError(&error))
            PVLogWarning(QStringLiteral("Error while trying to save for Open In...: %1").arg(error.description()));
    }
    // As with printing, only both low bits together call for a sheet; otherwise the stored options
    // are used directly.
    if ((m_openOptions & 3) != 3) {
        showOpenInControllerWithOptions(m_openOptions, animated, sender);
        return nullptr;
    }
    QPointer<PVOpenInBarButtonItem> self(this);
    QPointer<QWidget> from(sender);
    return shareOfferChoices(this,
                             {{PVLocalize(QStringLiteral("Open original document")), OpenOriginal},
                              {PVLocalize(QStringLiteral("Open flattened document")), OpenFlattened}},
                             sender, animated, {}, [self, from, animated](unsigned value) {
                                 if (self)
                                     self->showOpenInControllerWithOptions(value, animated, from);
                             });
}

// Finds the one URL to hand over: a new export, the original in place, or a renamed copy. The
// document must not be null.
void PVOpenInBarButtonItem::fileURLForDocument(const std::shared_ptr<PVDocument> &document, unsigned options,
                                               std::function<void(const QUrl &)> completion)
{
    // The reverse of the single-file test in isCompatibleDocument: content spread over several
    // sources has no single URL and has to be written out as one PDF.
    const bool needsExport = document->files().size() != 1 || !document->dataArray().isEmpty() || document->dataProvider();
    const QString name = document->fileNameForPage(0);
    if ((options & OpenFlattened) || needsExport) {
        QVariantMap exportOptions;
        // Flattening wins if both option bits are set. An export made only to merge the sources
        // uses the options that keep annotations.
        if (options & OpenFlattened)
            exportOptions.insert(kPVProcessorAnnotationTypes, PVSharingFolder::flattenedAnnotationTypes());
        else
            exportOptions = PVSharingFolder::annotationsKeptOptions();
        shareExportToFile(document, shareAllPages(document.get()), exportOptions, name, std::move(completion));
        return;
    }
    // The original: offered in place when its name is the one to show; otherwise a copy under
    // that name in the sharing folder. Nothing beside the original is touched.
    const QUrl original = document->fileURL();
    if (QFileInfo(original.toLocalFile()).fileName() == name) {
        // Posted, so that the caller does not get the URL in the middle of its own call.
        OVDispatch::async([completion, original] { completion(original); });
        return;
    }
    const QString folder = PVSharingFolder::makeExportFolder();
    const QString target = folder.isEmpty() ? QString() : QDir(folder).filePath(QFileInfo(name).fileName());
    // QFile::copy does not overwrite, which is no obstacle in a newly made folder. If the folder
    // or the copy fails, the original is offered under its own name.
    const QUrl offered = !target.isEmpty() && QFile::copy(original.toLocalFile(), target) ? QUrl::fromLocalFile(target) : original;
    OVDispatch::async([completion, offered] { completion(offered); });
}

void PVOpenInBarButtonItem::showOpenInControllerWithOptions(unsigned options, bool animated, QWidget *sender)
{
    Q_UNUSED(animated);
    PVViewController *reader = pdfController();
    // m_menuShowing spans the preparation as well as the open menu, so a second tap in either
    // phase starts nothing.
    if (m_menuShowing || !reader || !reader->document())
        return;
    m_menuShowing = true;
    // Kept because the menu opens after this call has returned and needs it as its anchor; the
    // Print entry uses it as well.
    m_sender = sender;
    QPointer<PVOpenInBarButtonItem> self(this);
    fileURLForDocument(reader->document(), options, [self](const QUrl &url) {
        if (!self)
            return;
        PVViewController *owner = self->pdfController();
        if (url.isEmpty() || !owner) {
            if (owner)
                shareAlert(owner, PVLocalize(QStringLiteral("Open in...")), PVLocalize(QStringLiteral("The document could not be prepared.")));
            // Each way out that shows no menu ends here, as the flag set above would otherwise
            // refuse later taps.
            self->endWithoutMenu();
            return;
        }
        const QList<OVDesktopApplication> applications = OVDesktopApplications::applicationsForMimeType(QStringLiteral("application/pdf"));
        if (applications.isEmpty()) {
            shareAlert(owner, PVLocalize(QStringLiteral("Open in...")), PVLocalize(QStringLiteral("No Applications found")));
            self->endWithoutMenu();
            return;
        }
        QWidget *menu = self->presentMenu(url, applications, self->m_sender);
        if (!menu) {
            self->endWithoutMenu();
            return;
        }
        self->setPresentedObject(menu, self->m_sender);
    });
}

// Builds and shows the list of applications for the URL. Returns null when the delegate refuses,
// and leaves it to the caller to reset the item's state.
QWidget *PVOpenInBarButtonItem::presentMenu(const QUrl &url, const QList<OVDesktopApplication> &applications, QWidget *sender)
{
    PVViewController *reader = pdfController();
    auto *menu = new PVActionSheet(PVLocalize(QStringLiteral("Open in...")));
    menu->setObjectName(QStringLiteral("PVOpenInMenu"));
    // A window of its own rather than a popup: it often follows the choice sheet at once, and a
    // popup opened while the one before is still going is closed with it by the platform. It
    // goes with a choice, Cancel, another tap on the item or the reader.
    menu->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    // Being a window of its own, the menu has to be told when the reader goes.
    connect(reader, &QObject::destroyed, menu, &QWidget::close);
    QPointer<PVOpenInBarButtonItem> self(this);
    for (const OVDesktopApplication &application : applications) {
        menu->addButtonWithTitle(application.name, 0, [self, application, url] {
            PVLogVerbose(QStringLiteral("Sending document to application: %1").arg(application.id));
            // The file is opened before the item is checked: a choice still counts if the item has
            // gone, and only the alert and the signal need it.
            const bool started = OVDesktopApplications::openFileWithApplication(application, url.toLocalFile());
            if (!self)
                return;
            if (!started) {
                shareAlert(self->pdfController(), PVLocalize(QStringLiteral("Open in...")),
                           PVLocalize(QStringLiteral("%1 could not be started.")).arg(application.name));
                return;
            }
            PVLogVerbose(QStringLiteral("Sent document to application: %1").arg(application.id));
            Q_EMIT self->sentToApplication(application.id, url);
        });
    }
    if (m_showPrintAction && m_printItem) {
        menu->addButtonWithTitle(PVLocalize(QStringLiteral("Print")), 0, [self] {
            if (self && self->m_printItem)
                self->m_printItem->action(self->m_sender);
        });
    }
    // The flag tells whether the presentation is still open. Once didDismiss or endWithoutMenu has
    // cleared it, the going of the menu reports nothing more.
    menu->setDestroyBlock([self] {
        if (self && self->m_menuShowing)
            self->didDismiss();
    });
    menu->setCancelButtonWithTitle(PVLocalize(QStringLiteral("Cancel")), nullptr);
    if (!reader->delegateShouldShowController(menu, nullptr, true)) {
        // A refused menu must not count as dismissed, so the block goes before the menu does.
        menu->setDestroyBlock(nullptr);
        delete menu;
        return nullptr;
    }
    PVLogVerbose(QStringLiteral("Will present OpenIn menu"));
    // Stored only after the delegate has agreed, so it names a file that is really on offer.
    m_offeredURL = url;
    menu->presentActionSheetInViewController(reader, sender ? sender : reader);
    setActionSheet(menu);
    return menu;
}

// Puts the item back to rest when no menu came up, including the record of a presented object.
void PVOpenInBarButtonItem::endWithoutMenu()
{
    m_menuShowing = false;
    m_offeredURL = QUrl();
    setPresentedObject(nullptr, nullptr);
}

void PVOpenInBarButtonItem::dismissAnimated(bool animated)
{
    PVBarButtonItem::dismissAnimated(animated);
    // The base class goes first; a menu still on record after that is closed here without
    // animation.
    if (PVActionSheet *menu = actionSheet())
        menu->dismissAnimated(false);
}

void PVOpenInBarButtonItem::didDismiss()
{
    // Cleared before the base class acts, so a menu that goes during that step finds the flag down
    // and does not call back in here.
    m_menuShowing = false;
    PVBarButtonItem::didDismiss();
}

// ---- Share ----

PVActivityBarButtonItem::PVActivityBarButtonItem(PVViewController *pdfController, QObject *parent)
    : PVBarButtonItem(pdfController, parent)
{
    setObjectName(QStringLiteral("PVActivityBarButtonItem"));
    updateAppearance();
}

QIcon PVActivityBarButtonItem::image() const
{
    return QIcon(QPixmap::fromImage(PVIconGenerator::systemActionImage()));
}

QString PVActivityBarButtonItem::actionName() const
{
    return PVLocalize(QStringLiteral("Share..."));
}

bool PVActivityBarButtonItem::isAvailable() const
{
    PVViewController *reader = pdfController();
    return reader && reader->document() && reader->document()->isValid() && !activityItems().isEmpty();
}

// Collects the reader's own print, mail and open-in items that are neither excluded nor
// unavailable. Their order here is the order of the buttons on the sheet.
QList<PVBarButtonItem *> PVActivityBarButtonItem::activityItems() const
{
    QList<PVBarButtonItem *> items;
    PVViewController *reader = pdfController();
    if (!reader || !reader->document() || !reader->document()->isValid())
        return items;
    if (!m_excludedActivityTypes.contains(activityTypePrint()) && reader->bars()->printButtonItem()->isAvailable())
        items.append(reader->bars()->printButtonItem());
    PVEmailBarButtonItem *email = reader->bars()->emailButtonItem();
    // The mail item must also have a send option left after duplicates are dropped; with none it
    // would have nothing to offer.
    if (!m_excludedActivityTypes.contains(activityTypeMail()) && email->isAvailable()
        && email->normalizedSendOptions(email->sendOptions()) != 0)
        items.append(email);
    if (!m_excludedActivityTypes.contains(activityTypeOpenIn()) && reader->bars()->openInButtonItem()->isAvailable())
        items.append(reader->bars()->openInButtonItem());
    return items;
}

QWidget *PVActivityBarButtonItem::presentAnimated(bool animated, QWidget *sender)
{
    const QList<PVBarButtonItem *> items = activityItems();
    if (items.isEmpty()) {
        PVLogError(QStringLiteral("Not showing empty action sheet."));
        return nullptr;
    }
    QList<ShareChoice> choices;
    // Runs parallel to the choices, whose values are positions in this list. With printing
    // excluded, mail gets 0 and open-in 1. The guarded pointers allow for items deleted while the
    // sheet is open.
    QList<QPointer<PVBarButtonItem>> targets;
    for (PVBarButtonItem *item : items) {
        choices.append({item->actionName(), unsigned(targets.size())});
        targets.append(item);
    }
    QPointer<QWidget> from(sender);
    // The sheet has gone (and the record with it) before the choice runs, so the chosen item
    // presents as from a fresh tap on the Share button.
    return shareOfferChoices(this, choices, sender, animated, {}, [targets, from](unsigned index) {
        // An unknown index or a deleted item both give null here, and the choice then does
        // nothing.
        if (PVBarButtonItem *target = targets.value(int(index)))
            target->action(from);
    });
}

void PVActivityBarButtonItem::dismissAnimated(bool animated)
{
    PVBarButtonItem::dismissAnimated(animated);
    // A sheet already on its way out is left alone, so that it is not dismissed a second time from
    // within its own dismissal.
    if (PVActionSheet *sheet = actionSheet(); sheet && !isDismissingSheet())
        sheet->dismissAnimated(false);
}

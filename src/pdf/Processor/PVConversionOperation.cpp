/*
 * Turns a web page or local file into a PDF. The operation's thread checks the URLs, has a printer
 * started on the main thread, and blocks on m_webViewWaiter until the printer answers, a cancel
 * comes or time runs out. The printed bytes are then rewritten to the output file, and empty pages
 * at its end may be stripped in place. Errors are kept under m_lock and reach the caller's block
 * on the main thread.
 */
#include "pdf/Processor/PVConversionOperation.h"

#include "core/OVPathUtilities.h"
#include "pdf/PVGlobals.h"
#include "pdf/Processor/PVProcessor.h"
#include "pdf/web/PVWebPagePrinter.h"
#include "platform/foundation/OVSafePath.h"
#include "platform/foundation/OVDispatch.h"
#include "platform/foundation/OVOnDemandModule.h"
#include "platform/pdf/OVPDFDocumentRef.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>

#include <cstdio>

namespace {

// A page whose content is one stream of at most this many bytes shows nothing (what a printer
// writes for a page after the end of the content).
constexpr qint64 kPVConversionEmptyPageLength = 11;

// Pages count from 1. Only a single stream is judged: a page with no contents or an array of
// streams is taken as not empty. A stream without a readable length counts as 0 bytes, hence
// empty.
bool pvConversionPageIsEmpty(const OVPDFDocumentRef &document, qint64 pageNumber)
{
    const OVPDFObject contents = document.page(pageNumber).dictionaryValue(QByteArrayLiteral("Contents"));
    if (contents.type() != OVPDFObjectType::Stream)
        return false;
    const std::optional<qint64> length = contents.streamDictionary().dictionaryValue(QByteArrayLiteral("Length")).integerValue();
    return length.value_or(0) <= kPVConversionEmptyPageLength;
}

} // namespace

// Removes the empty pages at the end of the file. Returns true when there was nothing to strip or
// the shorter file is in place. On false the original is unchanged, since it is replaced only by
// the final rename.
bool PVStripEmptyPagesOfPDFAtURL(const std::function<bool()> &isCancelled, const QUrl &url)
{
    const QString path = url.toLocalFile();
    std::shared_ptr<OVPDFDocumentRef> document = OVPDFDocumentRef::createWithFile(path);
    const qint64 count = document ? document->pageCount() : 0;
    if (count == 0) {
        PVLogError(QStringLiteral("Zero pages, stopping."));
        return false;
    }
    qint64 keep = count;
    // Stops at the first page from the end that has content, so empty pages further in stay: of 5
    // pages with 2, 4 and 5 empty, keep is 3 and page 2 remains.
    while (keep > 0 && pvConversionPageIsEmpty(*document, keep))
        --keep;
    if (keep == count)
        return true;
    if (keep == 0) {
        PVLogError(QStringLiteral("Zero pages, stopping."));
        return false;
    }
    PVLogVerbose(QStringLiteral("Stripping %1 pages.").arg(count - keep));
    // The new file gets only the info passed to it, so the text entries are copied over, without a
    // leading slash: "/Title" becomes "Title". Entries that aren't text are dropped.
    QMap<QByteArray, QString> info;
    const OVPDFObject infoDictionary = document->info();
    for (const QByteArray &key : infoDictionary.dictionaryKeys())
        if (const std::optional<QString> text = infoDictionary.dictionaryValue(key).textString())
            info.insert(key.startsWith('/') ? key.mid(1) : key, *text);
    // Holds bare pointers into document, which therefore must not be reset before writePages has
    // returned.
    QList<std::pair<const OVPDFDocumentRef *, qint64>> pages;
    for (qint64 page = 1; page <= keep; ++page)
        pages.append({document.get(), page});
    // Written beside the original, so the rename stays in one folder and need not cross file
    // systems.
    const QString stripped = path + QStringLiteral(".stripped");
    OVError error;
    if (isCancelled && isCancelled())
        return false;
    if (!OVPDFDocumentRef::writePages(pages, stripped, info, {}, &error)) {
        PVLogWarning(QStringLiteral("Failed to move file: %1").arg(error.description()));
        return false;
    }
    document.reset();
    if (isCancelled && isCancelled()) {
        QFile::remove(stripped);
        return false;
    }
    if (std::rename(QFile::encodeName(stripped).constData(), QFile::encodeName(path).constData()) != 0) {
        PVLogWarning(QStringLiteral("Failed to move file: %1").arg(stripped));
        QFile::remove(stripped);
        return false;
    }
    return true;
}

PVConversionOperation::PVConversionOperation(const QUrl &inputURL, const QUrl &outputFileURL, const QVariantMap &options,
                                             CompletionBlock completionBlock)
    : m_inputURL(inputURL), m_outputFileURL(outputFileURL), m_options(options), m_completionBlock(std::move(completionBlock))
{
    // The caller's block runs on the main thread once the operation has finished, then is let go.
    setCompletionBlock([this] {
        // The block is moved out under the lock but used outside it, so it is delivered at most
        // once. The member is cleared explicitly because a moved-from std::function has an
        // unspecified state.
        CompletionBlock block;
        {
            std::lock_guard guard(m_lock);
            block = std::move(m_completionBlock);
            m_completionBlock = nullptr;
        }
        if (!block)
            return;
        const QUrl output = m_outputFileURL;
        const std::optional<OVError> failure = error();
        // Captures copies and not this, so the operation may be gone by the time the main thread
        // gets here.
        OVDispatch::async([block, output, failure] { block(output, failure); });
    });
}

PVConversionOperation::~PVConversionOperation() = default;

// Accepts http and https with a host, and local files inside the application's home folder. Every
// other scheme is refused.
bool PVConversionOperation::isLoadableURL(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        return !url.host().isEmpty();
    if (url.isLocalFile())
        return OVSafePath::isInside(OVPathUtilities::applicationHomeFolderPath(), url.toLocalFile());
    return false;
}

std::optional<OVError> PVConversionOperation::error() const
{
    std::lock_guard guard(m_lock);
    return m_error;
}

void PVConversionOperation::setError(const OVError &error)
{
    std::lock_guard guard(m_lock);
    m_error = error;
}

QString PVConversionOperation::description() const
{
    // Option values stay out: they may hold passwords.
    return QStringLiteral("<PVConversionOperation inputURL:%1 outputFileURL:%2 options:%3>")
        .arg(m_inputURL.toDisplayString(), m_outputFileURL.toDisplayString(), QStringList(m_options.keys()).join(QLatin1Char(',')));
}

void PVConversionOperation::cancel()
{
    // Cancelled first, released second: if main woke before the cancel was visible, it would find
    // no result and report a time-out.
    OVOperation::cancel();
    m_webViewWaiter.release();
}

void PVConversionOperation::main()
{
    if (OVDispatch::isMainThread()) {
        // It would wait for the main thread it blocks.
        PVLogError(QStringLiteral("Don't run this operation on the main thread! Stopping now."));
        setError(OVError(PVErrorDomain(), kErrorMainThread, QStringLiteral("Don't run this operation on the main thread!")));
        return;
    }
    if (!m_outputFileURL.isLocalFile()) {
        setError(OVError(PVErrorDomain(), kErrorCannotWrite, QStringLiteral("Called with invalid arguments. Stopping here.")));
        return;
    }
    if (!isLoadableURL(m_inputURL)) {
        setError(OVError(PVErrorDomain(), kErrorNotLoadable,
                         QStringLiteral("%1 may not be converted.").arg(m_inputURL.toDisplayString())));
        return;
    }

    PVWebPagePrintRequest request;
    request.url = m_inputURL;
    request.pageRect = PVProcessor::pageRectForOptions(m_options, &request.pageRectIsDefault);
    request.margins = PVProcessor::marginsForOptions(m_options, &request.marginsAreDefault);
    if (m_options.contains(kPVProcessorDocumentTitle))
        request.title = m_options.value(kPVProcessorDocumentTitle).toString();
    // The option is in seconds: 0.25 becomes 250 ms, and fractions of a millisecond are cut off.
    if (m_options.contains(kPVProcessorAdditionalDelay))
        request.delayMs = int(m_options.value(kPVProcessorAdditionalDelay).toDouble() * 1000);

    // Shared with the callbacks, so neither object depends on main's stack. The flag tells a
    // printer's answer from a cancel, as both release the waiter.
    auto result = std::make_shared<PVWebPagePrintResult>();
    auto finished = std::make_shared<std::atomic<bool>>(false);
    OVDispatch::async([this, request, result, finished] {
        if (isCancelled())
            return;
        OVError makeError;
        m_printer = OVOnDemandModule::create<PVWebPagePrinter>(&makeError);
        // A printer that can't be made counts as an answer too: the error is stored and main wakes
        // at once instead of waiting out the limit.
        if (!m_printer) {
            result->error = makeError;
            *finished = true;
            m_webViewWaiter.release();
            return;
        }
        // The result is stored before the flag is set and the flag before the release, so main
        // finds a complete result when it wakes.
        m_printer->print(request, [this, result, finished](const PVWebPagePrintResult &printed) {
            *result = printed;
            *finished = true;
            m_webViewWaiter.release();
        });
    });

    // Waits for the page, a cancel or the time limit, whichever comes first.
    const bool signalled = m_webViewWaiter.tryAcquire(1, m_loadTimeLimitMs);
    // The page goes on the main thread; the result is read only after that, so no callback
    // writes it any more.
    OVDispatch::sync([this] { m_printer.reset(); });
    // A cancelled run ends here with no error set and no output written.
    if (isCancelled())
        return;
    if (!signalled || !*finished) {
        PVLogWarning(QStringLiteral("Failed to convert: %1 did not load within %2 s.")
                         .arg(m_inputURL.toDisplayString())
                         .arg(m_loadTimeLimitMs / 1000.0));
        setError(OVError(PVErrorDomain(), kErrorTimedOut,
                         QStringLiteral("%1 did not load in time.").arg(m_inputURL.toDisplayString())));
        return;
    }
    if (result->error) {
        setError(*result->error);
        return;
    }
    if (!writeOutput(result->pdf, result->title))
        return;
    // The return value is not used: if stripping fails, the file written above stays as the output
    // and the conversion still counts as done.
    if (m_pageCountIsApproximate && !isCancelled())
        PVStripEmptyPagesOfPDFAtURL([this] { return isCancelled(); }, m_outputFileURL);
}

bool PVConversionOperation::writeOutput(const QByteArray &pdf, const QString &title)
{
    // The printed bytes go through the PDF layer, which sets /Info and puts the file in place
    // whole; each page keeps the size it was printed at.
    const QString path = QDir::toNativeSeparators(m_outputFileURL.toLocalFile());
    std::shared_ptr<OVPDFDocumentRef> printed = OVPDFDocumentRef::createWithData(pdf);
    QList<OVPDFUprightPage> pages;
    // Data that can't be read leaves printed null and the list empty, which the check below
    // reports as a write failure. The entries point into printed, so it has to live until the
    // write is over.
    for (qint64 page = 1; printed && page <= printed->pageCount(); ++page)
        pages.append({printed.get(), page, printed->boxRect(page, OVPDFBox::Media), printed->rotationAngle(page), -1, {}, {}});
    OVPDFWriteSettings settings;
    settings.info = PVProcessor::documentInfoWithOptions(PVProcessor::documentInfoWithTitle(title), m_options);
    OVError writeError;
    if (pages.isEmpty() || !OVPDFDocumentRef::writeUprightPages(pages, settings, path, nullptr, {}, &writeError)) {
        OVError failure(PVErrorDomain(), kErrorCannotWrite,
                        QStringLiteral("Context is nil, file location %1 could not be opened.").arg(path));
        // With an empty page list the writer is never called and writeError stays as constructed,
        // so there may be no cause to attach.
        if (writeError.code() != -1)
            failure.setUnderlyingError(writeError);
        setError(failure);
        return false;
    }
    return true;
}

#pragma once

#include "pdf/web/PVWebPagePrinter.h"
#include "platform/foundation/OVError.h"
#include "platform/foundation/OVOperation.h"

#include <QSemaphore>
#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <functional>
#include <mutex>
#include <optional>
#include <memory>

// Converts a web page (http, https, or a file of the app's own) into a PDF file: on the main
// thread an off-screen page (the on-demand module's PVWebPagePrinter) loads it and prints it,
// while this operation waits on the processor's conversion queue, one conversion at a time. The
// new file gets the page's title (or kPVProcessorDocumentTitle) and the options' info texts in
// /Info and reaches outputFileURL whole (a ".part" file renamed over it) or not at all.
//
// Loading gives up after loadTimeLimitMs (60 s) with kErrorTimedOut; a page that cannot be
// loaded ends with kErrorLoadFailed, a URL of another kind with kErrorNotLoadable, a run on the
// main thread (where it would wait for itself) with kErrorMainThread, and an output that cannot
// be written with 800. A cancelled conversion writes nothing and has no error. The completion
// block runs on the main thread with the output URL and the error, if any.
class PVConversionOperation : public OVOperation
{
    Q_OBJECT
public:
    static constexpr int kErrorCannotWrite = 800;
    static constexpr int kErrorMainThread = 830;
    static constexpr int kErrorNotLoadable = 831;
    static constexpr int kErrorLoadFailed = 832;
    static constexpr int kErrorTimedOut = 833;

    using CompletionBlock = std::function<void(const QUrl &outputFileURL, const std::optional<OVError> &error)>;
    PVConversionOperation(const QUrl &inputURL, const QUrl &outputFileURL, const QVariantMap &options,
                          CompletionBlock completionBlock);
    ~PVConversionOperation() override;

    // http and https anywhere, and local files inside the app's home folder; nothing else (no
    // other scheme, no file outside the home, so a page cannot read the user's files).
    static bool isLoadableURL(const QUrl &url);

    void main() override;
    void cancel() override;

    QUrl inputURL() const { return m_inputURL; }
    QUrl outputFileURL() const { return m_outputFileURL; }
    QVariantMap options() const { return m_options; }
    std::optional<OVError> error() const;
    bool pageCountIsApproximate() const { return m_pageCountIsApproximate; }
    int loadTimeLimitMs() const { return m_loadTimeLimitMs; }
    void setLoadTimeLimitMs(int milliseconds) { m_loadTimeLimitMs = milliseconds; }
    QString description() const;

private:
    void setError(const OVError &error);
    bool writeOutput(const QByteArray &pdf, const QString &title);

    QUrl m_inputURL;
    QUrl m_outputFileURL;
    QVariantMap m_options;
    CompletionBlock m_completionBlock;
    mutable std::mutex m_lock;
    std::optional<OVError> m_error;
    bool m_pageCountIsApproximate = false;
    int m_loadTimeLimitMs = 60000;
    QSemaphore m_webViewWaiter;
    // Made, used and destroyed on the main thread.
    std::unique_ptr<PVWebPagePrinter> m_printer;
};

// Drops the trailing run of empty pages (a single content stream of at most 11 bytes) of the PDF
// at the URL; every other page stays with its own boxes. The file is rewritten beside itself and
// renamed over the old one, so readers see the old file or the new one. Stops without a change
// when isCancelled answers true or no page has content. True when the file is as it should be.
bool PVStripEmptyPagesOfPDFAtURL(const std::function<bool()> &isCancelled, const QUrl &url);

/*
 * Serves three requests of a page: composing mail, scanning a QR code and uploading data. Mail is
 * finished before the call returns, while a scan answers later through the reader callbacks and an
 * upload through its completion. An upload passes from uploadFile, which gets its bytes from
 * uploadData, to a connection whose end queues finishUpload. A non-null m_upload means that one is
 * running, and m_uploadedData keeps the sent bytes until the server's reply has been checked
 * against them. The bridge given to startQRCodeReader is held as a plain pointer, so it must
 * outlive the scan.
 */
#include "webforms/screens/OVWebPageDeviceFunctions.h"

#include "core/OVDataExtensions.h"
#include "core/OVLocalized.h"
#include "core/OVUtilities.h"
#include "network/OVConnection.h"
#include "network/OVRequestBuilder.h"
#include "platform/foundation/OVMainThread.h"
#include "platform/logging/OVLog.h"
#include "preferences/OVMailComposer.h"
#include "preferences/OVPreferences.h"
#include "ui/OVActivityIndicatorView.h"
#include "ui/OVThemeManager.h"
#include "ui/OVUITheme.h"
#include "webforms/bridge/OVOrvantaHandlerJS.h"

#include <QDialog>
#include <QProgressBar>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace {

OVError webPageDeviceMailError(const QString &text)
{
    return OVUtilities::errorWithTitle(OVLocalizedString("Email cannot be composed"), text);
}

} // namespace

OVWebPageDeviceFunctions::OVWebPageDeviceFunctions(QWidget *presentingView) : m_presentingView(presentingView)
{
    OV_ASSERT_MAIN_THREAD();
}

OVWebPageDeviceFunctions::~OVWebPageDeviceFunctions()
{
    // A running upload stops with the bridge; its page is gone or going.
    m_uploadCompletion = {};
    // Disconnected before the reset, so that a signal sent while the connection is torn down
    // cannot queue finishUpload.
    if (m_upload)
        QObject::disconnect(m_upload.get(), nullptr, nullptr, nullptr);
    m_upload.reset();
    // The overlay is created without a parent and therefore deleted here. The QPointer is null if
    // something else has already destroyed it.
    if (m_ovActivityIndicatorView) {
        m_ovActivityIndicatorView->hideLoader();
        delete m_ovActivityIndicatorView.data();
    }
    // The delegate goes first, so stopping the scan cannot call back into an object that is being
    // destroyed.
    if (m_qrCodeReaderWrapper) {
        m_qrCodeReaderWrapper->setDelegate(nullptr);
        m_qrCodeReaderWrapper->stopScanning();
    }
}

// Mail.

QMap<QString, QStringList> OVWebPageDeviceFunctions::extractCategorizedRecipients(const QStringList &entries, const QString &bccPrefix,
                                                                                  const QString &ccPrefix)
{
    // All three keys exist from the start, even when no entry falls into a category.
    QMap<QString, QStringList> result{{QStringLiteral("recipients"), {}}, {QStringLiteral("bcc"), {}}, {QStringLiteral("cc"), {}}};
    for (const QString &entry : entries) {
        const QString lower = entry.toLower();
        // The lowercase copy serves only the comparison; the text is cut from the original, so
        // "Bcc:Ann" puts "Ann" in "bcc". An empty prefix is skipped because every string starts
        // with the empty string.
        if (!bccPrefix.isEmpty() && lower.startsWith(bccPrefix.toLower()))
            result[QStringLiteral("bcc")].append(entry.mid(bccPrefix.size()));
        else if (!ccPrefix.isEmpty() && lower.startsWith(ccPrefix.toLower()))
            result[QStringLiteral("cc")].append(entry.mid(ccPrefix.size()));
        else
            result[QStringLiteral("recipients")].append(entry);
    }
    return result;
}

// One unusable attachment fails the whole message before anything is sent. An outcome other than
// Failed counts as success, and only then does m_lastMessagePath change.
bool OVWebPageDeviceFunctions::composeEmail(OVOrvantaHandlerJS &bridge, const QStringList &recipients, const QString &subject,
                                            const QString &body, const QVariantMap &attachments, OVError *error)
{
    if (OVUITheme *theme = OVThemeManager::sharedThemeManager()->currentTheme())
        theme->resetNavigationBarColors();
    OVMailComposer composer;
    if (!subject.isEmpty())
        composer.setSubject(subject);
    if (!recipients.isEmpty()) {
        const QMap<QString, QStringList> split = extractCategorizedRecipients(recipients, QStringLiteral("bcc:"), QStringLiteral("cc:"));
        composer.setToRecipients(split.value(QStringLiteral("recipients")));
        composer.setBccRecipients(split.value(QStringLiteral("bcc")));
        composer.setCcRecipients(split.value(QStringLiteral("cc")));
    }
    if (!body.isEmpty())
        composer.setMessageBody(body);
    // Each key is a file name, read through the bridge, and its value is the MIME type. A value
    // that is not a string gives an empty type and is refused like an unreadable file.
    for (auto it = attachments.begin(); it != attachments.end(); ++it) {
        const std::optional<QByteArray> data = bridge.readDataFromFile(it.key());
        const QString mimeType = it.value().typeId() == QMetaType::QString ? it.value().toString() : QString();
        if (!data || mimeType.isEmpty())
            return OVError::fail(error, webPageDeviceMailError(OVLocalizedString("Cannot attach file")));
        composer.addAttachmentData(*data, mimeType, it.key());
    }
    QString saved;
    if (composer.send(&saved, error) == OVMailComposer::Outcome::Failed)
        return false;
    m_lastMessagePath = saved;
    return true;
}

// QR code.

bool OVWebPageDeviceFunctions::startQRCodeReader(OVOrvantaHandlerJS &bridge)
{
    // An earlier reader is silenced before it is stopped and closed, so nothing it does on the way
    // out is reported to the page as the answer to the new scan.
    if (m_qrCodeReaderWrapper) {
        m_qrCodeReaderWrapper->setDelegate(nullptr);
        m_qrCodeReaderWrapper->stopScanning();
        if (QDialog *old = m_qrCodeReaderWrapper->qrCoderReader())
            old->close();
    }
    m_readerBridge = &bridge;
    m_qrCodeReaderWrapper = std::make_unique<OVQRCodeReaderWrapper>();
    m_qrCodeReaderWrapper->setDelegate(this);
    QDialog *reader = m_qrCodeReaderWrapper->qrCoderReader(m_presentingView);
    if (!reader)
        return false;
    reader->setWindowModality(Qt::ApplicationModal);
    // open returns at once. The result comes later through readerDidScanString or readerDidCancel.
    reader->open();
    return true;
}

void OVWebPageDeviceFunctions::readerDidScanString(OVQRCodeReaderWrapper *reader, const QString &text, const QString &)
{
    // The dialog is only hidden, because the reader is the caller here; the wrapper lives on until
    // the next start or the destructor.
    reader->stopScanning();
    if (QDialog *screen = reader->qrCoderReader())
        screen->hide();
    if (m_readerBridge)
        m_readerBridge->qrCodeReaderDidScan(text);
}

void OVWebPageDeviceFunctions::readerDidCancel(OVQRCodeReaderWrapper *reader)
{
    // Ends the scan in the same way as a successful read, but the page gets a cancel call instead
    // of a text.
    reader->stopScanning();
    if (QDialog *screen = reader->qrCoderReader())
        screen->hide();
    if (m_readerBridge)
        m_readerBridge->qrCodeReaderDidCancel();
}

// Upload.

std::optional<QByteArray> OVWebPageDeviceFunctions::uploadData(const OVOrvantaHandlerJS &bridge, const QString &fileName,
                                                               const QVariant &content, OVError *error)
{
    // Stays unset when the file cannot be read or when the content is of another type, such as a
    // number. Both cases end in the error below.
    std::optional<QByteArray> data;
    // A page can express "no content" in several ways: an invalid, null or nullptr variant, or an
    // empty string. Each selects the named file.
    const bool noContent = !content.isValid() || content.isNull() || content.typeId() == QMetaType::Nullptr
                           || (content.typeId() == QMetaType::QString && content.toString().isEmpty());
    if (noContent) {
        data = bridge.readDataFromFile(fileName);
    } else if (content.typeId() == QMetaType::QString) {
        const QString text = content.toString();
        // "SGk=" decodes to the two bytes of "Hi", while "Hi!" holds a character outside the
        // Base64 alphabet and goes out as its three UTF-8 bytes. The test for codes below 128 runs
        // on the original text, because toLatin1 cannot represent every character.
        const auto decoded = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        // Only text that is Base64 throughout is decoded; anything else is sent as it is.
        const bool latin = std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 128; });
        data = latin && decoded && !decoded.decoded.isEmpty() ? decoded.decoded : text.toUtf8();
    }
    // Zero bytes count as a failure too, so an empty file is not uploaded.
    if (!data || data->isEmpty()) {
        OVError::fail(error, OVUtilities::fileUploadErrorWithText(OVLocalizedString("Unknown file data format")));
        return std::nullopt;
    }
    return data;
}

// The early refusals call completion before this method returns, whereas a started upload calls it
// later from finishUpload. Callers must cope with both.
void OVWebPageDeviceFunctions::uploadFile(OVOrvantaHandlerJS &bridge, const QString &fileName, const QString &uploadFileName,
                                          const QVariant &content, const QString &type,
                                          std::function<void(const std::optional<OVError> &)> completion)
{
    // The refusal leaves the running upload and its state untouched.
    if (m_upload) {
        completion(OVUtilities::fileUploadErrorWithText(OVLocalizedString("Another upload is running")));
        return;
    }
    OVError error;
    const std::optional<QByteArray> data = uploadData(bridge, fileName, content, &error);
    if (!data) {
        completion(error);
        return;
    }
    const QString name = uploadFileName.isEmpty() ? fileName : uploadFileName;
    const QUrl target = OVPreferences::sharedInstance()->putDataAbsoluteUrl();
    if (!target.isValid() || target.host().isEmpty()) {
        completion(OVUtilities::fileUploadErrorWithText(OVLocalizedString("No server is configured")));
        return;
    }
    OVURLRequest request = OVRequestBuilder().uploadOperationRequestForFile(name, *data, type);
    request.setUrl(target);

    // The overlay is kept between uploads and made anew only if it has been destroyed.
    if (!m_ovActivityIndicatorView)
        m_ovActivityIndicatorView = new OVActivityIndicatorView;
    m_ovActivityIndicatorView->setProgress(0);
    m_ovActivityIndicatorView->showLoaderWithText(OVUtilities::fillPlaceholders(OVLocalizedString("Uploading %@.."), {name}), m_presentingView);
    if (m_ovActivityIndicatorView->progressView())
        m_ovActivityIndicatorView->progressView()->show();

    // This state is set before the connection is made, because the connection starts at once and
    // its handlers read it.
    m_uploadedData = *data;
    m_uploadName = name;
    m_highestProgress = 0;
    m_uploadCompletion = std::move(completion);
    m_uploadClock.start();
    // The connection starts at once and reports on this thread; the page's promise waits.
    m_upload = std::make_unique<OVConnection>(request, nullptr);
    m_upload->setProgressHandler([this](qint64, qint64 sent, qint64 expected) {
        // The speed is the average since the start, not the current rate: 500000 bytes after 2000
        // ms give 250000 per second. With no time elapsed it is 0, which avoids a division by
        // zero.
        const qint64 elapsed = m_uploadClock.elapsed();
        const qint64 speed = elapsed > 0 ? qint64(std::llround(double(sent) * 1000.0 / double(elapsed))) : 0;
        if (!m_ovActivityIndicatorView)
            return;
        m_ovActivityIndicatorView->setText(OVUtilities::fillPlaceholders(OVLocalizedString("Uploading %@, please wait. Speed: %@/sec"),
                                                                         {OVUtilities::humanReadableSize(expected), OVUtilities::humanReadableSize(speed)}));
        // Without a known total the bar stays where it is. With one, 50 of 200 bytes show 0.25,
        // and 200 of 200 show 0.9.
        if (expected > 0) {
            // The server has yet to confirm what it received: never shown as complete before.
            const float share = std::min(0.9f, float(double(sent) / double(expected)));
            m_ovActivityIndicatorView->setProgress(share);
            m_highestProgress = std::max(m_highestProgress, share);
        }
    });
    // The queued call is bound to the overlay, or to the connection if there is no overlay. The
    // destructor deletes both, which drops a pending finishUpload before it could run on a
    // destroyed object.
    QObject::connect(m_upload.get(), &OVConnection::finished, m_upload.get(), [this] {
        // The connection is still on the stack: finish once it has returned.
        QTimer::singleShot(0, m_ovActivityIndicatorView ? static_cast<QObject *>(m_ovActivityIndicatorView.data()) : m_upload.get(),
                           [this] { finishUpload(); });
    });
}

void OVWebPageDeviceFunctions::finishUpload()
{
    if (!m_upload)
        return;
    // Both members are emptied before completion runs, so completion may start the next upload at
    // once; otherwise uploadFile would refuse it as still running.
    std::unique_ptr<OVConnection> connection = std::move(m_upload);
    std::function<void(const std::optional<OVError> &)> completion = std::move(m_uploadCompletion);
    m_uploadCompletion = {};
    if (m_ovActivityIndicatorView)
        m_ovActivityIndicatorView->hideLoader();
    const std::optional<OVURLResponse> &response = connection->response();
    // No response at all counts as status 0 and takes the failure branch. The connection's own
    // error is preferred there, and the text with the status is used only when it has none.
    const int status = response ? response->statusCode() : 0;
    std::optional<OVError> result;
    if (!response || status < 200 || status > 299) {
        result = connection->connectionError().value_or(
            OVUtilities::fileUploadErrorWithText(OVLocalizedString("Upload HTTP Error: %ld").replace(QLatin1String("%ld"), QString::number(status))));
    } else {
        // A verified upload: the server names the MD5 of what it received.
        const QString digest = OVDataExtensions::md5HexString(m_uploadedData);
        // The reply may be a quoted string, so outer white space and one pair of quotes are
        // removed: "AB12" in quotes becomes AB12. The length test keeps a single quote character
        // from counting as both the opening and the closing one.
        QString reply = QString::fromUtf8(connection->connectionData().value_or(QByteArray())).trimmed();
        if (reply.size() >= 2 && reply.startsWith(QLatin1Char('"')) && reply.endsWith(QLatin1Char('"')))
            reply = reply.mid(1, reply.size() - 2);
        // An empty reply does not match either, so a 2xx status alone is not success.
        if (reply.compare(digest, Qt::CaseInsensitive) != 0) {
            result = OVUtilities::fileUploadErrorWithText(OVLocalizedString("Check sum error during upload, expected: %1, received: %2").arg(digest, reply));
            OVLog::error(QStringLiteral("Upload of %1 from a page was not confirmed by the server.").arg(m_uploadName));
        }
    }
    // Cleared before completion is called: done afterwards, it would wipe the bytes of an upload
    // that completion has just started.
    m_uploadedData.clear();
    // Deleted from the event loop: its own signal may still be on the stack.
    connection.release()->deleteLater();
    // An unset result tells the caller that the upload succeeded.
    if (completion)
        completion(result);
}

// Uploads from a briefing page: one file as an attachment of the briefing ("uploadFile") or the
// whole briefing package ("uploadBriefing"), to the server generation the preferences name.

#include "briefings/bridge/OVBriefingOrvantaHandlerJS20.h"

#include "briefings/model/BriefingPackage.h"
#include "briefings/model/BriefingStateOperations.h"
#include "briefings/sync/OVBriefingAttachmentUploader.h"
#include "core/OVDataExtensions.h"
#include "core/OVLocalized.h"
#include "core/OVUtilities.h"
#include "model/Briefing.h"
#include "model/BriefingSection.h"
#include "network/OVConnection.h"
#include "network/OVInternetReachability.h"
#include "network/OVRequestBuilder.h"
#include "platform/foundation/OVSafePath.h"
#include "platform/foundation/OVClock.h"
#include "platform/logging/OVLog.h"
#include "preferences/OVPreferences.h"
#include "ui/OVActivityIndicatorView.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace {

// The text lands unescaped between single quotes in the script, so callers pass fixed wording
// without quotes or backslashes, and the id must already have gone through escapeForScriptString.
QString briefingPageUploadRefusal(const QString &id, const char *text)
{
    return QStringLiteral("resolvePromise('%1',false,false, '%2');").arg(id, QLatin1String(text));
}

// None means the file is missing, too large or unreadable. A file that exists but is empty gives
// an empty array instead, so callers that need content must test for both.
std::optional<QByteArray> briefingPageUploadReadFile(const QString &path, qint64 limit)
{
    QFile file(path);
    const QFileInfo info(path);
    if (path.isEmpty() || !info.isFile() || info.size() > limit || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // One byte more than the limit is asked for, so a file that has grown since its size was
    // checked shows up as too large instead of being cut off unnoticed.
    QByteArray data = file.read(limit + 1);
    // QFile::read returns an empty array on failure as well, so nothing read from a file with a
    // size above 0 counts as an error.
    if (data.size() > limit || (data.isEmpty() && info.size() > 0))
        return std::nullopt;
    return data;
}

// Runs the work on the main thread unless the bridge has gone by then.
void briefingPageUploadOnMain(const std::weak_ptr<int> &alive, std::function<void()> work)
{
    // The queued connection postpones the work even when the caller is already on the main thread,
    // so it runs after the caller has returned to the event loop. The token is tested at that
    // moment and not when the work is posted, because the bridge may go in between.
    QMetaObject::invokeMethod(QCoreApplication::instance(), [alive, work = std::move(work)] {
        if (!alive.expired())
            work();
    }, Qt::QueuedConnection);
}

// The time of the previous progress report of one transfer; reports may come on any thread.
struct BriefingPageUploadProgressClock
{
    // Held while the previous time is read and replaced, so two reports cannot both measure from
    // the same instant.
    QMutex mutex;
    // Set to the start of the transfer before the first report, which therefore has a period to
    // measure too.
    QDateTime previous;
};

} // namespace

// Works in milliseconds: 1500 bytes in 400 ms give 3750, and 1000 bytes in 3 ms give 333333 after
// truncation. An invalid time, or a clock set back between the two reports, counts as no time
// passed and gives 0.
qint64 OVBriefingOrvantaHandlerJS20::uploadSpeed(qint64 bytesSent, const QDateTime &previousReport, const QDateTime &now)
{
    const qint64 milliseconds = previousReport.isValid() && now.isValid() ? previousReport.msecsTo(now) : 0;
    if (milliseconds <= 0)
        return 0;
    return qint64(std::trunc(double(bytesSent) * 1000.0 / double(milliseconds)));
}

// When this returns false the page has already had its answer, so the caller just returns and must
// not settle the promise again. The id is expected in escaped form. The reachability object is
// made on first use and kept for later calls.
bool OVBriefingOrvantaHandlerJS20::internetIsReachable(const QString &id)
{
    if (!m_internetReachability)
        m_internetReachability = std::make_unique<OVInternetReachability>();
    if (m_internetReachability->status() == OVInternetReachabilityStatus::reachable)
        return true;
    evaluate(briefingPageUploadRefusal(id, "No Internet connectivity"));
    return false;
}

// Gives none without a briefing or a temporary folder, so callers may ask before they have checked
// for a briefing. An empty file comes back as an empty array, not as none.
std::optional<QByteArray> OVBriefingOrvantaHandlerJS20::briefingFileData(const QString &fileName) const
{
    Briefing *target = briefing();
    const QString folder = target ? BriefingPackage::temporaryFolderPath(target) : QString();
    OVError error;
    // The name comes from the page, so it is joined to the folder through the resolver and not by
    // plain concatenation; an empty result means there is nothing to read.
    const QString path = folder.isEmpty() || fileName.isEmpty() ? QString() : OVSafePath::resolveUnder(folder, fileName, &error);
    if (path.isEmpty()) {
        // An empty name is simply no request and is not logged. A logged name is cut to 200
        // characters, because its length is up to the page.
        if (!fileName.isEmpty())
            OVLog::warning(QStringLiteral("Briefing page bridge: an upload of a file outside the briefing was refused: %1").arg(fileName.left(200)));
        return std::nullopt;
    }
    return briefingPageUploadReadFile(path, maximumUploadSize);
}

// The result tells whether the message has been dealt with, not whether an upload began: a refusal
// also returns true, since the page has been answered and the base dispatcher must not answer a
// second time. Reachability is tested first and so also covers the first generation's
// "uploadFile".
bool OVBriefingOrvantaHandlerJS20::uploadFromPage(const QString &name, const QVariantMap &body, const QString &promiseId)
{
    const QString id = escapeForScriptString(promiseId);
    if (!internetIsReachable(id))
        return true;
    if (name == QLatin1String("uploadBriefing")) {
        // A value of another type, such as a number, is treated like a missing one, which leaves
        // uploadBriefing to refuse it or to fall back.
        const auto optionalText = [&body](const QString &key) -> std::optional<QString> {
            const QVariant value = body.value(key);
            return value.typeId() == QMetaType::QString ? std::optional<QString>(value.toString()) : std::nullopt;
        };
        // The raw promise id is handed on, since uploadBriefing escapes it itself; the escaped one
        // would be escaped twice and no longer match the page's promise.
        uploadBriefing(promiseId, optionalText(QStringLiteral("type")), optionalText(QStringLiteral("uploadFileName")));
        return true;
    }
    // The first generation's "uploadFile" is the base bridge's; its data and transfer come
    // through uploadFileAsynchronously below.
    if (!OVPreferences::sharedInstance()->isOrvanta20())
        return false;
    uploadFileFromPage(body, promiseId);
    return true;
}

// The order of the checks decides which message the page sees when several things are wrong. The
// data is fetched before the briefing is tested, yet a missing briefing is reported ahead of
// missing data.
void OVBriefingOrvantaHandlerJS20::uploadFileFromPage(const QVariantMap &body, const QString &promiseId)
{
    const QString id = escapeForScriptString(promiseId);
    const auto text = [&body](const QString &key) {
        const QVariant value = body.value(key);
        return value.typeId() == QMetaType::QString ? value.toString() : QString();
    };
    const QString fileName = text(QStringLiteral("fileName"));
    const QString content = text(QStringLiteral("content"));
    const QVariant uploadFileName = body.value(QStringLiteral("uploadFileName"));
    const QVariant type = body.value(QStringLiteral("type"));
    // A missing type or one that is not a string is refused here; an empty string is passed on to
    // the uploader.
    if (type.typeId() != QMetaType::QString) {
        evaluate(briefingPageUploadRefusal(id, "Upload type is not set"));
        return;
    }
    std::optional<QByteArray> data;
    // A file name takes precedence: if that file cannot be read, the content sent along is not
    // used in its place. Content goes out as UTF-8 text without any Base64 decoding, unlike in
    // uploadFileAsynchronously.
    if (!fileName.isEmpty())
        data = briefingFileData(fileName);
    else if (!content.isEmpty())
        data = content.toUtf8();
    Briefing *target = briefing();
    if (!target) {
        evaluate(briefingPageUploadRefusal(id, "Briefing not set"));
        return;
    }
    if (!data || data->isEmpty()) {
        evaluate(briefingPageUploadRefusal(id, "No data for upload"));
        return;
    }
    if (target->ovID().isEmpty()) {
        evaluate(briefingPageUploadRefusal(id, "Briefing has no server id"));
        return;
    }
    if (m_uploadRunning) {
        evaluate(briefingPageUploadRefusal(id, "Upload already running"));
        return;
    }
    // The page's upload name wins, then the file name. "Unknown" remains when neither field is a
    // string, for instance when content is sent without any name.
    QString name = QStringLiteral("Unknown");
    if (uploadFileName.typeId() == QMetaType::QString)
        name = uploadFileName.toString();
    else if (body.value(QStringLiteral("fileName")).typeId() == QMetaType::QString)
        name = fileName;
    // Capturing this relies on uploadData20, which runs the completion through the main queue and
    // drops it once the bridge has gone.
    uploadData20(*data, type.toString(), name, [this, id](const std::optional<OVError> &error) {
        if (error)
            evaluate(QStringLiteral("resolvePromise('%1', false, false, '%2 %3');")
                         .arg(id, escapeSpecialCharactersForMessage(error->title()), escapeSpecialCharactersForMessage(error->text())));
        else
            evaluate(QStringLiteral("resolvePromise('%1', true, false, null);").arg(id));
    });
}

// Each condition that can be tested cheaply is tested before the package is compressed, so a
// refused request does not pay for the packing or rewrite the zip file.
void OVBriefingOrvantaHandlerJS20::uploadBriefing(const QString &promiseId, const std::optional<QString> &uploadType,
                                                  const std::optional<QString> &uploadFileName)
{
    const QString id = escapeForScriptString(promiseId);
    // A call through uploadFromPage has passed this test already; it is repeated for callers that
    // come here directly.
    if (!internetIsReachable(id))
        return;
    Briefing *target = briefing();
    if (!target) {
        evaluate(briefingPageUploadRefusal(id, "No briefing set"));
        return;
    }
    if (!uploadType || uploadType->isEmpty()) {
        evaluate(briefingPageUploadRefusal(id, "Upload type cannot be empty"));
        return;
    }
    const bool secondGeneration = OVPreferences::sharedInstance()->isOrvanta20();
    // Without a name of the page's and a server path, or a server id, the upload could not be
    // placed on the server.
    const bool named = uploadFileName && !uploadFileName->isEmpty();
    // The server path is needed just when the page gives no name, because the time-stamped name is
    // derived from it.
    if (!named && target->serverPath().isEmpty()) {
        evaluate(briefingPageUploadRefusal(id, "Briefing has no server path"));
        return;
    }
    if (secondGeneration && target->ovID().isEmpty()) {
        evaluate(briefingPageUploadRefusal(id, "Briefing has no server id"));
        return;
    }
    if (m_uploadRunning) {
        evaluate(briefingPageUploadRefusal(id, "Upload already running"));
        return;
    }
    const QString name = named ? *uploadFileName : BriefingStateOperations::serverPathWithNowTimestamp(target);
    const QString folder = BriefingPackage::temporaryFolderPath(target);
    const QString package = folder.isEmpty() ? QString() : QDir(folder).filePath(QStringLiteral("workingDir.zip"));
    std::optional<QByteArray> data;
    if (!package.isEmpty()) {
        // Only whether the package can be read decides; the packing's own result is not needed.
        BriefingPackage::compressWorkingFolderAtPath(target, package);
        // A package above maximumUploadSize reads as none and ends in the same refusal as one that
        // could not be made.
        data = briefingPageUploadReadFile(package, maximumUploadSize);
    }
    if (!data || data->isEmpty()) {
        evaluate(briefingPageUploadRefusal(id, "Cannot read compressed briefing"));
        return;
    }
    // The lambda holds its own copy of the escaped id, so it stays usable after this method has
    // returned. The error's title and text are escaped because they go into a quoted script
    // literal, and all places are filled in one pass, so a "%3" inside a title stays as it is.
    auto answer = [this, id](const std::optional<OVError> &error, const QString &separator) {
        if (error)
            evaluate(QStringLiteral("resolvePromise('%1',false,false, '%2%3%4');")
                         .arg(id, escapeSpecialCharactersForMessage(error->title()), separator,
                              escapeSpecialCharactersForMessage(error->text())));
        else
            evaluate(QStringLiteral("resolvePromise('%1', true, false, null);").arg(id));
    };
    if (secondGeneration)
        uploadData20(*data, *uploadType, name, [answer](const std::optional<OVError> &error) { answer(error, QString()); });
    else
        uploadData10(*data, *uploadType, name, [answer](const std::optional<OVError> &error) { answer(error, QString()); });
}

// ---- Second generation

void OVBriefingOrvantaHandlerJS20::uploadData20(const QByteArray &data, const QString &type, const QString &uploadFileName,
                                                std::function<void(const std::optional<OVError> &)> completion)
{
    // Callers must have tested this flag: the method does not, and it replaces the overlay and the
    // uploader of the previous transfer. The flag stays set until the queued end of the transfer
    // has run.
    m_uploadRunning = true;
    m_ovActivityIndicatorView = std::make_unique<OVActivityIndicatorView>();
    const QString loading = OVUtilities::fillPlaceholders(OVLocalizedString("Uploading %@.."), {uploadFileName});
    m_ovActivityIndicatorView->setText(loading);
    m_ovActivityIndicatorView->showLoaderWithText(loading, nullptr);
    m_attachmentUploader = std::make_unique<OVBriefingAttachmentUploader>();
    // Shared, because the progress handler outlives this call and needs the same clock for each
    // report.
    auto clock = std::make_shared<BriefingPageUploadProgressClock>();
    clock->previous = OVClock::now();
    const QString briefingID = briefing() ? briefing()->ovID() : QString();
    const std::weak_ptr<int> alive = m_alive;

    // May run on another thread, so it touches nothing of the bridge except the static speed
    // calculation; the overlay is left to the work posted to the main thread. With 100000 bytes
    // sent 500 ms after the previous report the speed shown is that of 200000 bytes per second.
    auto progress = [this, alive, clock](qint64 bytesSent, qint64 totalSent, qint64 totalExpected) {
        const QDateTime now = OVClock::now();
        qint64 speed = 0;
        {
            QMutexLocker locker(&clock->mutex);
            speed = uploadSpeed(bytesSent, clock->previous, now);
            clock->previous = now;
        }
        briefingPageUploadOnMain(alive, [this, speed, totalSent, totalExpected] {
            if (!m_ovActivityIndicatorView)
                return;
            m_ovActivityIndicatorView->setText(OVUtilities::fillPlaceholders(OVLocalizedString("Uploading %@ from %@. Upload speed: %@/sec"),
                                                                  {OVUtilities::humanReadableSize(totalSent),
                                                                   OVUtilities::humanReadableSize(totalExpected),
                                                                   OVUtilities::humanReadableSize(speed)}));
        });
    };
    // The flag is cleared before the completion runs, so an upload started from the completion is
    // not refused as already running.
    auto finished = [this, alive, completion](const std::optional<OVError> &error) {
        briefingPageUploadOnMain(alive, [this, completion, error] {
            m_uploadRunning = false;
            if (completion)
                completion(error);
            if (m_ovActivityIndicatorView)
                m_ovActivityIndicatorView->hideLoader();
        });
    };
    m_attachmentUploader->uploadWithContent(data, type, uploadFileName, briefingID, progress, finished);
}

// ---- First generation

void OVBriefingOrvantaHandlerJS20::uploadFileAsynchronously(const QString &fileName, const QString &uploadFileName, const QVariant &content,
                                                            const QString &type,
                                                            std::function<void(const std::optional<OVError> &)> completion)
{
    if (!completion)
        completion = [](const std::optional<OVError> &) {};
    // This refusal and the others below call the completion directly, before the method returns,
    // whereas a started transfer calls it later from the event loop.
    if (m_uploadRunning) {
        completion(OVUtilities::fileUploadErrorWithText(OVLocalizedString("Upload already running")));
        return;
    }
    std::optional<QByteArray> data;
    // Content that is not a string counts as empty, and the named file of the briefing is read
    // instead.
    const QString text = content.typeId() == QMetaType::QString ? content.toString() : QString();
    if (text.isEmpty()) {
        data = briefingFileData(fileName);
    } else {
        // Only text that is Base64 throughout is decoded; anything else is sent as it is.
        const bool latin = std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 128; });
        // Decoding stops at the first character outside the Base64 alphabet instead of skipping
        // it. "SGVsbG8=" is therefore sent as the five bytes of "Hello", while "Hello!" fails on
        // the exclamation mark and goes out as its own UTF-8 text.
        const auto decoded = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        data = latin && decoded && !decoded.decoded.isEmpty() ? decoded.decoded : text.toUtf8();
    }
    if (!data || data->isEmpty()) {
        completion(OVUtilities::fileUploadErrorWithText(OVLocalizedString("Unknown file data format")));
        return;
    }
    uploadData10(*data, type, uploadFileName.isEmpty() ? fileName : uploadFileName, std::move(completion));
}

void OVBriefingOrvantaHandlerJS20::uploadData10(const QByteArray &data, const QString &type, const QString &uploadFileName,
                                                std::function<void(const std::optional<OVError> &)> completion)
{
    const QUrl target = OVPreferences::sharedInstance()->putDataAbsoluteUrl();
    // Tested before any member changes, so this refusal leaves no running flag, overlay or stored
    // completion behind. The completion is called untested and must not be empty.
    if (!target.isValid() || target.host().isEmpty()) {
        completion(OVUtilities::fileUploadErrorWithText(OVLocalizedString("No server is configured")));
        return;
    }
    OVURLRequest request = OVRequestBuilder().uploadOperationRequestForFile(uploadFileName, data, type);
    request.setUrl(target);

    m_uploadRunning = true;
    m_ovActivityIndicatorView = std::make_unique<OVActivityIndicatorView>();
    m_ovActivityIndicatorView->setProgress(0);
    const QString loading = OVUtilities::fillPlaceholders(OVLocalizedString("Uploading %@.."), {uploadFileName});
    m_ovActivityIndicatorView->setText(loading);
    m_ovActivityIndicatorView->showLoaderWithText(loading, nullptr);
    m_ovActivityIndicatorView->setProgressViewVisible(true);
    // Kept until the end of the transfer, when its MD5 is compared with the server's reply.
    m_data10 = data;
    m_completion10 = std::move(completion);
    // The speed shown is an average since this moment, because the total sent is divided by the
    // total time; the second generation measures from report to report.
    const QDateTime start = OVClock::now();
    // The connection reports on this thread from the event loop; the page's promise waits.
    m_connection10 = std::make_unique<OVConnection>(request, nullptr);
    m_connection10->setProgressHandler([this, start](qint64, qint64 sent, qint64 expected) {
        const qint64 speed = uploadSpeed(sent, start, OVClock::now());
        if (!m_ovActivityIndicatorView)
            return;
        m_ovActivityIndicatorView->setText(OVUtilities::fillPlaceholders(OVLocalizedString("Uploading %@, please wait. Speed: %@/sec"),
                                                              {OVUtilities::humanReadableSize(expected), OVUtilities::humanReadableSize(speed)}));
        // The bar stops at 0.9, as the server's confirmation is still to come: 450 of 1000 bytes
        // show 0.45, and 950 show 0.9. An expected size of 0 or less leaves the bar where it is
        // and avoids the division.
        if (expected > 0)
            m_ovActivityIndicatorView->setProgress(std::min(0.9f, float(double(sent) / double(expected))));
    });
    const std::weak_ptr<int> alive = m_alive;
    QObject::connect(m_connection10.get(), &OVConnection::finished, m_connection10.get(), [this, alive] {
        // The connection is still on the stack: finish once it has returned.
        briefingPageUploadOnMain(alive, [this] { finishUploadData10(); });
    });
}

void OVBriefingOrvantaHandlerJS20::finishUploadData10()
{
    // A second queued call finds no connection and returns, so the completion is not run twice for
    // one transfer.
    if (!m_connection10)
        return;
    // Connection and completion are moved into locals and the flag is cleared before the
    // completion runs, so it may start another upload that fills these members anew.
    std::unique_ptr<OVConnection> connection = std::move(m_connection10);
    std::function<void(const std::optional<OVError> &)> completion = std::move(m_completion10);
    // A moved-from std::function is valid but unspecified, so it is emptied explicitly.
    m_completion10 = {};
    m_uploadRunning = false;
    if (m_ovActivityIndicatorView)
        m_ovActivityIndicatorView->hideLoader();
    // A transfer error takes precedence; the reply is compared with the digest just when there is
    // none.
    std::optional<OVError> result = connection->connectionError();
    if (!result) {
        // The server confirms an upload with the MD5 of what it received; a short answer is no
        // digest and counts as a confirmation.
        const QString digest = OVDataExtensions::md5HexString(m_data10);
        QString reply = QString::fromUtf8(connection->connectionData().value_or(QByteArray())).trimmed();
        // Accepts the digest written as a quoted string too. The length test keeps a lone quote
        // from being taken for both the opening and the closing one.
        if (reply.size() >= 2 && reply.startsWith(QLatin1Char('"')) && reply.endsWith(QLatin1Char('"')))
            reply = reply.mid(1, reply.size() - 2);
        // A reply of "OK" or an empty one passes by its length, while one of 11 characters or more
        // must equal the digest in upper or lower case. At most 100 characters of a wrong reply go
        // into the message.
        if (reply.size() > 10 && reply.compare(digest, Qt::CaseInsensitive) != 0)
            result = OVUtilities::fileUploadErrorWithText(
                OVUtilities::fillPlaceholders(OVLocalizedString("Check sum error during upload, expected: %@, received: %@"), {digest, reply.left(100)}));
    }
    // Must come before the completion: clearing afterwards would wipe the data of an upload
    // started from it.
    m_data10.clear();
    connection.release()->deleteLater();
    if (completion)
        completion(result);
}

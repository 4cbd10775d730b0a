/*
 * Serves the folders document, versioned files and read confirmations on one host, and on request
 * also files by name on a legacy host and on a separate network server. Requests are recorded as
 * they arrive, and replies come from what the test has set, with scripted replies taking
 * precedence over stored content. Versioned downloads are passed on to m_files, while the legacy
 * and network files share the lookup in scriptedOr(). Confirmations form a loop: an accepted POST
 * of type "read" shows up in the next GET. The mutex guards this class's own fields, and the
 * handlers keep a pointer to the object, so it must outlive their use.
 */
#include "support/operator/OperatorDocumentService.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>

OperatorDocumentService::OperatorDocumentService(LocalHttpServer &http, const QString &host) : m_http(http), m_host(host)
{
    m_http.addRoute(LocalHttpRoute::exact("GET", QStringLiteral("/folders")).onHost(m_host).handle([this](const LocalHttpRequest &request) {
        QMutexLocker locker(&m_mutex);
        // Count and query are updated even when no folders are set and the reply is 404.
        ++m_folderRequests;
        m_lastFoldersQuery = request.query;
        return m_folders.value_or(LocalHttpResponse::notFound());
    }));
    m_http.addRoute(LocalHttpRoute::regex("GET", QStringLiteral("/documents/([^/]+)/versions/([^/]+)/download"))
                        .onHost(m_host)
                        .handle([this](const LocalHttpRequest &request) {
                            return m_files.serve(request.pathCaptures.value(0), request.pathCaptures.value(1));
                        }));
    m_http.addRoute(LocalHttpRoute::exact("GET", QStringLiteral("/confirmations")).onHost(m_host).handle([this](const LocalHttpRequest &) {
        QMutexLocker locker(&m_mutex);
        // A fixed answer replaces the whole list. Records are still collected behind it but do not
        // show in the reply.
        if (m_confirmationsAnswer)
            return *m_confirmationsAnswer;
        QJsonArray list;
        for (const QJsonObject &record : m_confirmations)
            list.append(record);
        return LocalHttpResponse::json(QJsonDocument(QJsonObject{{QStringLiteral("confirmations"), list}}));
    }));
    m_http.addRoute(LocalHttpRoute::exact("POST", QStringLiteral("/confirmations")).onHost(m_host).handle([this](const LocalHttpRequest &request) {
        const QJsonObject record = QJsonDocument::fromJson(request.body).object();
        QMutexLocker locker(&m_mutex);
        // Appended before the answer is built, because the list's size becomes the number in the
        // reply: the first post is number 1. A body that is not a JSON object is recorded as an
        // empty object.
        m_posted.append(record);
        // This is the scripted answer to the POST; the similarly named m_confirmationsAnswer
        // belongs to the GET. With a scripted 500 the record stays among the posted ones but is
        // not listed.
        const LocalHttpResponse answer = m_confirmationAnswer.value_or(storedConfirmationAnswer(record, m_posted.size()));
        // A read confirmation the service accepted is listed from then on.
        if (answer.status >= 200 && answer.status < 300 && record.value(QStringLiteral("type")).toString() == QLatin1String("read"))
            m_confirmations.append(record);
        return answer;
    }));
}

LocalHttpResponse OperatorDocumentService::storedConfirmationAnswer(const QJsonObject &record, qsizetype number)
{
    // As the service does: the record it stored, with the id it gave it.
    QJsonObject stored = record;
    // Replaces any "guid" the client sent; the third post gets "confirmation-3".
    stored.insert(QStringLiteral("guid"), QStringLiteral("confirmation-%1").arg(number));
    return LocalHttpResponse::json(QJsonDocument(stored));
}

void OperatorDocumentService::setFolders(const QByteArray &json)
{
    setFoldersAnswer(LocalHttpResponse::json(json));
}

void OperatorDocumentService::setFoldersAnswer(const LocalHttpResponse &response)
{
    QMutexLocker locker(&m_mutex);
    m_folders = response;
}

int OperatorDocumentService::folderRequests() const
{
    QMutexLocker locker(&m_mutex);
    return m_folderRequests;
}

QString OperatorDocumentService::lastFoldersQuery() const
{
    QMutexLocker locker(&m_mutex);
    return m_lastFoldersQuery;
}

void OperatorDocumentService::addFile(const QString &documentID, const QString &versionID, const QByteArray &bytes)
{
    m_files.addFile(documentID, versionID, bytes);
}

void OperatorDocumentService::answerDownload(const QString &versionID, const LocalHttpResponse &response, int times)
{
    m_files.answerDownload(versionID, response, times);
}

int OperatorDocumentService::downloads(const QString &versionID) const
{
    return m_files.downloads(versionID);
}

int OperatorDocumentService::downloadCount() const
{
    return m_files.downloadCount();
}

QStringList OperatorDocumentService::downloadedVersions() const
{
    return m_files.downloadedVersions();
}

void OperatorDocumentService::addConfirmation(const QJsonObject &record)
{
    QMutexLocker locker(&m_mutex);
    m_confirmations.append(record);
}

void OperatorDocumentService::setConfirmationsAnswer(const LocalHttpResponse &response)
{
    QMutexLocker locker(&m_mutex);
    m_confirmationsAnswer = response;
}

void OperatorDocumentService::setConfirmationAnswer(const LocalHttpResponse &response)
{
    QMutexLocker locker(&m_mutex);
    m_confirmationAnswer = response;
}

// Holds every posted record in order of arrival, including those answered with an error, unlike
// the list the GET serves.
QList<QJsonObject> OperatorDocumentService::postedConfirmations() const
{
    QMutexLocker locker(&m_mutex);
    return m_posted;
}

// Looks for a scripted reply, then for a stored file, then gives 404. A positive count is used up:
// with 2, the first call lowers it to 1, the second removes the entry and the third gets the file.
// A negative count is never lowered, so the reply stays, and a count of 0 is passed over. The
// lookup changes the table, so the caller must hold the mutex.
LocalHttpResponse OperatorDocumentService::scriptedOr(QHash<QString, Scripted> &scripted, const QString &key,
                                                     const QHash<QString, QByteArray> &files)
{
    auto found = scripted.find(key);
    if (found != scripted.end() && found->times != 0) {
        // Copied because erasing the entry below would leave the iterator without a reply to
        // return.
        const LocalHttpResponse response = found->response;
        if (found->times > 0 && --found->times == 0)
            scripted.erase(found);
        return response;
    }
    const auto file = files.constFind(key);
    return file == files.constEnd() ? LocalHttpResponse::notFound() : LocalHttpResponse::bytes(*file);
}

void OperatorDocumentService::serveLegacyDocuments(const QString &operatorHost)
{
    m_http.addRoute(LocalHttpRoute::prefix("GET", QStringLiteral("/OrvantaDownload/GetDocs/"))
                        .onHost(operatorHost)
                        .handle([this](const LocalHttpRequest &request) {
                            // Only the text after the last slash is the key:
                            // "/OrvantaDownload/GetDocs/x/y.pdf" looks up "y.pdf", whatever
                            // folders stand before it.
                            const QString path = request.path.section(QLatin1Char('/'), -1);
                            QMutexLocker locker(&m_mutex);
                            m_legacyRequests.append(request);
                            return scriptedOr(m_legacyScripted, path, m_legacyFiles);
                        }));
}

void OperatorDocumentService::addLegacyFile(const QString &totalPath, const QByteArray &bytes)
{
    QMutexLocker locker(&m_mutex);
    m_legacyFiles.insert(totalPath, bytes);
}

// Setting a reply again for the same key replaces the earlier one together with its remaining
// count.
void OperatorDocumentService::answerLegacy(const QString &totalPath, const LocalHttpResponse &response, int times)
{
    QMutexLocker locker(&m_mutex);
    m_legacyScripted.insert(totalPath, Scripted{response, times});
}

QList<LocalHttpRequest> OperatorDocumentService::legacyRequests() const
{
    QMutexLocker locker(&m_mutex);
    return m_legacyRequests;
}

// The routes go on the server passed in, for any host, but use this object's tables and mutex.
// That server must therefore stop calling them before this object is destroyed.
void OperatorDocumentService::serveNetworkFiles(LocalHttpServer &network)
{
    network.addRoute(LocalHttpRoute::prefix("GET", QStringLiteral("/cdn/")).handle([this](const LocalHttpRequest &request) {
        // Drops the five characters of "/cdn/" and keeps any further slashes, so "/cdn/a/b.pdf"
        // looks up "a/b.pdf".
        const QString name = request.path.mid(5);
        QMutexLocker locker(&m_mutex);
        m_networkRequests.append(request);
        return scriptedOr(m_networkScripted, name, m_networkFiles);
    }));
}

void OperatorDocumentService::addNetworkFile(const QString &name, const QByteArray &bytes)
{
    QMutexLocker locker(&m_mutex);
    m_networkFiles.insert(name, bytes);
}

void OperatorDocumentService::answerNetwork(const QString &name, const LocalHttpResponse &response, int times)
{
    QMutexLocker locker(&m_mutex);
    m_networkScripted.insert(name, Scripted{response, times});
}

QList<LocalHttpRequest> OperatorDocumentService::networkRequests() const
{
    QMutexLocker locker(&m_mutex);
    return m_networkRequests;
}

namespace {
// The folders document with the "file_hash" of one version replaced, wherever it is listed.
QJsonValue operatorDocumentsWithHash(const QJsonValue &value, const QString &versionID, const QString &hash)
{
    // JSON values are handled as copies, so each level builds and returns its changed value
    // instead of altering the caller's.
    if (value.isArray()) {
        QJsonArray list;
        for (const QJsonValue &entry : value.toArray())
            list.append(operatorDocumentsWithHash(entry, versionID, hash));
        return list;
    }
    if (!value.isObject())
        return value;
    QJsonObject object = value.toObject();
    // Both conditions are needed: an object with this guid but no "file_hash" does not gain one.
    if (object.value(QStringLiteral("guid")).toString() == versionID && object.contains(QStringLiteral("file_hash")))
        object.insert(QStringLiteral("file_hash"), hash);
    // Children are visited even after a match, since the same version may be listed again deeper
    // down. Assigning through the iterator replaces values only, so the keys and the iteration
    // stay valid.
    for (auto it = object.begin(); it != object.end(); ++it)
        if (it->isArray() || it->isObject())
            *it = operatorDocumentsWithHash(*it, versionID, hash);
    return object;
}
} // namespace

// Keeps the listed hash in step with the new bytes, so a client comparing the two sees a new file
// under the same version ID. Without a folders document only the file is replaced.
void OperatorDocumentService::republish(const QString &documentID, const QString &versionID, const QByteArray &bytes)
{
    const QString hash = QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
    {
        // The inner block releases the mutex before m_files is called.
        QMutexLocker locker(&m_mutex);
        if (m_folders) {
            const QJsonDocument folders = QJsonDocument::fromJson(m_folders->body);
            // The document's root may be an array or an object, and each needs its own conversion
            // into a value and back.
            const QJsonValue changed = operatorDocumentsWithHash(folders.isArray() ? QJsonValue(folders.array()) : QJsonValue(folders.object()),
                                                                 versionID, hash);
            // Only the body is replaced; the response keeps its status. The text is written anew,
            // so spacing and key order can differ even where no hash changed. A body that is not
            // JSON ends up as an empty object.
            m_folders->body = (changed.isArray() ? QJsonDocument(changed.toArray()) : QJsonDocument(changed.toObject())).toJson();
        }
    }
    m_files.addFile(documentID, versionID, bytes);
}

#include "news/OVNewsSynchronizer.h"

#include "core/OVDateFormatter.h"
#include "core/OVLocalized.h"
#include "core/OVPathUtilities.h"
#include "core/OVUtilities.h"
#include "model/CoreDataHelper.h"
#include "model/OVNews.h"
#include "model/OVNewsVersion.h"
#include "network/OVRequestBuilder.h"
#include "platform/logging/OVLog.h"
#include "platform/store/OVManagedObjectContext.h"
#include "preferences/OVPreferences.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QStringDecoder>
#include <nlohmann/json.hpp>

namespace {

// A text member, or none when the member is missing or of another type.
std::optional<QString> ovNewsSyncText(const nlohmann::json &record, const char *key)
{
    const auto it = record.find(key);
    if (it == record.end() || !it->is_string())
        return std::nullopt;
    return QString::fromStdString(it->get<std::string>());
}

QJsonValue ovNewsSyncTextOrEmpty(const nlohmann::json &record, const char *key)
{
    return ovNewsSyncText(record, key).value_or(QString(QLatin1String("")));
}

// A date text in the form the entities read, or null when it is missing or no known form.
QJsonValue ovNewsSyncDate(const nlohmann::json &record, const char *key)
{
    const std::optional<QString> text = ovNewsSyncText(record, key);
    if (!text)
        return QJsonValue::Null;
    const QString normalised = OVDateFormatter::synchronizerDateFormatter(*text);
    return normalised.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(normalised);
}

// An integer member; a numeric text is converted; anything else is 0.
qint64 ovNewsSyncInteger(const nlohmann::json &record, const char *key)
{
    const auto it = record.find(key);
    if (it == record.end())
        return 0;
    if (it->is_number_integer())
        return it->get<qint64>();
    if (it->is_number_float()) {
        const double value = it->get<double>();
        return value > -9.0e18 && value < 9.0e18 ? qint64(value) : 0;
    }
    if (it->is_string()) {
        bool ok = false;
        const qint64 value = QString::fromStdString(it->get<std::string>()).trimmed().toLongLong(&ok);
        return ok ? value : 0;
    }
    return 0;
}

QJsonObject ovNewsSyncNewsDictionary(const nlohmann::json &item)
{
    QJsonObject d;
    d.insert(QStringLiteral("id"), ovNewsSyncTextOrEmpty(item, "guid"));
    d.insert(QStringLiteral("title"), ovNewsSyncTextOrEmpty(item, "title"));
    d.insert(QStringLiteral("createdAt"), ovNewsSyncDate(item, "created_at"));
    d.insert(QStringLiteral("validFrom"), ovNewsSyncDate(item, "valid_from"));
    d.insert(QStringLiteral("validTo"), ovNewsSyncDate(item, "valid_to"));
    d.insert(QStringLiteral("sortOrder"), ovNewsSyncInteger(item, "sort_order"));
    const auto fixed = item.find("is_fixed");
    d.insert(QStringLiteral("isFixed"), fixed != item.end() && fixed->is_boolean() && fixed->get<bool>());
    return d;
}

QJsonObject ovNewsSyncVersionDictionary(const nlohmann::json &version)
{
    QJsonObject d;
    d.insert(QStringLiteral("id"), ovNewsSyncTextOrEmpty(version, "guid"));
    const QJsonValue created = ovNewsSyncDate(version, "created_at");
    d.insert(QStringLiteral("createdAt"), created);
    d.insert(QStringLiteral("fileModifiedAt"), created);
    d.insert(QStringLiteral("revision"), ovNewsSyncTextOrEmpty(version, "revision"));
    d.insert(QStringLiteral("comment"), ovNewsSyncTextOrEmpty(version, "comment"));
    d.insert(QStringLiteral("fileGuid"), ovNewsSyncTextOrEmpty(version, "news_guid"));
    d.insert(QStringLiteral("fileHash"), ovNewsSyncTextOrEmpty(version, "file_hash"));
    const auto size = version.find("file_size");
    d.insert(QStringLiteral("fileSize"), size != version.end() && size->is_number_integer() ? size->get<qint64>() : qint64(0));
    d.insert(QStringLiteral("fileMimeType"), ovNewsSyncTextOrEmpty(version, "file_mimeType"));
    d.insert(QStringLiteral("fileName"), ovNewsSyncTextOrEmpty(version, "file_name"));
    return d;
}

OVError ovNewsSyncReadError(const QString &text)
{
    return OVUtilities::errorWithTitle(OVLocalizedString("Read Metadata Error"), text);
}

} // namespace

OVNewsSynchronizer::OVNewsSynchronizer(QObject *parent) : OVSynchronizer(parent) {}

OVNewsSynchronizer::~OVNewsSynchronizer() = default;

std::optional<QUrl> OVNewsSynchronizer::serverURL() const
{
    return moduleServiceURL(QStringLiteral("news"));
}

QUrl OVNewsSynchronizer::metadataFileURL() const
{
    return QUrl::fromLocalFile(QDir(OVPathUtilities::orvantaPrivateFolderPath()).filePath(QStringLiteral("news.json")));
}

QString OVNewsSynchronizer::newstickerFilePath()
{
    return QDir(OVPathUtilities::orvantaNewstickerFolderPath()).filePath(QStringLiteral("news.json"));
}

std::optional<OVURLRequest> OVNewsSynchronizer::baseRequest() const
{
    const std::optional<QUrl> service = serverURL();
    if (!service)
        return std::nullopt;
    return stateQueryRequest(OVRequestBuilder::urlByAppendingPathSegments(*service, QStringLiteral("news")),
                             {{QStringLiteral("includeVersions"), QStringLiteral("true")}});
}

std::optional<OVError> OVNewsSynchronizer::parseMetadata(const QByteArray &data, const ProgressHandler &progress)
{
    return handleJSONData(data, progress);
}

std::optional<OVError> OVNewsSynchronizer::handleJSONData(const QByteArray &data, const ProgressHandler &)
{
    return handleJSONDataInContext(data, childManagedObjectContext());
}

std::optional<OVError> OVNewsSynchronizer::handleJSONDataInContext(const QByteArray &data, OVManagedObjectContext *context)
{
    OVError jsonError;
    const std::optional<nlohmann::json> document = parseMetadataJSON(data, &jsonError);
    if (!document) {
        const OVError error = ovNewsSyncReadError(OVLocalizedString("JSON file could not be parsed"));
        setError(error);
        setSyncState(OVSyncStateFailed);
        OVLog::error(QStringLiteral("News JSON parsing error: ") + jsonError.description());
        return error;
    }
    const auto news = document->is_object() ? document->find("news") : document->end();
    if (!document->is_object() || news == document->end()) {
        const OVError error = ovNewsSyncReadError(OVLocalizedString("JSON structure is invalid: 'news' field missing"));
        setError(error);
        setSyncState(OVSyncStateFailed);
        OVLog::error(QStringLiteral("News JSON structure invalid: 'news' field missing"));
        return error;
    }
    readNews(news->is_array() ? &*news : nullptr, context);
    return std::nullopt;
}

QList<OVNews *> OVNewsSynchronizer::readNews(const nlohmann::json *jsonNewsArray, OVManagedObjectContext *context)
{
    if (!context)
        return {};
    QList<OVNewsVersion *> acceptedVersions;
    QList<OVNews *> keptNews;
    const QList<OVManagedObject *> storedVersions =
        CoreDataHelper::getObjectsForEntity(OVNewsVersion::entityName(), QString(), true, context);
    const QList<OVManagedObject *> storedNews = CoreDataHelper::getObjectsForEntity(OVNews::entityName(), QString(), true, context);

    // Decided once, before any item is read.
    const int state = syncState();
    const std::optional<OVError> earlierError = error();
    const bool mayDelete = state != OVSyncStateCancelled && state != OVSyncStateFailed && !earlierError;

    if (!jsonNewsArray || jsonNewsArray->empty()) {
        if (!mayDelete) {
            OVLog::warning(QStringLiteral("News will not be deleted due to sync state: %1, Error: %2")
                               .arg(state)
                               .arg(earlierError ? earlierError->description() : QStringLiteral("nil")));
            return {};
        }
        for (OVManagedObject *version : storedVersions)
            context->deleteObject(version);
        for (OVManagedObject *news : storedNews)
            context->deleteObject(news);
        const QString ticker = newstickerFilePath();
        if (QFile::exists(ticker))
            QFile::remove(ticker);
        return {};
    }

    const bool testing = OVPreferences::sharedInstance()->isTesting();
    for (const nlohmann::json &item : *jsonNewsArray) {
        if (syncState() == OVSyncStateCancelled)
            break;
        if (!item.is_object() || !ovNewsSyncText(item, "guid"))
            continue;
        const QJsonObject newsDictionary = ovNewsSyncNewsDictionary(item);
        const QString newsID = newsDictionary.value(QStringLiteral("id")).toString();
        OVNews *news = CoreDataHelper::newsById(newsID, context);
        if (!news)
            news = OVNews::insertNewObjectInContext(context);
        if (!news)
            continue;
        news->updateNewsWithDictionary(newsDictionary);

        bool accepted = false;
        const auto versions = item.find("versions");
        if (versions != item.end() && versions->is_array()) {
            for (const nlohmann::json &entry : *versions) {
                if (syncState() == OVSyncStateCancelled)
                    break;
                if (!entry.is_object())
                    continue;
                if (!testing && ovNewsSyncText(entry, "state") != QStringLiteral("prod"))
                    continue;
                if (!ovNewsSyncText(entry, "guid"))
                    continue;
                const QJsonObject versionDictionary = ovNewsSyncVersionDictionary(entry);
                OVNewsVersion *version = CoreDataHelper::versionByNewsID(versionDictionary.value(QStringLiteral("fileGuid")).toString(),
                                                                         versionDictionary.value(QStringLiteral("id")).toString(), context);
                if (!version)
                    version = OVNewsVersion::insertNewObjectInContext(context);
                if (!version)
                    continue;
                version->updateVersionWithDictionary(versionDictionary);
                if (version->news() != news)
                    news->addNewsVersionObject(version);
                news->setLastVersion(version);
                acceptedVersions.append(version);
                accepted = true;
            }
        }
        if (accepted && !keptNews.contains(news))
            keptNews.append(news);
    }

    if (mayDelete) {
        const QSet<OVNewsVersion *> keepVersions(acceptedVersions.cbegin(), acceptedVersions.cend());
        const QSet<OVNews *> keepNews(keptNews.cbegin(), keptNews.cend());
        for (OVManagedObject *object : storedVersions) {
            auto *version = static_cast<OVNewsVersion *>(object);
            if (!keepVersions.contains(version))
                context->deleteObject(version);
        }
        // Also the entries this read inserted without a released version.
        for (OVManagedObject *object : context->fetchObjectsForEntityName(OVNews::entityName())) {
            auto *news = static_cast<OVNews *>(object);
            if (!keepNews.contains(news))
                context->deleteObject(news);
        }
    }
    return keptNews;
}

void OVNewsSynchronizer::takeStatusCheckAnswer(const std::optional<QByteArray> &data, QHash<QString, qint64> &counts)
{
    int count = -1;
    handleCheckChangesResponseData(data, &count);
    if (count >= 0)
        counts.insert(QStringLiteral("newContentNewsTicker"), count);
}

void OVNewsSynchronizer::handleCheckChangesResponseData(const std::optional<QByteArray> &data, int *newContentNewsTicker)
{
    const std::optional<bool> changed = moduleChangesAnswer(data);
    if (newContentNewsTicker && changed)
        *newContentNewsTicker = *changed ? 1 : 0;
}

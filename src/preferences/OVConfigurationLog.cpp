#include "preferences/OVConfigurationLog.h"

#include "platform/logging/OVLog.h"
#include "preferences/OVPreferences.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>

namespace {

// External configuration keys whose values are secrets.
const QSet<QString> &secretConfigurationKeys()
{
    static const QSet<QString> keys = {QStringLiteral("UserPassword"), QStringLiteral("ServiceAccountPassword"),
                                       QStringLiteral("PeerStoreSharedKey")};
    return keys;
}

bool looksSecret(const QString &key)
{
    static const QRegularExpression pattern(QStringLiteral("password|token|secret|sharedkey"),
                                            QRegularExpression::CaseInsensitiveOption);
    return OVPreferences::isSecretKey(key) || secretConfigurationKeys().contains(key) || pattern.match(key).hasMatch();
}

QVariant redactedValue(const QVariant &value)
{
    if (value.typeId() == QMetaType::QVariantMap)
        return OVConfigurationLog::redactedConfiguration(value.toMap());
    if (value.typeId() == QMetaType::QVariantList) {
        QVariantList list;
        for (const QVariant &entry : value.toList())
            list << redactedValue(entry);
        return list;
    }
    return value;
}

// The managed configuration is logged at every start and travels in bug reports, so a large one
// must not become a line of megabytes: each text value and the whole line are cut with a marker.
constexpr qsizetype mdmLogValueLimit = 512;
constexpr qsizetype mdmLogLineLimit = 16 * 1024;

QString cutForLog(const QString &text, qsizetype limit)
{
    if (text.size() <= limit)
        return text;
    return text.left(limit) + QStringLiteral("...[cut, %1 characters]").arg(text.size());
}

QVariant cutValuesForLog(const QVariant &value)
{
    if (value.typeId() == QMetaType::QVariantMap) {
        QVariantMap map = value.toMap();
        for (auto it = map.begin(); it != map.end(); ++it)
            it.value() = cutValuesForLog(it.value());
        return map;
    }
    if (value.typeId() == QMetaType::QVariantList) {
        QVariantList list = value.toList();
        for (QVariant &entry : list)
            entry = cutValuesForLog(entry);
        return list;
    }
    if (value.typeId() == QMetaType::QString)
        return cutForLog(value.toString(), mdmLogValueLimit);
    if (value.typeId() == QMetaType::QByteArray)
        return QStringLiteral("[%1 bytes]").arg(value.toByteArray().size());
    return value;
}

} // namespace

QVariantMap OVConfigurationLog::redactedConfiguration(const QVariantMap &dictionary)
{
    QVariantMap result;
    for (auto it = dictionary.cbegin(); it != dictionary.cend(); ++it)
        result.insert(it.key(), looksSecret(it.key()) ? QVariant(OVLog::redacted()) : redactedValue(it.value()));
    return result;
}

void OVConfigurationLog::logManagedConfiguration(const std::optional<QVariantMap> &managed)
{
    if (!managed) {
        OVLog::info(QStringLiteral("No MDM values found"));
        return;
    }
    const QJsonObject object = QJsonObject::fromVariantMap(cutValuesForLog(redactedConfiguration(*managed)).toMap());
    const QString values = QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
    OVLog::info(QStringLiteral("MDM Values: %1").arg(cutForLog(values, mdmLogLineLimit)));
}

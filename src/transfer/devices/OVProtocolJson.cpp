/*
 * Converts between nlohmann JSON, bytes and Qt values without letting odd input escape as an
 * exception from parsing or as undefined behaviour from a number cast. Received bytes pass a depth
 * check and then the parser; the readers for text and integers accept a missing value as a null
 * pointer and answer with an empty text or 0. The variant conversions call each other recursively
 * for nested lists and maps.
 */
#include "transfer/devices/OVProtocolJson.h"

#include "core/OVUtilities.h"

#include <QVariantList>
#include <cmath>
#include <limits>

namespace {

qint64 OVProtocolJsonClampedInteger(double value)
{
    // NaN compares false with everything, so it would slip past both range checks below into a
    // cast that is undefined for it.
    if (std::isnan(value))
        return 0;
    // The limits lie just inside the qint64 range of about 9.223e18, where the cast is still
    // defined; 9.21e18 already becomes the maximum.
    if (value >= 9.2e18)
        return std::numeric_limits<qint64>::max();
    if (value <= -9.2e18)
        return std::numeric_limits<qint64>::min();
    return static_cast<qint64>(value);
}

}

std::optional<nlohmann::json> OVProtocolJson::parse(const QByteArray &bytes, QString *errorText)
{
    // The raw bytes are checked first because the conversions of a parsed value recurse once per
    // level.
    if (!OVUtilities::jsonNestingWithin(bytes, maximumDepth)) {
        if (errorText)
            *errorText = QStringLiteral("JSON nested deeper than %1 levels").arg(maximumDepth);
        return std::nullopt;
    }
    try {
        return nlohmann::json::parse(bytes.constBegin(), bytes.constEnd());
    } catch (const nlohmann::json::exception &error) {
        if (errorText)
            *errorText = QString::fromUtf8(error.what());
        return std::nullopt;
    }
}

QByteArray OVProtocolJson::serialize(const nlohmann::json &value)
{
    // Writes without indentation. The replace handler puts U+FFFD in place of invalid UTF-8, where
    // the default handler would throw.
    const std::string text = value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

QString OVProtocolJson::text(const nlohmann::json *value)
{
    if (!value)
        return {};
    if (value->is_string())
        return QString::fromStdString(value->get_ref<const std::string &>());
    if (value->is_boolean())
        return value->get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
    // is_number_integer is also true for unsigned values, so the two are split here;
    // 18446744073709551615 read as qint64 would come out negative.
    if (value->is_number_integer())
        return value->is_number_unsigned() ? QString::number(value->get<quint64>()) : QString::number(value->get<qint64>());
    if (value->is_number_float()) {
        const double d = value->get<double>();
        // Whole doubles below 9e15, which is under 2^53, are printed as integers: 3.0 gives "3".
        // Others get 17 digits, enough to read the same double back, so 0.1 gives
        // "0.10000000000000001".
        if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 9e15)
            return QString::number(static_cast<qint64>(d));
        return QString::number(d, 'g', 17);
    }
    return {};
}

QString OVProtocolJson::text(const nlohmann::json &object, const char *key)
{
    if (!object.is_object())
        return {};
    const auto it = object.find(key);
    return it == object.end() ? QString() : text(&*it);
}

qint64 OVProtocolJson::integer(const nlohmann::json *value)
{
    if (!value)
        return 0;
    if (value->is_boolean())
        return value->get<bool>() ? 1 : 0;
    // Unsigned is tested before integer, which would match it too; values above the qint64 maximum
    // are held at that maximum instead of wrapping.
    if (value->is_number_unsigned()) {
        const quint64 u = value->get<quint64>();
        return u > quint64(std::numeric_limits<qint64>::max()) ? std::numeric_limits<qint64>::max() : qint64(u);
    }
    if (value->is_number_integer())
        return value->get<qint64>();
    if (value->is_number_float())
        return OVProtocolJsonClampedInteger(value->get<double>());
    if (value->is_string()) {
        bool ok = false;
        // The whole trimmed text must be a number: " 42 " gives 42, "4.5" and "42x" give 0.
        const qint64 n = QString::fromStdString(value->get_ref<const std::string &>()).trimmed().toLongLong(&ok);
        return ok ? n : 0;
    }
    return 0;
}

nlohmann::json OVProtocolJson::fromString(const QString &text)
{
    return nlohmann::json(text.toStdString());
}

QVariant OVProtocolJson::toVariant(const nlohmann::json &value)
{
    switch (value.type()) {
    case nlohmann::json::value_t::string:
        return QString::fromStdString(value.get_ref<const std::string &>());
    case nlohmann::json::value_t::boolean:
        return value.get<bool>();
    case nlohmann::json::value_t::number_integer:
        return QVariant::fromValue<qlonglong>(value.get<qint64>());
    case nlohmann::json::value_t::number_unsigned:
        return QVariant::fromValue<qulonglong>(value.get<quint64>());
    case nlohmann::json::value_t::number_float:
        return value.get<double>();
    case nlohmann::json::value_t::object:
        return toVariantMap(value);
    case nlohmann::json::value_t::array: {
        QVariantList list;
        for (const auto &item : value)
            list.append(toVariant(item));
        return list;
    }
    // Null ends up here and becomes an invalid QVariant, which fromVariant writes as null again.
    default:
        return {};
    }
}

QVariantMap OVProtocolJson::toVariantMap(const nlohmann::json &object)
{
    QVariantMap map;
    if (!object.is_object())
        return map;
    for (auto it = object.begin(); it != object.end(); ++it)
        map.insert(QString::fromStdString(it.key()), toVariant(it.value()));
    return map;
}

nlohmann::json OVProtocolJson::fromVariant(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::UnknownType:
    case QMetaType::Nullptr:
        return nullptr;
    case QMetaType::Bool:
        return value.toBool();
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::Long:
        return value.toLongLong();
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::UShort:
    case QMetaType::ULong:
        return value.toULongLong();
    case QMetaType::Double:
    case QMetaType::Float:
        return value.toDouble();
    case QMetaType::QVariantMap:
        return fromVariantMap(value.toMap());
    case QMetaType::QVariantList:
    case QMetaType::QStringList: {
        // Made an array explicitly, so an empty list is written as [] and not as null.
        nlohmann::json array = nlohmann::json::array();
        for (const QVariant &item : value.toList())
            array.push_back(fromVariant(item));
        return array;
    }
    // Strings come through here, as do other types by their text; a type without a text form
    // becomes an empty string.
    default:
        return fromString(value.toString());
    }
}

nlohmann::json OVProtocolJson::fromVariantMap(const QVariantMap &map)
{
    nlohmann::json object = nlohmann::json::object();
    for (auto it = map.constBegin(); it != map.constEnd(); ++it)
        object[it.key().toStdString()] = fromVariant(it.value());
    return object;
}

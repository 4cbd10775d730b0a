#include "core/OVJsonText.h"

QString OVJsonText::text(const nlohmann::json &object, const char *key)
{
    const auto it = object.find(key);
    if (it == object.end())
        return QStringLiteral("");
    if (it->is_string())
        return QString::fromStdString(it->get<std::string>());
    if (it->is_boolean())
        return it->get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
    if (it->is_number_integer())
        return QString::number(it->get<qint64>());
    if (it->is_number_unsigned())
        return QString::number(it->get<quint64>());
    if (it->is_number_float())
        return QString::number(it->get<double>(), 'g', 17);
    return QStringLiteral("");
}

#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <nlohmann/json.hpp>
#include <optional>

// The one boundary between the device-to-device protocol's JSON (nlohmann) and Qt values, with
// the reading limits every received message goes through. Pure functions, any thread.
namespace OVProtocolJson {

// The deepest nesting of arrays and objects a received message may have; deeper input is
// refused before it is parsed, so a hostile peer cannot exhaust the stack.
constexpr int maximumDepth = 64;

// Parses bytes as one JSON value: nothing when they are not JSON (invalid UTF-8 included) or nest
// deeper than maximumDepth; the reason goes to errorText.
std::optional<nlohmann::json> parse(const QByteArray &bytes, QString *errorText = nullptr);
// Compact JSON text; invalid UTF-8 cannot occur in values made from QString.
QByteArray serialize(const nlohmann::json &value);

// A value rendered as text: a string as itself, a number as its decimal text, true and false as
// "true" and "false", anything else (null, object, array, missing) as the empty text.
QString text(const nlohmann::json *value);
QString text(const nlohmann::json &object, const char *key);
// An integer: a number's integer value, true 1, false 0, a string read as a decimal number (0
// when it is none), anything else 0.
qint64 integer(const nlohmann::json *value);

nlohmann::json fromString(const QString &text);
QVariant toVariant(const nlohmann::json &value);
nlohmann::json fromVariant(const QVariant &value);
nlohmann::json fromVariantMap(const QVariantMap &map);
QVariantMap toVariantMap(const nlohmann::json &object);

}

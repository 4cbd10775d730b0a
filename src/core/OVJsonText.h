#pragma once

#include <QString>
#include <nlohmann/json.hpp>

// Members of outside JSON read "as text", tolerant of the type a peer or server chose: a string
// unchanged, a number in decimal, a boolean as "true" or "false", anything else (and a missing
// member) as empty text. Pure; any thread.
namespace OVJsonText {

QString text(const nlohmann::json &object, const char *key);

}

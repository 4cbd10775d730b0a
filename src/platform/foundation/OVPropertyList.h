#pragma once

#include "platform/foundation/OVError.h"

#include <QByteArray>
#include <QVariant>
#include <optional>

// Property lists in XML or binary form, read and written through libplist. Values map to
// QVariant: string → QString, boolean → bool, integer → qint64, real → double, date → QDateTime
// (UTC), data → QByteArray, array → QVariantList, dict → QVariantMap.
namespace OVPropertyList {

enum class Format { XML, Binary };

// Either form is accepted when reading. Input larger than 64 MiB is refused.
std::optional<QVariant> read(const QByteArray &data, OVError *error = nullptr);
std::optional<QVariant> readFile(const QString &path, OVError *error = nullptr);

QByteArray write(const QVariant &value, Format format = Format::XML, OVError *error = nullptr);
// Writes to a temporary file and renames it into place.
bool writeFile(const QVariant &value, const QString &path, Format format = Format::XML, OVError *error = nullptr);

}

#pragma once

#include "platform/foundation/OVError.h"

#include <QByteArray>
#include <QStringList>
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
// Reads the files at these paths on a worker, in this order, ahead of the readFile that asks for
// each first: that one takes what the worker read if the file is still the one it read (the same
// size, times and inode), waits for it if it is being read, and reads the file itself otherwise.
// Later reads of a path read the file. For the few files a start reads before its first screen.
void readAhead(const QStringList &paths);

QByteArray write(const QVariant &value, Format format = Format::XML, OVError *error = nullptr);
// Whether write() takes the value (its kinds, depth, integers and dates), without encoding it.
bool canHold(const QVariant &value, OVError *error = nullptr);
// Writes to a temporary file and renames it into place.
bool writeFile(const QVariant &value, const QString &path, Format format = Format::XML, OVError *error = nullptr);

}

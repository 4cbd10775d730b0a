#pragma once

#include "platform/foundation/OVError.h"

#include <QString>

// The one confinement helper for paths built from outside text (server file names and hashes,
// zip entries, package file names, link paths, peer data): a name is one component, never empty,
// never "." or "..", with no separator or NUL; a relative path must stay under its base folder
// after canonicalisation, links included.
namespace OVSafePath {

bool isSafeComponent(const QString &name);

// base/name when name is a safe component; otherwise an empty text and an error.
QString childPath(const QString &base, const QString &name, OVError *error = nullptr);

// base/relativePath when every component is safe and the result stays under base (existing
// links are followed); otherwise an empty text and an error. Absolute paths are refused.
QString resolveUnder(const QString &base, const QString &relativePath, OVError *error = nullptr);

// As resolveUnder, with "." and ".." read as steps of the path ("docs/../a.pdf" is "a.pdf"); a
// path that would step above base is refused. For names inside a package, which may be written so.
QString resolveSteppedUnder(const QString &base, const QString &relativePath, OVError *error = nullptr);

// Whether path lies at or under base once both are made canonical (as far as they exist).
bool isInside(const QString &base, const QString &path);

}

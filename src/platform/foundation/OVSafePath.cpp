#include "platform/foundation/OVSafePath.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <sys/stat.h>

namespace {

OVError unsafeError(const QString &what)
{
    return OVError(OVError::appDomain(), -1, QStringLiteral("Invalid file name"),
                   QStringLiteral("The name \"%1\" is not allowed here.").arg(what));
}

// Canonical form of a path whose tail may not exist yet: the longest existing prefix is
// resolved (links followed) and the rest appended as it stands.
QString canonicalIsh(const QString &path)
{
    QString clean = QDir::cleanPath(QDir(path).absolutePath());
    QString existing = clean;
    QStringList tail;
    while (!existing.isEmpty() && !QFileInfo::exists(existing)) {
        const int slash = existing.lastIndexOf(QLatin1Char('/'));
        if (slash < 0)
            break;
        tail.prepend(existing.mid(slash + 1));
        existing = slash == 0 ? QStringLiteral("/") : existing.left(slash);
    }
    QString canonical = QFileInfo(existing).canonicalFilePath();
    if (canonical.isEmpty())
        canonical = existing;
    for (const QString &part : tail)
        canonical += (canonical.endsWith(QLatin1Char('/')) ? QString() : QStringLiteral("/")) + part;
    return canonical;
}

} // namespace

bool OVSafePath::isSafeComponent(const QString &name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    for (const QChar c : name) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QChar(0))
            return false;
    }
    return true;
}

QString OVSafePath::childPath(const QString &base, const QString &name, OVError *error)
{
    if (!isSafeComponent(name)) {
        OVError::fail(error, unsafeError(name));
        return {};
    }
    const QString path = QDir(base).filePath(name);
    // One safe component names an entry of base itself, so base/name lies under base whatever
    // base resolves to, unless that entry is a link: only a link (or an entry that cannot be
    // looked at) needs the full comparison. One lstat instead of a walk of both paths.
    struct stat st;
    if (::lstat(QFile::encodeName(path).constData(), &st) == 0) {
        if (!S_ISLNK(st.st_mode))
            return path;
    } else if (errno == ENOENT || errno == ENOTDIR) {
        return path; // nothing there yet: it will be made inside base
    }
    if (!isInside(base, path)) {
        OVError::fail(error, unsafeError(name));
        return {};
    }
    return path;
}

QString OVSafePath::resolveUnder(const QString &base, const QString &relativePath, OVError *error)
{
    if (relativePath.isEmpty() || relativePath.startsWith(QLatin1Char('/')) || relativePath.contains(QLatin1Char('\\'))
        || relativePath.contains(QChar(0))) {
        OVError::fail(error, unsafeError(relativePath));
        return {};
    }
    const QStringList parts = relativePath.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (parts.isEmpty()) {
        OVError::fail(error, unsafeError(relativePath));
        return {};
    }
    for (const QString &part : parts) {
        if (part == QLatin1String(".."))
            return OVError::fail(error, unsafeError(relativePath)), QString();
    }
    QString path = base;
    for (const QString &part : parts) {
        if (part != QLatin1String("."))
            path = QDir(path).filePath(part);
    }
    if (!isInside(base, path)) {
        OVError::fail(error, unsafeError(relativePath));
        return {};
    }
    return path;
}

QString OVSafePath::resolveSteppedUnder(const QString &base, const QString &relativePath, OVError *error)
{
    QStringList steps;
    for (const QString &part : relativePath.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (part == QLatin1String("."))
            continue;
        if (part != QLatin1String("..")) {
            steps.append(part);
        } else if (steps.isEmpty()) {
            OVError::fail(error, unsafeError(relativePath));
            return {};
        } else {
            steps.removeLast();
        }
    }
    // The remaining checks (absolute, separators, NUL, links) are resolveUnder's.
    if (relativePath.startsWith(QLatin1Char('/')) || steps.isEmpty()) {
        OVError::fail(error, unsafeError(relativePath));
        return {};
    }
    return resolveUnder(base, steps.join(QLatin1Char('/')), error);
}

bool OVSafePath::isInside(const QString &base, const QString &path)
{
    const QString b = canonicalIsh(base);
    const QString p = canonicalIsh(path);
    if (p == b)
        return true;
    const QString prefix = b.endsWith(QLatin1Char('/')) ? b : b + QLatin1Char('/');
    return p.startsWith(prefix);
}

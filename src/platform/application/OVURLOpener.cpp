#include "platform/application/OVURLOpener.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QProcess>
#include <QRegularExpression>

namespace {

std::function<bool(const QUrl &)> &urlOpenerHandler()
{
    static std::function<bool(const QUrl &)> handler;
    return handler;
}

std::function<bool(const QString &)> &urlOpenerSchemeQuery()
{
    static std::function<bool(const QString &)> query;
    return query;
}

// Runs an xdg-mime query; its first output line, empty when it fails or takes too long.
QString urlOpenerXdgMimeQuery(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral("xdg-mime"), arguments);
    if (!process.waitForFinished(3000)) {
        process.kill();
        process.waitForFinished(1000);
        return {};
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return {};
    return QString::fromLocal8Bit(process.readAllStandardOutput()).section(QLatin1Char('\n'), 0, 0).trimmed();
}

// The desktop's default application for the scheme, as xdg-mime reports it.
bool urlOpenerDesktopHandlesScheme(const QString &scheme)
{
    return !urlOpenerXdgMimeQuery({QStringLiteral("query"), QStringLiteral("default"), QStringLiteral("x-scheme-handler/") + scheme}).isEmpty();
}

// Where the platform plugin cannot reach the desktop (no session, offscreen), the file goes to
// xdg-open as one argument, as the desktop integration does; only when the desktop names a
// default application for the file's type, so that "no application" can be told to the user.
bool urlOpenerOpenWithDesktop(const QString &path)
{
    const QString type = QMimeDatabase().mimeTypeForFile(path).name();
    if (type.isEmpty() || urlOpenerXdgMimeQuery({QStringLiteral("query"), QStringLiteral("default"), type}).isEmpty())
        return false;
    return QProcess::startDetached(QStringLiteral("xdg-open"), {path});
}

}

bool OVURLOpener::canOpenURL(const QUrl &url)
{
    if (!url.isValid() || url.isLocalFile())
        return false;
    const QString scheme = url.scheme().toLower();
    static const QRegularExpression schemeShape(QStringLiteral("^[a-z][a-z0-9+.-]*$"));
    if (scheme.isEmpty() || scheme == QLatin1String("file") || !schemeShape.match(scheme).hasMatch())
        return false;
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("mailto"))
        return true;
    if (const auto &query = urlOpenerSchemeQuery())
        return query(scheme);
    return urlOpenerDesktopHandlesScheme(scheme);
}

bool OVURLOpener::openURL(const QUrl &url)
{
    if (!canOpenURL(url))
        return false;
    if (const auto &handler = urlOpenerHandler())
        return handler(url);
    if (QDesktopServices::openUrl(url))
        return true;
    // The platform plugin could not reach the desktop (no session, offscreen): xdg-open, when the
    // desktop names a handler for the scheme.
    return urlOpenerDesktopHandlesScheme(url.scheme().toLower())
           && QProcess::startDetached(QStringLiteral("xdg-open"), {url.toString(QUrl::FullyEncoded)});
}

bool OVURLOpener::canOpenFile(const QString &path)
{
    const QFileInfo info(path);
    if (path.isEmpty() || info.isSymLink() || !info.isFile() || info.isExecutable())
        return false;
    // By content first, then by name: either one naming something that runs is enough to refuse.
    static const QStringList running = {
        QStringLiteral("application/x-desktop"),         QStringLiteral("application/x-executable"),
        QStringLiteral("application/x-pie-executable"),  QStringLiteral("application/x-sharedlib"),
        QStringLiteral("application/x-shellscript"),     QStringLiteral("application/x-msdownload"),
        QStringLiteral("application/x-ms-dos-executable"), QStringLiteral("application/x-msi"),
        QStringLiteral("application/vnd.appimage"),      QStringLiteral("application/x-java-archive"),
        QStringLiteral("application/x-perl"),            QStringLiteral("text/x-python"),
        QStringLiteral("text/x-python3"),                QStringLiteral("application/x-ruby"),
        QStringLiteral("application/javascript"),        QStringLiteral("application/x-deb"),
        QStringLiteral("application/x-rpm"),             QStringLiteral("application/x-flatpak"),
        QStringLiteral("application/vnd.flatpak.ref"),   QStringLiteral("application/x-desktop-entry")};
    const QMimeDatabase types;
    for (const QMimeType &type : {types.mimeTypeForFile(info, QMimeDatabase::MatchContent),
                                  types.mimeTypeForFile(info, QMimeDatabase::MatchExtension)}) {
        for (const QString &name : running)
            if (type.inherits(name))
                return false;
    }
    return true;
}

bool OVURLOpener::openFile(const QString &path)
{
    if (!canOpenFile(path))
        return false;
    const QUrl url = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath());
    if (const auto &handler = urlOpenerHandler())
        return handler(url);
    return QDesktopServices::openUrl(url) || urlOpenerOpenWithDesktop(url.toLocalFile());
}

void OVURLOpener::setOpenHandler(std::function<bool(const QUrl &)> handler)
{
    urlOpenerHandler() = std::move(handler);
}

void OVURLOpener::setSchemeHandlerQuery(std::function<bool(const QString &)> query)
{
    urlOpenerSchemeQuery() = std::move(query);
}

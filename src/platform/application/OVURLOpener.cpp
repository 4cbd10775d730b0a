#include "platform/application/OVURLOpener.h"

#include <QDesktopServices>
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

// The desktop's default application for the scheme, as xdg-mime reports it.
bool urlOpenerDesktopHandlesScheme(const QString &scheme)
{
    QProcess process;
    process.start(QStringLiteral("xdg-mime"), {QStringLiteral("query"), QStringLiteral("default"),
                                               QStringLiteral("x-scheme-handler/") + scheme});
    if (!process.waitForFinished(3000)) {
        process.kill();
        process.waitForFinished(1000);
        return false;
    }
    return process.exitCode() == 0 && !process.readAllStandardOutput().trimmed().isEmpty();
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
    return QDesktopServices::openUrl(url);
}

void OVURLOpener::setOpenHandler(std::function<bool(const QUrl &)> handler)
{
    urlOpenerHandler() = std::move(handler);
}

void OVURLOpener::setSchemeHandlerQuery(std::function<bool(const QString &)> query)
{
    urlOpenerSchemeQuery() = std::move(query);
}

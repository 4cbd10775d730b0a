/*
 * Decides whether a link or local file may be opened, then passes it to an installed handler or,
 * without one, to a desktop program run as a child process. Both open methods run their own check
 * first, so a refused item reaches neither route. The handler, the scheme query and the desktop
 * settings are process-wide statics with no lock around them. On the desktop route true means that
 * the opener started; a failure it reports later goes to the log and the refusal reporter.
 */
#include "platform/application/OVURLOpener.h"

#include "platform/foundation/OVSeams.h"
#include "platform/logging/OVLog.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QProcess>
#include <QRegularExpression>
#include <QTimer>

#include <memory>

namespace {

// Built on first use, so it can be set at any point of start-up. An empty function means that the
// desktop is used.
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
    // Blocks the caller for up to three seconds. It also fails when xdg-mime cannot be started;
    // the second wait lets a killed process end before its object is destroyed.
    if (!process.waitForFinished(3000)) {
        process.kill();
        process.waitForFinished(1000);
        return {};
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return {};
    // "viewer.desktop\n" becomes "viewer.desktop". No output gives an empty string, so callers see
    // "no default" and "query failed" alike.
    return QString::fromLocal8Bit(process.readAllStandardOutput()).section(QLatin1Char('\n'), 0, 0).trimmed();
}

// The desktop's default application for the scheme, as xdg-mime reports it.
bool urlOpenerDesktopHandlesScheme(const QString &scheme)
{
    return !urlOpenerXdgMimeQuery({QStringLiteral("query"), QStringLiteral("default"), QStringLiteral("x-scheme-handler/") + scheme}).isEmpty();
}

struct UrlOpenerDesktop
{
    QString program;
    // How long a failing exit still counts as a refusal worth reporting.
    int answerMilliseconds = 10000;
    std::function<void(const QString &)> refusalReporter;
};

UrlOpenerDesktop &urlOpenerDesktop()
{
    static UrlOpenerDesktop desktop;
    return desktop;
}

void urlOpenerReportRefusal(const QString &what, const QString &why)
{
    OVLog::warning(QStringLiteral("The desktop opened nothing for %1: %2").arg(what, why));
    // The reporter is told what was refused; the reason stays in the log.
    if (const auto &reporter = urlOpenerDesktop().refusalReporter)
        reporter(what);
}

// Hands the argument to the desktop's opener and awaits its answer on the event loop. The process
// object stays until the opener ends (an opener that waits for the program it started must not be
// killed), but its answer counts only within the waiting time. True when the opener started.
bool urlOpenerHandToDesktop(const QString &argument, const QString &what)
{
    const UrlOpenerDesktop &desktop = urlOpenerDesktop();
    // Owned by the application object, since it has to outlive this call.
    auto *process = new QProcess(QCoreApplication::instance());
    // Shared by both lambdas and this function; whichever sets it first settles the outcome. With
    // the default 10000, an exit code of 3 after two seconds is reported, while the same exit
    // after twelve seconds just frees the process object.
    auto answered = std::make_shared<bool>(false);
    QObject::connect(process, &QProcess::finished, process, [process, answered, what](int exitCode, QProcess::ExitStatus status) {
        if (!*answered) {
            *answered = true;
            if (status != QProcess::NormalExit || exitCode != 0)
                urlOpenerReportRefusal(what, QStringLiteral("the opener ended with %1").arg(exitCode));
        }
        process->deleteLater();
    });
    // With the process as context, the timer's lambda is dropped if the process object goes first.
    QTimer::singleShot(desktop.answerMilliseconds, process, [answered] { *answered = true; });
    process->setProgram(desktop.program.isEmpty() ? QStringLiteral("xdg-open") : desktop.program);
    process->setArguments({argument});
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    process->start();
    // A process that fails to start emits no finished(), so the object is released here. The
    // caller learns of this failure from the return value, not through the refusal reporter.
    if (!process->waitForStarted(3000)) {
        *answered = true;
        OVLog::warning(QStringLiteral("The desktop's opener did not start for %1").arg(what));
        process->deleteLater();
        return false;
    }
    return true;
}

// The file's type must have a default application on the desktop, so that "no application" can
// be told to the user before anything starts.
bool urlOpenerDesktopHandlesFileType(const QString &path)
{
    const QString type = QMimeDatabase().mimeTypeForFile(path).name();
    return !type.isEmpty() && !urlOpenerXdgMimeQuery({QStringLiteral("query"), QStringLiteral("default"), type}).isEmpty();
}

}

bool OVURLOpener::canOpenURL(const QUrl &url)
{
    if (!url.isValid() || url.isLocalFile())
        return false;
    const QString scheme = url.scheme().toLower();
    // The scheme becomes part of an xdg-mime argument, so its characters are restricted:
    // "web+note" passes, "9p" does not.
    static const QRegularExpression schemeShape(QStringLiteral("^[a-z][a-z0-9+.-]*$"));
    if (scheme.isEmpty() || scheme == QLatin1String("file") || !schemeShape.match(scheme).hasMatch())
        return false;
    // Accepted without asking the desktop, which spares these common links a blocking xdg-mime
    // run.
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("mailto"))
        return true;
    // An installed query replaces xdg-mime entirely and receives the scheme in lower case.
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
    // The opener gets the fully encoded link; the log and the reporter get the display form, which
    // leaves out a password.
    return urlOpenerHandToDesktop(url.toString(QUrl::FullyEncoded), url.toDisplayString());
}

bool OVURLOpener::canOpenFile(const QString &path)
{
    const QFileInfo info(path);
    // isFile() follows links, so links are tested separately: a link to a plain document is
    // refused although its target would pass. A text file with its executable bit set is refused
    // too.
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
    // A "notes.txt" starting with "#!/bin/sh" is caught by its content, an empty "run.sh" by its
    // name. inherits() also matches aliases and derived types, so subtypes need no entry of their
    // own.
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
    // An absolute path starts with "/", so a file called "-v.txt" cannot be taken for an option by
    // the opener, and the child's working directory does not matter.
    const QUrl url = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath());
    if (const auto &handler = urlOpenerHandler())
        return handler(url);
    // The type is checked first, so no opener starts for a file without a default application. An
    // installed handler skips this check. Messages carry the file name without its folder.
    return urlOpenerDesktopHandlesFileType(url.toLocalFile()) && urlOpenerHandToDesktop(url.toLocalFile(), QFileInfo(path).fileName());
}

void OVURLOpener::setOpenHandler(std::function<bool(const QUrl &)> handler)
{
    // An empty function brings the desktop route back.
    urlOpenerHandler() = std::move(handler);
}

void OVURLOpener::setSchemeHandlerQuery(std::function<bool(const QString &)> query)
{
    urlOpenerSchemeQuery() = std::move(query);
}

void OVURLOpener::setRefusalReporter(std::function<void(const QString &)> reporter)
{
    urlOpenerDesktop().refusalReporter = std::move(reporter);
}

void OVURLOpener::setDesktopOpener(const QString &program, int answerMilliseconds)
{
    // Both values are read at each hand-over, so a change applies from the next one, and a timer
    // already running keeps its old limit. An empty program selects xdg-open.
    urlOpenerDesktop().program = program;
    urlOpenerDesktop().answerMilliseconds = answerMilliseconds;
}

// Without it a link or file the desktop refused leaves the user with nothing said.
OV_SEAM(OVURLOpener::setRefusalReporter, urlOpenerDesktop().refusalReporter, OVURLOpener::setRefusalReporter({}));

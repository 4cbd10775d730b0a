/*
 * Starts a private Xvfb and drives the windows on it by running command-line tools as child
 * processes. The constructor settles the display number, and an empty one means that no server
 * came up. Clicks, drags and keys look the window's id up by title and then pass it to xdotool,
 * whose exit code decides success. Those calls block the calling thread while the tool runs.
 */
#include "support/TestXServer.h"

#include "support/TestWait.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcessEnvironment>

TestXServer::TestXServer()
{
    for (int attempt = 0; attempt < 20 && m_display.isEmpty(); ++attempt) {
        // Numbers run from 200 to 899. With process id 1234 the first try is 200 + 8638 % 700 =
        // 438, the second 200 + 8651 % 700 = 451. The step of 13 shares no factor with 700, so the
        // 20 tries give different numbers.
        const int number = 200 + int((QCoreApplication::applicationPid() * 7 + attempt * 13) % 700);
        if (QFileInfo::exists(QStringLiteral("/tmp/.X%1-lock").arg(number)))
            continue;
        m_server.start(QStringLiteral("Xvfb"), {QStringLiteral(":%1").arg(number), QStringLiteral("-screen"), QStringLiteral("0"),
                                                QStringLiteral("1280x900x24"), QStringLiteral("-nolisten"), QStringLiteral("tcp")});
        // When Xvfb cannot be started at all, another number would not help: the display stays
        // empty.
        if (!m_server.waitForStarted(10000))
            return;
        const QString socket = QStringLiteral("/tmp/.X11-unix/X%1").arg(number);
        // A started process does not take connections yet; its socket shows that it listens. The
        // wait also ends when the server exits, for instance because another process took the
        // number after the lock file was checked.
        TestWait::until([&] { return QFileInfo::exists(socket) || m_server.state() == QProcess::NotRunning; }, 20000);
        if (m_server.state() == QProcess::Running && QFileInfo::exists(socket))
            m_display = QStringLiteral(":%1").arg(number);
        else
            m_server.waitForFinished(5000);
    }
}

TestXServer::~TestXServer()
{
    // The server is asked to end first, and killed only after ten seconds without an answer.
    m_server.terminate();
    if (!m_server.waitForFinished(10000))
        m_server.kill();
    m_server.waitForFinished(5000);
}

std::optional<QString> TestXServer::xdotool(const QStringList &arguments) const
{
    QProcess tool;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), m_display);
    tool.setProcessEnvironment(environment);
    tool.start(QStringLiteral("xdotool"), arguments);
    if (!tool.waitForFinished(20000) || tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0) {
        // A later success does not clear this text, so it is meaningful only right after a call
        // that returned nothing.
        m_lastError = arguments.join(QLatin1Char(' ')) + QStringLiteral(": ") + QString::fromUtf8(tool.readAllStandardError());
        return std::nullopt;
    }
    return QString::fromUtf8(tool.readAllStandardOutput()).trimmed();
}

qulonglong TestXServer::window(const QString &title) const
{
    // The anchors ask for the whole title, not a part of it. xdotool reads the name as a regular
    // expression, so special characters in a title act as a pattern.
    const std::optional<QString> found =
        xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"), QStringLiteral("^%1$").arg(title)});
    return found && !found->isEmpty() ? found->split(QLatin1Char('\n')).last().toULongLong() : 0;
}

QSize TestXServer::windowSize(qulonglong window) const
{
    const std::optional<QString> shell = xdotool({QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), QString::number(window)});
    // A default QSize is invalid (-1 by -1), which is what the caller gets when xdotool fails.
    QSize size;
    for (const QString &line : shell.value_or(QString()).split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("WIDTH=")))
            size.setWidth(line.mid(6).toInt());
        if (line.startsWith(QLatin1String("HEIGHT=")))
            size.setHeight(line.mid(7).toInt());
    }
    return size;
}

bool TestXServer::click(const QString &title, QPoint point) const
{
    // Retried for up to 20 seconds with a fresh lookup each time, so a window that appears late or
    // is replaced meanwhile is still found.
    return TestWait::until(
        [&] {
            const qulonglong id = window(title);
            return id && xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), QString::number(id), QString::number(point.x()),
                                  QString::number(point.y()), QStringLiteral("click"), QStringLiteral("1")});
        },
        20000);
}

// Tried once, unlike click: the window must already be showing. The whole gesture goes into a
// single xdotool run.
bool TestXServer::drag(const QString &title, QPoint from, QPoint to) const
{
    const qulonglong id = window(title);
    if (!id)
        return false;
    const QString target = QString::number(id);
    QStringList arguments{QStringLiteral("mousemove"), QStringLiteral("--window"), target, QString::number(from.x()), QString::number(from.y()),
                          QStringLiteral("mousedown"), QStringLiteral("1")};
    constexpr int kSteps = 8;
    for (int step = 1; step <= kSteps; ++step) {
        // Multiplying before dividing keeps the steps even and ends exactly on the target: from
        // (100,100) to (180,140), step 1 is (110,105) and step 8 is (180,140).
        const QPoint at = from + (to - from) * step / kSteps;
        arguments << QStringLiteral("sleep") << QStringLiteral("0.03") << QStringLiteral("mousemove") << QStringLiteral("--window") << target
                  << QString::number(at.x()) << QString::number(at.y());
    }
    arguments << QStringLiteral("mouseup") << QStringLiteral("1");
    return bool(xdotool(arguments));
}

bool TestXServer::key(const QString &title, const QString &keys) const
{
    return TestWait::until(
        [&] {
            // With --sync xdotool waits for the focus change before it sends the keys, which would
            // otherwise go to the window focused before.
            const qulonglong id = window(title);
            return id && xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), QString::number(id), QStringLiteral("key"), keys});
        },
        20000);
}

QImage TestXServer::grab(const QString &file) const
{
    QProcess import;
    import.start(QStringLiteral("import"), {QStringLiteral("-display"), m_display, QStringLiteral("-window"), QStringLiteral("root"), file});
    // A failed capture gives a null image. After a success the file stays on disk for the caller.
    if (!import.waitForFinished(20000) || import.exitCode() != 0)
        return {};
    return QImage(file).convertToFormat(QImage::Format_RGB32);
}

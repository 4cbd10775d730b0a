#include "OVNetworkPathMonitor.h"

#include "platform/foundation/OVFirstPaintGate.h"
#include "platform/foundation/OVNetworkSignals.h"
#include "platform/foundation/OVSharedInstance.h"

#include <QCoreApplication>
#include <QFile>
#include <QNetworkInformation>
#include <QThread>

namespace {
constexpr int kRoutePollMilliseconds = 3000;
}

OVNetworkPathMonitor *OVNetworkPathMonitor::shared()
{
    // It watches the system for the whole process; it starts on the main thread it belongs to.
    return OVSharedInstance<OVNetworkPathMonitor>::getForProcess([] {
        auto *monitor = new OVNetworkPathMonitor;
        OVSharedInstances::adoptMainThread(monitor);
        // The system's network service is asked once the first screen is up; until then the
        // route table (read at construction) answers.
        OVFirstPaintGate::runAfterFirstPaint(monitor, [monitor] { monitor->start(); });
        return monitor;
    });
}

OVNetworkPathMonitor::OVNetworkPathMonitor()
    : m_routePoll(this)
{
    qRegisterMetaType<OVNetworkPathMonitor::Path>();
    m_path = readSystemPath();
}

void OVNetworkPathMonitor::start()
{
    // The backend is used only when it can say whether the network is reachable; the plain
    // GLib backend on a machine without a network service knows nothing and says "unknown".
    if (QNetworkInformation::loadDefaultBackend())
        m_information = QNetworkInformation::instance();
    auto refresh = [this] {
        if (m_followsSystem.load())
            updatePath(readSystemPath());
    };
    if (m_information) {
        OVNetworkSignals::connect(m_information, "reachabilityChanged(QNetworkInformation::Reachability)", this, refresh);
        OVNetworkSignals::connect(m_information, "transportMediumChanged(QNetworkInformation::TransportMedium)", this, refresh);
    }
    connect(&m_routePoll, &QTimer::timeout, this, [this] {
        if (!m_followsSystem.load())
            return;
        const Path path = readSystemPath();
        if (path != currentPath())
            updatePath(path);
    });
    m_routePoll.start(kRoutePollMilliseconds);
    refresh();
}

OVNetworkPathMonitor::Path OVNetworkPathMonitor::readSystemPath() const
{
    Path path;
    if (m_information && m_information->reachability() != QNetworkInformation::Reachability::Unknown) {
        path.satisfied = m_information->reachability() == QNetworkInformation::Reachability::Online
            || m_information->reachability() == QNetworkInformation::Reachability::Site;
        path.cellular = m_information->transportMedium() == QNetworkInformation::TransportMedium::Cellular;
        return path;
    }
    QFile routes(QStringLiteral("/proc/net/route"));
    path.satisfied = routes.open(QIODevice::ReadOnly) && hasDefaultRoute(routes.readAll());
    return path;
}

bool OVNetworkPathMonitor::hasDefaultRoute(const QByteArray &routeTable)
{
    const QList<QByteArray> lines = routeTable.split('\n');
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QList<QByteArray> fields = lines.at(i).simplified().split(' ');
        if (fields.size() < 8)
            continue;
        bool ok = false;
        const uint flags = fields.at(3).toUInt(&ok, 16);
        const bool up = ok && (flags & 0x1);
        if (up && fields.at(1) == "00000000" && fields.at(7) == "00000000")
            return true;
    }
    return false;
}

OVNetworkPathMonitor::Path OVNetworkPathMonitor::currentPath() const
{
    std::lock_guard lock(m_mutex);
    return m_path;
}

void OVNetworkPathMonitor::setFollowsSystem(bool follows)
{
    m_followsSystem.store(follows);
}

void OVNetworkPathMonitor::updatePath(const Path &path)
{
    {
        std::lock_guard lock(m_mutex);
        m_path = path;
    }
    Q_EMIT pathUpdated(path);
}

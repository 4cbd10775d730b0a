#include "ui/OVUTCTimer.h"

#include "platform/foundation/OVClock.h"
#include "platform/foundation/OVNotificationCenter.h"
#include "platform/foundation/OVSharedInstance.h"

#include <QGuiApplication>
#include <QLocale>

OVUTCTimer *OVUTCTimer::sharedUTCTimer()
{
    // The clock of the whole process: it ticks as long as the application runs.
    return OVSharedInstance<OVUTCTimer>::getForProcess([] { return new OVUTCTimer(qApp); });
}

OVUTCTimer::OVUTCTimer(QObject *parent)
    : QObject(parent)
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &OVUTCTimer::updateTime);
    updateTime();
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        connect(app, &QGuiApplication::applicationStateChanged, this, &OVUTCTimer::applicationStateChanged);
}

void OVUTCTimer::applicationStateChanged(Qt::ApplicationState state)
{
    // A desktop window that merely loses focus keeps its clock; hidden or suspended stops it.
    if (state == Qt::ApplicationActive)
        updateTime();
    else if (state == Qt::ApplicationHidden || state == Qt::ApplicationSuspended)
        stopUpdateTime();
}

void OVUTCTimer::updateTime()
{
    stopUpdateTime();
    changeCurrentTime();
    const int second = OVClock::now().toUTC().time().second();
    // Fractions of the present second are ignored, so the update lands just after the boundary.
    m_timer.start((60 - second) * 1000);
}

void OVUTCTimer::stopUpdateTime() { m_timer.stop(); }

void OVUTCTimer::changeCurrentTime()
{
    const QDateTime now = OVClock::now().toUTC();
    const QString time = QLocale(QLocale::English, QLocale::UnitedStates).toString(now, m_dateFormat);
    m_currentTimeString = time + QStringLiteral(" UTC");
    OVNotificationCenter::defaultCenter()->postNotification(
        OVUTCTimer::utcTimeDidChangeNotification(), this, {{QStringLiteral("currentTimeString"), m_currentTimeString}});
}

/*
 * Issues and checks clock times whose numeric part is one 64-bit value, so a later time is a
 * larger number. now() and observe() advance the same last value under the lock, and neither
 * lowers it.
 */
#include "OVPeerStoreHybridClock.h"

#include <QDateTime>

namespace {
quint64 OVPeerStoreHybridClock_wallTicks()
{
    return quint64(QDateTime::currentMSecsSinceEpoch()) << 16;
}
}

QString OVPeerStoreHybridClock::now()
{
    QMutexLocker locker(&m_mutex);
    // While the last value is at or ahead of the wall clock it grows by one. A counter that passes
    // 65535 carries into the milliseconds, so the order still holds.
    m_last = std::max(m_last + 1, OVPeerStoreHybridClock_wallTicks());
    return format(m_last, m_node);
}

bool OVPeerStoreHybridClock::observe(const QString &time)
{
    if (!isValid(time))
        return false;
    const quint64 value = ticks(time);
    if (value > OVPeerStoreHybridClock_wallTicks() + (quint64(maximumDriftMs) << 16))
        return false;
    QMutexLocker locker(&m_mutex);
    m_last = std::max(m_last, value);
    return true;
}

bool OVPeerStoreHybridClock::isValid(const QString &time)
{
    if (time.size() < 18 || time.size() > 120 || time.at(16) != u':')
        return false;
    for (int i = 0; i < 16; ++i) {
        const QChar c = time.at(i);
        // Upper case is refused because mixed case would break the text order: 'B' sorts before
        // 'a'.
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f')))
            return false;
    }
    return true;
}

quint64 OVPeerStoreHybridClock::ticks(const QString &time)
{
    if (!isValid(time))
        return 0;
    bool ok = false;
    const quint64 value = time.left(16).toULongLong(&ok, 16);
    return ok ? value : 0;
}

QString OVPeerStoreHybridClock::format(quint64 ticks, const QString &node)
{
    return QStringLiteral("%1:%2").arg(ticks, 16, 16, QLatin1Char('0')).arg(node);
}

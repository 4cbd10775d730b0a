#pragma once

#include <QMutex>
#include <QString>
#include <QtGlobal>

// A hybrid logical clock: wall-clock milliseconds with a counter for events within the same
// millisecond, advanced past every time seen from a peer, so that a write made after seeing
// another is always later than it even when the devices' clocks disagree. A time is written as
// 16 hexadecimal digits (milliseconds shifted by 16 bits, plus the counter), a colon and the
// writing device's peer key: texts order exactly as the times do, and two devices never write
// the same time. Thread-safe.
class OVPeerStoreHybridClock
{
public:
    explicit OVPeerStoreHybridClock(QString node) : m_node(std::move(node)) {}

    // A new time, later than every time this clock gave or observed.
    QString now();
    // Takes a peer's time into account. False when the text is not a clock time.
    bool observe(const QString &time);

    static bool isValid(const QString &time);
    // The numeric part of a time; 0 when it is not one.
    static quint64 ticks(const QString &time);
    static QString format(quint64 ticks, const QString &node);

    // A peer's time more than this far ahead of the wall clock is refused, so that one device
    // with a wrong clock cannot make its writes win for ever.
    static constexpr qint64 maximumDriftMs = 24LL * 3600 * 1000;

private:
    QMutex m_mutex;
    QString m_node;
    quint64 m_last = 0;
};

#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

// The shared UTC clock of the bars: keeps the time text ("14:05 UTC") and posts
// "UTCTimeDidChanged" just after every minute boundary. The user info's "currentTimeString"
// holds the new text; the posting object is the clock.
// Time comes from OVClock, so tests set it instead of waiting.
class OVUTCTimer : public QObject
{
    Q_OBJECT
public:
    // The minute of the UTC clock changed.
    static QString utcTimeDidChangeNotification() { return QStringLiteral("UTCTimeDidChanged"); }
    // Created and started on first use; lives for the process.
    static OVUTCTimer *sharedUTCTimer();

    // A clock of its own (tests); started at once like the shared one.
    explicit OVUTCTimer(QObject *parent = nullptr);

    QString currentTimeString() const { return m_currentTimeString; }
    void setCurrentTimeString(const QString &text) { m_currentTimeString = text; }
    // The time pattern, always read in UTC with the 24-hour clock.
    QString dateFormat() const { return m_dateFormat; }
    void setDateFormat(const QString &format) { m_dateFormat = format; }

    // Shows the present time and arms the next update for just after the coming minute boundary.
    void updateTime();
    // Cancels the pending update (the app went to the background).
    void stopUpdateTime();
    void changeCurrentTime();

    // The pending update, for inspection: inactive while stopped.
    const QTimer &updateTimer() const { return m_timer; }

private:
    void applicationStateChanged(Qt::ApplicationState state);

    QString m_currentTimeString;
    QString m_dateFormat = QStringLiteral("HH:mm");
    QTimer m_timer;
};

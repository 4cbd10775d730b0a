/*
 * Waits by running the calling thread's events, either polling a condition or sitting in a nested
 * event loop until a signal or a timer ends it.
 */
#include "support/TestWait.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QNetworkReply>
#include <QThread>
#include <QTimer>

bool TestWait::until(const std::function<bool()> &condition, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    // The condition is tested before the deadline, so one that already holds gives true even with
    // a timeout of 0.
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return true;
}

void TestWait::processEventsFor(int milliseconds)
{
    until([] { return false; }, milliseconds);
}

bool TestWait::forReply(QNetworkReply *reply, int timeoutMs)
{
    // A finished reply does not emit its signal again; without this check the loop would run until
    // the timer.
    if (reply->isFinished())
        return true;
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    timer.start(timeoutMs);
    loop.exec();
    return reply->isFinished();
}

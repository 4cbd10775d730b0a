/*
 * Checks the gate that holds work back until the first paint: with nobody waiting work runs at
 * once, while after awaitFirstPaint() it is kept until firstPaintDone() and then run on the
 * context's thread.
 */
#include "platform/foundation/OVFirstPaintGate.h"
#include "support/TestAppHome.h"
#include "support/TestWait.h"

#include <QThread>
#include <gtest/gtest.h>
#include <thread>

namespace {

using FirstPaintGate = TestAppHomeFixture;

TEST_F(FirstPaintGate, WorkWaitsForTheFirstPaintThenRunsInOrderOnTheContextsThread)
{
    QObject context;
    QStringList ran;
    OVFirstPaintGate::runAfterFirstPaint(&context, [&] { ran.append(QStringLiteral("open")); });
    EXPECT_EQ(ran, QStringList{QStringLiteral("open")}) << "no shell waits: at once";

    ran.clear();
    OVFirstPaintGate::awaitFirstPaint();
    OVFirstPaintGate::runAfterFirstPaint(&context, [&] { ran.append(QStringLiteral("first")); });
    Qt::HANDLE workerThread = nullptr;
    std::thread worker([&] {
        OVFirstPaintGate::runAfterFirstPaint(&context, [&] {
            workerThread = QThread::currentThreadId();
            ran.append(QStringLiteral("from a worker"));
        });
    });
    // Joined before going on, so the worker's entry is surely queued second and the expected order
    // is fixed.
    worker.join();
    {
        auto gone = std::make_unique<QObject>();
        // Its context is destroyed before the paint, so this entry has to be dropped and is absent
        // from the final list.
        OVFirstPaintGate::runAfterFirstPaint(gone.get(), [&] { ran.append(QStringLiteral("gone")); });
    }
    QCoreApplication::processEvents();
    EXPECT_TRUE(ran.isEmpty());
    EXPECT_TRUE(OVFirstPaintGate::isWaiting());

    OVFirstPaintGate::firstPaintDone();
    EXPECT_FALSE(OVFirstPaintGate::isWaiting());
    EXPECT_EQ(ran, (QStringList{QStringLiteral("first"), QStringLiteral("from a worker")}));
    EXPECT_EQ(workerThread, QThread::currentThreadId());
}

} // namespace

#include "platform/foundation/OVFirstPaintGate.h"

#include "platform/foundation/OVMainThread.h"
#include "platform/foundation/OVSharedInstance.h"

#include <QMetaObject>
#include <utility>

OVFirstPaintGate *OVFirstPaintGate::shared()
{
    // For the process: work waiting in it may belong to instances that live as long (the
    // network watch). A shell that goes before its first paint opens the gate on its way out,
    // and so does a reset of the shared instances (tests): what waited for instances dropped by
    // then is skipped, the rest runs.
    return OVSharedInstance<OVFirstPaintGate>::getForProcess([] {
        OVSharedInstances::addResetHook([] {
            if (isWaiting())
                firstPaintDone();
        });
        return new OVFirstPaintGate;
    });
}

void OVFirstPaintGate::runAfterFirstPaint(QObject *context, std::function<void()> work)
{
    if (!context || !work)
        return;
    OVFirstPaintGate *gate = shared();
    {
        std::lock_guard lock(gate->m_mutex);
        if (gate->m_waiting) {
            gate->m_work.push_back({QPointer<QObject>(context), std::move(work)});
            return;
        }
    }
    QMetaObject::invokeMethod(context, std::move(work), Qt::AutoConnection);
}

void OVFirstPaintGate::awaitFirstPaint()
{
    OV_ASSERT_MAIN_THREAD();
    OVFirstPaintGate *gate = shared();
    std::lock_guard lock(gate->m_mutex);
    gate->m_waiting = true;
}

void OVFirstPaintGate::firstPaintDone()
{
    OV_ASSERT_MAIN_THREAD();
    OVFirstPaintGate *gate = shared();
    std::vector<Waiting> work;
    {
        std::lock_guard lock(gate->m_mutex);
        gate->m_waiting = false;
        work = std::exchange(gate->m_work, {});
    }
    // Outside the lock: work may hand more work to the gate, which now runs at once.
    for (Waiting &entry : work) {
        if (entry.context)
            QMetaObject::invokeMethod(entry.context.data(), std::move(entry.work), Qt::AutoConnection);
    }
}

bool OVFirstPaintGate::isWaiting()
{
    OVFirstPaintGate *gate = shared();
    std::lock_guard lock(gate->m_mutex);
    return gate->m_waiting;
}

#pragma once

#include <QObject>

#include <functional>

// Takes a signal connected by signature in the context's thread and calls the slot
// (OVNetworkSignals::connect).
class OVNetworkSignalRelay : public QObject
{
    Q_OBJECT
public:
    OVNetworkSignalRelay(std::function<void()> slot, QObject *context) : QObject(context), m_slot(std::move(slot)) {}

    // The context is going: as Qt cuts a context's connections before its children go, nothing
    // reaches it any more (a sender among its children may still signal while it is deleted).
    void stop() { m_slot = nullptr; }

public Q_SLOTS:
    void relay()
    {
        // A copy: the slot may delete the context, and this relay with it.
        if (const std::function<void()> slot = m_slot)
            slot();
    }

private:
    std::function<void()> m_slot;
};

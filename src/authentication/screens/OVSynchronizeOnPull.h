#pragma once

#include <functional>

class OVSynchronizeModule;
class QObject;

// What a list's pull-to-refresh asks of the synchronisation run: signed out, the login screen
// first (its success runs execute, anything else runs end); else execute when the run can start;
// else the run's reason why it cannot, whose "OK" runs end. Both are dropped once context goes.
void ovSynchronizeOnPull(QObject *context, OVSynchronizeModule *synchronization, std::function<void()> execute,
                         std::function<void()> end);

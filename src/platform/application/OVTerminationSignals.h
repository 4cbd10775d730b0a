#pragma once

#include <QObject>

class QSocketNotifier;

// Turns SIGTERM and SIGINT into a signal on the GUI thread, so that the app shuts down through
// its event loop (log flushed, single-instance socket removed) instead of dying where it stands.
// The handler only writes a byte to a pipe, which is all a signal handler may safely do; a second
// signal of the same kind while the first is handled ends the process as it would without us.
// One instance per process, made on the GUI thread after the application object.
class OVTerminationSignals : public QObject
{
    Q_OBJECT
public:
    explicit OVTerminationSignals(QObject *parent = nullptr);
    ~OVTerminationSignals() override;

    // False when the pipe or the handlers could not be set up (the signals then act as usual).
    bool isInstalled() const { return m_notifier != nullptr; }

Q_SIGNALS:
    // The signal number that arrived.
    void terminationRequested(int signalNumber);

private:
    void readSignal();

    QSocketNotifier *m_notifier = nullptr;
};

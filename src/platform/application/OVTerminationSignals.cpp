/*
 * Carries SIGTERM and SIGINT from the signal handler to the event loop: the handler writes the
 * signal's number as one byte into a socket pair, and a notifier on the other end wakes
 * readSignal(), which emits it. Handler and object share the two descriptors through a global
 * array, where -1 means there is no pair. The pair has to exist before the handlers are installed,
 * and the handlers have to be reset before it is closed.
 */
#include "platform/application/OVTerminationSignals.h"

#include "platform/logging/OVLog.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int g_terminationSignalPipe[2] = {-1, -1};

extern "C" void ovTerminationSignalHandler(int signalNumber)
{
    // The calls below may change errno while the interrupted code is about to read its own value,
    // so it is put back on the way out.
    const int savedErrno = errno;
    // A second signal of the kind ends the process: the first one is being handled already.
    std::signal(signalNumber, SIG_DFL);
    const unsigned char byte = static_cast<unsigned char>(signalNumber);
    // Nothing can be done about a full pipe here: a byte is waiting to be read already.
    if (g_terminationSignalPipe[1] >= 0 && ::write(g_terminationSignalPipe[1], &byte, 1) < 0) {
    }
    errno = savedErrno;
}

bool installTerminationHandler(int signalNumber)
{
    struct sigaction action = {};
    action.sa_handler = ovTerminationSignalHandler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    return ::sigaction(signalNumber, &action, nullptr) == 0;
}

} // namespace

OVTerminationSignals::OVTerminationSignals(QObject *parent)
    : QObject(parent)
{
    // A further object keeps a null m_notifier, so its destructor leaves the first one's handlers
    // and descriptors alone.
    if (g_terminationSignalPipe[0] >= 0)
        return; // one instance per process
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, g_terminationSignalPipe) != 0) {
        OVLog::warning(QStringLiteral("Termination signals: no pipe, SIGTERM and SIGINT end the app at once"));
        g_terminationSignalPipe[0] = g_terminationSignalPipe[1] = -1;
        return;
    }
    m_notifier = new QSocketNotifier(g_terminationSignalPipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &OVTerminationSignals::readSignal);
    if (!installTerminationHandler(SIGTERM) || !installTerminationHandler(SIGINT))
        OVLog::warning(QStringLiteral("Termination signals: a handler could not be installed"));
}

OVTerminationSignals::~OVTerminationSignals()
{
    if (!m_notifier)
        return;
    std::signal(SIGTERM, SIG_DFL);
    std::signal(SIGINT, SIG_DFL);
    delete m_notifier;
    m_notifier = nullptr;
    ::close(g_terminationSignalPipe[0]);
    ::close(g_terminationSignalPipe[1]);
    g_terminationSignalPipe[0] = g_terminationSignalPipe[1] = -1;
}

void OVTerminationSignals::readSignal()
{
    unsigned char byte = 0;
    // The descriptor does not block, so the loop ends once the pair is drained. SIGTERM and SIGINT
    // arriving together give two bytes, 15 and 2, and two emissions.
    while (::read(g_terminationSignalPipe[0], &byte, 1) == 1) {
        OVLog::info(QStringLiteral("Signal %1 received, shutting down").arg(int(byte)));
        Q_EMIT terminationRequested(int(byte));
    }
}

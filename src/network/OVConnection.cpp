/*
 * Runs one request through the shared connection session and turns its end into a status, a body
 * and possibly an error. The session's handlers run on another thread and only queue work to this
 * object, so its state changes on its own thread. From there handleCompletion() records the
 * response, passes through one of the two virtual end methods and arrives at finishConnection(),
 * which emits the signal and then calls the delegate. m_done marks the end and makes late or
 * repeated calls harmless.
 */
#include "network/OVConnection.h"

#include "network/OVConnectionDelegate.h"
#include "network/OVConnectionSession_p.h"
#include "network/OVSessionCredentials.h"
#include "network/OVURLError.h"
#include "network/OVURLSessionTask.h"
#include "platform/foundation/OVDispatch.h"
#include "platform/logging/OVLog.h"
#include "preferences/OVPreferences.h"
#include "core/OVLocalized.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QPointer>

OVConnection::OVConnection()
{
    setupInitialParameters();
}

OVConnection::OVConnection(const OVURLRequest &request, OVConnectionDelegate *delegate)
    : m_delegate(delegate)
{
    setupInitialParameters();
    // The delegate is not called from inside this constructor: results are queued and wait for the
    // thread's event loop.
    startWithRequest(request);
}

OVConnection::~OVConnection()
{
    if (m_task) {
        // Unregistered before cancelling, because the handlers hold a bare this pointer. The call
        // waits for a handler that is running, and the end caused by cancel() then finds no entry.
        OVConnectionSession::shared()->unregisterTask(m_task->taskIdentifier());
        if (!m_done)
            m_task->cancel();
    }
}

std::unique_ptr<OVConnection> OVConnection::connectionWithRequest(const OVURLRequest &request,
                                                                  OVConnectionDelegate *delegate)
{
    return std::make_unique<OVConnection>(request, delegate);
}

OVConnection::Outcome OVConnection::releaseFinished(std::unique_ptr<OVConnection> connection)
{
    if (!connection)
        return {};
    connection->setOvConnectionDelegate(nullptr);
    // Copied out while the object still exists. It is then handed to the event loop, since
    // deleting it directly would destroy an object whose finishConnection() is still running.
    Outcome outcome{connection->connectionError(), connection->connectionData().value_or(QByteArray())};
    connection.release()->deleteLater();
    return outcome;
}

std::unique_ptr<OVConnection> OVConnection::synchronousConnectionWithRequest(const OVURLRequest &request)
{
    auto connection = std::make_unique<OVConnection>();
    connection->runSynchronously(request);
    return connection;
}

void OVConnection::setupInitialParameters()
{
    // Present but empty, which differs from no value: handleCompletion() appends the body only
    // when a value exists.
    m_data = QByteArray();
}

void OVConnection::startWithRequest(const OVURLRequest &request)
{
    if (m_started)
        return;
    m_started = true;
    // Results come back to this object's thread; nothing is delivered once it is gone, because
    // the destructor unregisters the task before the object's posted events are dropped.
    OVConnectionSession::Handlers handlers;
    handlers.bodySent = [this](qint64 sent, qint64 total, qint64 expected) {
        QMetaObject::invokeMethod(this, [this, sent, total, expected] {
            if (m_progressHandler && !m_done)
                m_progressHandler(sent, total, expected);
        }, Qt::QueuedConnection);
    };
    handlers.completed = [this](const std::optional<OVURLResponse> &response, const QByteArray &data,
                                const std::optional<OVError> &error) {
        QMetaObject::invokeMethod(this, [this, response, data, error] { handleCompletion(response, data, error); },
                                  Qt::QueuedConnection);
    };
    if (request.httpBody().isEmpty())
        m_task = OVConnectionSession::shared()->dataTask(request, std::move(handlers));
    else
        m_task = OVConnectionSession::shared()->uploadTask(request, request.httpBody(), std::move(handlers));
    // Resumed last, when the handlers are registered, so that even an immediate answer finds them.
    m_task->resume();
}

void OVConnection::runSynchronously(const OVURLRequest &request)
{
    if (OVDispatch::isMainThread()) {
        // Waiting here would freeze every screen for up to the request's time-out.
        OVLog::error(QStringLiteral("Synchronous server request refused on the main thread: %1")
                         .arg(request.url().toString(QUrl::RemoveUserInfo | QUrl::RemoveQuery)));
        m_error = OVError(OVError::appDomain(), -1, OVLocalizedString(QStringLiteral("Error")),
                          OVLocalizedString(QStringLiteral("A server request must not wait on the main thread")));
        // Without this, finishConnection() would rebuild the refusal with status 0 and an empty
        // body, losing its domain and its code -1.
        m_data.reset();
        finishConnection();
        return;
    }
    startWithRequest(request);
    waitUntilFinished();
}

bool OVConnection::waitUntilFinished()
{
    if (m_done)
        return true;
    if (OVDispatch::isMainThread())
        return false;
    QEventLoop loop;
    connect(this, &OVConnection::finished, &loop, &QEventLoop::quit);
    // The nested loop runs the queued completion, so the caller must be on this object's thread.
    // Other events of that thread are handled meanwhile too.
    if (!m_done)
        loop.exec();
    return m_done;
}

void OVConnection::cancel()
{
    // m_done stays false here; the connection ends when the task reports back through
    // handleCompletion().
    if (m_task && !m_done)
        m_task->cancel();
}

void OVConnection::handleCompletion(const std::optional<OVURLResponse> &response, const QByteArray &data,
                                    const std::optional<OVError> &error)
{
    if (m_done)
        return;
    m_response = response;
    if (error) {
        connectionDidFailWithError(*error);
        return;
    }
    // The status comes first and the body is kept for any status, because finishConnection() adds
    // the body to a status error.
    if (response)
        setupConnectionWithResponse(*response);
    if (m_data)
        m_data->append(data);
    connectionDidFinishLoading();
}

void OVConnection::connectionDidFinishLoading()
{
    finishConnection();
}

void OVConnection::connectionDidFailWithError(const OVError &error)
{
    m_error = error;
    // Dropping the data also makes finishConnection() leave the transport error as it is.
    m_data.reset();
    finishConnection();
}

void OVConnection::setupConnectionWithResponse(const OVURLResponse &response)
{
    m_status = response.statusCode();
    if (m_status != 200)
        m_error = errorForStatus(m_status);
}

void OVConnection::finishConnection()
{
    if (m_done)
        return;
    // Set before anyone is told, so that a waiter sees true and a call back into this method
    // returns at once.
    m_done = true;
    // A status error gains the server's reply: status 404 with the body "gone" gives,
    // untranslated, "HTTP Error: 404 - gone" with code 404.
    if (m_error && m_data) {
        const QString body = QString::fromUtf8(*m_data);
        m_error = OVError(OVPreferences::sharedInstance()->errorDomain(), m_status, m_error->title(),
                          QStringLiteral("%1 - %2").arg(m_error->text(), body));
    }
    // The delegate may release the connection: nothing of this object is touched after the call.
    QPointer<OVConnection> self(this);
    Q_EMIT finished();
    // A slot of the signal may already have deleted this object, so self is tested before the
    // member m_delegate is read.
    if (self && m_delegate)
        m_delegate->ovConnectionDidFinished(this);
}

OVError OVConnection::errorForStatus(int status)
{
    const QString domain = OVPreferences::sharedInstance()->errorDomain();
    QString title;
    QString text;
    switch (status) {
    case 905: {
        // The user is read when the error is built, not when the request was sent.
        const QString user = OVSessionCredentials::current()->user();
        title = OVLocalizedString(QStringLiteral("User Error"));
        text = OVLocalizedString(QStringLiteral("User does not Exist: '%@' \n")).replace(QLatin1String("%@"), user);
        break;
    }
    case 906:
        title = OVLocalizedString(QStringLiteral("Password Error"));
        text = OVLocalizedString(QStringLiteral("Wrong Password \n"));
        break;
    case 908:
        title = OVLocalizedString(QStringLiteral("Tenant Error"));
        text = OVLocalizedString(QStringLiteral("Wrong Tenant \n"));
        break;
    case 928:
        title = OVLocalizedString(QStringLiteral("Missing Permission"));
        text = OVLocalizedString(QStringLiteral("Your user account has no permission to remove briefings"));
        break;
    case 951:
        title = OVLocalizedString(QStringLiteral("Server busy"));
        text = OVLocalizedString(QStringLiteral("Content release in progress. \n Synchronization will be aborted. \n Please try again later \n"));
        break;
    default:
        title = OVLocalizedString(QStringLiteral("Error"));
        // The placeholder is replaced as text, not formatted: 500 gives "HTTP Error: 500".
        text = OVLocalizedString(QStringLiteral("HTTP Error: %ld")).replace(QLatin1String("%ld"), QString::number(status));
        break;
    }
    return OVError(domain, status, title, text);
}

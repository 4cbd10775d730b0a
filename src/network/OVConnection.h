#pragma once

#include "network/OVURLRequest.h"
#include "network/OVURLResponse.h"
#include "platform/foundation/OVError.h"

#include <QByteArray>
#include <QObject>
#include <functional>
#include <memory>
#include <optional>

class OVConnectionDelegate;
class OVURLSessionTask;

// One first-generation exchange: sends a request and gathers its reply. The transfer runs on the
// shared connection session's thread; every result (progress, the end, the delegate's call) is
// delivered on the thread that created the connection, which must run an event loop (the GUI
// thread, a queue's thread, or a worker that waits with waitUntilFinished()).
//
// Success is an HTTP 200: any other status leaves an error with the status as its code.
class OVConnection : public QObject
{
    Q_OBJECT
public:
    using ProgressHandler = std::function<void(qint64 bytesWritten, qint64 totalBytesWritten,
                                               qint64 totalBytesExpectedToWrite)>;

    // A connection that sends nothing.
    OVConnection();
    // Starts the request at once; the delegate (not owned, may be null) is told when it has ended.
    OVConnection(const OVURLRequest &request, OVConnectionDelegate *delegate);
    ~OVConnection() override;

    static std::unique_ptr<OVConnection> connectionWithRequest(const OVURLRequest &request,
                                                               OVConnectionDelegate *delegate);
    // A finished connection. Waiting for the server is refused on the GUI thread: there the
    // connection ends at once with an error and sends nothing. Run it on a worker instead.
    static std::unique_ptr<OVConnection> synchronousConnectionWithRequest(const OVURLRequest &request);

    // What a finished connection brought: its error and its reply (empty without one).
    struct Outcome
    {
        std::optional<OVError> error;
        QByteArray data;
    };
    // Lets go of a finished connection from within its delegate's call: takes what it brought,
    // stops it calling the delegate and deletes it once the call has returned (the connection is
    // still on the stack then).
    static Outcome releaseFinished(std::unique_ptr<OVConnection> connection);

    // Runs this thread's events until the connection is done; false on the GUI thread, where
    // waiting is refused (the connection then goes on and reports as usual).
    bool waitUntilFinished();
    // Stops the transfer; the connection ends with the cancellation error.
    void cancel();

    OVConnectionDelegate *ovConnectionDelegate() const { return m_delegate; }
    void setOvConnectionDelegate(OVConnectionDelegate *delegate) { m_delegate = delegate; }
    const std::optional<OVError> &connectionError() const { return m_error; }
    void setConnectionError(const std::optional<OVError> &error) { m_error = error; }
    // The HTTP status; after a SOAP reply the server's error code (OVSOAPConnection).
    int connectionStatus() const { return m_status; }
    void setConnectionStatus(int status) { m_status = status; }
    bool isDone() const { return m_done; }
    // The reply gathered; nothing after a transport failure.
    const std::optional<QByteArray> &connectionData() const { return m_data; }
    void setConnectionData(const std::optional<QByteArray> &data) { m_data = data; }
    const std::optional<OVURLResponse> &response() const { return m_response; }
    ProgressHandler progressHandler() const { return m_progressHandler; }
    void setProgressHandler(ProgressHandler handler) { m_progressHandler = std::move(handler); }

    void setupInitialParameters();
    // Records the status and, unless it is 200, its error.
    void setupConnectionWithResponse(const OVURLResponse &response);
    void finishConnection();

    // The error of an HTTP status or server error code, in the app's error domain.
    static OVError errorForStatus(int status);

Q_SIGNALS:
    void finished();

protected:
    // Starts the transfer (once).
    void startWithRequest(const OVURLRequest &request);
    // The reply has arrived in full (connectionData holds it).
    virtual void connectionDidFinishLoading();
    virtual void connectionDidFailWithError(const OVError &error);
    // Sends the request and waits; on the GUI thread ends at once with the refusal error.
    void runSynchronously(const OVURLRequest &request);

private:
    void handleCompletion(const std::optional<OVURLResponse> &response, const QByteArray &data,
                          const std::optional<OVError> &error);

    OVConnectionDelegate *m_delegate = nullptr;
    std::optional<OVError> m_error;
    int m_status = 0;
    bool m_done = false;
    bool m_started = false;
    std::optional<QByteArray> m_data;
    std::optional<OVURLResponse> m_response;
    ProgressHandler m_progressHandler;
    std::shared_ptr<OVURLSessionTask> m_task;
};

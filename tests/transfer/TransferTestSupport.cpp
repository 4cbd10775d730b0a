#include "TransferTestSupport.h"

#include "support/TestWait.h"
#include "transfer/devices/OVProtocolJson.h"
#include "transfer/devices/OVProtocolMessageManager.h"

bool TransferRawPeer::connectTo(quint16 port, const QString &address)
{
    m_socket.connectToHost(QHostAddress(address), port);
    return TestWait::until([this] { return m_socket.state() == QAbstractSocket::ConnectedState; });
}

void TransferRawPeer::send(const QByteArray &bytes)
{
    m_socket.write(bytes);
    m_socket.flush();
}

void TransferRawPeer::sendMessage(int status, const nlohmann::json &customProperties, qint64 size, int version)
{
    nlohmann::json message = OVProtocolMessageManager::shared()->createProtocolMessage(
        status, std::nullopt, QStringLiteral("briefing"), std::nullopt, size, customProperties);
    message["Version"] = version;
    send(OVProtocolMessageManager::appendingEndOfMessage(OVProtocolJson::serialize(message)));
}

nlohmann::json TransferRawPeer::nextMessage(int timeoutMs)
{
    const bool complete = TestWait::until(
        [this] {
            m_buffer += m_socket.readAll();
            return m_buffer.contains('\x04');
        },
        timeoutMs);
    if (!complete)
        return nlohmann::json::object();
    const qsizetype end = m_buffer.indexOf('\x04');
    const QByteArray text = m_buffer.left(end);
    m_buffer.remove(0, end + 1);
    return OVProtocolJson::parse(text).value_or(nlohmann::json::object());
}

nlohmann::json TransferRawPeer::waitForStatus(int status, int timeoutMs)
{
    for (int i = 0; i < 20; ++i) {
        nlohmann::json message = nextMessage(timeoutMs);
        if (message.empty() || message.value("Status", -1) == status)
            return message;
    }
    return nlohmann::json::object();
}

bool TransferRawPeer::waitForDisconnect(int timeoutMs)
{
    return TestWait::until(
        [this] {
            m_socket.readAll();
            return m_socket.state() == QAbstractSocket::UnconnectedState;
        },
        timeoutMs);
}

#pragma once

#include "transfer/devices/OVProtocolMessage.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QVariantMap>
#include <nlohmann/json.hpp>
#include <optional>

class Briefing;

// Builds the protocol messages devices exchange (one JSON object each, Version 2) and the values
// that go with them: the dictionary form of a received message, origin file types, the
// end-of-message byte and the briefing descriptor. Holds no state but the version; any thread.
class OVProtocolMessageManager
{
public:
    static OVProtocolMessageManager *shared();
    OVProtocolMessageManager() = default;

    static constexpr char endOfMessage = 0x04;

    int version() const { return m_version; }

    // Fresh "InstanceID" and "MessageId" on every call; "FileName" in the properties is the given
    // name (else the properties' own) with every blank removed.
    nlohmann::json createProtocolMessage(int status, const std::optional<QByteArray> &data = std::nullopt,
                                         const std::optional<QString> &module = std::nullopt,
                                         const std::optional<QString> &fileName = std::nullopt,
                                         const std::optional<qint64> &size = std::nullopt,
                                         const nlohmann::json &customProperties = nlohmann::json::object()) const;

    // The form received messages take in notifications under "protocolMessage". A file received
    // on disk appears as "DataFile" (its path), "DataFileSize" and "DataFileMD5": an observer
    // that wants it renames it away while it hears the notification; what is left is removed.
    QVariantMap messageDictionary(const OVProtocolMessage &message) const;
    // Compared exactly, case included; the empty text when the extension is not in the table.
    static QString originFileType(const QString &extension);
    static QByteArray appendingEndOfMessage(const QByteArray &data);

    // The briefing descriptor: texts describing a briefing, built from the sender's entity and
    // applied to the receiver's new one. Applying reads only text values.
    QMap<QString, QString> customPropertiesDictionary(Briefing *briefing) const;
    void assignCustomPropertiesDictionaryValues(const QVariantMap &dictionary, Briefing *briefing) const;

private:
    int m_version = 2;
};

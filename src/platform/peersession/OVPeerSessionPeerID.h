#pragma once

#include <QHashFunctions>
#include <QMetaType>
#include <QString>
#include <QtGlobal>

class QSslCertificate;

// A device in the radio session: the name it shows and its peer key, taken from its certificate
// (the first 8 bytes of the certificate's SHA-256, big-endian). The key stays the same as long as
// the device keeps its certificate, across restarts, so a stored key finds the device again. Two
// identities are the same peer when their keys are equal.
class OVPeerSessionPeerID
{
public:
    OVPeerSessionPeerID() = default;
    OVPeerSessionPeerID(const QString &displayName, quint64 hashValue);

    bool isNull() const { return m_hashValue == 0; }
    QString displayName() const { return m_displayName; }
    quint64 hashValue() const { return m_hashValue; }
    // The decimal text of the hash value.
    QString peerKey() const { return QString::number(m_hashValue); }

    static quint64 hashValueOfCertificate(const QSslCertificate &certificate);
    // The whole SHA-256 of the certificate's DER form.
    static QByteArray digestOfCertificate(const QSslCertificate &certificate);
    // A name as another device sent it, made plain text: control characters become blanks, the
    // ends are trimmed and at most maximumDisplayNameLength characters are kept.
    static QString plainDisplayName(const QString &name);
    static constexpr int maximumDisplayNameLength = 63;

    bool operator==(const OVPeerSessionPeerID &other) const { return m_hashValue == other.m_hashValue; }
    bool operator!=(const OVPeerSessionPeerID &other) const { return !(*this == other); }

private:
    QString m_displayName;
    quint64 m_hashValue = 0;
};

inline size_t qHash(const OVPeerSessionPeerID &peer, size_t seed = 0) noexcept
{
    return qHash(peer.hashValue(), seed);
}

Q_DECLARE_METATYPE(OVPeerSessionPeerID)

#pragma once

#include "OVPeerSessionPeerID.h"

#include <QSslCertificate>
#include <QSslKey>

class OVSecretStore;

// This device's certificate in the radio session: made once per app home and kept, so the peer
// key other devices stored for it stays valid across restarts. The certificate lies in the given
// folder; its private key is kept in the secret store only.
struct OVPeerSessionIdentity
{
    QSslCertificate certificate;
    QSslKey privateKey;

    bool isValid() const { return !certificate.isNull() && !privateKey.isNull(); }
    quint64 hashValue() const { return OVPeerSessionPeerID::hashValueOfCertificate(certificate); }
    OVPeerSessionPeerID peerID(const QString &displayName) const { return {displayName, hashValue()}; }

    // Reads the identity kept for the folder, or makes and keeps a new one when there is none or
    // its two halves no longer belong together. Invalid, with the reason, when neither works.
    static OVPeerSessionIdentity loadOrCreate(const QString &folder, OVSecretStore *secrets, QString *why);

    static QString certificateFileName() { return QStringLiteral("peer-session-certificate.pem"); }
    static QString secretService() { return QStringLiteral("OVPeerSession"); }
    static QString secretAccount() { return QStringLiteral("deviceKey"); }
};

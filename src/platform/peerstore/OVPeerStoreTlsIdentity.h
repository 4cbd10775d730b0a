#pragma once

#include <QSslCertificate>
#include <QSslKey>

// The certificate a store instance shows in its sync sessions: self-signed, made at run time for
// this run only (EC P-256, SHA-256). Nothing trusts it; a session trusts a peer only once the peer
// proved the shared key over both certificates' digests.
struct OVPeerStoreTlsIdentity
{
    QSslCertificate certificate;
    QSslKey privateKey;

    bool isValid() const { return !certificate.isNull() && !privateKey.isNull(); }
    static OVPeerStoreTlsIdentity generate();
};

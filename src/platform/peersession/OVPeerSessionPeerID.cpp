#include "OVPeerSessionPeerID.h"

#include <QCryptographicHash>
#include <QSslCertificate>
#include <QtEndian>

OVPeerSessionPeerID::OVPeerSessionPeerID(const QString &displayName, quint64 hashValue)
    : m_displayName(plainDisplayName(displayName)), m_hashValue(hashValue)
{
}

QByteArray OVPeerSessionPeerID::digestOfCertificate(const QSslCertificate &certificate)
{
    if (certificate.isNull())
        return {};
    return QCryptographicHash::hash(certificate.toDer(), QCryptographicHash::Sha256);
}

quint64 OVPeerSessionPeerID::hashValueOfCertificate(const QSslCertificate &certificate)
{
    const QByteArray digest = digestOfCertificate(certificate);
    if (digest.size() < 8)
        return 0;
    return qFromBigEndian<quint64>(digest.constData());
}

QString OVPeerSessionPeerID::plainDisplayName(const QString &name)
{
    QString plain;
    plain.reserve(qMin(name.size(), qsizetype(maximumDisplayNameLength)));
    for (const QChar c : name) {
        const QChar::Category category = c.category();
        const bool control = category == QChar::Other_Control || category == QChar::Other_Format
                             || category == QChar::Separator_Line || category == QChar::Separator_Paragraph;
        plain.append(control ? QChar(u' ') : c);
    }
    plain = plain.trimmed();
    if (plain.size() > maximumDisplayNameLength) {
        plain.truncate(maximumDisplayNameLength);
        // Never leave half of a surrogate pair at the end.
        if (!plain.isEmpty() && plain.back().isHighSurrogate())
            plain.chop(1);
    }
    return plain;
}

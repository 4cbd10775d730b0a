#include "core/OVDataExtensions.h"

#include "platform/crypto/OVCrypto.h"

QString OVDataExtensions::md5HexString(const QString &text)
{
    return md5HexString(text.toUtf8());
}

QString OVDataExtensions::md5HexString(const QByteArray &data)
{
    return QString::fromLatin1(OVCrypto::md5(data).toHex());
}

QByteArray OVDataExtensions::md5Bytes(const QByteArray &data)
{
    return OVCrypto::md5(data);
}

void OVDataExtensions::obj_enumerateComponentsSeparatedBy(const QByteArray &data, const QByteArray &separator,
                                                          const ComponentBlock &block)
{
    if (!block)
        return;
    qsizetype offset = 0;
    if (!separator.isEmpty()) {
        qsizetype found = data.indexOf(separator, offset);
        while (found >= 0) {
            const qsizetype end = found + separator.size();
            block(data.mid(offset, end - offset), false);
            offset = end;
            found = data.indexOf(separator, offset);
        }
    }
    block(data.mid(offset), true);
}

#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

// Digest and splitting helpers on texts and bytes. The hexadecimal MD5 is the form the server
// sends with every downloadable file and with the menu XML; md5Bytes feeds the Base64 digests of
// a briefing package's hash list.
class OVDataExtensions
{
public:
    // MD5 of the text's UTF-8 bytes, 32 lower-case hexadecimal digits.
    static QString md5HexString(const QString &text);
    static QString md5HexString(const QByteArray &data);
    static QByteArray md5Bytes(const QByteArray &data);

    // Calls block for every piece of data up to and including each separator (last = false),
    // then once for the rest, possibly empty (last = true). An empty separator never matches.
    using ComponentBlock = std::function<void(const QByteArray &component, bool last)>;
    static void obj_enumerateComponentsSeparatedBy(const QByteArray &data, const QByteArray &separator,
                                                   const ComponentBlock &block);
};

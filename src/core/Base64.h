#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// Standard Base64 ("A-Z a-z 0-9 + /", "=" padding, no line breaks). The hash list of a briefing
// package and the app's text helpers rely on this exact form.
class Base64
{
public:
    static QString encode(const QByteArray &data);
    static QString encode(const char *bytes, qsizetype length);

    // Nothing when the length is not a multiple of 4 or when a character lies outside the
    // alphabet: a corrupted hash must not silently decode to other bytes. The empty text gives
    // empty data.
    static std::optional<QByteArray> decode(const QString &text);
    static std::optional<QByteArray> decode(const char *text, qsizetype length);
};

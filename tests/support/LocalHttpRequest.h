#pragma once

#include <QByteArray>
#include <QJsonDocument>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QUrlQuery>
#include <optional>

// One request as LocalHttpServer received it. Header names keep the client's spelling; look-ups
// ignore case, as HTTP does.
struct LocalHttpRequest
{
    QByteArray method;
    // The request target as sent (origin form "/a/b?x=1", or absolute form when the client
    // treats the server as its proxy).
    QByteArray target;
    // Percent-decoded path without the query.
    QString path;
    // Raw query text after "?", without the "?".
    QString query;
    QByteArray httpVersion;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    // Host header (or the host of an absolute-form target) without the port, lower case.
    QString host;
    // True when the body arrived with chunked transfer encoding.
    bool chunked = false;
    bool tls = false;
    // Which accepted connection carried the request (1 for the first), to see keep-alive at work.
    int connectionId = 0;
    // Capture groups of the regular expression of the route that answered, when it had one.
    QStringList pathCaptures;

    // The header's value; several fields of that name are joined with ", ". Empty when absent.
    QByteArray header(const QByteArray &name) const;
    bool hasHeader(const QByteArray &name) const;
    QUrlQuery queryItems() const { return QUrlQuery(query); }
    QString queryItem(const QString &key) const;
    // The token of an "Authorization: Bearer ..." header, empty otherwise.
    QByteArray bearerToken() const;
    QJsonDocument jsonBody() const { return QJsonDocument::fromJson(body); }

    // One part of a multipart/form-data (or other multipart) body.
    struct Part
    {
        QList<QPair<QByteArray, QByteArray>> headers;
        QString name;
        QString fileName;
        QByteArray contentType;
        QByteArray body;
        QByteArray header(const QByteArray &headerName) const;
    };
    // The parts of a multipart body; empty when the body is not multipart or is malformed.
    QList<Part> multipartParts() const;
    // The first part with that form-field name.
    std::optional<Part> multipartPart(const QString &name) const;
};

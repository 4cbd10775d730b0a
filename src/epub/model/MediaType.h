#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// A media type the reader knows a book's resources by: its name, its usual file extension and
// the further extensions a file name is recognised by.
struct MediaType
{
    QString name;
    QString defaultExtension;
    QStringList extensions;

    bool operator==(const MediaType &other) const = default;

    // The known types, in a fixed order; made once, on first use, from any thread.
    static const QList<MediaType> &knownTypes();
    static const MediaType &epub();
    static const MediaType &ncx();
    static const MediaType &smil();

    // The known type of that name, else a new type named so whose default extension is the file
    // name's extension (empty without one).
    static MediaType lookup(const QString &name, const std::optional<QString> &fileName);
    // The known type whose further extensions hold the file name's extension; none otherwise.
    static std::optional<MediaType> lookup(const QString &fileName);

    // The text after the last "." of the last path component, without the dot.
    static QString extensionOf(const QString &fileName);
};

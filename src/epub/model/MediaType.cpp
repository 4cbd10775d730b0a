/*
 * Recognises a book's resources by media type name or by file name, against one fixed table that
 * is searched from the top. A search by name always gives a type, made on the spot when the table
 * has none, while a search by file name may give nothing. Both rely on the same helper for a
 * file's extension, and the named accessors pick their rows by position.
 */
#include "epub/model/MediaType.h"

const QList<MediaType> &MediaType::knownTypes()
{
    // Row order matters: epub(), ncx() and smil() read rows 1, 2 and 18, counted from 0, so a new
    // row belongs at the end or those numbers must move with it.
    static const QList<MediaType> types{
        {QStringLiteral("application/xhtml+xml"), QStringLiteral("xhtml"),
         {QStringLiteral("htm"), QStringLiteral("html"), QStringLiteral("xhtml"), QStringLiteral("xml")}},
        {QStringLiteral("application/epub+zip"), QStringLiteral("epub"), {}},
        {QStringLiteral("application/x-dtbncx+xml"), QStringLiteral("ncx"), {}},
        {QStringLiteral("application/oebps-package+xml"), QStringLiteral("opf"), {}},
        {QStringLiteral("image/jpeg"), QStringLiteral("jpg"), {QStringLiteral("jpg"), QStringLiteral("jpeg")}},
        {QStringLiteral("image/png"), QStringLiteral("png"), {}},
        {QStringLiteral("image/gif"), QStringLiteral("gif"), {}},
        {QStringLiteral("text/javascript"), QStringLiteral("js"), {}},
        {QStringLiteral("text/css"), QStringLiteral("css"), {}},
        {QStringLiteral("image/svg+xml"), QStringLiteral("svg"), {}},
        {QStringLiteral("application/x-font-ttf"), QStringLiteral("ttf"), {}},
        {QStringLiteral("application/x-font-truetype"), QStringLiteral("ttf"), {}},
        {QStringLiteral("application/x-truetype-font"), QStringLiteral("ttf"), {}},
        {QStringLiteral("application/vnd.ms-opentype"), QStringLiteral("otf"), {}},
        {QStringLiteral("application/font-woff"), QStringLiteral("woff"), {}},
        {QStringLiteral("audio/mpeg"), QStringLiteral("mp3"), {}},
        {QStringLiteral("audio/mp4"), QStringLiteral("mp4"), {}},
        {QStringLiteral("audio/ogg"), QStringLiteral("ogg"), {}},
        {QStringLiteral("application/smil+xml"), QStringLiteral("smil"), {}},
        {QStringLiteral("application/adobe-page-template+xml"), QStringLiteral("xpgt"), {}},
        {QStringLiteral("application/pls+xml"), QStringLiteral("pls"), {}},
    };
    return types;
}

const MediaType &MediaType::epub()
{
    return knownTypes().at(1);
}

const MediaType &MediaType::ncx()
{
    return knownTypes().at(2);
}

const MediaType &MediaType::smil()
{
    return knownTypes().at(18);
}

QString MediaType::extensionOf(const QString &fileName)
{
    // Cutting to the last component first keeps a dot in a folder name out: "text.v2/cover" gives
    // "cover", which has no dot, so the result is empty.
    const QString last = fileName.section(QLatin1Char('/'), -1);
    const qsizetype dot = last.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString(QLatin1String("")) : last.mid(dot + 1);
}

MediaType MediaType::lookup(const QString &name, const std::optional<QString> &fileName)
{
    for (const MediaType &type : knownTypes()) {
        if (type.name == name)
            return type;
    }
    // A type made here is not added to the table and has no further extensions.
    return MediaType{name, fileName ? extensionOf(*fileName) : QString(QLatin1String("")), {}};
}

std::optional<MediaType> MediaType::lookup(const QString &fileName)
{
    const QString extension = extensionOf(fileName);
    for (const MediaType &type : knownTypes()) {
        if (type.extensions.contains(extension))
            return type;
    }
    return std::nullopt;
}

#pragma once

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

// The kinds of files the app declares it opens ("CFBundleDocumentTypes" of the shipped
// Info.plist): which declared type an identifier belongs to, its display name and icon files, and
// the identifier of a file name extension. The declarations are read once per process.
class OVDocumentTypes
{
public:
    static QVariantList documentTypes();
    // The first type whose "LSItemContentTypes" holds the identifier (ignoring case); empty when
    // none does.
    static QVariantMap documentTypeWithUTI(const QString &uti);
    // The type's "CFBundleTypeName", or "[uti]" when no type declares the identifier.
    static QString typeNameForUTI(const QString &uti);
    // The icon files of every type declaring the identifier, in list order.
    static QStringList typeIconFilesForUTI(const QString &uti);
    // "pdf" → "public.pdf" and the app's other declared kinds; the empty text for any other.
    static QString utiForFileExtension(const QString &extension);

    // The app's own identifiers; Info.plist declares the same.
    static QString backupPackageUTI() { return QStringLiteral("com.orvanta.backup"); }
    static QString electronicFlightFolderUTI() { return QStringLiteral("com.orvanta.eff"); }

    // Drops the cached declarations so that the next call reads Info.plist again (tests).
    static void resetDocumentTypes();
};

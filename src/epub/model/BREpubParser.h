#pragma once

#include "epub/model/BRBook.h"
#include "platform/foundation/OVError.h"

#include <QImage>
#include <QString>

#include <functional>
#include <optional>

class OVXMLElement;

// Turns one ePub file into a book. The archive is unpacked once into a folder named after the
// file (the ePub's name with its extension) inside the unzip folder; that folder is used again
// while a mark written after a complete unpack still matches the archive's size and time, so a
// file replaced under the same name is unpacked anew (into a fresh folder that then takes the
// old one's place: nothing half-unpacked is ever read). Then the container file, the package
// document (manifest, metadata, cover, contents resource, spine), every media overlay and the
// table of contents are read.
//
// Everything in the package is outside input: element names are matched by namespace and local
// name whatever prefix the book uses; every path the package names resolves under the book folder
// (one that would leave it counts as missing); an href's "#" fragment is not part of its file;
// the unpack is bounded in entries and in size (relative to the archive's) and each XML file in
// bytes.
//
// One parser serves one parse, on one thread (a worker: unpacking a large book takes time).
class BREpubParser
{
public:
    static constexpr qint64 maxEntries = 20000;
    static constexpr qint64 maxUnpackedSize = qint64(2) * 1024 * 1024 * 1024;
    static constexpr qint64 maxXMLFileSize = qint64(16) * 1024 * 1024;
    // A book unpacks to at most this multiple of its archive's size (real books take two to
    // four times theirs), and never to less than the floor nor more than maxUnpackedSize.
    static constexpr qint64 maxExpansionFactor = 50;
    static constexpr qint64 minUnpackBudget = qint64(16) * 1024 * 1024;
    static qint64 unpackBudget(qint64 archiveSize);
    // The mark of a complete unpack, in the book folder.
    static QString unpackedMarkName() { return QStringLiteral(".orvanta-unpacked"); }

    BREpubParser();

    // The filled book, or null and the error. With removeEpub the ePub file is deleted once it
    // has been unpacked completely (never when an earlier unpack is used again). Without an unzip
    // folder the app's documents folder holds the book folder; an unzip folder that cannot be
    // made is an error.
    BRBookRef readEpub(const QString &epubPath, bool removeEpub, const std::optional<QString> &unzipPath, OVError *error = nullptr);
    // The cover image; coverNotAvailable when the book cannot be read or has none, invalidImage
    // when its file is no image.
    QImage readCover(const QString &epubPath, const std::optional<QString> &unzipPath, OVError *error = nullptr);

    const BRBookRef &book() const { return m_book; }
    QString resourcesBasePath() const { return m_resourcesBasePath; }
    // The book folder of the last parse.
    QString bookBasePath() const { return m_bookBasePath; }

private:
    bool unpackIfNeeded(const QString &epubPath, const QString &baseFolder, OVError *error);
    bool readContainer(OVError *error);
    bool readPackage(OVError *error);
    void readManifestItem(const OVXMLElement &item);
    void readSmilFile(const BRResourceRef &resource);
    QList<BRSmilElementRef> readSmilElements(const QList<OVXMLElement> &elements) const;
    BRMetadata readMetadata(const QList<OVXMLElement> &elements) const;
    QList<BRTocReferenceRef> readTableOfContents() const;
    BRTocReferenceRef readTocEntry(const OVXMLElement &item, bool ncx) const;
    BRSpine readSpine(const QList<OVXMLElement> &children) const;
    // The file of a path the package names relative to the package document's folder.
    std::optional<QString> packageFilePath(const QString &href) const;

    BRBookRef m_book;
    QString m_resourcesBasePath;
    QString m_packageFolder; // relative to the book folder
    QString m_bookBasePath;
    bool m_shouldRemoveEpub = true;
    std::optional<QString> m_epubPathToRemove;
};

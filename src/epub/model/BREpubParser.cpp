/*
 * Turns an ePub archive into a filled book by unpacking it to a folder and reading its XML files
 * from there. readEpub drives the parse in a fixed order: unpackIfNeeded settles the book folder,
 * readContainer finds the package document and its folder, and readPackage fills the shared
 * m_book. Within readPackage the manifest comes first, since the cover, contents and spine are all
 * looked up among its resources. The free functions at the top match elements and attributes by
 * namespace and pass null elements through as "nothing found", so lookups can be chained without a
 * check at each step. Container and package failures end the parse, while an unreadable overlay or
 * contents file just leaves its part empty.
 */
#include "epub/model/BREpubParser.h"

#include "core/OVPathUtilities.h"
#include "epub/model/BookReaderError.h"
#include "platform/foundation/OVSafePath.h"
#include "platform/files/OVZipArchive.h"
#include "platform/xml/OVXMLDocument.h"
#include "platform/xml/OVXMLElement.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QTemporaryDir>

namespace {

// Compared character for character with the URIs in the book, so a trailing slash is part of the
// name.
const QString kContainerURI = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:container");
const QString kPackageURI = QStringLiteral("http://www.idpf.org/2007/opf");
const QString kDublinCoreURI = QStringLiteral("http://purl.org/dc/elements/1.1/");
const QString kNCXURI = QStringLiteral("http://www.daisy.org/z3986/2005/ncx/");
const QString kXHTMLURI = QStringLiteral("http://www.w3.org/1999/xhtml");
const QString kSMILURI = QStringLiteral("http://www.w3.org/ns/SMIL");

// The namespace a prefixed name of the package vocabularies stands for ("dc:title", "opf:role").
QString epubPrefixURI(const QString &prefix)
{
    if (prefix == QLatin1String("dc"))
        return kDublinCoreURI;
    if (prefix == QLatin1String("opf"))
        return kPackageURI;
    // An unknown prefix gives an empty URI. epubNamed compares it with a URI it has already found
    // non-empty, so such a name matches no namespaced node.
    return {};
}

// Whether the element is the one a name of the book's vocabularies means: in a namespace, by
// namespace and local name whatever prefix the book chose (an unprefixed name is of the
// document's own vocabulary); in no namespace, the name exactly as written.
bool epubNamed(const OVXMLNode &node, const QString &name, const QString &vocabularyURI)
{
    // With name "dc:title", an element written "x:title" matches if x is bound to the Dublin Core
    // URI, and a "dc:title" whose prefix is bound to some other URI does not. In a document that
    // declares no namespace, the literal text "dc:title" is what counts.
    const QString uri = node.URI();
    if (uri.isEmpty())
        return node.name() == name;
    const qsizetype colon = name.indexOf(QLatin1Char(':'));
    if (colon < 0)
        return node.localName() == name && uri == vocabularyURI;
    return node.localName() == name.mid(colon + 1) && uri == epubPrefixURI(name.left(colon));
}

// Text and comment nodes are dropped. A null element gives an empty list, which is what lets
// epubChild and epubChildrenNamed take the result of a failed lookup.
QList<OVXMLElement> epubChildren(const OVXMLElement &element)
{
    QList<OVXMLElement> elements;
    if (element.isNull())
        return elements;
    for (const OVXMLNode &child : element.children()) {
        if (child.isElement())
            elements.append(child.toElement());
    }
    return elements;
}

// The first child of that name; a null element (which has nothing) when there is none.
OVXMLElement epubChild(const OVXMLElement &element, const QString &name, const QString &vocabularyURI)
{
    for (const OVXMLElement &child : epubChildren(element)) {
        if (epubNamed(child, name, vocabularyURI))
            return child;
    }
    return {};
}

QList<OVXMLElement> epubChildrenNamed(const OVXMLElement &element, const QString &name, const QString &vocabularyURI)
{
    QList<OVXMLElement> elements;
    for (const OVXMLElement &child : epubChildren(element)) {
        if (epubNamed(child, name, vocabularyURI))
            elements.append(child);
    }
    return elements;
}

// An attribute by the name the package vocabulary gives it: "opf:role" in the package namespace
// whatever its prefix, a plain name in no namespace.
std::optional<QString> epubAttribute(const OVXMLElement &element, const QString &name)
{
    if (element.isNull())
        return std::nullopt;
    for (const OVXMLNode &attribute : element.attributes()) {
        // The empty vocabulary URI keeps plain names out of namespaces: "href" matches an
        // unprefixed href, but not an attribute such as xlink:href, whose URI is not empty.
        if (epubNamed(attribute, name, QString()))
            return attribute.stringValue();
    }
    return std::nullopt;
}

// The element's own character data, trimmed; absent when it has none.
std::optional<QString> epubText(const OVXMLElement &element)
{
    if (element.isNull())
        return std::nullopt;
    // Stays absent until a text or CDATA child is seen, so an element without text differs from
    // one holding blanks, which gives an empty string. Text inside child elements is not gathered:
    // "One <b>two</b>" gives "One".
    std::optional<QString> text;
    for (const OVXMLNode &child : element.children()) {
        if (child.kind() == OVXMLNode::TextKind || child.kind() == OVXMLNode::CDATASectionKind)
            text = text.value_or(QString()) + child.stringValue();
    }
    if (text)
        *text = text->trimmed();
    return text;
}

OVError epubFileError(const QString &path, const QString &reason)
{
    // The two-argument arg() fills both places in one pass, so a "%2" occurring in the path is not
    // taken for a placeholder.
    return OVError(BookReaderError::domain(), 100, QStringLiteral("Invalid book format"), QStringLiteral("%1: %2").arg(path, reason));
}

// Reads one XML file of the book, within the book's size budget.
OVXMLDocument epubReadXML(const QString &path, OVError *error)
{
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly)) {
        OVError::fail(error, epubFileError(path, QStringLiteral("the file cannot be read")));
        return {};
    }
    // Checked before readAll, so an oversized file is refused without being loaded into memory.
    if (file.size() > BREpubParser::maxXMLFileSize) {
        OVError::fail(error, epubFileError(path, QStringLiteral("the file is larger than %1 bytes").arg(BREpubParser::maxXMLFileSize)));
        return {};
    }
    // Kept apart from the caller's error, which is set just when no document came out of the
    // parse.
    OVError parseError;
    OVXMLDocument document(file.readAll(), 0, &parseError);
    if (document.isNull())
        OVError::fail(error, parseError);
    return document;
}

// Percent escapes decoded; absent when one is malformed or the bytes are no UTF-8.
std::optional<QString> epubPercentDecoded(const QString &text)
{
    // fromPercentEncoding lets malformed escapes through unchanged, so they are looked for first.
    // In "a%2" the sign is at 1 and the size is 3, so 1 + 2 reaches the end and the text is
    // refused.
    const QByteArray encoded = text.toUtf8();
    for (qsizetype i = 0; i < encoded.size(); ++i) {
        if (encoded.at(i) != '%')
            continue;
        // The casts to uchar matter: isxdigit is undefined for the negative values a plain char
        // can take with non-ASCII bytes.
        if (i + 2 >= encoded.size() || !isxdigit(uchar(encoded.at(i + 1))) || !isxdigit(uchar(encoded.at(i + 2))))
            return std::nullopt;
    }
    const QByteArray bytes = QByteArray::fromPercentEncoding(encoded);
    // A decoder object is used because it reports errors: "%FF" becomes a byte UTF-8 does not
    // allow and is refused, where QString::fromUtf8 would put in a replacement character.
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString decoded = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return decoded;
}

// The part before the last slash: "OEBPS/content.opf" gives "OEBPS", and "content.opf", at the top
// of the book, gives an empty string.
QString epubFolderPart(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : path.left(slash);
}

// An empty side adds no slash, so a package at the top of the book yields "text/a.xhtml" and not
// "/text/a.xhtml", which would read as an absolute path.
QString epubJoined(const QString &folder, const QString &path)
{
    if (folder.isEmpty())
        return path;
    if (path.isEmpty())
        return folder;
    return folder.endsWith(QLatin1Char('/')) ? folder + path : folder + QLatin1Char('/') + path;
}

// This text is written to the mark and later compared with it byte for byte. Changing its format
// makes the existing marks fail to match, so those books are unpacked again.
QString epubArchiveStamp(const QFileInfo &archive)
{
    return QStringLiteral("size=%1\nmodified=%2\n").arg(archive.size()).arg(archive.lastModified().toMSecsSinceEpoch());
}

} // namespace

// Dividing the limit instead of multiplying the size keeps a huge archive size from overflowing. A
// 100 KB archive comes to about 5 MB and is raised to the 16 MB floor; 1 MB gives 50 MB; above
// 42,949,672 bytes the budget is the full 2 GB.
qint64 BREpubParser::unpackBudget(qint64 archiveSize)
{
    const qint64 relative = archiveSize > maxUnpackedSize / maxExpansionFactor ? maxUnpackedSize : archiveSize * maxExpansionFactor;
    return qBound(minUnpackBudget, relative, maxUnpackedSize);
}

// The book is made here and not in readEpub, so a second parse on the same parser would add its
// resources to those of the first.
BREpubParser::BREpubParser()
    : m_book(std::make_shared<BRBook>())
{
}

// On failure the result is null, but m_book keeps whatever was read up to then and book() still
// returns it. The steps below depend on one another's members, so their order has to stay.
BRBookRef BREpubParser::readEpub(const QString &epubPath, bool removeEpub, const std::optional<QString> &unzipPath, OVError *error)
{
    // Stored for unpackIfNeeded, which deletes the file once the new folder is in place.
    m_epubPathToRemove = epubPath;
    m_shouldRemoveEpub = removeEpub;
    const QString name = QFileInfo(epubPath).fileName();
    QString baseFolder;
    if (unzipPath) {
        if (!QFileInfo(*unzipPath).isDir() && !QDir().mkpath(*unzipPath)) {
            OVError::fail(error, epubFileError(*unzipPath, QStringLiteral("the folder for the book cannot be made")));
            return {};
        }
        baseFolder = *unzipPath;
    } else {
        baseFolder = OVPathUtilities::applicationDocumentsFolderPath();
    }
    // The archive has to exist even when an unpacked copy could be used again, because its size
    // and time are compared with that copy's mark.
    if (!QFileInfo::exists(epubPath)) {
        OVError::fail(error, BookReaderError::make(BookReaderError::bookNotAvailable));
        return {};
    }
    OVError pathError;
    // The file name, extension included, becomes the folder name: "novel.epub" goes to a folder
    // "novel.epub" under baseFolder. An empty result means the name was refused.
    m_bookBasePath = OVSafePath::childPath(baseFolder, name, &pathError);
    if (m_bookBasePath.isEmpty()) {
        OVError::fail(error, pathError);
        return {};
    }
    if (!unpackIfNeeded(epubPath, baseFolder, error))
        return {};
    m_book->name = name;
    if (!readContainer(error) || !readPackage(error))
        return {};
    return m_book;
}

bool BREpubParser::unpackIfNeeded(const QString &epubPath, const QString &baseFolder, OVError *error)
{
    const QFileInfo archive(epubPath);
    QFile mark(QDir(m_bookBasePath).filePath(unpackedMarkName()));
    // The folder is used again if it exists, its mark can be opened and the mark equals the
    // archive's current stamp. A folder without a mark counts as incomplete and is replaced.
    if (QFileInfo(m_bookBasePath).isDir() && mark.open(QIODevice::ReadOnly) && mark.readAll() == epubArchiveStamp(archive).toUtf8())
        return true;
    // The mark may still be open after a mismatch, and it lies in the folder that is renamed
    // further down; Windows refuses to rename a folder with an open file in it.
    mark.close();

    // A fresh folder beside the book's, which takes its place only once complete.
    QTemporaryDir unpacking(QDir(baseFolder).filePath(QStringLiteral(".%1.unpacking-XXXXXX").arg(archive.fileName())));
    // Lying in baseFolder like the book folder, it can be put in place by a plain rename instead
    // of a copy.
    if (!unpacking.isValid()) {
        OVError::fail(error, epubFileError(baseFolder, QStringLiteral("the book cannot be unpacked there")));
        return false;
    }
    OVZipArchive::Limits limits;
    limits.maxEntries = maxEntries;
    limits.maxTotalUncompressedSize = unpackBudget(archive.size());
    OVError unzipError;
    if (!OVZipArchive::unzipFile(epubPath, unpacking.path(), limits, &unzipError)) {
        // The wording alone is replaced. Domain and code stay as they were, so a caller can still
        // tell this case from other unzip errors.
        if (unzipError.code() == OVZipArchive::ErrorTooLarge)
            unzipError = OVError(unzipError.domain(), unzipError.code(), QStringLiteral("Invalid book format"),
                                 QStringLiteral("The book would unpack to more than %1 MB, far more than a book of its size holds; it is not opened.")
                                     .arg(limits.maxTotalUncompressedSize / (1024 * 1024)));
        // What was unpacked goes with the unpacking folder.
        return OVError::fail(error, unzipError);
    }
    // Written after the unzip has succeeded and inside the temporary folder, so it reaches the
    // book folder together with the complete contents. Truncate overwrites an entry of the same
    // name that came out of the archive. The flush brings a full disk to light here, before the
    // earlier copy is touched.
    QFile newMark(QDir(unpacking.path()).filePath(unpackedMarkName()));
    if (!newMark.open(QIODevice::WriteOnly | QIODevice::Truncate) || newMark.write(epubArchiveStamp(archive).toUtf8()) < 0 || !newMark.flush()) {
        OVError::fail(error, epubFileError(newMark.fileName(), newMark.errorString()));
        return false;
    }
    newMark.close();

    const QFileInfo existing(m_bookBasePath);
    // exists() follows links and is false for one whose target is gone; isSymLink() catches that
    // case, which would otherwise still occupy the path.
    if (existing.exists() || existing.isSymLink()) {
        // What stood at the book's path is moved in here as "book" and is deleted with this folder
        // at the end of the block, which leaves the path free for the rename below.
        QTemporaryDir old(QDir(baseFolder).filePath(QStringLiteral(".%1.old-XXXXXX").arg(archive.fileName())));
        // The old book goes aside first, so the new one never mixes with it.
        if (!old.isValid() || !QDir().rename(m_bookBasePath, QDir(old.path()).filePath(QStringLiteral("book")))) {
            OVError::fail(error, epubFileError(m_bookBasePath, QStringLiteral("the earlier copy of the book cannot be replaced")));
            return false;
        }
    }
    if (!QDir().rename(unpacking.path(), m_bookBasePath)) {
        OVError::fail(error, epubFileError(m_bookBasePath, QStringLiteral("the unpacked book cannot be put in place")));
        return false;
    }
    // The folder now carries the book's name and belongs to the book, so the temporary object
    // gives up its claim on it.
    unpacking.setAutoRemove(false);
    // Last on purpose: the failures above return before this point and leave the ePub where it
    // was. A failed delete does not fail the parse.
    if (m_shouldRemoveEpub && m_epubPathToRemove)
        QFile::remove(*m_epubPathToRemove);
    return true;
}

// Sets opfResource, m_packageFolder and m_resourcesBasePath, which readPackage and packageFilePath
// rely on. For "OEBPS/content.opf" the package folder is "OEBPS" and the resources lie in that
// folder below the book folder.
bool BREpubParser::readContainer(OVError *error)
{
    const OVXMLDocument document = epubReadXML(QDir(m_bookBasePath).filePath(QStringLiteral("META-INF/container.xml")), error);
    if (document.isNull())
        return false;
    const OVXMLElement rootfile =
        epubChild(epubChild(document.rootElement(), QStringLiteral("rootfiles"), kContainerURI), QStringLiteral("rootfile"), kContainerURI);
    const std::optional<QString> fullPath = epubAttribute(rootfile, QStringLiteral("full-path"));
    // One test covers a missing rootfiles, a missing rootfile, a missing attribute and an empty
    // one, since the lookups above pass null elements along. When several rootfile elements are
    // listed, the first is used.
    if (!fullPath || fullPath->isEmpty())
        return OVError::fail(error, BookReaderError::make(BookReaderError::fullPathEmpty));
    auto package = std::make_shared<BRResource>();
    package->href = *fullPath;
    package->mediaType = MediaType::lookup(*fullPath);
    m_book->opfResource = package;
    m_packageFolder = epubFolderPart(*fullPath);
    m_resourcesBasePath = epubJoined(m_bookBasePath, m_packageFolder);
    return true;
}

// With package folder "OEBPS", "text/ch%201.xhtml#p2" loses its fragment, is decoded to "text/ch
// 1.xhtml" and is resolved as "OEBPS/text/ch 1.xhtml" under the book folder.
std::optional<QString> BREpubParser::packageFilePath(const QString &href) const
{
    // The fragment is cut before decoding, so an escaped "%23" stays part of the file name. The
    // slash test below comes after decoding, so "%2Fa.css" counts as absolute too.
    const std::optional<QString> decoded = epubPercentDecoded(href.section(QLatin1Char('#'), 0, 0));
    // An absolute href names no file of the book.
    if (!decoded || decoded->isEmpty() || decoded->startsWith(QLatin1Char('/')))
        return std::nullopt;
    // The bound is the book folder, not the package folder: the package may refer to files that
    // lie beside its own folder.
    const QString path = OVSafePath::resolveSteppedUnder(m_bookBasePath, epubJoined(m_packageFolder, *decoded));
    return path.isEmpty() ? std::nullopt : std::optional<QString>(path);
}

bool BREpubParser::readPackage(OVError *error)
{
    // Needs the href that readContainer stored. It is taken as written, without the percent
    // decoding that manifest hrefs go through.
    const QString packagePath = OVSafePath::resolveSteppedUnder(m_bookBasePath, *m_book->opfResource->href);
    if (packagePath.isEmpty())
        return OVError::fail(error, epubFileError(*m_book->opfResource->href, QStringLiteral("the package lies outside the book")));
    const OVXMLDocument document = epubReadXML(packagePath, error);
    if (document.isNull())
        return false;
    const OVXMLElement root = document.rootElement();

    std::optional<QString> uniqueIdentifierID;
    if (!root.isNull()) {
        uniqueIdentifierID = epubAttribute(root, QStringLiteral("unique-identifier"));
        if (const std::optional<QString> version = epubAttribute(root, QStringLiteral("version")); version && *version == version->trimmed()) {
            bool ok = false;
            const double number = version->toDouble(&ok);
            if (ok)
                m_book->version = number;
        }
    }
    // Has to come before the cover, contents and spine, which find their resources by id, type,
    // property or href. A missing manifest gives an empty loop, not an error.
    for (const OVXMLElement &item : epubChildrenNamed(epubChild(root, QStringLiteral("manifest"), kPackageURI), QStringLiteral("item"), kPackageURI))
        readManifestItem(item);
    m_book->smils.basePath = m_resourcesBasePath;
    m_book->metadata = readMetadata(epubChildren(epubChild(root, QStringLiteral("metadata"), kPackageURI)));
    // The package attribute holds an id, not the identifier itself: unique-identifier="bookid"
    // points to the dc:identifier whose id is "bookid", so the metadata must have been read by
    // now.
    if (uniqueIdentifierID) {
        if (const std::optional<Identifier> identifier = m_book->metadata.identifier(*uniqueIdentifierID))
            m_book->uniqueIdentifier = identifier->value;
    }

    // A meta named "cover" gives the id of a manifest item in its content. When there is no such
    // meta, or its id is not in the manifest, the item with the property "cover-image" is taken.
    const std::optional<Meta> coverMeta = m_book->metadata.meta(QStringLiteral("cover"));
    BRResourceRef cover = coverMeta && coverMeta->content ? m_book->resources.resourceWithId(*coverMeta->content) : BRResourceRef();
    m_book->coverImage = cover ? cover : m_book->resources.resourceWithProperty(QStringLiteral("cover-image"));

    // Preference runs from the NCX media type, through a type that shares the NCX default
    // extension, to the item with the property "nav". A book that has both an NCX and a nav
    // document is therefore read through its NCX.
    BRResourceRef toc = m_book->resources.resourceWithMediaType(MediaType::ncx());
    if (!toc) {
        for (const BRResourceRef &resource : m_book->resources.ordered()) {
            if (resource->mediaType && resource->mediaType->defaultExtension == MediaType::ncx().defaultExtension) {
                toc = resource;
                break;
            }
        }
    }
    m_book->tocResource = toc ? toc : m_book->resources.resourceWithProperty(QStringLiteral("nav"));
    m_book->tableOfContents = readTableOfContents();
    // Goes one level down: with A holding B, B holding C, and D after A, the flat list is A, B, D.
    QList<BRTocReferenceRef> flat;
    for (const BRTocReferenceRef &entry : *m_book->tableOfContents) {
        flat.append(entry);
        flat.append(entry->children.value_or(QList<BRTocReferenceRef>()));
    }
    m_book->flatTableOfContents = flat;

    const OVXMLElement spine = epubChild(root, QStringLiteral("spine"), kPackageURI);
    m_book->spine = readSpine(epubChildren(spine));
    // Set after the assignment above, which replaces the whole spine. Without the attribute the
    // direction keeps the value a new BRSpine has.
    if (const std::optional<QString> direction = epubAttribute(spine, QStringLiteral("page-progression-direction")))
        m_book->spine.pageProgressionDirection = direction;
    return true;
}

void BREpubParser::readManifestItem(const OVXMLElement &item)
{
    auto resource = std::make_shared<BRResource>();
    resource->id = epubAttribute(item, QStringLiteral("id"));
    resource->properties = epubAttribute(item, QStringLiteral("properties"));
    resource->href = epubAttribute(item, QStringLiteral("href"));
    resource->mediaOverlay = epubAttribute(item, QStringLiteral("media-overlay"));
    // An item without an href names no file: it is left out.
    if (!resource->href)
        return;
    // Absent when the href is malformed, absolute or leads out of the book. The resource is still
    // added, so code that opens its file has to test fullHref first.
    resource->fullHref = packageFilePath(*resource->href);
    resource->mediaType = MediaType::lookup(epubAttribute(item, QStringLiteral("media-type")).value_or(QString(QLatin1String(""))), resource->href);
    if (*resource->mediaType == MediaType::smil())
        readSmilFile(resource);
    m_book->resources.add(resource);
}

void BREpubParser::readSmilFile(const BRResourceRef &resource)
{
    // Failures here are quiet: an overlay that cannot be located or read adds no entry, and the
    // rest of the book is still read.
    if (!resource->fullHref)
        return;
    const OVXMLDocument document = epubReadXML(*resource->fullHref, nullptr);
    if (document.isNull())
        return;
    const OVXMLElement body = epubChild(document.rootElement(), QStringLiteral("body"), kSMILURI);
    // Filed under the href exactly as the manifest writes it, neither decoded nor resolved. A
    // document without a body is still entered, with no elements.
    m_book->smils.smils.insert(*resource->href, BRSmilFile{resource, readSmilElements(epubChildren(body))});
}

// Calls itself for the children, so the result mirrors the nesting of the overlay. Attributes are
// keyed by their name as written, prefix included, while "smil:par" in the SMIL namespace is
// stored as "par".
QList<BRSmilElementRef> BREpubParser::readSmilElements(const QList<OVXMLElement> &elements) const
{
    QList<BRSmilElementRef> result;
    for (const OVXMLElement &element : elements) {
        QMap<QString, QString> attributes;
        for (const OVXMLNode &attribute : element.attributes())
            attributes.insert(attribute.name(), attribute.stringValue());
        // The overlay's own elements go by their local name ("par", "seq"), whatever the prefix.
        const QString name = element.URI() == kSMILURI ? element.localName() : element.name();
        auto smil = std::make_shared<BRSmilElement>(name, attributes);
        smil->children = readSmilElements(epubChildren(element));
        result.append(smil);
    }
    return result;
}

BRMetadata BREpubParser::readMetadata(const QList<OVXMLElement> &elements) const
{
    BRMetadata metadata;
    const auto textOrEmpty = [](const OVXMLElement &element) { return epubText(element).value_or(QString(QLatin1String(""))); };
    const auto author = [&](const OVXMLElement &element) {
        return Author{textOrEmpty(element), epubAttribute(element, QStringLiteral("opf:role")).value_or(QString(QLatin1String(""))),
                      epubAttribute(element, QStringLiteral("opf:file-as")).value_or(QString(QLatin1String("")))};
    };
    const auto is = [](const OVXMLElement &element, const char *name) { return epubNamed(element, QLatin1String(name), kPackageURI); };
    for (const OVXMLElement &element : elements) {
        if (is(element, "dc:title")) {
            metadata.titles.append(textOrEmpty(element));
        } else if (is(element, "dc:identifier")) {
            // Uses epubText directly, so an identifier element without text keeps an absent value,
            // unlike titles and subjects, which become empty strings.
            metadata.identifiers.append(Identifier{epubAttribute(element, QStringLiteral("id")),
                                                   epubAttribute(element, QStringLiteral("opf:scheme")), epubText(element)});
        } else if (is(element, "dc:language")) {
            // "en" is not stored, so it does not displace a language read earlier: "fr" then "en"
            // leaves "fr", while "fr" then "de" leaves "de". An element without text changes
            // nothing.
            const QString language = epubText(element).value_or(metadata.language);
            if (language != QLatin1String("en"))
                metadata.language = language;
        } else if (is(element, "dc:creator")) {
            metadata.creators.append(author(element));
        } else if (is(element, "dc:contributor")) {
            metadata.contributors.append(author(element));
        } else if (is(element, "dc:publisher")) {
            metadata.publishers.append(textOrEmpty(element));
        } else if (is(element, "dc:description")) {
            metadata.descriptions.append(textOrEmpty(element));
        } else if (is(element, "dc:subject")) {
            metadata.subjects.append(textOrEmpty(element));
        } else if (is(element, "dc:rights")) {
            metadata.rights.append(textOrEmpty(element));
        } else if (is(element, "dc:date")) {
            metadata.dates.append(EventDate{textOrEmpty(element), epubAttribute(element, QStringLiteral("opf:event")).value_or(QString(QLatin1String("")))});
        } else if (is(element, "meta")) {
            const std::optional<QString> name = epubAttribute(element, QStringLiteral("name"));
            const std::optional<QString> property = epubAttribute(element, QStringLiteral("property"));
            const std::optional<QString> id = epubAttribute(element, QStringLiteral("id"));
            // The three tests are independent, so one element can add several entries. A meta with
            // property "role", id "r1" and refines "#c1" adds two: one with the id and no refines,
            // one with the refines and no id. Lookups by id and by refined target each find their
            // own.
            if (name)
                metadata.metaAttributes.append(Meta{name, epubAttribute(element, QStringLiteral("content")), {}, {}, {}, {}});
            if (property && id)
                metadata.metaAttributes.append(Meta{{}, {}, id, property, epubText(element), {}});
            if (property)
                metadata.metaAttributes.append(Meta{{}, {}, {}, property, epubText(element), epubAttribute(element, QStringLiteral("refines"))});
        }
    }
    return metadata;
}

namespace {

// The first "nav" found below the element's children, depth first in document order.
OVXMLElement epubFindNav(const OVXMLElement &element)
{
    for (const OVXMLElement &child : epubChildren(element)) {
        // A nav directly under this child is taken before its deeper levels are searched, even if
        // a deeper one stands earlier in the text. A nav directly under the starting element is
        // not looked at; readTableOfContents tries that one itself.
        const OVXMLElement nav = epubChild(child, QStringLiteral("nav"), kXHTMLURI);
        if (!nav.isNull())
            return nav;
        const OVXMLElement found = epubFindNav(child);
        if (!found.isNull())
            return found;
    }
    return {};
}

// Just the li elements of the nav's own first ol. Nested lists are left to readTocEntry, which
// calls this again with an li in place of the nav.
QList<OVXMLElement> epubNavItems(const OVXMLElement &nav)
{
    return epubChildrenNamed(epubChild(nav, QStringLiteral("ol"), kXHTMLURI), QStringLiteral("li"), kXHTMLURI);
}

} // namespace

QList<BRTocReferenceRef> BREpubParser::readTableOfContents() const
{
    QList<BRTocReferenceRef> entries;
    const BRResourceRef toc = m_book->tocResource;
    // With no contents resource, no file for it or an unreadable document, the list is empty and
    // the book still opens.
    if (!toc || !toc->fullHref)
        return entries;
    const OVXMLDocument document = epubReadXML(*toc->fullHref, nullptr);
    if (document.isNull())
        return entries;
    const bool ncx = toc->mediaType && *toc->mediaType == MediaType::ncx();
    QList<OVXMLElement> items;
    if (ncx) {
        items = epubChildrenNamed(epubChild(document.rootElement(), QStringLiteral("navMap"), kNCXURI), QStringLiteral("navPoint"), kNCXURI);
    } else {
        const OVXMLElement body = epubChild(document.rootElement(), QStringLiteral("body"), kXHTMLURI);
        items = epubNavItems(epubChild(body, QStringLiteral("nav"), kXHTMLURI));
        // The deep search runs when body has no nav of its own or that nav yields no items, for
        // example when the nav is wrapped in a section.
        if (items.isEmpty())
            items = epubNavItems(epubFindNav(body));
    }
    for (const OVXMLElement &item : items) {
        if (BRTocReferenceRef entry = readTocEntry(item, ncx))
            entries.append(entry);
    }
    return entries;
}

BRTocReferenceRef BREpubParser::readTocEntry(const OVXMLElement &item, bool ncx) const
{
    QString label;
    std::optional<QString> target;
    if (ncx) {
        label = epubText(epubChild(epubChild(item, QStringLiteral("navLabel"), kNCXURI), QStringLiteral("text"), kNCXURI)).value_or(QString(QLatin1String("")));
        target = epubAttribute(epubChild(item, QStringLiteral("content"), kNCXURI), QStringLiteral("src"));
    } else {
        const OVXMLElement anchor = epubChild(item, QStringLiteral("a"), kXHTMLURI);
        label = epubText(anchor).value_or(QString(QLatin1String("")));
        target = epubAttribute(anchor, QStringLiteral("href"));
    }
    // Leaves out the entry together with what is nested in it, since the children are read further
    // down.
    if (!target)
        return {};
    const QStringList pieces = target->split(QLatin1Char('#'), Qt::SkipEmptyParts);
    // An empty target or a bare "#" points nowhere.
    if (pieces.isEmpty())
        return {};
    // "ch1.xhtml#p2" splits into "ch1.xhtml" and "p2". "ch1.xhtml#" gives one piece, because empty
    // parts are skipped, and so an empty fragment.
    const QString fragment = pieces.size() >= 2 ? pieces.at(1) : QString(QLatin1String(""));
    QString path = pieces.first();
    // Targets are relative to the contents document, manifest hrefs to the package. From
    // "nav/toc.xhtml" the target "../text/ch1.xhtml" becomes "text/ch1.xhtml", the form the
    // manifest uses.
    path.remove(QStringLiteral("../"));
    BRResourceRef resource = m_book->resources.resourceWithHref(path);
    // May still find nothing; the entry is then kept with its label and a null resource, so users
    // of the contents must allow for that.
    if (!resource)
        resource = m_book->resources.resourceWithFilePath(path);
    QList<BRTocReferenceRef> children;
    const QList<OVXMLElement> childItems = ncx ? epubChildrenNamed(item, QStringLiteral("navPoint"), kNCXURI)
                                               : epubNavItems(item);
    for (const OVXMLElement &child : childItems) {
        if (BRTocReferenceRef entry = readTocEntry(child, ncx))
            children.append(entry);
    }
    return std::make_shared<BRTocReference>(label, resource, fragment, children);
}

BRSpine BREpubParser::readSpine(const QList<OVXMLElement> &children) const
{
    BRSpine spine;
    // Document order is kept as the reading order. Children without an idref, or with one that no
    // manifest item has, are skipped without an error.
    for (const OVXMLElement &child : children) {
        const std::optional<QString> idref = epubAttribute(child, QStringLiteral("idref"));
        if (!idref)
            continue;
        const std::optional<QString> linear = epubAttribute(child, QStringLiteral("linear"));
        const BRResourceRef resource = m_book->resources.resourceWithId(*idref);
        if (!resource)
            continue;
        // Linear when the attribute is absent or exactly "yes"; any other value, "no" or "YES"
        // alike, makes the entry non-linear.
        spine.spineReferences.append(Spine{!linear || *linear == QLatin1String("yes"), resource});
    }
    return spine;
}

QImage BREpubParser::readCover(const QString &epubPath, const std::optional<QString> &unzipPath, OVError *error)
{
    // Runs the whole parse, with false so that asking for a cover does not delete the ePub. The
    // parse error is dropped: whatever went wrong, the caller sees coverNotAvailable.
    if (!readEpub(epubPath, false, unzipPath, nullptr) || !m_book->coverImage || !m_book->coverImage->fullHref) {
        OVError::fail(error, BookReaderError::make(BookReaderError::coverNotAvailable));
        return {};
    }
    QImage image(*m_book->coverImage->fullHref);
    // QImage comes out null both when the file is missing and when it cannot be decoded, so both
    // are reported as invalidImage and the null image is returned.
    if (image.isNull())
        OVError::fail(error, BookReaderError::make(BookReaderError::invalidImage, *m_book->coverImage->fullHref));
    return image;
}

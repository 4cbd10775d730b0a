#pragma once

#include "epub/model/MediaType.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QString>

#include <memory>
#include <optional>

// The in-memory form of one opened ePub: what the package parser reads out of the unpacked
// files and what every reader screen reads afterwards. Only the parser writes to a book; after
// that it is read on any thread without locks. Resources are shared: the manifest, the spine,
// contents entries, the cover and the contents resource hold the same objects.

struct Author
{
    QString name;
    QString role;
    QString fileAs;
};

struct EventDate
{
    QString date;
    std::optional<QString> event;
};

struct Identifier
{
    std::optional<QString> id;
    std::optional<QString> scheme;
    std::optional<QString> value;
};

struct Meta
{
    std::optional<QString> name;
    std::optional<QString> content;
    std::optional<QString> id;
    std::optional<QString> property;
    std::optional<QString> value;
    std::optional<QString> refines;
};

class BRMetadata
{
public:
    QList<Author> creators;
    QList<Author> contributors;
    QList<EventDate> dates;
    QString language = QStringLiteral("en-US");
    QStringList titles;
    QList<Identifier> identifiers;
    QStringList subjects;
    QStringList descriptions;
    QStringList publishers;
    QString format = MediaType::epub().name;
    QStringList rights;
    QList<Meta> metaAttributes;

    // The first identifier with that id; those without id never match.
    std::optional<Identifier> identifier(const QString &id) const;
    // The first meta entry with that name.
    std::optional<Meta> meta(const QString &name) const;
    // The first meta entry with that property and, when given, that refines text.
    std::optional<Meta> meta(const QString &property, const std::optional<QString> &refinedBy) const;
};

class BRResource
{
public:
    std::optional<QString> id;
    std::optional<QString> properties;  // as written: a space-separated list stays one text
    std::optional<MediaType> mediaType;
    std::optional<QString> mediaOverlay; // id of the item holding this resource's media overlay
    std::optional<QString> href;         // as written in the manifest, relative to the package's folder
    // The resource's file, under the book folder; absent when its href cannot be decoded or
    // would lead out of the book.
    std::optional<QString> fullHref;

    // The folder of the resource's file; absent without an href.
    std::optional<QString> basePath() const;
    // The same manifest item: equal id and equal href (two absent values count as equal).
    bool isSameResource(const BRResource &other) const { return id == other.id && href == other.href; }
};

using BRResourceRef = std::shared_ptr<BRResource>;

// The manifest, keyed by href (a later resource with the same href replaces the earlier one).
// The walks by id, properties and media type go in manifest order, so the first match wins.
class BRResources
{
public:
    void add(const BRResourceRef &resource);
    BRResourceRef resourceWithHref(const QString &href) const;
    BRResourceRef resourceWithId(const QString &id) const;
    // The whole properties text must equal the given one.
    BRResourceRef resourceWithProperty(const QString &properties) const;
    BRResourceRef resourceWithMediaType(const MediaType &type) const;
    // The first resource whose href, without its "#" fragment, is the path.
    BRResourceRef resourceWithFilePath(const QString &path) const;

    const QList<BRResourceRef> &ordered() const { return m_ordered; }
    qsizetype count() const { return m_ordered.size(); }

private:
    QHash<QString, BRResourceRef> m_byHref;
    QList<BRResourceRef> m_ordered;
};

struct Spine
{
    bool linear = true;
    BRResourceRef resource;
};

class BRSpine
{
public:
    std::optional<QString> pageProgressionDirection;
    QList<Spine> spineReferences;
};

class BRTocReference;
using BRTocReferenceRef = std::shared_ptr<BRTocReference>;

class BRTocReference
{
public:
    BRTocReference(const std::optional<QString> &title, const BRResourceRef &resource, const std::optional<QString> &fragmentID,
                   const QList<BRTocReferenceRef> &children = {});

    std::optional<QList<BRTocReferenceRef>> children;
    std::optional<QString> title;
    BRResourceRef resource;
    std::optional<QString> fragmentID;
};

// One element of a media-overlay document, with its subtree; its text is not kept.
class BRSmilElement
{
public:
    BRSmilElement(const QString &name, const std::optional<QMap<QString, QString>> &attributes);

    QString name;
    std::optional<QMap<QString, QString>> attributes;
    QList<std::shared_ptr<BRSmilElement>> children;

    // The attribute's value, else the default.
    std::optional<QString> attribute(const QString &name, const std::optional<QString> &defaultValue = std::nullopt) const;
    // The attribute's value in place (no copy), or null; valid while the element is unchanged.
    const QString *attributeValue(const QString &name) const;
    // The first child of that name, or null.
    std::shared_ptr<BRSmilElement> firstChild(const QString &name) const;
};

using BRSmilElementRef = std::shared_ptr<BRSmilElement>;

struct BRSmilFile
{
    BRResourceRef resource;
    QList<BRSmilElementRef> data; // the children of the document's body

    // The "par" element whose text target is the fragment (the first "par" without one): a
    // target that is the fragment or ends in "#" and it wins over one that only holds it ("#s1"
    // is not "#s10"); the looser match counts only when no target is the fragment.
    BRSmilElementRef parContainingFragment(const std::optional<QString> &fragment) const;
    BRSmilElementRef parContainingFragment(const std::optional<QString> &fragment, const QList<BRSmilElementRef> &elements,
                                           bool exactly = false) const;
    // The element after that "par": the next in its list, else the one after the list's owner
    // (a nested "seq"), and so on outwards. matchedLast tells that the "par" was the list's last.
    BRSmilElementRef parAfterFragment(const std::optional<QString> &fragment) const;
    BRSmilElementRef parAfterFragment(const std::optional<QString> &fragment, const QList<BRSmilElementRef> &elements,
                                      bool exactly = false, bool *matchedLast = nullptr) const;
    // The element that follows this one in document order, its own children left out: the next
    // in its list, else the one after the list's owner (none at the file's end, or for an
    // element that is not in the file).
    BRSmilElementRef elementAfter(const BRSmilElementRef &element) const;
    BRSmilElementRef elementAfter(const BRSmilElementRef &element, const QList<BRSmilElementRef> &elements, bool *found) const;
};

class BRSmils
{
public:
    std::optional<QString> basePath;
    QMap<QString, BRSmilFile> smils; // by the href of the overlay's manifest resource
};

class BRBook
{
public:
    BRMetadata metadata;
    BRSpine spine;
    BRSmils smils;
    std::optional<double> version;
    BRResourceRef opfResource;
    BRResourceRef tocResource;
    std::optional<QString> uniqueIdentifier;
    BRResourceRef coverImage;
    std::optional<QString> name; // the ePub file's name, extension included: the book's key
    BRResources resources;
    std::optional<QList<BRTocReferenceRef>> tableOfContents;
    std::optional<QList<BRTocReferenceRef>> flatTableOfContents;

    std::optional<QString> title() const;
    std::optional<QString> authorName() const;
    bool hasAudio() const { return !smils.smils.isEmpty(); }
    QString playbackActiveClass() const;
    // The media-overlay duration the metadata declares for the resource, as a clock value.
    std::optional<QString> duration(const BRResource &resource) const;
    std::optional<BRSmilFile> smilFile(const BRResourceRef &resource) const;
    // The index (from 0) of the first spine item that is the entry's resource; the spine's count
    // when none is or the entry has none.
    int chapterIndex(const BRTocReferenceRef &entry) const;
};

using BRBookRef = std::shared_ptr<BRBook>;

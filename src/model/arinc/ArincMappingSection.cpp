/*
 * Describes one section of a briefing mapping and answers questions about it: which files it has
 * for a type, which topics it covers and how its own type ranks. Its data comes from a Section
 * element, whose files and topics are inserted into the same context and linked in document order.
 * Apart from the stored data, a separate routine rewrites a stylesheet on disk: it parses the
 * file, adds the includes, sets the theme on the body and replaces the file in one step.
 */
#include "model/arinc/ArincMappingSection.h"

#include "model/arinc/ArincXMLCodec.h"

#include "model/BriefingSection.h"
#include "model/OVModelIdentifiers.h"
#include "model/arinc/ArincMappingGroup.h"
#include "model/arinc/ArincMappingSectionFile.h"
#include "model/arinc/ArincMappingTopic.h"
#include "model/arinc/ArincTopic.h"
#include "platform/xml/OVXMLDocument.h"

#include <QFile>
#include <QSaveFile>

#include <limits>
#include "platform/store/OVManagedObjectContext.h"

ArincMappingSection *ArincMappingSection::insertNewObjectInContext(OVManagedObjectContext *context)
{
    if (!context)
        return nullptr;
    // Another class than ArincMappingSection gives null, and the group then skips the section.
    auto *object = dynamic_cast<ArincMappingSection *>(context->insertNewObjectForEntityForName(entityName()));
    return object;
}

QVariant ArincMappingSection::sectionID() const { return valueForKey(QStringLiteral("sectionID")); }
void ArincMappingSection::setSectionID(const QVariant &value) { setValueForKey(value, QStringLiteral("sectionID")); }
QString ArincMappingSection::name() const { return stringValue(QStringLiteral("name")); }
void ArincMappingSection::setName(const QString &value) { setValueForKey(value, QStringLiteral("name")); }
QString ArincMappingSection::filename() const { return stringValue(QStringLiteral("filename")); }
void ArincMappingSection::setFilename(const QString &value) { setValueForKey(value, QStringLiteral("filename")); }
QString ArincMappingSection::type() const { return stringValue(QStringLiteral("type")); }
void ArincMappingSection::setType(const QString &value) { setValueForKey(value, QStringLiteral("type")); }
QString ArincMappingSection::ovViewer() const { return stringValue(QStringLiteral("ovViewer")); }
void ArincMappingSection::setOvViewer(const QString &value) { setValueForKey(value, QStringLiteral("ovViewer")); }
QList<ArincMappingSectionFile *> ArincMappingSection::files() const { return relatedObjects<ArincMappingSectionFile>(QStringLiteral("files")); }
void ArincMappingSection::setFiles(const QList<ArincMappingSectionFile *> &value) { setRelatedObjects(value, QStringLiteral("files")); }
void ArincMappingSection::addFilesObject(ArincMappingSectionFile *value) { addObjectForKey(value, QStringLiteral("files")); }
void ArincMappingSection::removeFilesObject(ArincMappingSectionFile *value) { removeObjectForKey(value, QStringLiteral("files")); }
void ArincMappingSection::insertObjectInFilesAtIndex(ArincMappingSectionFile *value, int index) { insertObjectForKey(value, index, QStringLiteral("files")); }
QList<ArincMappingTopic *> ArincMappingSection::topics() const { return relatedObjects<ArincMappingTopic>(QStringLiteral("topics")); }
void ArincMappingSection::setTopics(const QList<ArincMappingTopic *> &value) { setRelatedObjects(value, QStringLiteral("topics")); }
void ArincMappingSection::addTopicsObject(ArincMappingTopic *value) { addObjectForKey(value, QStringLiteral("topics")); }
void ArincMappingSection::removeTopicsObject(ArincMappingTopic *value) { removeObjectForKey(value, QStringLiteral("topics")); }
void ArincMappingSection::insertObjectInTopicsAtIndex(ArincMappingTopic *value, int index) { insertObjectForKey(value, index, QStringLiteral("topics")); }
ArincMappingGroup *ArincMappingSection::group() const { return relatedObject<ArincMappingGroup>(QStringLiteral("group")); }
void ArincMappingSection::setGroup(ArincMappingGroup *value) { setObjectForKey(value, QStringLiteral("group")); }
QList<BriefingSection *> ArincMappingSection::briefingSections() const { return relatedObjects<BriefingSection>(QStringLiteral("briefingSections")); }
void ArincMappingSection::setBriefingSections(const QList<BriefingSection *> &value) { setRelatedObjects(value, QStringLiteral("briefingSections")); }
void ArincMappingSection::addBriefingSectionsObject(BriefingSection *value) { addObjectForKey(value, QStringLiteral("briefingSections")); }
void ArincMappingSection::removeBriefingSectionsObject(BriefingSection *value) { removeObjectForKey(value, QStringLiteral("briefingSections")); }

ArincMappingSection *ArincMappingSection::insertNewObjectWithXMLElement(const OVXMLElement &element, OVManagedObjectContext *context)
{
    ArincMappingSection *object = insertNewObjectInContext(context);
    if (!object)
        return nullptr;
    // The results of both reads are ignored, so a section with missing attributes is still
    // created.
    object->readAttributesFromXMLElement(element);
    object->readRelationshipsFromXMLElement(element);
    return object;
}

bool ArincMappingSection::readAttributesFromXMLElement(const OVXMLElement &element)
{
    using C = ArincXMLCodec;
    // A missing sectionID stays an empty variant, which keeps it apart from the number 0.
    setSectionID(C::intAttributeOrNilForName(element, QStringLiteral("sectionID")));
    setName(C::stringAttributeOrNilForName(element, QStringLiteral("name")));
    setFilename(C::stringAttributeOrNilForName(element, QStringLiteral("filename")));
    setType(C::stringAttributeOrNilForName(element, QStringLiteral("type")));
    setOvViewer(C::stringAttributeOrNilForName(element, QStringLiteral("ovViewer")));
    return true;
}

bool ArincMappingSection::readRelationshipsFromXMLElement(const OVXMLElement &element)
{
    OVManagedObjectContext *context = managedObjectContext();
    QList<ArincMappingSectionFile *> fileList;
    // Files from all Files holders are joined in document order; a File outside a holder is not
    // seen. An entry that cannot be inserted is left out.
    for (const OVXMLElement &holder : element.elementsForName(QStringLiteral("Files"))) {
        for (const OVXMLElement &child : holder.elementsForName(QStringLiteral("File"))) {
            if (ArincMappingSectionFile *file = ArincMappingSectionFile::insertNewObjectWithXMLElement(child, context))
                fileList.append(file);
        }
    }
    // Set even when empty, so reading again clears files that the element no longer lists.
    setFiles(fileList);
    QList<ArincMappingTopic *> topicList;
    for (const OVXMLElement &holder : element.elementsForName(QStringLiteral("Topics"))) {
        for (const OVXMLElement &child : holder.elementsForName(QStringLiteral("Topic"))) {
            if (ArincMappingTopic *topic = ArincMappingTopic::insertNewObjectWithXMLElement(child, context))
                topicList.append(topic);
        }
    }
    // Topics follow the same rule: the new list replaces the old one, even with nothing in it.
    setTopics(topicList);
    return true;
}

// The section stores no definition of its own but asks its group, so moving it to another group
// changes the answer. Null when it has no group or the group has no definition.
BriefingDefinition *ArincMappingSection::briefingDefinition() const
{
    ArincMappingGroup *owner = group();
    return owner ? owner->briefingDefinition_() : nullptr;
}

// Gives the position of the section's type in a fixed list, so a smaller number ranks first.
// Reordering the table changes the results for every section.
qint64 ArincMappingSection::mimeTypeIndex() const
{
    static const QStringList table = {
        QStringLiteral("application/xml"), QStringLiteral("text/xml"),  QStringLiteral("text/plain"),
        QStringLiteral("image/jpeg"),      QStringLiteral("application/pdf"), QStringLiteral("image/gif"),
        QStringLiteral("image/png"),       QStringLiteral("image/jpg"),
    };
    const QString mimeType = type();
    // The match is exact and depends on case: "text/plain" gives 2 and "image/jpg" gives 7, while
    // "Text/Plain" is not found.
    const qsizetype index = mimeType.isNull() ? -1 : table.indexOf(mimeType);
    // A missing or unknown type gets the largest value, so it comes after all known types in an
    // ascending sort. A plain -1 would put it first.
    return index < 0 ? std::numeric_limits<qint64>::max() : qint64(index);
}

QList<ArincMappingSectionFile *> ArincMappingSection::mappingSectionFilesForMineType(const QString &mimeType) const
{
    QList<ArincMappingSectionFile *> result;
    for (ArincMappingSectionFile *file : files()) {
        // Exact comparison, in the order of files(). Qt treats null and empty strings as equal, so
        // an empty argument matches files that have no type.
        if (file->type() == mimeType)
            result.append(file);
    }
    return result;
}

ArincMappingSectionFile *ArincMappingSection::xslFile() const
{
    // Stylesheets are found under this exact type text. If a section lists several, the first one
    // wins and the others are ignored.
    const QList<ArincMappingSectionFile *> list = mappingSectionFilesForMineType(QStringLiteral("xsl/application"));
    return list.isEmpty() ? nullptr : list.first();
}

bool ArincMappingSection::containsTopic(const ArincTopic *topic) const
{
    if (!topic)
        return false;
    // One matching mask is enough, and the search stops there. The topic itself decides what a
    // match is. A section without topics contains nothing.
    for (ArincMappingTopic *mask : topics()) {
        if (topic->matchesTopicMask(mask->name()))
            return true;
    }
    return false;
}

// Rewrites the stylesheet in place, so the URL must name a local file that can be read and
// replaced. Each failure before the commit leaves the file on disk as it was.
bool ArincMappingSection::injectOrvantaIncludesIntoXSLFileURL(const QUrl &url, const QString &themeName, OVError *error)
{
    const auto failure = [](const QString &text) {
        return OVError(OVError::appDomain(), 1, QStringLiteral("The section stylesheet cannot be prepared"), text);
    };
    if (!url.isLocalFile())
        return OVError::fail(error, failure(QStringLiteral("Only local files can be rewritten: %1").arg(url.toString())));
    QFile file(url.toLocalFile());
    if (!file.open(QIODevice::ReadOnly))
        return OVError::fail(error, failure(QStringLiteral("%1: %2").arg(file.fileName(), file.errorString())));
    const QByteArray data = file.readAll();
    // Closed before the file is replaced below, because some platforms refuse to rename over a
    // file that is still open.
    file.close();
    OVError parseError;
    // White space is part of a stylesheet's output, so it stays as it was.
    OVXMLDocument document(data, OVXMLDocument::PreserveWhitespace | OVXMLDocument::PreserveCDATA, &parseError);
    if (document.isNull()) {
        // The message names the file and the parser's error goes along as the cause. Returning
        // here also keeps an unreadable stylesheet from being overwritten.
        OVError e = failure(QStringLiteral("%1 is not XML.").arg(file.fileName()));
        e.setUnderlyingError(parseError);
        return OVError::fail(error, e);
    }
    // Adds the includes only when the head lacks them, so a stylesheet prepared twice stays valid.
    document.injectOrvantaIncludes();
    // Matching by local name finds a body element in any namespace, with or without a prefix. Only
    // the first one in the document gets the theme.
    const QList<OVXMLNode> bodies = document.nodesForXPath(QStringLiteral("//*[local-name()='body']"));
    // Without a theme name the body keeps its class; the includes are still added and the file is
    // still written.
    if (!bodies.isEmpty() && !themeName.isEmpty()) {
        OVXMLElement body = bodies.first().toElement();
        // The theme replaces the whole class value instead of joining it: class="a b" with the
        // theme "night" ends up as class="night". Running this again with another theme therefore
        // leaves no trace of the former one.
        body.removeAttributeForName(QStringLiteral("class"));
        body.setAttribute(QStringLiteral("class"), themeName);
    }
    const QByteArray bytes = document.XMLData();
    // QSaveFile writes to a temporary file and swaps it in on commit, so a reader never meets a
    // half-written stylesheet.
    QSaveFile out(url.toLocalFile());
    // The order matters: the size check catches a short write before commit can replace the
    // original. If a step fails, the later ones are not run, and the temporary file is dropped
    // when out goes out of scope.
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit())
        return OVError::fail(error, failure(QStringLiteral("%1: %2").arg(url.toLocalFile(), out.errorString())));
    return true;
}

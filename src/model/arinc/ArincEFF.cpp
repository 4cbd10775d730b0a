#include "model/arinc/ArincEFF.h"

#include "model/arinc/ArincXMLCodec.h"

#include "model/Briefing.h"
#include "model/OVModelIdentifiers.h"
#include "model/arinc/ArincDocument.h"
#include "model/arinc/ArincM633Header.h"
#include "model/arinc/ArincM633SupplementaryHeader.h"
#include "model/arinc/ArincSubFolder.h"
#include "platform/store/OVManagedObjectContext.h"
#include "platform/xml/OVXMLDocument.h"

#include <QFile>
#include <QSaveFile>

#include <algorithm>

ArincEFF *ArincEFF::insertNewObjectInContext(OVManagedObjectContext *context)
{
    if (!context)
        return nullptr;
    auto *object = dynamic_cast<ArincEFF *>(context->insertNewObjectForEntityForName(entityName()));
    return object;
}

QVariant ArincEFF::fullPackage() const { return valueForKey(QStringLiteral("fullPackage")); }
void ArincEFF::setFullPackage(const QVariant &value) { setValueForKey(value, QStringLiteral("fullPackage")); }
QDateTime ArincEFF::previousTimestamp() const { return dateValue(QStringLiteral("previousTimestamp")); }
void ArincEFF::setPreviousTimestamp(const QDateTime &value) { setValueForKey(value, QStringLiteral("previousTimestamp")); }
QString ArincEFF::state() const { return stringValue(QStringLiteral("state")); }
void ArincEFF::setState(const QString &value) { setValueForKey(value, QStringLiteral("state")); }
QString ArincEFF::templateReference() const { return stringValue(QStringLiteral("templateReference")); }
void ArincEFF::setTemplateReference(const QString &value) { setValueForKey(value, QStringLiteral("templateReference")); }
ArincM633Header *ArincEFF::m633Header() const { return relatedObject<ArincM633Header>(QStringLiteral("m633Header")); }
void ArincEFF::setM633Header(ArincM633Header *value) { setObjectForKey(value, QStringLiteral("m633Header")); }
ArincM633SupplementaryHeader *ArincEFF::m633SupplementaryHeader() const { return relatedObject<ArincM633SupplementaryHeader>(QStringLiteral("m633SupplementaryHeader")); }
void ArincEFF::setM633SupplementaryHeader(ArincM633SupplementaryHeader *value) { setObjectForKey(value, QStringLiteral("m633SupplementaryHeader")); }
ArincSubFolder *ArincEFF::subFolder() const { return relatedObject<ArincSubFolder>(QStringLiteral("subFolder")); }
void ArincEFF::setSubFolder(ArincSubFolder *value) { setObjectForKey(value, QStringLiteral("subFolder")); }
Briefing *ArincEFF::briefing_() const { return relatedObject<Briefing>(QStringLiteral("briefing_")); }
void ArincEFF::setBriefing_(Briefing *value) { setObjectForKey(value, QStringLiteral("briefing_")); }
QList<ArincSubFolder *> ArincEFF::subFolders_() const { return relatedObjects<ArincSubFolder>(QStringLiteral("subFolders_")); }
void ArincEFF::setSubFolders_(const QList<ArincSubFolder *> &value) { setRelatedObjects(value, QStringLiteral("subFolders_")); }
void ArincEFF::addSubFolders_Object(ArincSubFolder *value) { addObjectForKey(value, QStringLiteral("subFolders_")); }
void ArincEFF::removeSubFolders_Object(ArincSubFolder *value) { removeObjectForKey(value, QStringLiteral("subFolders_")); }

ArincEFF *ArincEFF::insertNewObjectWithXMLElement(const OVXMLElement &element, OVManagedObjectContext *context)
{
    ArincEFF *object = insertNewObjectInContext(context);
    if (!object)
        return nullptr;
    object->readAttributesFromXMLElement(element);
    object->readRelationshipsFromXMLElement(element);
    return object;
}

namespace {

OVError effError(const QString &text)
{
    return OVError(OVError::appDomain(), 1, QStringLiteral("The flight folder cannot be read"), text);
}

// The first EFUSUB anywhere below element, in the namespace of the document's root.
OVXMLElement findFlightFolderElement(const OVXMLElement &element, const QString &uri)
{
    if (element.localName() == QLatin1String("EFUSUB") && element.prefix().isEmpty() && element.URI() == uri)
        return element;
    for (const OVXMLNode &child : element.children()) {
        if (!child.isElement())
            continue;
        const OVXMLElement found = findFlightFolderElement(child.toElement(), uri);
        if (!found.isNull())
            return found;
    }
    return OVXMLElement();
}

// Fails with the first of the names that element has no child of.
bool hasChildren(const OVXMLElement &element, const QStringList &names, const QString &fileName, OVError *error)
{
    for (const QString &name : names) {
        if (ArincXMLCodec::childElements(element, name).isEmpty())
            return OVError::fail(error, effError(QStringLiteral("%1 lacks the %2 element.").arg(fileName, name)));
    }
    return true;
}

} // namespace

ArincEFF *ArincEFF::arincEFFWithContentsOfURL(const QUrl &url, OVManagedObjectContext *context, OVError *error)
{
    if (!context) {
        OVError::fail(error, effError(QStringLiteral("There is no object context to read into.")));
        return nullptr;
    }
    if (!url.isLocalFile()) {
        OVError::fail(error, effError(QStringLiteral("Only local files can be read: %1").arg(url.toString())));
        return nullptr;
    }
    QFile file(url.toLocalFile());
    if (!file.open(QIODevice::ReadOnly)) {
        OVError::fail(error, effError(QStringLiteral("%1: %2").arg(file.fileName(), file.errorString())));
        return nullptr;
    }
    const QByteArray data = file.readAll();
    file.close();
    OVError parseError;
    const OVXMLDocument document(data, 0, &parseError);
    if (data.isEmpty() || document.isNull()) {
        OVError e = effError(parseError.text().isEmpty()
                                 ? QStringLiteral("%1 is not a readable XML document.").arg(file.fileName())
                                 : QStringLiteral("%1 is not a readable XML document: %2").arg(file.fileName(), parseError.text()));
        e.setUnderlyingError(parseError);
        OVError::fail(error, e);
        return nullptr;
    }
    const OVXMLElement root = document.rootElement();
    const OVXMLNode defaultNamespace = root.namespaceForPrefix(QString());
    const OVXMLElement element = findFlightFolderElement(root, defaultNamespace.isNull() ? QString() : defaultNamespace.URI());
    if (element.isNull()) {
        OVError::fail(error, effError(QStringLiteral("%1 holds no EFUSUB element.").arg(file.fileName())));
        return nullptr;
    }
    if (!hasChildren(element, {QStringLiteral("M633Header"), QStringLiteral("M633SupplementaryHeader"), QStringLiteral("SubFolder")},
                     file.fileName(), error))
        return nullptr;
    const OVXMLElement supplementary = ArincXMLCodec::childElements(element, QStringLiteral("M633SupplementaryHeader")).first();
    if (!hasChildren(supplementary, {QStringLiteral("Flight"), QStringLiteral("Aircraft")}, file.fileName(), error))
        return nullptr;

    // Everything that can make the read fail was checked above, so the entities go straight into
    // the caller's context: a context in between would hold a second copy of every object of a
    // folder that may have a hundred thousand documents.
    ArincEFF *eff = insertNewObjectWithXMLElement(element, context);
    if (!eff)
        OVError::fail(error, effError(QStringLiteral("The object model has no flight folder entities.")));
    return eff;
}

bool ArincEFF::writeToURL(const QUrl &url, OVError *error) const
{
    const auto failure = [](const QString &text) {
        return OVError(OVError::appDomain(), 2, QStringLiteral("The flight folder cannot be written"), text);
    };
    if (!url.isLocalFile())
        return OVError::fail(error, failure(QStringLiteral("Only local files can be written: %1").arg(url.toString())));
    // The tree is built in place in its document, each element once: no copies of subtrees.
    OVXMLDocument document(OVXMLElement::elementWithName(QStringLiteral("EFUSUB")));
    OVXMLElement root = document.rootElement();
    if (document.isNull() || root.isNull())
        return OVError::fail(error, failure(QStringLiteral("The XML document could not be made.")));
    // A part that cannot be written fails the whole file; the file on disk stays as it was.
    OVError partError;
    if (!writeXMLIntoElement(root, &partError)) {
        OVError e = failure(partError.text());
        e.setUnderlyingError(partError);
        return OVError::fail(error, e);
    }
    document.setVersion(QStringLiteral("1.0"));
    document.setCharacterEncoding(QStringLiteral("UTF-8"));
    const QByteArray bytes = document.XMLData();
    QSaveFile file(url.toLocalFile());
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        return OVError::fail(error, failure(QStringLiteral("%1: %2").arg(url.toLocalFile(), file.errorString())));
    return true;
}

QList<ArincDocument *> ArincEFF::allArincDocuments() const
{
    QList<ArincDocument *> result;
    for (ArincSubFolder *folder : subFolders_())
        result += folder->documents();
    std::stable_sort(result.begin(), result.end(),
                     [](ArincDocument *a, ArincDocument *b) { return a->file() < b->file(); });
    return result;
}

QList<ArincSubFolder *> ArincEFF::allArincSubFolders() const
{
    QList<ArincSubFolder *> result;
    if (ArincSubFolder *root = subFolder())
        result.append(root);
    for (ArincSubFolder *folder : subFolders_()) {
        if (!result.contains(folder))
            result.append(folder);
    }
    return result;
}

bool ArincEFF::readAttributesFromXMLElement(const OVXMLElement &element)
{
    const QVariant full = ArincXMLCodec::booleanAttributeOrNilForName(element, QStringLiteral("fullPackage"));
    setFullPackage(full.isValid() ? full : QVariant(false));
    setPreviousTimestamp(ArincXMLCodec::dateTimeAttributeOrNilForName(element, QStringLiteral("previousTimestamp")));
    setState(ArincXMLCodec::stringAttributeOrNilForName(element, QStringLiteral("state")));
    setTemplateReference(ArincXMLCodec::stringAttributeOrNilForName(element, QStringLiteral("templateReference")));
    return true;
}

bool ArincEFF::readRelationshipsFromXMLElement(const OVXMLElement &element)
{
    OVManagedObjectContext *context = managedObjectContext();
    const QList<OVXMLElement> headers = ArincXMLCodec::childElements(element, QStringLiteral("M633Header"));
    if (!headers.isEmpty())
        setM633Header(ArincM633Header::insertNewObjectWithXMLElement(headers.first(), context));
    const QList<OVXMLElement> supplementary = ArincXMLCodec::childElements(element, QStringLiteral("M633SupplementaryHeader"));
    if (!supplementary.isEmpty())
        setM633SupplementaryHeader(ArincM633SupplementaryHeader::insertNewObjectWithXMLElement(supplementary.first(), context));
    const QList<OVXMLElement> folders = ArincXMLCodec::childElements(element, QStringLiteral("SubFolder"));
    if (!folders.isEmpty()) {
        if (ArincSubFolder *root = ArincSubFolder::insertNewObjectWithXMLElement(folders.first(), context))
            root->setEff(const_cast<ArincEFF *>(this));
    }
    return true;
}

OVXMLElement ArincEFF::xmlElementWithName(const QString &name) const
{
    OVXMLElement element = OVXMLElement::elementWithName(name);
    return writeXMLIntoElement(element) ? element : OVXMLElement();
}

bool ArincEFF::writeXMLIntoElement(OVXMLElement &element, OVError *error) const
{
    element.addNamespace(OVXMLNode::namespaceWithName(QString(), arincNamespaceURI()));
    ArincXMLCodec::addAttributeWithDateTimeValue(element, QStringLiteral("previousTimestamp"), previousTimestamp());
    ArincXMLCodec::addAttributeWithStringValue(element, QStringLiteral("state"), state());
    const QVariant full = fullPackage();
    if (full.isValid() && !full.isNull())
        ArincXMLCodec::addAttributeWithStringValue(element, QStringLiteral("fullPackage"),
                                                   full.toBool() ? QStringLiteral("true") : QStringLiteral("false"));
    ArincXMLCodec::addAttributeWithStringValue(element, QStringLiteral("templateReference"), templateReference());
    if (ArincM633Header *header = m633Header()) {
        if (!ArincXMLCodec::appendChild(element, QStringLiteral("M633Header"), header, error))
            return false;
    }
    if (ArincM633SupplementaryHeader *supplementary = m633SupplementaryHeader()) {
        if (!ArincXMLCodec::appendChild(element, QStringLiteral("M633SupplementaryHeader"), supplementary, error))
            return false;
    }
    if (ArincSubFolder *root = subFolder()) {
        if (!ArincXMLCodec::appendChild(element, QStringLiteral("SubFolder"), root, error))
            return false;
    }
    return true;
}

/*
 * Turns a mapping file into managed group objects. The loaders form a chain from URL to bytes to
 * parsed document, each checking its own input before passing it on, and the last one runs
 * readXMLDocument. The groups are inserted into the caller's context, while the reader keeps only
 * a list of pointers to them.
 */
#include "model/arinc/ArincMapping.h"

#include "model/arinc/ArincMappingGroup.h"

#include <QFile>

namespace {

// Keeps one title and code for all load failures; only the detail text differs.
OVError mappingError(const QString &text)
{
    return OVError(OVError::appDomain(), 1, QStringLiteral("The briefing mapping cannot be read"), text);
}

} // namespace

std::unique_ptr<ArincMapping> ArincMapping::arincMappingWithContentsOfURL(const QUrl &url, OVManagedObjectContext *context,
                                                                          OVError *error)
{
    return initWithContentsOfURL(url, context, error);
}

std::unique_ptr<ArincMapping> ArincMapping::initWithContentsOfURL(const QUrl &url, OVManagedObjectContext *context,
                                                                  OVError *error)
{
    if (!url.isLocalFile()) {
        OVError::fail(error, mappingError(QStringLiteral("Only local files can be read: %1").arg(url.toString())));
        return nullptr;
    }
    QFile file(url.toLocalFile());
    if (!file.open(QIODevice::ReadOnly)) {
        OVError::fail(error, mappingError(QStringLiteral("%1: %2").arg(file.fileName(), file.errorString())));
        return nullptr;
    }
    return initWithData(file.readAll(), context, error);
}

std::unique_ptr<ArincMapping> ArincMapping::initWithData(const QByteArray &data, OVManagedObjectContext *context,
                                                         OVError *error)
{
    // Checked before parsing so that an empty file gets its own message instead of a general XML
    // error.
    if (data.isEmpty()) {
        OVError::fail(error, mappingError(QStringLiteral("The mapping file is empty.")));
        return nullptr;
    }
    OVError parseError;
    const OVXMLDocument document(data, 0, &parseError);
    if (document.isNull()) {
        OVError e = mappingError(QStringLiteral("The mapping file is not XML."));
        // The parser's own error is kept underneath, so the cause is still there behind the
        // general message.
        e.setUnderlyingError(parseError);
        OVError::fail(error, e);
        return nullptr;
    }
    return initWithXMLDocument(document, context);
}

std::unique_ptr<ArincMapping> ArincMapping::initWithXMLDocument(const OVXMLDocument &document, OVManagedObjectContext *context)
{
    // From here on the result is never null. Without a context, the caller gets a reader with no
    // groups and no error.
    auto mapping = std::make_unique<ArincMapping>();
    mapping->readXMLDocument(document, context);
    return mapping;
}

QList<ArincMappingGroup *> ArincMapping::readXMLDocument(const OVXMLDocument &document, OVManagedObjectContext *context)
{
    QList<ArincMappingGroup *> groups;
    // This early return leaves the groups of a former read in place.
    if (document.isNull() || !context)
        return groups;
    // The mapping has no namespace: names are matched as they stand, and an empty table keeps a
    // default namespace of the document out of the query.
    const QList<OVXMLNode> nodes = document.nodesForXPath(
        QStringLiteral("//*[local-name()='Groups' and namespace-uri()='']/*[local-name()='Group' and namespace-uri()='']"),
        QMap<QString, QString>());
    // The query finds Groups at any depth but takes only its direct Group children. A group that
    // cannot be inserted is skipped and the rest are still read.
    for (const OVXMLNode &node : nodes) {
        if (ArincMappingGroup *group = ArincMappingGroup::insertNewObjectWithXMLElement(node.toElement(), context))
            groups.append(group);
    }
    // The list is replaced, not extended. Objects from an earlier read are not removed from their
    // context.
    m_mappingGroups = groups;
    return groups;
}

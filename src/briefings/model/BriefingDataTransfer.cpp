/*
 * Carries notes, favourites and selected XML values from one briefing over to another. The notes
 * step pairs documents by file name and section file; the file step follows a transfer table in
 * the target's temporary folder, whose entries name a pair of files and the XPath expressions to
 * copy. For each usable entry writeXPathArray loads both files, changes the target in memory and
 * writes it back. The notes step runs first and reports no error, so an error the caller sees
 * comes from the file step. Files are written one by one, so an error does not undo those already
 * transferred.
 */
#include "briefings/model/BriefingDataTransfer.h"

#include "briefings/model/BriefingPackage.h"
#include "core/OVLocalized.h"
#include "core/OVUtilities.h"
#include "model/Briefing.h"
#include "model/BriefingDocument.h"
#include "model/BriefingDocumentFavorite.h"
#include "model/BriefingSection.h"
#include "model/CoreDataHelper.h"
#include "model/arinc/ArincDocument.h"
#include "model/arinc/ArincMappingSection.h"
#include "platform/foundation/OVSafePath.h"
#include "platform/logging/OVLog.h"
#include "platform/xml/OVXMLElement.h"
#include "platform/xml/OVXMLNode.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

OVError dataTransferError(const char *text)
{
    return OVUtilities::errorWithTitle(OVLocalizedString("Transfer data error"), OVLocalizedString(text));
}

// A document without a section or mapping gives an empty text, so two such documents count as
// being in the same section file.
QString dataTransferSectionFile(const BriefingDocument *document)
{
    const BriefingSection *section = document->section();
    const ArincMappingSection *mapping = section ? section->mappingSection() : nullptr;
    return mapping ? mapping->filename() : QString();
}

// A document declaring a default namespace is searched without a table (its elements then answer
// to the default prefix); otherwise with every declaration of the document.
QList<OVXMLNode> dataTransferSelect(const OVXMLDocument &document, const QString &xpath)
{
    // The empty text ends the list made by dataTransferPrefixes and selects nothing.
    if (xpath.isEmpty())
        return {};
    if (!document.defaultNamespaceNode().isNull())
        return document.nodesForXPath(xpath);
    return document.nodesForXPath(xpath, document.allNamespaces());
}

// X, then X without its last path component, again and again, down to the empty text.
QStringList dataTransferPrefixes(const QString &xpath)
{
    // "/a/b/c" gives "/a/b/c", "/a/b", "/a" and the empty text. "//a" gives "//a", "/" and the
    // empty text, which is how the document itself can turn up among the ancestors.
    QStringList prefixes{xpath};
    QString current = xpath;
    while (!current.isEmpty()) {
        const int slash = current.lastIndexOf(QLatin1Char('/'));
        current = slash < 0 ? QString() : current.left(slash);
        prefixes << current;
    }
    return prefixes;
}

// Copies the source's node that the expression one step longer than the target's nearest existing
// ancestor selects under that ancestor; the added copy is returned, or a null node.
OVXMLNode dataTransferGraft(const OVXMLDocument &source, const OVXMLDocument &target, const QString &xpath)
{
    // Example: the source holds /a/b/c and the target just /a. "/a/b" finds nothing in the target,
    // "/a" becomes the anchor, and the source's b is copied under it together with its c.
    const QStringList prefixes = dataTransferPrefixes(xpath);
    // Starts at 1 because the caller has already found that the full expression selects nothing in
    // the target.
    for (int k = 1; k < prefixes.size() && !prefixes.at(k).isEmpty(); ++k) {
        const QList<OVXMLNode> anchors = dataTransferSelect(target, prefixes.at(k));
        // Only an element can take a child: "/" (the document itself) is no anchor.
        if (anchors.isEmpty() || !anchors.first().isElement())
            continue;
        OVXMLElement anchor = anchors.first().toElement();
        // Should the expression one step longer select nothing in the source, the next longer one
        // is tried, up to the full one. Taking the shortest match brings the missing levels in
        // between along with the copied subtree.
        for (int longer = k - 1; longer >= 0; --longer) {
            const QList<OVXMLNode> nodes = dataTransferSelect(source, prefixes.at(longer));
            if (nodes.isEmpty())
                continue;
            const OVXMLNode &node = nodes.first();
            // An attribute is set on the anchor by name, not added as a child, and the target's
            // own attribute is returned so that the caller can remove it again.
            if (node.kind() == OVXMLNode::AttributeKind) {
                anchor.setAttribute(node.name(), node.stringValue());
                return anchor.attributeForName(node.name());
            }
            // Comments, processing instructions and other kinds of node are not copied; the null
            // result makes the caller skip the expression.
            if (!node.isElement() && node.kind() != OVXMLNode::TextKind)
                return {};
            return anchor.addChild(node);
        }
        return {};
    }
    return {};
}

} // namespace

void BriefingDataTransfer::transferDataFromBriefing(Briefing *source, Briefing *target, OVError *error)
{
    transferNotesAndFavoritesFromBriefing(source, target, error);
    transferOFPDataFromBriefing(source, target, error);
}

void BriefingDataTransfer::transferNotesAndFavoritesFromBriefing(Briefing *source, Briefing *target, OVError *)
{
    if (!source || !target)
        return;
    const QList<BriefingDocument *> sourceDocuments = source->allBriefingDocuments();
    for (BriefingDocument *targetDocument : target->allBriefingDocuments()) {
        const ArincDocument *targetArinc = targetDocument->arincDocument();
        if (!targetArinc)
            continue;
        const QString sectionFile = dataTransferSectionFile(targetDocument);
        for (BriefingDocument *sourceDocument : sourceDocuments) {
            const ArincDocument *sourceArinc = sourceDocument->arincDocument();
            // Both the file and the section file must agree, so the same file listed in two
            // sections keeps separate notes.
            if (!sourceArinc || sourceArinc->file() != targetArinc->file()
                || dataTransferSectionFile(sourceDocument) != sectionFile)
                continue;
            BriefingDocumentFavorite *from = sourceDocument->documentFavorite();
            BriefingDocumentFavorite *to = targetDocument->documentFavorite();
            // Records are not created here: if either side lacks one, nothing is copied. Otherwise
            // the source wins completely, so a target's favourite mark or note is also replaced by
            // false or by an empty note.
            if (from && to) {
                to->setIsFavorite(from->isFavorite().toBool());
                to->setNote(from->note().isEmpty() ? QString() : QString(from->note()));
                // Observers of the briefing hear of the change: the stored state is written back
                // as it stands.
                target->setValueForKey(target->valueForKey(QStringLiteral("state")), QStringLiteral("state"));
            }
            // The first matching source document settles the matter even if it has no record;
            // later duplicates are not looked at.
            break;
        }
    }
}

// A missing table and one that cannot be parsed both give none, and the caller reports them with
// the same error.
std::optional<OVXMLDocument> BriefingDataTransfer::readTransferDataTableXmlInFolder(const QString &folder)
{
    const QString path = OVSafePath::childPath(folder, transferTableFileName());
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return std::nullopt;
    const OVXMLDocument document = OVXMLDocument::xmlDocumentWithContentsOfFile(path);
    if (document.isNull())
        return std::nullopt;
    return document;
}

void BriefingDataTransfer::transferOFPDataFromBriefing(Briefing *source, Briefing *target, OVError *error)
{
    const QString sourceFolder = BriefingPackage::temporaryFolderPath(source);
    const QString targetFolder = BriefingPackage::temporaryFolderPath(target);
    const std::optional<OVXMLDocument> table = targetFolder.isEmpty() ? std::nullopt
                                                                      : readTransferDataTableXmlInFolder(targetFolder);
    if (!table || sourceFolder.isEmpty()) {
        OVError::fail(error, dataTransferError("Mapping table not found"));
        return;
    }
    bool failed = false;
    // The local flag steers the loop, so the decision to stop writing does not depend on reading
    // back the caller's error object.
    const auto setError = [&failed, error](const char *text) {
        OVError::fail(error, dataTransferError(text));
        failed = true;
    };
    QStringList failedFiles;
    for (const OVXMLNode &node : table->nodesForXPath(QStringLiteral("//Document"))) {
        const OVXMLElement element = node.toElement();
        QString sourceName;
        QString targetName;
        const QString topic = element.attributeValue(QStringLiteral("topic"));
        const QString file = element.attributeValue(QStringLiteral("file"));
        // The presence of the attribute counts, not its value, and "topic" takes precedence over
        // "file". By topic the two versions may name their files differently; by file the same
        // name is used in both folders.
        if (!element.attributeForName(QStringLiteral("topic")).isNull()) {
            const QList<ArincDocument *> sourceDocs = CoreDataHelper::arincDocumentsByTopicName(topic, source, source->managedObjectContext());
            const QList<ArincDocument *> targetDocs = CoreDataHelper::arincDocumentsByTopicName(topic, target, target->managedObjectContext());
            if (sourceDocs.isEmpty()) {
                setError("Source OFP file not found");
            } else {
                sourceName = sourceDocs.first()->file();
            }
            targetName = targetDocs.isEmpty() ? QString() : targetDocs.first()->file();
            if (targetName.isEmpty())
                setError("Target OFP file not found");
        } else if (!element.attributeForName(QStringLiteral("file")).isNull()) {
            sourceName = file;
            targetName = file;
        } else {
            setError("Wrong format of transfer table");
        }
        // Once an error is set the remaining elements are read, but nothing more is written.
        if (failed)
            continue;

        // Names from the package: each must stay inside its version's folder.
        const QString sourcePath = OVSafePath::resolveUnder(sourceFolder, sourceName);
        const QString targetPath = OVSafePath::resolveUnder(targetFolder, targetName);
        const bool sourceExists = !sourcePath.isEmpty() && QFileInfo(sourcePath).isFile();
        const bool targetExists = !targetPath.isEmpty() && QFileInfo(targetPath).isFile();
        // Unlike a bad table entry, a missing file does not stop the remaining entries. It is
        // noted for the summary under the target's name if the source exists, otherwise under the
        // source's.
        if (!sourceExists || !targetExists) {
            failedFiles << (sourceExists ? targetName : sourceName);
            continue;
        }
        QStringList xpaths;
        for (const OVXMLNode &child : element.children()) {
            // Expressions are trimmed because the table's indentation may surround them; those
            // left empty are removed afterwards.
            if (child.isElement())
                xpaths << child.stringValue().trimmed();
        }
        xpaths.removeAll(QString());
        // An entry without expressions is no failure, and its target file is not rewritten.
        if (xpaths.isEmpty())
            continue;
        OVError writeError;
        // Both the result and the error are looked at, so an entry with an error set is listed as
        // failed even when the call returned true.
        if (!writeXPathArray(xpaths, targetPath, sourcePath, &writeError) || !writeError.domain().isEmpty())
            failedFiles << sourceName;
    }
    if (!failedFiles.isEmpty()) {
        OVError::fail(error, OVUtilities::errorWithTitle(OVLocalizedString("Transfer data error"),
                                                         OVLocalizedString("Could not transfer all the data") + QLatin1Char('\n')
                                                             + failedFiles.join(QStringLiteral(", "))));
    }
}

bool BriefingDataTransfer::writeXPathArray(const QStringList &xpaths, const QString &targetFile, const QString &sourceFile,
                                           OVError *error)
{
    const auto read = [](const QString &path, unsigned options, OVError *parseError) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            OVError::fail(parseError, OVError(OVError::appDomain(), -1, OVLocalizedString("Transfer data error"),
                                              QStringLiteral("%1 cannot be read").arg(QFileInfo(path).fileName())));
            return OVXMLDocument();
        }
        return OVXMLDocument(file.readAll(), options, parseError);
    };
    // The source is just read, so its whitespace does not matter; the target is parsed with
    // whitespace preserved because it is written back and should keep its layout.
    const OVXMLDocument source = read(sourceFile, 0, error);
    OVXMLDocument target = read(targetFile, OVXMLDocument::PreserveWhitespace, error);
    // Returns before anything is written, so the target file stays as it was.
    if (target.isNull() || source.isNull())
        return false;

    for (const QString &xpath : xpaths) {
        const QList<OVXMLNode> found = dataTransferSelect(source, xpath);
        // A value the source does not have leaves the target's own value in place instead of
        // clearing it.
        if (found.isEmpty())
            continue;
        const QString value = found.first().stringValue();
        QList<OVXMLNode> existing = dataTransferSelect(target, xpath);
        if (!existing.isEmpty()) {
            existing.first().setStringValue(value);
            continue;
        }
        OVXMLNode added = dataTransferGraft(source, target, xpath);
        if (added.isNull())
            continue;
        // The copy may still not be what the expression selects. With "/a/b[2]" and a target whose
        // a has no b, the source's second b is added but becomes the first one there, so the
        // expression finds nothing and the copy is taken out again.
        existing = dataTransferSelect(target, xpath);
        if (!existing.isEmpty()) {
            existing.first().setStringValue(value);
        } else if (added.kind() == OVXMLNode::AttributeKind) {
            added.parent().toElement().removeAttributeForName(added.name());
        } else {
            added.detach();
        }
    }

    // QSaveFile writes to a temporary file and replaces the target on commit. If opening, writing
    // or committing fails, the old file remains, and the expressions take effect together or not
    // at all.
    QSaveFile out(targetFile);
    const QByteArray data = target.XMLData();
    if (!out.open(QIODevice::WriteOnly) || out.write(data) != data.size() || !out.commit()) {
        OVError::fail(error, OVError(OVError::appDomain(), -1, OVLocalizedString("Transfer data error"),
                                     QStringLiteral("%1 cannot be written").arg(QFileInfo(targetFile).fileName())));
        return false;
    }
    return true;
}

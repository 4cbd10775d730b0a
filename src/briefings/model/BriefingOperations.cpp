/*
 * Fills briefings from server records (XML or dictionary) or from a flight folder, links them to a
 * definition and builds their sections from it. Records carry only the definition's id; a store
 * lookup turns it into the link, and a changed definition drops the sections built from the old
 * one. Rebuilding sends the crew's notes through files: they are written before the old sections
 * go and read back once the new ones are set. New flight-folder entries are made in the model
 * first, then written to the temporary folder. Deletion handlers installed at start-up tie file
 * removal to the deletion of stored objects.
 */
#include "briefings/model/BriefingOperations.h"

#include "briefings/model/BriefingDefinitionOperations.h"
#include "briefings/model/BriefingEffWriter.h"
#include "briefings/model/BriefingNotesOperations.h"
#include "briefings/model/BriefingPackage.h"
#include "briefings/model/BriefingSectionOperations.h"
#include "core/OVDateFormatter.h"
#include "core/XMLDateHelper.h"
#include "model/Briefing.h"
#include "model/BriefingDefinition.h"
#include "model/BriefingDescription.h"
#include "model/BriefingSection.h"
#include "model/arinc/ArincDocument.h"
#include "model/arinc/ArincEFF.h"
#include "model/arinc/ArincFlight.h"
#include "model/arinc/ArincM633Header.h"
#include "model/arinc/ArincM633SupplementaryHeader.h"
#include "model/arinc/ArincMappingGroup.h"
#include "model/arinc/ArincMappingSection.h"
#include "model/arinc/ArincSubFolder.h"
#include "model/arinc/ArincTopic.h"
#include "platform/icu/OVICUDateFormat.h"
#include "platform/logging/OVLog.h"
#include "platform/store/OVManagedObjectContext.h"
#include "platform/store/OVPredicate.h"
#include "platform/xml/OVXMLDocument.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>
#include <QUuid>

namespace {

// The text of the first child element of that name; null when there is none.
QString briefingRecordText(const OVXMLElement &element, const QString &name)
{
    const QList<OVXMLElement> children = element.elementsForName(name);
    return children.isEmpty() ? QString() : children.first().stringValue();
}

QDateTime briefingRecordDate(const OVXMLElement &element, const QString &name)
{
    // A missing element gives an invalid date without going through the parser.
    const QString text = briefingRecordText(element, name);
    return text.isNull() ? QDateTime() : XMLDateHelper::dateFromXMLDateTime(text);
}

// A JSON null arrives as a valid variant holding a null pointer, while a missing key arrives as an
// invalid variant. Only the first is true here, which lets briefingRecordDateKey tell the two
// apart.
bool briefingRecordIsNull(const QVariant &value)
{
    return value.isValid() && value.metaType().id() == QMetaType::Nullptr;
}

// Null and missing keys both end as an empty string, so for text fields, unlike the dates below,
// either one clears the old value.
QString briefingRecordString(const QVariantMap &dictionary, const char *key)
{
    const QVariant value = dictionary.value(QLatin1String(key));
    return briefingRecordIsNull(value) ? QString() : value.toString();
}

// A date key: JSON null keeps the old value, a missing key clears it.
void briefingRecordDateKey(const QVariantMap &dictionary, const char *key, const std::function<void(const QDateTime &)> &set)
{
    const QVariant value = dictionary.value(QLatin1String(key));
    if (briefingRecordIsNull(value))
        return;
    // A value that is already a date is passed on unchanged; anything else is parsed from its
    // text.
    if (value.metaType().id() == QMetaType::QDateTime) {
        set(value.toDateTime());
        return;
    }
    set(value.isValid() ? OVDateFormatter::synchronizer20DateFormatterCreateDateFromString(value.toString()) : QDateTime());
}

// Returns the text of the first match in document order, or a null string when nothing matches.
QString briefingRecordNestedText(const OVXMLDocument &document, const QString &xpath)
{
    const QList<OVXMLNode> nodes = document.nodesForXPath(xpath);
    return nodes.isEmpty() ? QString() : nodes.first().stringValue();
}

} // namespace

// The result is null only when the context could not insert the object.
Briefing *BriefingOperations::insertNewObjectWithXMLElement(const OVXMLElement &element, OVManagedObjectContext *context)
{
    Briefing *briefing = Briefing::insertNewObjectInContext(context);
    if (briefing)
        readFromXMLElement(briefing, element);
    return briefing;
}

// The order matters: the attributes set the definition id that the relationship step then looks
// up.
bool BriefingOperations::readFromXMLElement(Briefing *briefing, const OVXMLElement &element)
{
    readAttributesFromXMLElement(briefing, element);
    readRelationshipsFromXMLElement(briefing, element);
    return true;
}

// The record replaces the fields as a whole: a record without a Comment element clears the stored
// comment.
bool BriefingOperations::readAttributesFromXMLElement(Briefing *briefing, const OVXMLElement &element)
{
    if (!briefing)
        return true;
    briefing->setOvID(briefingRecordText(element, QStringLiteral("OV_ID")));
    briefing->setDisplayName(briefingRecordText(element, QStringLiteral("DisplayName")));
    briefing->setFlightID(briefingRecordText(element, QStringLiteral("FlightID")));
    briefing->setScheduledTimeOfDeparture(briefingRecordDate(element, QStringLiteral("ScheduledTimeOfDeparture")));
    briefing->setCreationDate(briefingRecordDate(element, QStringLiteral("CreationDate")));
    briefing->setModificationDate(briefingRecordDate(element, QStringLiteral("ModificationDate")));
    briefing->setServerPath(briefingRecordText(element, QStringLiteral("FileServerPath")));
    // 64-bit: packages above 2 GiB must not wrap into negative sizes.
    briefing->setPackageSize(briefingRecordText(element, QStringLiteral("PackageSize")).trimmed().toLongLong());
    briefing->setPackageHash(briefingRecordText(element, QStringLiteral("PackageHash")));
    briefing->setRevision(briefingRecordText(element, QStringLiteral("Revision")));
    briefing->setComment(briefingRecordText(element, QStringLiteral("Comment")));
    // A state outside "0" to "7" is none.
    briefing->setState(briefingStateFromText(briefingRecordText(element, QStringLiteral("State"))));
    briefing->setBriefingDefinitionId(briefingRecordText(element, QStringLiteral("BriefingDefinition")));
    return true;
}

bool BriefingOperations::readRelationshipsFromXMLElement(Briefing *briefing, const OVXMLElement &)
{
    assignBriefingDefinitionFromID(briefing);
    return true;
}

// Stores the definition id without linking the definition; the link needs a later call of
// assignBriefingDefinitionFromID.
void BriefingOperations::updateBriefingWithDictionary(Briefing *briefing, const QVariantMap &dictionary)
{
    if (!briefing)
        return;
    briefing->setGuid(briefingRecordString(dictionary, "guid"));
    briefing->setOvID(briefingRecordString(dictionary, "ovID"));
    briefingRecordDateKey(dictionary, "created_At", [&](const QDateTime &d) { briefing->setCreationDate(d); });
    briefingRecordDateKey(dictionary, "modified_At", [&](const QDateTime &d) { briefing->setModificationDate(d); });
    briefing->setComment(briefingRecordString(dictionary, "comment"));
    briefing->setRevision(briefingRecordString(dictionary, "revision"));
    briefing->setServerStatus(briefingRecordString(dictionary, "status"));
    // A type other than update or full, or none at all, leaves the flag as it was.
    const QString packageType = briefingRecordString(dictionary, "package_type");
    if (packageType == QLatin1String("update"))
        briefing->setIsUUpdate(true);
    else if (packageType == QLatin1String("full"))
        briefing->setIsUUpdate(false);
    // A missing or null size becomes 0.
    briefing->setPackageSize(dictionary.value(QStringLiteral("file_size")).toLongLong());
    briefing->setPackageHash(briefingRecordString(dictionary, "file_hash"));
    briefing->setFlightID(briefingRecordString(dictionary, "flightID"));
    briefing->setScheduledTimeOfDeparture(dictionary.value(QStringLiteral("scheduledTimeOfDeparture")).toDateTime());
    briefing->setDisplayName(briefingRecordString(dictionary, "displayName"));
    briefing->setServerPath(briefingRecordString(dictionary, "file_name"));
    briefing->setBriefingDefinitionId(briefingRecordString(dictionary, "briefingDefinitionId"));
}

// Derives the briefing's fields from its flight folder where no server record supplies them. A
// part that is absent leaves the fields taken from it unchanged, apart from the id, which is set
// first. The result is true in all cases, also without a flight folder.
bool BriefingOperations::readAttributesFromEFF(Briefing *briefing)
{
    ArincEFF *eff = briefing ? briefing->arincEFF() : nullptr;
    if (!eff)
        return true;
    // This placeholder stays unless both a flight identifier and a valid departure are found
    // below.
    briefing->setOvID(QStringLiteral("unknown"));
    ArincM633SupplementaryHeader *supplementary = eff->m633SupplementaryHeader();
    ArincFlight *flight = supplementary ? supplementary->flight() : nullptr;
    if (flight)
        briefing->setScheduledTimeOfDeparture(flight->scheduledTimeOfDeparture());
    // The header has one timestamp, which serves as both creation and modification date.
    if (ArincM633Header *header = eff->m633Header()) {
        briefing->setCreationDate(header->timestamp());
        briefing->setModificationDate(header->timestamp());
        briefing->setRevision(header->versionNumber());
    }
    // Without a flight the document is built from no bytes, so the method ends at the null test
    // with the placeholder id in place.
    const OVXMLDocument nested(flight ? flight->nestedXml_().toUtf8() : QByteArray());
    if (nested.isNull())
        return true;
    // Local names: the kept content is in no namespace, but what earlier versions kept carries
    // the ARINC namespace.
    const QString flightID = briefingRecordNestedText(nested, QStringLiteral("//*[local-name()='FlightIdentifier']"));
    briefing->setFlightID(flightID.isEmpty() ? QString() : flightID);
    // Airports ZRH and JFK give "ZRH - JFK". Passing both texts in one arg call keeps a percent
    // sign in the first from being taken as a place marker for the second.
    briefing->setDisplayName(QStringLiteral("%1 - %2").arg(
        briefingRecordNestedText(nested, QStringLiteral("//*[local-name()='DepartureAirport']/*[local-name()='AirportIATACode']")),
        briefingRecordNestedText(nested, QStringLiteral("//*[local-name()='ArrivalAirport']/*[local-name()='AirportIATACode']"))));
    const QDateTime departure = briefing->scheduledTimeOfDeparture();
    // A flight LX14 gets the id "LX14_" followed by its departure as text. Both parts are
    // required, since either one alone would not tell apart two flights of the same number or
    // time.
    if (!flightID.isEmpty() && departure.isValid())
        briefing->setOvID(QStringLiteral("%1_%2").arg(flightID, OVDateFormatter::utcDateTimeFormatter().format(departure)));
    return true;
}

// The id is compared with the definition's serverPath. It is handed over as a predicate argument,
// so quotes in it cannot change the expression.
QList<BriefingDefinition *> BriefingOperations::briefingDefinitionsWithID(OVManagedObjectContext *context, const QString &serverPath)
{
    QList<BriefingDefinition *> out;
    if (!context)
        return out;
    OVFetchRequest request(BriefingDefinition::entityName());
    request.setPredicate(OVPredicate::predicateWithFormat(QStringLiteral("serverPath == %@"), {serverPath}));
    for (OVManagedObject *object : context->executeFetchRequest(request)) {
        if (auto *definition = dynamic_cast<BriefingDefinition *>(object))
            out.append(definition);
    }
    return out;
}

// An id that matches no stored definition leaves the present definition and sections as they are.
// With several matches the first is used.
void BriefingOperations::assignBriefingDefinitionFromID(Briefing *briefing)
{
    if (!briefing || briefing->briefingDefinitionId().isEmpty())
        return;
    const QList<BriefingDefinition *> found = briefingDefinitionsWithID(briefing->managedObjectContext(), briefing->briefingDefinitionId());
    if (found.isEmpty())
        return;
    BriefingDefinition *definition = found.first();
    // Sections come from a definition's mappings, so they are dropped only when the definition
    // really changes; assigning the same one again keeps them. The merged briefing follows, so
    // that both use one definition. New sections are not built here but in
    // generateSectionsWithBriefingDefinition.
    if (definition != briefing->briefingDefinition()) {
        resetSections(briefing);
        if (Briefing *merged = briefing->mergedBriefing()) {
            resetSections(merged);
            merged->setBriefingDefinition(definition);
        }
    }
    briefing->setBriefingDefinition(definition);
}

// With a size of 1000 and 1000 bytes counted the answer is false at once. With 400 counted it
// depends on the stored package: false if its file exists, true if not. An unknown size, 0 or
// less, is never reported as downloading.
bool BriefingOperations::isDownloading(const Briefing *briefing)
{
    if (!briefing || briefing->packageSize() <= 0 || briefing->downloadedBytes_() >= briefing->packageSize())
        return false;
    // Stores written before the byte count was kept hold stored packages with no count at all.
    const QString stored = briefing->localURL_();
    // A recorded path whose file is gone counts the same as no path.
    return stored.isEmpty() || !QFileInfo(stored).isFile();
}

// Raises the byte count to the full size, after which isDownloading is false without a look at the
// disk. A repeated call changes nothing.
void BriefingOperations::recordStoredPackage(Briefing *briefing)
{
    if (briefing && briefing->downloadedBytes_() != briefing->packageSize())
        briefing->setDownloadedBytes_(briefing->packageSize());
}

// Tests only that a path is recorded, not that the file is there.
bool BriefingOperations::isDownloaded(const Briefing *briefing)
{
    return briefing && !briefing->localURL_().isEmpty();
}

void BriefingOperations::resetSections(Briefing *briefing)
{
    if (!briefing)
        return;
    // The list is held as a copy, so deleting sections below does not disturb the loop.
    const QList<BriefingSection *> sections = briefing->sections();
    if (sections.isEmpty())
        return;
    // The crew's notes and favourites live only in the store until finalising writes them: they
    // go into the package's note files first, and the rebuilt sections read them back. A note of
    // a section that no longer exists stays in its file, so the finalised package still has it.
    const QString effFolder = BriefingPackage::effWorkingFolderPath(briefing);
    // The notes can be saved only when the package is unpacked and the temporary folder exists or
    // can be made. This has to happen before the loop, because saveNotes reads the marks through
    // the sections.
    if (!effFolder.isEmpty() && QFileInfo(effFolder).isDir() && QDir().mkpath(BriefingPackage::temporaryFolderPath(briefing)))
        BriefingNotesOperations::saveNotes(briefing);
    for (BriefingSection *section : sections) {
        // Has to run while the section still exists. The handler at the end of this file calls the
        // same method when the section is deleted, so it must bear being called twice.
        BriefingSectionOperations::prepareForDeletion(section);
        briefing->managedObjectContext()->deleteObject(section);
    }
}

// Replaces all sections and saves the context. The briefing must belong to a context. A null
// definition yields an empty list of sections.
void BriefingOperations::generateSectionsWithBriefingDefinition(Briefing *briefing, BriefingDefinition *definition)
{
    if (!briefing)
        return;
    OVManagedObjectContext *context = briefing->managedObjectContext();
    // Comes first, because it puts the notes of the old sections into the files that readNotes
    // reads further down.
    resetSections(briefing);
    const QList<ArincDocument *> documents = briefing->arincEFF() ? briefing->arincEFF()->allArincDocuments()
                                                                   : QList<ArincDocument *>();
    QList<BriefingSection *> sections;
    for (ArincMappingGroup *group : definition ? definition->mappingGroups() : QList<ArincMappingGroup *>()) {
        for (ArincMappingSection *mapping : group->sections()) {
            QList<ArincDocument *> matching;
            for (ArincDocument *document : documents) {
                // A document is added to each mapping that contains its topic, so one document can
                // appear in several sections. Documents whose topic no mapping contains appear in
                // none.
                if (mapping->containsTopic(document->topic()))
                    matching.append(document);
            }
            // A mapping without documents gets no section: with ten mappings and matches for
            // three, three sections are built, in the order of the definition.
            if (matching.isEmpty())
                continue;
            if (BriefingSection *section = BriefingSectionOperations::insertNewObjectWithMappingSection(mapping, matching, context))
                sections.append(section);
        }
    }
    // Must precede readNotes, which finds the documents to update through the briefing.
    briefing->setSections(sections);
    // What the crew entered before a rebuild, and what a package brings.
    BriefingNotesOperations::readNotes(briefing);
    if (context->hasChanges()) {
        OVError error;
        // A failed save is logged and does not stop the method; the new sections remain in the
        // context.
        if (!context->save(&error))
            OVLog::error(QStringLiteral("Could not save the sections of briefing %1: %2").arg(briefing->displayName(), error.text()));
        if (BriefingDescription *description = briefing->briefingDescription())
            description->setUpdatedDate(QDateTime::currentDateTimeUtc());
    }
}

// Writes the model to eff.xml in the temporary folder and leaves the one in the EFF working folder
// as it is, using it only as the source of unmodelled content.
bool BriefingOperations::persistEFFIntoTempFolder(Briefing *briefing)
{
    ArincEFF *eff = briefing ? briefing->arincEFF() : nullptr;
    const QString folder = BriefingPackage::temporaryFolderPath(briefing);
    const QUrl url = QUrl::fromLocalFile(folder + QStringLiteral("/eff.xml"));
    // The temporary folder is made here when nothing has made it yet.
    // The temporary copy keeps what the model does not read of the package's file too.
    const QString source = BriefingPackage::effWorkingFolderPath(briefing) + QStringLiteral("/eff.xml");
    // The tests run from left to right: an empty folder path stops before anything is created, and
    // the folder is made before the writer needs it.
    if (!eff || folder.isEmpty() || !QDir().mkpath(folder) || !BriefingEffWriter::writeEFF(eff, url.toLocalFile(), source)) {
        OVLog::error(QStringLiteral("could not write to URL:'%1'").arg(url.toString()));
        return false;
    }
    return true;
}

// Finds or creates the subfolder, the topic and the document in turn, and returns whether anything
// was added. It changes only the model and writes no file. Without a root subfolder nothing is
// added.
bool BriefingOperations::addEFFEntryWithFile(Briefing *briefing, const QString &file, const QString &topic,
                                                  const QString &title, const QString &subfolder)
{
    ArincEFF *eff = briefing ? briefing->arincEFF() : nullptr;
    ArincSubFolder *root = eff ? eff->subFolder() : nullptr;
    if (!root)
        return false;
    OVManagedObjectContext *context = briefing->managedObjectContext();
    bool inserted = false;

    ArincSubFolder *folder = nullptr;
    // Only direct children of the root are compared, so a folder of the same title deeper down is
    // not reused.
    for (ArincSubFolder *candidate : root->subFolders()) {
        if (candidate->title() == subfolder) {
            folder = candidate;
            break;
        }
    }
    if (!folder) {
        folder = ArincSubFolder::insertNewObjectInContext(context);
        folder->setTitle(subfolder);
        // The link is set on both sides: the parent on the new folder, and the folder in its
        // parent's list.
        folder->setParentFolder(root);
        folder->setEff_(eff);
        root->addSubFoldersObject(folder);
        inserted = true;
    }

    ArincTopic *arincTopic = nullptr;
    for (ArincTopic *candidate : folder->topics()) {
        if (candidate->name() == topic) {
            arincTopic = candidate;
            break;
        }
    }
    if (!arincTopic) {
        arincTopic = ArincTopic::insertNewObjectInContext(context);
        arincTopic->setName(topic);
        folder->addTopicsObject(arincTopic);
        inserted = true;
    }

    for (ArincDocument *candidate : folder->documents()) {
        // The title alone identifies a document within the folder, whatever its topic. An existing
        // one keeps its file and topic, yet the result can still be true when the topic was new.
        if (candidate->title() == title) {
            return inserted;
        }
    }
    ArincDocument *document = ArincDocument::insertNewObjectInContext(context);
    // A fresh id in upper case without braces, 36 characters long.
    document->setId(QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
    document->setFile(file);
    document->setTitle(title);
    document->setTopic(arincTopic);
    document->setType(QStringLiteral("text/xml"));
    document->setSubFolder(folder);
    folder->addDocumentsObject(document);
    return true;
}

// The result tells whether the model gained an entry; a failed write appears only in the log. When
// everything existed already, eff.xml is not written again.
bool BriefingOperations::generateEFFEntryWithFile(Briefing *briefing, const QString &file, const QString &topic,
                                                  const QString &title, const QString &subfolder)
{
    if (!addEFFEntryWithFile(briefing, file, topic, title, subfolder))
        return false;
    persistEFFIntoTempFolder(briefing);
    return true;
}

// The first call adds the missing folder, topic and document and returns true; a second finds all
// three and returns false. Only the entry is made here, not the file BriefingState.xml it names.
bool BriefingOperations::createOrvantaTopic(Briefing *briefing)
{
    return generateEFFEntryWithFile(briefing, QStringLiteral("BriefingState.xml"), QStringLiteral("BriefingState"),
                                    QStringLiteral("BriefingState"), QStringLiteral("Orvanta"));
}

// Called through the deletion handler below, or directly. A briefing without a recorded package
// path has none of its files or folders removed.
void BriefingOperations::prepareForDeletion(Briefing *briefing)
{
    if (!briefing || briefing->localURL_().isEmpty())
        return;
    BriefingPackage::removeTemporaryFolder(briefing);
    BriefingPackage::removeWorkingFolder(briefing);
    BriefingPackage::removeArchive(briefing);
}

namespace {

// Deleting a briefing, a section or a definition from its context, by whatever code, removes its
// files: the entity classes stand below this layer, so the store calls these for them.
[[maybe_unused]] const bool briefingOperationsDeletionHandlersInstalled = [] {
    // Registered during static initialisation, with no call needed from elsewhere. The cast relies
    // on the handler being called only with objects of the entity it is registered for.
    OVManagedObject::setDeletionHandler(Briefing::entityName(), [](OVManagedObject *object) {
        BriefingOperations::prepareForDeletion(static_cast<Briefing *>(object));
    });
    OVManagedObject::setDeletionHandler(BriefingSection::entityName(), [](OVManagedObject *object) {
        BriefingSectionOperations::prepareForDeletion(static_cast<BriefingSection *>(object));
    });
    OVManagedObject::setDeletionHandler(BriefingDefinition::entityName(), [](OVManagedObject *object) {
        BriefingDefinitionOperations::prepareForDeletion(static_cast<BriefingDefinition *>(object));
    });
    // The value serves only to give the constant an initialiser, which is what runs the
    // registrations.
    return true;
}();

} // namespace

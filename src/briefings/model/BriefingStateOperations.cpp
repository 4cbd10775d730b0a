/*
 * Changes a briefing's state, gives its package a new server path and writes its state as a small
 * XML record. activate and finalize both go through changeBriefingState, so the change date and
 * the flight's sort order follow the state in one place. One list of name and value pairs feeds
 * both the XML element and the dictionary, which differ in how they treat empty values.
 * saveBriefingState turns the element into bytes and puts the same bytes in up to two folders.
 */
#include "briefings/model/BriefingStateOperations.h"

#include "briefings/model/BriefingNotesOperations.h"
#include "briefings/model/BriefingPackage.h"
#include "briefings/model/OVBriefingStates.h"
#include "core/OVDateFormatter.h"
#include "core/XMLDateHelper.h"
#include "model/Briefing.h"
#include "model/BriefingDefinition.h"
#include "model/BriefingDescription.h"
#include "model/arinc/ArincDocument.h"
#include "model/arinc/ArincEFF.h"
#include "platform/icu/OVICUDateFormat.h"
#include "platform/logging/OVLog.h"
#include "platform/store/OVManagedObjectContext.h"
#include "platform/store/OVPredicate.h"
#include "platform/xml/OVXMLDocument.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

const char *const briefingStateFileName = "BriefingState.xml";

// An invalid date becomes a null string, which the XML shows as an element without text and the
// dictionary leaves out.
QString briefingStateDate(const QDateTime &date)
{
    return date.isValid() ? XMLDateHelper::xmlDateTimeFromDate(date) : QString();
}

QString briefingStateDefinitionPath(const Briefing *briefing)
{
    const BriefingDefinition *definition = briefing->briefingDefinition();
    return definition ? definition->serverPath() : QString();
}

QString briefingStateMasterUser(const Briefing *briefing)
{
    const BriefingDescription *description = briefing->briefingDescription();
    return description ? description->masterUser() : QString();
}

// The record's elements in their order; the first-generation server's names for them.
QList<QPair<QString, QString>> briefingStateValues(const Briefing *briefing)
{
    // Reads the briefing without a null check, so both callers test it first. The list order is
    // the order of the XML children; the dictionary, a QVariantMap, sorts by key instead.
    return {
        {QStringLiteral("OV_ID"), briefing->ovID()},
        {QStringLiteral("FlightID"), briefing->flightID()},
        {QStringLiteral("ScheduledTimeOfDeparture"), briefingStateDate(briefing->scheduledTimeOfDeparture())},
        {QStringLiteral("DisplayName"), briefing->displayName()},
        {QStringLiteral("CreationDate"), briefingStateDate(briefing->creationDate())},
        {QStringLiteral("ModificationDate"), briefingStateDate(briefing->modificationDate())},
        {QStringLiteral("FileServerPath"), briefing->serverPath()},
        {QStringLiteral("BriefingDefinition"), briefingStateDefinitionPath(briefing)},
        {QStringLiteral("Revision"), briefing->revision()},
        {QStringLiteral("Comment"), briefing->comment()},
        {QStringLiteral("State"), briefingStateText(briefing->state())},
        {QStringLiteral("MasterUser"), briefingStateMasterUser(briefing)},
    };
}

// QSaveFile writes to a temporary file and puts it in place only on commit. The && chain stops at
// a failed open or a short write, so commit is not reached and a partial record does not end up
// under the path.
bool briefingStateWrite(const QString &path, const QByteArray &data)
{
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size() && file.commit();
}

} // namespace

void BriefingStateOperations::changeBriefingState(Briefing *briefing, BriefingState newState)
{
    if (!briefing)
        return;
    // Compared before setState below, since afterwards the two would be equal and the date would
    // never be stamped. Setting the same state again keeps the old date.
    if (newState != briefing->state())
        briefing->setStateChangeDate(QDateTime::currentDateTimeUtc());
    briefing->setState(newState);
    BriefingDescription *description = briefing->briefingDescription();
    // An older version can change state without moving its flight in the list: only the
    // description's current briefing sets the stored number. Finalized, for example, falls in the
    // group Finalized and stores 2.
    if (description && description->currentBriefing() == briefing)
        description->setSortOrder(QVariant::fromValue<qulonglong>(OVBriefingStates::sortOrderForState(newState)));
}

bool BriefingStateOperations::activate(Briefing *briefing)
{
    changeBriefingState(briefing, BriefingState::ActiveMaster);
    OVLog::info(QStringLiteral("Activated briefig %1").arg(briefing ? briefing->displayName() : QString()));
    return true;
}

// Finalizing a second time gives the path another timestamp but keeps the state change date,
// because the state no longer differs.
bool BriefingStateOperations::finalize(Briefing *briefing)
{
    BriefingNotesOperations::saveNotes(briefing);
    changeServerPath(briefing);
    changeBriefingState(briefing, BriefingState::Finalized);
    OVLog::info(QStringLiteral("Finalized briefig %1").arg(briefing ? briefing->displayName() : QString()));
    return true;
}

void BriefingStateOperations::changeServerPath(Briefing *briefing)
{
    if (briefing)
        briefing->setServerPath(serverPathWithNowTimestamp(briefing));
}

QString BriefingStateOperations::serverPathWithNowTimestamp(const Briefing *briefing)
{
    return serverPathWithTimestamp(briefing ? briefing->serverPath() : QString(), QDateTime::currentDateTimeUtc());
}

QString BriefingStateOperations::serverPathWithTimestamp(const QString &serverPath, const QDateTime &now)
{
    // Only the last path component survives; the folders of serverPath are dropped. For
    // "out/AB_F240131120000.eff" the base is "AB_F240131120000", the chop leaves "AB_F", and the
    // formatted time and ".eff" follow.
    QString base = QFileInfo(serverPath).fileName();
    const int dot = base.lastIndexOf(QLatin1Char('.'));
    if (dot > 0)
        base.truncate(dot);
    // The old timestamp is the last 12 characters; a shorter name has none to drop.
    if (base.size() >= 12)
        base.chop(12);
    return base + OVDateFormatter::briefingUploadDateFormatter().format(now) + QStringLiteral(".eff");
}

Briefing *BriefingStateOperations::activeBriefingInContext(OVManagedObjectContext *context)
{
    if (!context)
        return nullptr;
    OVFetchRequest request = Briefing::fetchRequest();
    request.setPredicate(OVPredicate::predicateWithFormat(QStringLiteral("state == %@"), {briefingStateText(BriefingState::ActiveMaster)}));
    request.setFetchBatchSize(2);
    const QList<OVManagedObject *> found = context->executeFetchRequest(request);
    return found.size() == 1 ? dynamic_cast<Briefing *>(found.first()) : nullptr;
}

OVXMLElement BriefingStateOperations::generateBriefingXml(const Briefing *briefing)
{
    OVXMLElement root = OVXMLElement::elementWithName(QStringLiteral("Briefing"));
    if (!briefing)
        return root;
    // Each pair gets its child even when the value is empty, so the record has the same twelve
    // elements for every briefing.
    for (const auto &[name, value] : briefingStateValues(briefing)) {
        OVXMLElement child = root.addChildElementWithName(name);
        if (!value.isEmpty())
            child.setStringValue(value);
    }
    return root;
}

QVariantMap BriefingStateOperations::generateBriefingDictionary(const Briefing *briefing)
{
    QVariantMap dictionary;
    if (!briefing)
        return dictionary;
    for (const auto &[name, value] : briefingStateValues(briefing)) {
        // Empty values are left out of the dictionary except for these two, whose keys are present
        // even for a briefing without a definition or description. A null string is exchanged for
        // a non-null one before it is stored.
        const bool alwaysPresent = name == QLatin1String("BriefingDefinition") || name == QLatin1String("MasterUser");
        if (!value.isEmpty() || alwaysPresent)
            dictionary.insert(name, value.isNull() ? QString(QLatin1String("")) : value);
    }
    return dictionary;
}

QByteArray BriefingStateOperations::briefingStateData(const Briefing *briefing)
{
    OVXMLDocument document(generateBriefingXml(briefing));
    document.setCharacterEncoding(QStringLiteral("UTF-8"));
    return document.XMLData();
}

void BriefingStateOperations::saveBriefingState(Briefing *briefing)
{
    ArincEFF *eff = briefing ? briefing->arincEFF() : nullptr;
    if (!eff)
        return;
    bool registered = false;
    // The file name must match exactly, including letter case. Without a match nothing on disk is
    // touched.
    for (const ArincDocument *document : eff->allArincDocuments()) {
        if (document->file() == QLatin1String(briefingStateFileName)) {
            registered = true;
            break;
        }
    }
    if (!registered)
        return;
    QStringList targets;
    for (const QString &folder : {BriefingPackage::effWorkingFolderPath(briefing), BriefingPackage::temporaryFolderPath(briefing)}) {
        if (folder.isEmpty() || !QFileInfo(folder).isDir())
            continue;
        const QString path = QDir(folder).filePath(QLatin1String(briefingStateFileName));
        if (QFileInfo::exists(path) && !QFile::remove(path))
            return;
        targets << path;
    }
    // Built once, so both folders receive identical bytes. A failed write is logged and the loop
    // goes on to the next folder.
    const QByteArray data = briefingStateData(briefing);
    for (const QString &path : targets) {
        if (!briefingStateWrite(path, data))
            OVLog::error(QStringLiteral("Could not write %1").arg(path));
    }
}

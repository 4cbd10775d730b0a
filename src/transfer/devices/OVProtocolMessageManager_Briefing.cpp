/*
 * Turns a briefing entity into a flat map of texts for a peer and writes such a map back onto
 * another entity. On the way out, null texts and invalid dates leave their key out. On the way in,
 * a missing key leaves its attribute as it is, the comment excepted. Both directions therefore
 * have to agree on key names and on the date format. The helpers at the top hold these rules for
 * the two methods below them.
 */
#include "transfer/devices/OVProtocolMessageManager.h"

#include "briefings/model/BriefingOperations.h"
#include "briefings/model/BriefingStateOperations.h"
#include "core/OVDateFormatter.h"
#include "core/XMLDateHelper.h"
#include "model/Briefing.h"
#include "model/BriefingDefinition.h"
#include "model/BriefingDescription.h"
#include "model/CoreDataHelper.h"
#include "platform/foundation/OVClock.h"
#include "platform/logging/OVLog.h"
#include "preferences/OVPreferences.h"

#include <QUuid>
#include <limits>

namespace {

// Null and empty differ here: an empty text is sent and overwrites the receiver's value, while a
// null one leaves the key out and the receiver, the comment aside, keeps its own.
void OVBriefingDescriptorPut(QMap<QString, QString> &descriptor, const char *key, const QString &value)
{
    if (!value.isNull())
        descriptor.insert(QString::fromLatin1(key), value);
}

void OVBriefingDescriptorPutDate(QMap<QString, QString> &descriptor, const char *key, const QDateTime &date)
{
    if (date.isValid())
        descriptor.insert(QString::fromLatin1(key), OVDateFormatter::synchronizer20DateFormatterCreateStringFromDate(date));
}

// Only texts count; any other value is as if the key were missing.
std::optional<QString> OVBriefingDescriptorText(const QVariantMap &dictionary, const char *key)
{
    const auto it = dictionary.constFind(QString::fromLatin1(key));
    // The type is tested before toString(), which would turn a number such as 42 into "42" and let
    // it pass as a text.
    if (it == dictionary.constEnd() || it->typeId() != QMetaType::QString)
        return std::nullopt;
    return it->toString();
}

// Parsed in the descriptor's format, written again and read back as an XML date. Nothing when
// the first read fails (the attribute stays); otherwise what the second read gives, possibly none.
std::optional<QDateTime> OVBriefingDescriptorDate(const QString &text)
{
    if (text.isEmpty())
        return std::nullopt;
    const QDateTime first = OVDateFormatter::synchronizer20DateFormatterCreateDateFromString(text);
    if (!first.isValid())
        return std::nullopt;
    return XMLDateHelper::dateFromXMLDate(OVDateFormatter::synchronizer20DateFormatterCreateStringFromDate(first));
}

// A signed decimal 64-bit integer, an optional sign then digits only; anything else gives 0.
qint64 OVBriefingDescriptorSize(const QString &text)
{
    int i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-'))) {
        negative = text[i] == QLatin1Char('-');
        ++i;
    }
    // An empty text or a lone sign has no digits and ends here.
    if (i >= text.size())
        return 0;
    quint64 value = 0;
    // The negative side reaches one further than the positive: 9223372036854775808 is allowed
    // after a minus, 9223372036854775807 otherwise.
    const quint64 limit = negative ? quint64(std::numeric_limits<qint64>::max()) + 1 : quint64(std::numeric_limits<qint64>::max());
    for (; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return 0;
        const quint64 digit = quint64(c.unicode() - '0');
        // Tested before multiplying, because the product could pass the limit. With
        // 922337203685477580 read so far and no minus, a 7 gives (limit - 7) / 10 =
        // 922337203685477580 and is taken; an 8 gives 922337203685477579 and the result is 0.
        if (value > (limit - digit) / 10)
            return 0;
        value = value * 10 + digit;
    }
    // The magnitude 2^63 does not fit in a qint64, so the minimum is returned directly and not by
    // negation.
    if (negative)
        return value == quint64(std::numeric_limits<qint64>::max()) + 1 ? std::numeric_limits<qint64>::min() : -qint64(value);
    return qint64(value);
}

}

// BriefingVersionSize and BriefingResolveKey are in every descriptor of a briefing; the other keys
// depend on what is set. A null briefing gives an empty map.
QMap<QString, QString> OVProtocolMessageManager::customPropertiesDictionary(Briefing *briefing) const
{
    QMap<QString, QString> d;
    if (!briefing)
        return d;
    OVBriefingDescriptorPut(d, "FlightNumber", briefing->flightID());
    OVBriefingDescriptorPutDate(d, "DepartureAt", briefing->scheduledTimeOfDeparture());
    OVBriefingDescriptorPut(d, "DepartureAirportIcao", briefing->displayName());
    OVBriefingDescriptorPut(d, "ArrivalAirportIcao", briefing->displayName());
    OVBriefingDescriptorPut(d, "BriefingServerGuid", briefing->ovID());
    // The definition is named twice: by the related object's ID here and by the briefing's own
    // briefingDefinitionId further down. The receiver falls back on the second when it finds no
    // definition for the first.
    if (BriefingDefinition *definition = briefing->briefingDefinition())
        OVBriefingDescriptorPut(d, "BriefingDefinitionGuid", definition->ovID());
    OVBriefingDescriptorPut(d, "BriefingStatus", briefingStateText(briefing->state()));
    if (BriefingDescription *description = briefing->briefingDescription())
        OVBriefingDescriptorPut(d, "MasterUserName", description->masterUser());
    OVBriefingDescriptorPut(d, "DisplayName", briefing->displayName());
    // Checked here and not left to the helper: with ".eff" appended, a null hash would no longer
    // be null and would go out as a bare suffix.
    if (!briefing->packageHash().isNull())
        d.insert(QStringLiteral("FileServerPath"), briefing->packageHash() + QStringLiteral(".eff"));
    OVBriefingDescriptorPut(d, "BriefingVersionHash", briefing->packageHash());
    d.insert(QStringLiteral("BriefingVersionSize"), QString::number(briefing->packageSize()));
    OVBriefingDescriptorPut(d, "BriefingVersionGuid", briefing->guid());
    OVBriefingDescriptorPut(d, "BriefingVersionServerGuid", briefing->guid());
    OVBriefingDescriptorPut(d, "SourceFileName", briefing->serverPath());
    OVBriefingDescriptorPutDate(d, "CreatedAt", briefing->creationDate());
    OVBriefingDescriptorPut(d, "BriefingVersionRevision", briefing->revision());
    OVBriefingDescriptorPut(d, "BriefingVersionComment", briefing->comment());
    // A new key on each call, so two descriptors of one unchanged briefing differ.
    d.insert(QStringLiteral("BriefingResolveKey"), QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
    OVBriefingDescriptorPut(d, "FileName", briefing->displayName());
    OVBriefingDescriptorPut(d, "BriefingDefinitionID", briefing->briefingDefinitionId());
    OVBriefingDescriptorPutDate(d, "DownloadedAt", briefing->updateDate_());
    OVBriefingDescriptorPut(d, "PeerStoreID", briefing->peerStoreID());
    return d;
}

// Works key by key with no rollback: a text that cannot be used affects its own attribute and the
// rest still applies.
void OVProtocolMessageManager::assignCustomPropertiesDictionaryValues(const QVariantMap &dictionary, Briefing *briefing) const
{
    if (!briefing)
        return;
    const auto text = [&dictionary](const char *key) { return OVBriefingDescriptorText(dictionary, key); };
    // The setter runs just when the key holds a text and that text parses, so a malformed date
    // keeps the old one.
    const auto applyDate = [&text](const char *key, const std::function<void(const QDateTime &)> &set) {
        if (const auto value = text(key)) {
            if (const auto date = OVBriefingDescriptorDate(*value))
                set(*date);
        }
    };

    if (const auto v = text("FlightNumber"))
        briefing->setFlightID(*v);
    applyDate("DepartureAt", [briefing](const QDateTime &d) { briefing->setScheduledTimeOfDeparture(d); });
    if (const auto v = text("BriefingServerGuid"))
        briefing->setOvID(*v);
    // The received ID is stored first, known here or not. If no local definition has it and the
    // descriptor also carries BriefingDefinitionID, that second ID replaces it and is resolved
    // instead. BriefingDefinitionID without BriefingDefinitionGuid is not looked at.
    if (const auto v = text("BriefingDefinitionGuid")) {
        briefing->setBriefingDefinitionId(*v);
        BriefingDefinition *definition = CoreDataHelper::briefingDefinitionForOVID(*v, briefing->managedObjectContext());
        if (definition) {
            // An existing relation is kept, even one to another definition, although the ID
            // attribute has been overwritten by then.
            if (!briefing->briefingDefinition())
                briefing->setBriefingDefinition(definition);
        } else if (const auto id = text("BriefingDefinitionID")) {
            briefing->setBriefingDefinitionId(*id);
            // Needs the ID stored just before, since it is given nothing but the briefing.
            BriefingOperations::assignBriefingDefinitionFromID(briefing);
        }
    }
    // At most 16 characters of an unknown text reach the log, as its length is up to the peer.
    if (const auto v = text("BriefingStatus")) {
        // A text outside "0" to "7" is no state: the briefing keeps the one it has.
        if (const std::optional<BriefingState> state = briefingStateFromText(*v))
            BriefingStateOperations::changeBriefingState(briefing, *state);
        else
            OVLog::error(QStringLiteral("A peer sent the unknown briefing state \"%1\"; the state is kept").arg(v->left(16)));
    }
    if (const auto v = text("MasterUserName")) {
        BriefingDescription *description = briefing->briefingDescription();
        if (description)
            description->setMasterUser(*v);
        // Without a signed-in user nobody here can be the master.
        const QString signedInUser = OVPreferences::sharedInstance()->signedInUser();
        // The flag is set here but not cleared: a descriptor naming someone else leaves it alone.
        // "Pilot1" and "pilot1" count as the same user.
        if (description && !signedInUser.isEmpty() && v->compare(signedInUser, Qt::CaseInsensitive) == 0)
            description->setIsMaster(true);
    }
    if (const auto v = text("DisplayName"))
        briefing->setDisplayName(*v);
    if (const auto v = text("SourceFileName"))
        briefing->setServerPath(*v);
    if (const auto v = text("BriefingVersionHash"))
        briefing->setPackageHash(*v);
    // A malformed size still overwrites: "12 MB" stores 0, whereas a missing key keeps the old
    // size.
    if (const auto v = text("BriefingVersionSize"))
        briefing->setPackageSize(OVBriefingDescriptorSize(*v));
    if (const auto v = text("BriefingVersionGuid"))
        briefing->setGuid(*v);
    applyDate("CreatedAt", [briefing](const QDateTime &d) { briefing->setCreationDate(d); });
    if (const auto v = text("BriefingVersionRevision"))
        briefing->setRevision(*v);
    // The sender leaves out a null comment, so a missing key clears the receiver's text.
    briefing->setComment(text("BriefingVersionComment").value_or(QStringLiteral("")));
    applyDate("DownloadedAt", [briefing](const QDateTime &d) { briefing->setUpdateDate_(d); });
    if (const auto v = text("PeerStoreID")) {
        briefing->setPeerStoreID(*v);
        // Goes with the new ID; without the key both attributes stay as they were.
        briefing->setPeerStoreOutOfSync(false);
    }
    // Stamped on every call with a briefing, even when no key matched.
    briefing->setModificationDate(OVClock::now());
}

// Applying a peer's briefing row to the local briefing: which definition version, which master
// user and which state. Runs on the queue of the briefing's worker context; nothing is saved here.
#include "store/briefings/OVPeerStoreBriefingManager.h"

#include "briefings/model/BriefingDescriptionOperations.h"
#include "briefings/model/BriefingOperations.h"
#include "briefings/model/BriefingStateOperations.h"
#include "core/OVDateFormatter.h"
#include "model/Briefing.h"
#include "model/BriefingDefinition.h"
#include "model/BriefingDescription.h"
#include "model/CoreDataHelper.h"
#include "platform/foundation/OVClock.h"
#include "platform/logging/OVLog.h"
#include "preferences/OVPreferences.h"

namespace {

// Wrong type and missing field both give an empty string. Where that differs from a field holding
// empty text, briefingRowApplyHasText has to be asked first.
QString briefingRowApplyText(const QVariantMap &row, const QString &field)
{
    const QVariant value = row.value(field);
    return value.typeId() == QMetaType::QString ? value.toString() : QString();
}

bool briefingRowApplyHasText(const QVariantMap &row, const QString &field)
{
    return row.value(field).typeId() == QMetaType::QString;
}

bool briefingRowApplyBool(const QVariantMap &row, const QString &field)
{
    const QVariant value = row.value(field);
    return value.typeId() == QMetaType::Bool && value.toBool();
}

// Returns an invalid date for a missing or empty field, so callers must check isValid() before
// comparing.
QDateTime briefingRowApplyDate(const QVariantMap &row, const QString &field)
{
    const QString text = briefingRowApplyText(row, field);
    return text.isEmpty() ? QDateTime() : OVDateFormatter::synchronizer20DateFormatterCreateDateFromString(text);
}

// Present and the other absent or earlier.
bool briefingRowApplyLater(const QDateTime &date, const QDateTime &other)
{
    return date.isValid() && (!other.isValid() || date > other);
}

bool briefingRowApplyIsCurrent(const Briefing *briefing)
{
    const BriefingDescription *description = briefing->briefingDescription();
    return description && description->currentBriefing() == briefing;
}

bool briefingRowApplyIsMaster(const Briefing *briefing)
{
    const BriefingDescription *description = briefing->briefingDescription();
    return description && description->isMaster().toBool();
}

} // namespace

// Keeps the kind of state but picks the form that fits this device's role. On a device that is not
// master, ActiveMaster becomes ActiveNotMaster and Finalized becomes ClosedCopy; Ready and the
// other states pass unchanged.
BriefingState OVPeerStoreBriefingManager::masterRuleState(BriefingState state, const Briefing *briefing)
{
    const bool master = briefingRowApplyIsMaster(briefing);
    if (briefingStateIsActive(state))
        return master ? BriefingState::ActiveMaster : BriefingState::ActiveNotMaster;
    if (state == BriefingState::Finalized || state == BriefingState::ClosedCopy)
        return master ? BriefingState::Finalized : BriefingState::ClosedCopy;
    return state;
}

// False tells assignValues that the row names a definition this device can't adopt. True covers
// three cases: the definitions agree, the row's one was adopted, or there is too little data to
// compare.
bool OVPeerStoreBriefingManager::assignDefinitionValues(const QVariantMap &peerStoreValues, Briefing *briefing)
{
    if (peerStoreValues.isEmpty() || !briefingRowApplyHasText(peerStoreValues, briefingDefinitionOVIDAttributeName))
        return true;
    const QString rowOVID = briefingRowApplyText(peerStoreValues, briefingDefinitionOVIDAttributeName);
    const QDateTime rowDate = briefingRowApplyDate(peerStoreValues, briefingDefinitionModificationDateAttributeName);
    if (!rowDate.isValid())
        return true;
    BriefingDefinition *definition = briefing->briefingDefinition();
    if (!definition)
        return true;
    const QDateTime localDate = definition->modificationDate().isValid() ? definition->modificationDate() : definition->creationDate();
    if (!localDate.isValid())
        return true;
    // Another ovID means a different definition, not another version of the same one, so the dates
    // are not even compared.
    if (definition->ovID().isEmpty() || definition->ovID() != rowOVID)
        return false;
    if (rowDate == localDate)
        return true;
    const QVariant rowIDValue = peerStoreValues.value(briefingDefinitionIDAttributeName);
    const bool rowHasID = rowIDValue.typeId() == QMetaType::QString;
    const QString rowID = rowHasID ? rowIDValue.toString() : QString();
    BriefingDefinition *found = CoreDataHelper::briefingDefinitionForOVID(rowOVID, briefing->managedObjectContext());
    // A definition without a local URL is treated like one that was not found.
    if (!found || found->localURL_().isEmpty())
        return false;
    const bool localHasID = !briefing->briefingDefinitionId().isNull();
    // The dates differ but the IDs agree, or neither side has one: there is nothing to reassign.
    if ((!rowHasID && !localHasID) || (rowHasID && localHasID && rowID == briefing->briefingDefinitionId()))
        return true;
    // The ID has to be set first, since the next call resolves the definition from it. A row
    // without an ID stores a null string, which is what the isNull() test above takes as having
    // none.
    briefing->setBriefingDefinitionId(rowHasID ? rowID : QString());
    BriefingOperations::assignBriefingDefinitionFromID(briefing);
    if (BriefingDescription *description = briefing->briefingDescription()) {
        // A definition without any date is left as it was.
        const QDateTime date = found->modificationDate().isValid() ? found->modificationDate() : found->creationDate();
        if (date.isValid())
            description->setUpdatedDate(date);
    }
    return true;
}

void OVPeerStoreBriefingManager::assignMasterUserValues(const QVariantMap &peerStoreValues, Briefing *briefing)
{
    BriefingDescription *description = briefing->briefingDescription();
    const QString localMaster = description ? description->masterUser() : QString();
    const QString rowMaster = briefingRowApplyText(peerStoreValues, masterUserAttributeName);
    const std::optional<BriefingState> state = briefing->state();
    // Archived, finalized and closed briefings keep the master user they had. In other states a
    // row without a master user clears the local one, because the missing field reads as empty.
    if (localMaster == rowMaster || state == BriefingState::Archived || state == BriefingState::Finalized || state == BriefingState::ClosedCopy)
        return;
    if (description)
        description->setMasterUser(rowMaster);
    const QString signedIn = OVPreferences::sharedInstance()->signedInUser();
    // The flag follows the signed-in user: with "A" signed in, a row naming "A" sets it and one
    // naming "B" clears it. With nobody signed in this device is not master, even if the row's
    // name is empty too.
    if (!signedIn.isEmpty() && signedIn == rowMaster) {
        if (description && !description->isMaster().toBool())
            description->setIsMaster(true);
    } else if (description && description->isMaster().toBool()) {
        description->setIsMaster(false);
    }
}

// On equal dates the row wins only if another briefing is current here. With a local change at
// 10:00, a row of 10:01 wins, one of 09:59 loses, and one of 10:00 depends on that flag. A missing
// date on either side loses.
bool OVPeerStoreBriefingManager::isPeerStoreCurrentStateNewer(bool isCurrentBriefing, const QDateTime &stateChangedDate,
                                                              const Briefing *briefing, bool otherBriefingIsCurrent)
{
    if (!isCurrentBriefing || !stateChangedDate.isValid() || !briefing || !briefing->stateChangeDate().isValid())
        return false;
    if (stateChangedDate > briefing->stateChangeDate())
        return true;
    if (stateChangedDate == briefing->stateChangeDate())
        return otherBriefingIsCurrent;
    return false;
}

void OVPeerStoreBriefingManager::makeCurrentBriefing(Briefing *briefing)
{
    BriefingDescription *description = briefing->briefingDescription();
    if (!description || description->currentBriefing() == briefing)
        return;
    // The state is noted before the switch and put back afterwards, so becoming current does not
    // alter it. Archived is the exception: it is not restored, and the state left by the
    // assignment stands.
    const std::optional<BriefingState> remembered = briefing->state();
    BriefingDescriptionOperations::assignCurrentBriefing(description, briefing);
    if (!remembered)
        briefing->setState(std::nullopt);
    else if (remembered != BriefingState::Archived)
        BriefingStateOperations::changeBriefingState(briefing, *remembered);
}

void OVPeerStoreBriefingManager::assignStateValues(const QVariantMap &peerStoreValues, Briefing *briefing)
{
    if (peerStoreValues.isEmpty() || !briefingRowApplyHasText(peerStoreValues, stateAttributeName))
        return;
    const QString rowText = briefingRowApplyText(peerStoreValues, stateAttributeName);
    const std::optional<BriefingState> known = briefingStateFromText(rowText);
    // A state text this code does not know leaves the briefing untouched instead of clearing its
    // state.
    if (!known) {
        OVLog::info(QStringLiteral("assignStateValues: ignoring unknown state \"%1\" in PeerStore row of %2")
                        .arg(rowText.left(32), briefing->peerStoreID()));
        return;
    }
    const BriefingState rowState = *known;
    OVManagedObjectContext *context = briefing->managedObjectContext();
    Briefing *active = context ? CoreDataHelper::activeBriefingInContext(context) : nullptr;
    const bool rowCurrent = briefingRowApplyBool(peerStoreValues, isCurrentBriefingAttributeName);
    const bool localCurrent = briefingRowApplyIsCurrent(briefing);
    // While another briefing is active here, rows of a different ovID are not applied. Another
    // version of the active briefing shares its ovID and goes on.
    if (active && active != briefing && briefing->ovID() != active->ovID())
        return;
    const QDateTime rowDate = briefingRowApplyDate(peerStoreValues, stateChangedDateAttributeName);

    if (briefingStateIsActive(rowState)) {
        // This device handed the briefing on and keeps it as the backup ("4"): the row of the
        // version says where it is active now, which is not here.
        if (briefing->state() == BriefingState::ActiveBackup)
            return;
        const bool notArchivedOrCurrent = briefing->state() != BriefingState::Archived || localCurrent;
        BriefingDescription *description = briefing->briefingDescription();
        const bool otherIsCurrent = description && description->currentBriefing() && description->currentBriefing() != briefing;
        // An archived version that is not current is revived only by a winning row. If it was
        // archived at 10:00, an active and current row of 10:05 brings it back, one of 09:55 does
        // not.
        const bool rowWins = isPeerStoreCurrentStateNewer(rowCurrent, rowDate, briefing, otherIsCurrent);
        if (!notArchivedOrCurrent && !rowWins)
            return;
        // The state changes only if nothing is active or the active briefing has the same
        // description, so a second briefing is not activated beside it. The target comes from the
        // local master flag: a row saying ActiveMaster gives ActiveNotMaster on a device that is
        // not master.
        if (!active || active->briefingDescription() == briefing->briefingDescription()) {
            const BriefingState target = briefingRowApplyIsMaster(briefing) ? BriefingState::ActiveMaster : BriefingState::ActiveNotMaster;
            if (briefing->state() != target)
                BriefingStateOperations::changeBriefingState(briefing, target);
        }
        // After the state change, so that makeCurrentBriefing notes and restores the new state,
        // not the old one.
        if (rowCurrent)
            makeCurrentBriefing(briefing);
        if (rowWins && !notArchivedOrCurrent) {
            // Stamped with the present time rather than the row's date, on the previously active
            // briefing too. A row dated earlier than this moment then no longer counts as newer
            // for either of them.
            const QDateTime now = OVClock::now();
            briefing->setStateChangeDate(now);
            if (active && active != briefing)
                active->setStateChangeDate(now);
        }
        return;
    }
    // The backup state describes the device that handed the briefing on, so it is not copied; the
    // local briefing is handed over for updating the row instead.
    if (rowState == BriefingState::ActiveBackup) {
        updateBriefingValuesInPeerStoreWith(briefing);
        return;
    }
    if (rowState == BriefingState::Finalized || rowState == BriefingState::ClosedCopy) {
        const BriefingState target = briefingRowApplyIsMaster(briefing) ? BriefingState::Finalized : BriefingState::ClosedCopy;
        if (briefing->state() != target)
            BriefingStateOperations::changeBriefingState(briefing, target);
        return;
    }
    const std::optional<BriefingState> local = briefing->state();
    // What remains are rows such as Ready or Archived, and they do not reopen a briefing that is
    // archived or finalized here.
    if (local == BriefingState::Archived || local == BriefingState::Finalized)
        return;
    // The state is not restored here as in makeCurrentBriefing, because the last step sets it from
    // the row. The checks below read the state afresh, since the assignment may have changed it.
    if (rowState == BriefingState::Ready && rowCurrent && !localCurrent) {
        if (BriefingDescription *description = briefing->briefingDescription())
            BriefingDescriptionOperations::assignCurrentBriefing(description, briefing);
    }
    // A ready briefing that is current here is not archived by a row.
    if (briefing->state() == BriefingState::Ready && rowState == BriefingState::Archived && briefingRowApplyIsCurrent(briefing))
        return;
    // Going back from active to Ready needs a strictly later row. With an activation at 10:00, a
    // row of 09:50, of 10:00 or without a date leaves the briefing active.
    if (briefingStateIsActive(briefing->state()) && rowState == BriefingState::Ready
        && !briefingRowApplyLater(rowDate, briefing->stateChangeDate()))
        return;
    if (briefing->state() != rowState)
        BriefingStateOperations::changeBriefingState(briefing, rowState);
}

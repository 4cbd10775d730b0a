/*
 * Fetches two SOAP answers for an open flight, its version history and its master user, and writes
 * them into the store. fetchBriefingsHistory sends the requests and counts them in m_pending;
 * answers arrive on the transfer's side, are copied and handed to the main thread, and are read
 * there by the static read functions. A history answer also leads to a new choice of the current
 * version. When the count is back at zero, finish tells the delegate. Blocks still queued when the
 * object goes are stopped by the shared m_alive flag.
 */
#include "briefings/sync/OVBriefingHistoryFetchManager.h"

#include "briefings/model/BriefingDescriptionOperations.h"
#include "briefings/model/BriefingStateOperations.h"
#include "briefings/model/OVBriefingUtilities.h"
#include "core/XMLDateHelper.h"
#include "model/Briefing.h"
#include "model/BriefingDescription.h"
#include "model/CoreDataHelper.h"
#include "network/OVRequestBuilder.h"
#include "network/OVRequestManager.h"
#include "platform/foundation/OVDispatch.h"
#include "platform/store/OVManagedObjectContext.h"
#include "platform/xml/OVXMLElement.h"
#include "preferences/OVPreferences.h"

#include <cstdio>

namespace {

// The first child element with this local name (the answers prefix them with "b:").
std::optional<QString> briefingHistoryChild(const OVXMLElement &element, const QString &localName)
{
    // Looks at direct children only. An element that is there but empty gives empty text, while a
    // missing one gives nullopt.
    for (const OVXMLNode &child : element.children()) {
        if (child.isElement() && child.localName() == localName)
            return child.stringValue();
    }
    return std::nullopt;
}

QDateTime briefingHistoryDate(const OVXMLElement &element, const QString &localName)
{
    // A missing element gives an invalid date.
    const std::optional<QString> text = briefingHistoryChild(element, localName);
    return text ? XMLDateHelper::dateFromXMLDateTime(*text) : QDateTime();
}

} // namespace

OVBriefingHistoryFetchManager::OVBriefingHistoryFetchManager(OVManagedObjectContext *context)
    : m_context(context), m_alive(std::make_shared<bool>(true))
{
}

OVBriefingHistoryFetchManager::~OVBriefingHistoryFetchManager()
{
    *m_alive = false;
    // The flag is cleared before this call, so a block queued by a cancelled request finds it
    // false and does not touch the destroyed object. Each block holds its own share of the flag,
    // which therefore outlives the manager.
    if (m_requestManager)
        m_requestManager->cancelAll();
}

QList<BriefingDescription *> OVBriefingHistoryFetchManager::briefingDescriptionsToFetch() const
{
    QList<BriefingDescription *> result;
    if (!m_context)
        return result;
    for (BriefingDescription *description : CoreDataHelper::allBriefingDescriptionsWithArchvived(false, m_context)) {
        if (BriefingDescriptionOperations::containsImportedBriefings(description))
            continue;
        const Briefing *current = description->currentBriefing();
        // A flight without a current version has no state, matches none of the three below and is
        // therefore fetched.
        const std::optional<BriefingState> state = current ? current->state() : std::nullopt;
        if (state == BriefingState::Archived || state == BriefingState::Finalized || state == BriefingState::ClosedCopy)
            continue;
        result.append(description);
    }
    return result;
}

void OVBriefingHistoryFetchManager::fetchBriefingsHistory()
{
    m_error.reset();
    m_finished = false;
    const QList<BriefingDescription *> descriptions = briefingDescriptionsToFetch();
    if (descriptions.isEmpty()) {
        // The end is posted even when there is nothing to ask, so the delegate is not called from
        // inside fetchBriefingsHistory.
        std::shared_ptr<bool> alive = m_alive;
        OVDispatch::async([this, alive] {
            if (*alive)
                finish();
        });
        return;
    }
    m_requestManager = std::make_shared<OVRequestManager>();
    OVRequestBuilder builder;
    std::shared_ptr<bool> alive = m_alive;
    // Keeps the batch open while requests are still being added; otherwise a quick first answer
    // could end it before the last one is in.
    const OVDataTransferManager::BatchHold hold = m_requestManager->holdBatchEnd();
    for (BriefingDescription *description : descriptions) {
        // The id is carried instead of the pointer, because the flight may be deleted before its
        // answer arrives. The block looks it up again and skips the reading when it is gone.
        const OVManagedObjectID flightID = description->objectID();
        const std::optional<SOAPRequest> history = builder.getBriefingHistoryRequestForOVId(description->ovID());
        const std::optional<SOAPRequest> master = builder.getBriefingRequestForOVId(description->ovID());
        if (history) {
            // Counted per request, not per flight: two flights with both requests make 4, and the
            // fourth answer finishes the fetch.
            ++m_pending;
            m_requestManager->addWithRequest(*history, [this, alive, flightID](const OVResponse &response) {
                // Error and data are copied here because the response is only lent to this
                // callback, while the block below runs later.
                const std::optional<OVError> error = response.error();
                const QByteArray data = response.data().value_or(QByteArray());
                OVDispatch::async([this, alive, flightID, error, data] {
                    if (!*alive)
                        return;
                    auto *flight = m_context ? dynamic_cast<BriefingDescription *>(m_context->existingObjectWithID(flightID)) : nullptr;
                    // A failed request does not stop the others; a later error replaces an earlier
                    // one.
                    if (error)
                        m_error = error;
                    else if (flight && !m_finished) {
                        const OVXMLDocument document = OVXMLDocument::xmlDocumentWithData(data);
                        if (!document.isNull()) {
                            readBriefingFiles(flight, document);
                            // Comes after the reading, since a version just added may be the one
                            // to choose.
                            selectCurrentBriefing(flight);
                        }
                    }
                    // Counted down also for an error, a vanished flight or unreadable data;
                    // otherwise the end would never be reported.
                    if (--m_pending == 0)
                        finish();
                });
            });
        }
        if (master) {
            ++m_pending;
            m_requestManager->addWithRequest(*master, [this, alive, flightID](const OVResponse &response) {
                // Only the fact of failure is kept: the flight then holds on to the master user it
                // had.
                const bool failed = response.error().has_value();
                const QByteArray data = response.data().value_or(QByteArray());
                OVDispatch::async([this, alive, flightID, failed, data] {
                    if (!*alive)
                        return;
                    auto *flight = m_context ? dynamic_cast<BriefingDescription *>(m_context->existingObjectWithID(flightID)) : nullptr;
                    if (!failed && flight && !m_finished) {
                        const OVXMLDocument document = OVXMLDocument::xmlDocumentWithData(data);
                        if (!document.isNull()) {
                            readMasterUser(flight, document);
                            // readBriefingFile saves for itself, but readMasterUser does not, so
                            // the name is saved here.
                            if (m_context && m_context->hasChanges())
                                m_context->save();
                        }
                    }
                    if (--m_pending == 0)
                        finish();
                });
            });
        }
    }
    // Flights were found but no request could be built for them, so no answer will come to end the
    // fetch.
    if (m_pending == 0) {
        OVDispatch::async([this, alive] {
            if (*alive)
                finish();
        });
    }
}

void OVBriefingHistoryFetchManager::cancel()
{
    if (m_requestManager)
        m_requestManager->cancelAll();
}

void OVBriefingHistoryFetchManager::finish()
{
    // Keeps the delegate's call to one per fetch; fetchBriefingsHistory clears the flag again.
    if (m_finished)
        return;
    m_finished = true;
    if (m_delegate)
        m_delegate->didFinishFetchingBriefingHistoryWithError(m_error);
}

void OVBriefingHistoryFetchManager::readBriefingFiles(BriefingDescription *description, const OVXMLDocument &document)
{
    // Matching on local-name() ignores whatever namespace prefix the answer uses. The dot belongs
    // to the element's name.
    const QList<OVXMLNode> nodes =
        document.nodesForXPath(QStringLiteral("//*[local-name() = 'BriefingServiceDomainService.BriefingFile']"));
    for (const OVXMLNode &node : nodes) {
        if (!node.isElement())
            continue;
        const OVXMLElement element = node.toElement();
        // An entry without a Status element is passed over.
        if (const std::optional<QString> status = briefingHistoryChild(element, QStringLiteral("Status")))
            readBriefingFile(description, element, *status);
    }
}

void OVBriefingHistoryFetchManager::readBriefingFile(BriefingDescription *description, const OVXMLElement &element,
                                                     const QString &status)
{
    const bool testing = OVPreferences::sharedInstance()->isTesting();
    // A testing device leaves out Released versions, any other device leaves out Testing ones.
    // Further statuses, such as Finalized, are read on both.
    if ((testing && status == QLatin1String("Released")) || (!testing && status == QLatin1String("Testing")))
        return;
    const std::optional<QString> hash = briefingHistoryChild(element, QStringLiteral("PackageHash"));
    // The hash is what ties an entry to a stored version, so an entry without one cannot be
    // placed.
    if (!hash || hash->isEmpty())
        return;
    OVManagedObjectContext *context = description->managedObjectContext();
    Briefing *briefing = nullptr;
    for (Briefing *candidate : description->briefings()) {
        if (candidate->packageHash() == *hash) {
            briefing = candidate;
            break;
        }
    }
    if (!briefing) {
        briefing = Briefing::insertNewObjectInContext(context);
        briefing->setOvID(description->ovID());
        briefing->setBriefingDescription(description);
        // Only a new version is given a state; one found by its hash keeps its own.
        briefing->setState(BriefingState::Archived);
    }
    // The flight's descriptive values are copied from its current version. If the entry is the
    // current version, it gets its own values back; with no current version the fields are
    // emptied.
    const Briefing *current = description->currentBriefing();
    briefing->setDisplayName(current ? current->displayName() : QString());
    briefing->setFlightID(current ? current->flightID() : QString());
    briefing->setScheduledTimeOfDeparture(current ? current->scheduledTimeOfDeparture() : QDateTime());
    briefing->setBriefingDefinitionId(current ? current->briefingDefinitionId() : QString());
    briefing->setBriefingDefinition(current ? current->briefingDefinition() : nullptr);
    briefing->setCreationDate(briefingHistoryDate(element, QStringLiteral("CreationDate")));
    briefing->setModificationDate(briefingHistoryDate(element, QStringLiteral("ModificationDate")));
    const QString serverPath = briefingHistoryChild(element, QStringLiteral("FileServerPath")).value_or(QString());
    briefing->setServerPath(serverPath);
    // A missing or unreadable size is stored as 0.
    briefing->setPackageSize(briefingHistoryChild(element, QStringLiteral("PackageSize")).value_or(QString()).toInt());
    briefing->setPackageHash(*hash);
    briefing->setRevision(briefingHistoryChild(element, QStringLiteral("Revision")).value_or(QString()));
    briefing->setComment(briefingHistoryChild(element, QStringLiteral("Comment")).value_or(QString()));
    briefing->setReleasedOn(briefingHistoryDate(element, QStringLiteral("ReleasedOn")));
    briefing->setServerStatus(status);
    if (!serverPath.isEmpty()) {
        // The flag is only ever set here; a path of another type leaves it as it is.
        if (OVBriefingUtilities::updateTypeFromServerPath(serverPath) == QLatin1String("U"))
            briefing->setIsUUpdate(true);
        // A date readable from the server path wins over the ModificationDate element set above.
        const QDateTime modified = OVBriefingUtilities::modificationDateFromServerPath(serverPath);
        if (modified.isValid())
            briefing->setModificationDate(modified);
    }
    // Saved version by version; a failed save is printed and the remaining entries are still read.
    OVError error;
    if (context && !context->save(&error))
        std::fprintf(stdout, "There was an error saving BriefingDescr: %s\n", qPrintable(error.description()));
}

void OVBriefingHistoryFetchManager::selectCurrentBriefing(BriefingDescription *description)
{
    // Only a Ready version may be replaced; one already in use, or in another state, stays
    // current.
    const Briefing *current = description->currentBriefing();
    if (!current || current->state() != BriefingState::Ready)
        return;
    const QList<Briefing *> sorted = BriefingDescriptionOperations::sortedBriefings(description);
    // Walks from the end to the last version that is no update package: for v1, v2 and an update
    // v3 it takes v2. If all are updates, the current version stays.
    for (auto it = sorted.crbegin(); it != sorted.crend(); ++it) {
        if (!(*it)->isUUpdate().toBool()) {
            if (*it != current)
                BriefingDescriptionOperations::assignCurrentBriefing(description, *it);
            break;
        }
    }
    // A version the server holds as finalised is done with: it is never offered as ready (to be
    // activated and edited again), and, being the server's, it is nothing this device still owes.
    Briefing *chosen = description->currentBriefing();
    // Asked of the current version as it stands after the loop, which may have just changed it.
    if (chosen && chosen->state() == BriefingState::Ready && chosen->serverStatus() == QLatin1String("Finalized"))
        BriefingStateOperations::changeBriefingState(chosen, BriefingState::Archived);
}

void OVBriefingHistoryFetchManager::readMasterUser(BriefingDescription *description, const OVXMLDocument &document)
{
    const QList<OVXMLNode> nodes = document.nodesForXPath(QStringLiteral("//*[local-name() = 'MasterUser']"));
    // The first match counts; an answer without the element leaves the stored name.
    if (!nodes.isEmpty())
        description->setMasterUser(nodes.first().stringValue());
}

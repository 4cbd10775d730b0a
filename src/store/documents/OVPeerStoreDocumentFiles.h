#pragma once

#include "platform/foundation/OVError.h"
#include "platform/peerstore/OVPeerStoreAttachment.h"
#include "platform/peerstore/OVPeerStoreHandle.h"

#include <QDateTime>
#include <QHash>
#include <QStringList>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

class ArincDocument;
class Briefing;
class OVManagedObjectContext;
class OVPeerStore;

// What the document collections share: the times their rows and attachments carry, the running
// attachment fetches and how a received file reaches the briefing's temporary folder.
namespace OVPeerStoreDocumentFiles {

// A row's text field; empty when it is absent or no text.
QString rowText(const QVariantMap &row, const QString &field);
// The time of a row's "modifiedDate": a number of seconds since 1970, 0 when the field is
// absent, null, not a number or not finite.
double rowTime(const QVariantMap &row, const QString &field);
// The sender's time in an attachment's metadata: the whole text read as a C-locale number, not
// starting with white space and finite; none when it is absent or unreadable.
std::optional<double> metadataTime(const QString &text);
// The metadata text of a time: the shortest text that reads back the same, with ".0" after a
// whole number.
QString timeText(double seconds);
// Seconds since 1970 of a date, 0 for none.
double secondsOf(const QDateTime &date);

// The share of a download done, 0 to 1; 0 while the total is unknown (0).
double downloadFraction(qint64 downloaded, qint64 total);

// Whether a name taken from a row or a document can name a file in a folder: one plain
// component, not "." or "..", without a separator or NUL.
bool isPlainFileName(const QString &name);

// The briefing a row names by its "briefingPeerStoreID" text, when this device holds it and it is
// in step with the store; null otherwise.
Briefing *inSyncBriefingOfRow(const QVariantMap &row, OVManagedObjectContext *context);
// Calls each(row, briefing, file name) for every row, in order, whose briefing this device holds
// in step with the store; the file name is the row's text in the field named.
void forEachRowOfInSyncBriefing(const QList<QVariantMap> &rows, OVManagedObjectContext *context, const QString &fileNameField,
                                const std::function<void(const QVariantMap &row, Briefing *briefing, const QString &fileName)> &each);

// The ARINC documents of the briefing's flight folder with the file name; none for an empty name.
QList<ArincDocument *> arincDocumentsNamed(const Briefing *briefing, const QString &fileName);

// Writes the attachment's file as folder/name through a temporary sibling renamed into place.
// The name must be plain and stay in the folder; false with an error otherwise or when the
// file cannot be read or written, and nothing is left behind.
bool writeReceivedFile(const QString &folder, const QString &name, const OVPeerStoreAttachment &attachment,
                       OVError *error = nullptr);

} // namespace OVPeerStoreDocumentFiles

// The attachment fetches that a collection manager runs, at most one per document identifier;
// a newer fetch cancels the one it replaces. Main thread.
class OVPeerStoreDocumentFetches
{
public:
    // Registers the fetch under the identifier, cancelling the one it replaces.
    void registerFetch(const QString &peerStoreID, std::shared_ptr<OVPeerStoreHandle> handle);
    // Removes the entry without cancelling its fetch right away (the handle is let go later).
    void remove(const QString &peerStoreID);
    bool contains(const QString &peerStoreID) const { return m_fetches.contains(peerStoreID); }
    int count() const { return int(m_fetches.size()); }
    // Progress is reported for the fetch registered first of those still running.
    bool reportsProgress(const QString &peerStoreID) const { return !m_order.isEmpty() && m_order.first() == peerStoreID; }

private:
    QHash<QString, std::shared_ptr<OVPeerStoreHandle>> m_fetches;
    QStringList m_order;
};

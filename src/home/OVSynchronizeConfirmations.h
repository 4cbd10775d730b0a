#pragma once

#include "module/OVSynchronizeModule.h"
#include "platform/xml/OVXMLElement.h"

#include <QList>
#include <QMutex>
#include <memory>
#include <optional>

class DocumentVersion;
class OVManagedObjectContext;
class OVSOAPConnection;

// Sends the crew's read confirmations to a first-generation server as one "UpdateConfirmation"
// call whose "xml" argument holds an "Orvanta" document with one "Confirmation" per pending
// version. It only sends: a version stops being pending when the server's menu XML reports it
// confirmed. The synchronisation's confirmation step runs the shared instance and waits for it
// to end.
//
// synchronize() returns at once; the versions are read and the call made (synchronously) on the
// queue of the module's own private context, and the end is told from there.
class OVSynchronizeConfirmations : public OVSynchronizeModule
{
    Q_OBJECT
public:
    static OVSynchronizeConfirmations *sharedOVSynchronizeConfirmations();
    explicit OVSynchronizeConfirmations(QObject *parent = nullptr);
    ~OVSynchronizeConfirmations() override;

    QString recentModuleReleaseIDAttributeName() const override;
    std::optional<OVURLRequest> createCheckChangesRequest() const { return std::nullopt; }
    void synchronize() override;

    // A private-queue child of the main context, made on first use.
    OVManagedObjectContext *managedObjectContext();
    // On the context's queue: the pending versions and the document that confirms them.
    void confirmedVersions();
    static OVXMLElement confirmationXmlElement(DocumentVersion *version);
    // On the context's queue: sends the document built by confirmedVersions(); the outcome in error().
    void transmitConfirmation();

    QList<DocumentVersion *> versions() const { return m_versions; }
    OVXMLElement confirmationsXml() const { return m_confirmationsXml; }

private:
    QMutex m_contextMutex;
    std::unique_ptr<OVManagedObjectContext> m_context;
    QList<DocumentVersion *> m_versions;
    OVXMLElement m_confirmationsXml;
    std::unique_ptr<OVSOAPConnection> m_ovSOAPConnection;
};

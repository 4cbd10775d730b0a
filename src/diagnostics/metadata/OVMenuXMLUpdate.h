#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

#include "network/OVConnectionDelegate.h"
#include "platform/foundation/OVError.h"

#include <memory>

class OVMenuXMLUpdate;

class OVMenuXMLUpdateDelegate
{
public:
    virtual ~OVMenuXMLUpdateDelegate() = default;
    virtual void didFinishMenuXMLUpdate(OVMenuXMLUpdate *, const std::optional<OVError> &) {}
};

class OVSOAPConnection;

// Fetches the menu XML from the first-generation server with one SOAP request and replaces the
// stored file only when the answer differs from it and is well-formed, keeping a backup of the
// old file. One updater serves one fetch.
//
// The asynchronous fetch (updateMenuXML) is started and stopped on one thread with an event
// loop (the GUI thread as a rule); its answer is handled and the delegate told on that thread.
// It backs the stored file up when it starts, so that stop() puts back exactly the file that was
// there before, never an older backup; a late answer after stop() is ignored. The new file is
// written beside the old one and moved over it, so a cut leaves the old file whole.
class OVMenuXMLUpdate : public OVConnectionDelegate
{
public:
    OVMenuXMLUpdate();
    ~OVMenuXMLUpdate() override;

    OVMenuXMLUpdateDelegate *delegate() const { return m_delegate; }
    void setDelegate(OVMenuXMLUpdateDelegate *delegate) { m_delegate = delegate; }

    // Blocks until the answer is in and handled; never on the GUI thread (the error tells).
    void updateMenuXMLSynchronously();
    const std::optional<OVError> &error() const { return m_error; }
    // A new update run to its end on this thread (not the GUI thread); its error, if any.
    static std::optional<OVError> runSynchronously();

    // Starts the request and returns; the answer arrives through ovConnectionDidFinished.
    void updateMenuXML();
    // Cancels a running request and restores the file backed up when it started.
    void stop();
    bool isStopping() const { return m_isStopping; }
    bool isRunning() const { return m_connection != nullptr; }
    void ovConnectionDidFinished(OVConnection *connection) override;

    // Handles a received answer: stores it (envelope and all) when it should replace the file.
    void menuXMLDidLoad(const QByteArray &data);
    // False for the stored bytes themselves and for data that is not well-formed XML.
    bool shouldProceedMenuXMLData(const QByteArray &data) const;
    // MD5 of the stored file; none without a file.
    static std::optional<QString> menuXMLHash();

private:
    OVMenuXMLUpdateDelegate *m_delegate = nullptr;
    std::optional<OVError> m_error;
    std::unique_ptr<OVSOAPConnection> m_connection;
    bool m_isStopping = false;
    bool m_backedUp = false;
};

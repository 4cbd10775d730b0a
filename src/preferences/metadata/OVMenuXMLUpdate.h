#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

#include "platform/foundation/OVError.h"

class OVMenuXMLUpdate;

class OVMenuXMLUpdateDelegate
{
public:
    virtual ~OVMenuXMLUpdateDelegate() = default;
    virtual void didFinishMenuXMLUpdate(OVMenuXMLUpdate *, const std::optional<OVError> &) {}
};

// Fetches the menu XML from the first-generation server with one SOAP request and replaces the
// stored file only when the answer differs from it and is well-formed, keeping a backup of the
// old file. One updater serves one fetch.
class OVMenuXMLUpdate
{
public:
    OVMenuXMLUpdate() = default;

    OVMenuXMLUpdateDelegate *delegate() const { return m_delegate; }
    void setDelegate(OVMenuXMLUpdateDelegate *delegate) { m_delegate = delegate; }

    // Blocks until the answer is in and handled; never on the GUI thread (the error tells).
    void updateMenuXMLSynchronously();
    const std::optional<OVError> &error() const { return m_error; }

    // Handles a received answer: stores it (envelope and all) when it should replace the file.
    void menuXMLDidLoad(const QByteArray &data);
    // False for the stored bytes themselves and for data that is not well-formed XML.
    bool shouldProceedMenuXMLData(const QByteArray &data) const;
    // MD5 of the stored file; none without a file.
    static std::optional<QString> menuXMLHash();

private:
    OVMenuXMLUpdateDelegate *m_delegate = nullptr;
    std::optional<OVError> m_error;
};

#pragma once

#include "platform/foundation/OVError.h"
#include "platform/xml/OVXMLDocument.h"

#include <QList>
#include <QPointer>
#include <memory>
#include <optional>

class BriefingDescription;
class OVManagedObjectContext;
class OVRequestManager;
class OVXMLElement;

class OVBriefingHistoryFetchManagerDelegate
{
public:
    virtual ~OVBriefingHistoryFetchManagerDelegate() = default;
    virtual void didFinishFetchingBriefingHistoryWithError(const std::optional<OVError> &error) = 0;
};

// Asks the first-generation briefing service for the history of every open flight (not hidden,
// not archived, finalised or closed, without imported versions): GetBriefingHistory lists every
// package version the server holds, GetBriefing names the flight's master user. Each version
// becomes (or updates) one Briefing of the flight; versions the device does not hold are stored
// Archived without a package. The requests run one after another; answers are read on the
// main thread in the given context. The delegate hears the end once, on the main thread, with
// the last error of a history request (a GetBriefing failure is not reported).
class OVBriefingHistoryFetchManager
{
public:
    explicit OVBriefingHistoryFetchManager(OVManagedObjectContext *context);
    ~OVBriefingHistoryFetchManager();

    OVBriefingHistoryFetchManagerDelegate *delegate() const { return m_delegate; }
    void setDelegate(OVBriefingHistoryFetchManagerDelegate *delegate) { m_delegate = delegate; }
    std::optional<OVError> error() const { return m_error; }

    void fetchBriefingsHistory();
    // The fetch ends (and tells the delegate) without sending further requests.
    void cancel();

    QList<BriefingDescription *> briefingDescriptionsToFetch() const;

    // Reading the answers; public for tests.
    static void readBriefingFiles(BriefingDescription *description, const OVXMLDocument &document);
    static void readBriefingFile(BriefingDescription *description, const OVXMLElement &element, const QString &status);
    static void selectCurrentBriefing(BriefingDescription *description);
    static void readMasterUser(BriefingDescription *description, const OVXMLDocument &document);

private:
    void finish();

    QPointer<OVManagedObjectContext> m_context;
    OVBriefingHistoryFetchManagerDelegate *m_delegate = nullptr;
    std::shared_ptr<OVRequestManager> m_requestManager;
    std::optional<OVError> m_error;
    std::shared_ptr<bool> m_alive;
    int m_pending = 0;
    bool m_finished = false;
};

#pragma once

#include "network/OVConnectionDelegate.h"
#include "platform/foundation/OVError.h"
#include "platform/store/OVManagedObjectContext.h"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <memory>
#include <optional>

class OVSOAPConnection;
class LinkListItem;
class OVXMLNode;

// One link as the first-generation answer gives it; texts empty and flags false until read.
struct XMLWebLinkItem
{
    QString tdisplayName;
    QString tlinkEntry;
    QString tlinkCategory;
    QString tlinkEntryID;
    QString tlinkComment;
    QString topenIn;
    bool tHomeTab = false;
    QString tHomeTabURL;
    bool tAutoLogon = false;
    bool tAutoSynch = false;
};

// Told on the main thread when a download has been handled (stored or refused).
class WebLinkDownloaderDelegate
{
public:
    virtual ~WebLinkDownloaderDelegate() = default;
    virtual void webLinkDidLoad() = 0;
};

// The first-generation web-link download: asks the management service for "GetWebLinks", reads
// every child element of each "Weblinks" element as one link (element names in any letter case),
// stores each as a LinkListItem by its LinkEntryID, deletes the stored links the answer no longer
// names (links without an id stay) and titles the Web-Interface tab after the link marked as home
// tab while it reads.
//
// An answer that is not XML or holds no "Weblinks" element (a fault, an HTML page) is refused:
// readError() says so and the links and the tab title stay as they were. An empty "Weblinks"
// element empties the list.
//
// The answer is handled on the queue of managedObjectContext (set before startDownload, not
// owned); the delegate hears of the end on the main thread.
class WebLinkDownloader : public QObject, public OVConnectionDelegate
{
    Q_OBJECT
public:
    explicit WebLinkDownloader(QObject *parent = nullptr);
    ~WebLinkDownloader() override;

    WebLinkDownloaderDelegate *delegate() const { return m_delegate; }
    void setDelegate(WebLinkDownloaderDelegate *delegate) { m_delegate = delegate; }
    OVManagedObjectContext *managedObjectContext() const { return m_context; }
    void setManagedObjectContext(OVManagedObjectContext *context) { m_context = context; }

    // Sends "GetWebLinks" (or "GetWebLinks_Tenant") at once; a request that cannot be formed ends
    // the download at once with an error.
    void startDownload();
    void cancelDownload();
    void ovConnectionDidFinished(OVConnection *connection) override;

    // The connection's error of the last download (transport, HTTP or the service's fault).
    const std::optional<OVError> &connectionError() const { return m_connectionError; }
    // Why the last answer was refused; none when it was stored.
    const std::optional<OVError> &readError() const { return m_readError; }

    // ---- On the queue of the context
    // Brings the stored links in line with the answer; false (nothing changed) for an answer that
    // is no link list.
    bool handleData(const QByteArray &data);
    void addWebLinkItem(const XMLWebLinkItem &item);
    void deleteWebLinkItenWithLinkEntryID(const QString &linkEntryID);
    // Titles the tab on the main thread (queued).
    static void changeTabTitle(const QString &title);
    // Re-sends itself to the main thread when called elsewhere; tells the delegate there.
    void finilizeDownload();

private:
    void saveContext();
    LinkListItem *storedLink(const QString &linkEntryID) const;

    WebLinkDownloaderDelegate *m_delegate = nullptr;
    QPointer<OVManagedObjectContext> m_context;
    std::unique_ptr<OVSOAPConnection> m_ovSOAPConnection;
    std::optional<OVError> m_connectionError;
    std::optional<OVError> m_readError;
    QStringList m_linksInstalled;
    QStringList m_linksToInstall;
    // While an answer is read: the stored links by id (the first of each), so that a list of
    // thousands is not one fetch per link.
    QHash<QString, LinkListItem *> m_storedByID;
    bool m_readingAnswer = false;
};

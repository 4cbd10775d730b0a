/*
 * Fetches the first-generation server's link list over one SOAP connection and merges it into the
 * given context. startDownload() opens the connection, ovConnectionDidFinished() queues the
 * reading on the context, and handleData() updates or inserts the listed links before it deletes
 * the stored ones the answer does not name. Success and failure both end in finilizeDownload(),
 * which calls the delegate on the main thread; the delegate then asks for the connection or read
 * error. Delegate and context must be set before the start.
 */
#include "weblinks/WebLinkDownloader.h"

#include "core/OVLocalized.h"
#include "model/CoreDataHelper.h"
#include "model/LinkListItem.h"
#include "model/OVPersistency.h"
#include "network/OVRequestBuilder.h"
#include "network/OVSOAPConnection.h"
#include "platform/foundation/OVDispatch.h"
#include "platform/foundation/OVSeams.h"
#include "platform/logging/OVLog.h"
#include "platform/store/OVManagedObjectContext.h"
#include "platform/xml/OVXMLDocument.h"
#include "platform/xml/OVXMLElement.h"
#include "platform/xml/OVXMLNode.h"
#include "weblinks/OVWeblinksHooks.h"

namespace {

// Names inside the list match in any letter case; the list element itself is found by XPath and
// must be spelled "Weblinks".
bool webLinkNameIs(const QString &name, const char *expected)
{
    return name.compare(QLatin1String(expected), Qt::CaseInsensitive) == 0;
}

OVError webLinkNotAListError()
{
    return OVError(QStringLiteral("Orvanta"), -1, OVLocalizedString("The server's answer holds no web links."));
}

} // namespace

WebLinkDownloader::WebLinkDownloader(QObject *parent) : QObject(parent) {}

WebLinkDownloader::~WebLinkDownloader()
{
    // Cancelling comes first, so that no further answer can queue a reading behind the wait below.
    cancelDownload();
    // A reading of the links still on the context's queue uses this downloader: it ends first.
    if (m_context)
        m_context->performBlockAndWait([] {});
}

void WebLinkDownloader::startDownload()
{
    m_connectionError.reset();
    m_readError.reset();
    m_ovSOAPConnection = OVSOAPConnection::connectionWithRequest(OVRequestBuilder().getWebLinksRequest(), this);
    // Without a connection no callback would ever come, so the download is ended here and the
    // delegate still gets its call.
    if (!m_ovSOAPConnection) {
        m_connectionError = OVError(QStringLiteral("Orvanta"), -1, OVLocalizedString("failed to synch weblinks"));
        finilizeDownload();
    }
}

void WebLinkDownloader::cancelDownload()
{
    if (!m_ovSOAPConnection)
        return;
    // The delegate is removed before the cancel, so the cancelled connection cannot call back into
    // this downloader.
    m_ovSOAPConnection->setOvConnectionDelegate(nullptr);
    m_ovSOAPConnection->cancel();
    m_ovSOAPConnection.reset();
}

void WebLinkDownloader::ovConnectionDidFinished(OVConnection *connection)
{
    // Ignores a late call from a connection that was cancelled or replaced by a newer start.
    if (!m_ovSOAPConnection || connection != m_ovSOAPConnection.get())
        return;
    const OVConnection::Outcome outcome = OVConnection::releaseFinished(std::move(m_ovSOAPConnection));
    m_connectionError = outcome.error;
    if (outcome.error || !m_context) {
        // The links stay as they are; the synchroniser reports the connection's error.
        m_linksInstalled.clear();
        m_linksToInstall.clear();
        finilizeDownload();
        return;
    }
    QPointer<WebLinkDownloader> guard(this);
    const QByteArray data = outcome.data;
    // The reading runs later on the context's queue, so it takes its own copy of the data and
    // checks that the downloader still exists.
    m_context->performBlock([guard, data] {
        if (!guard)
            return;
        guard->handleData(data);
        guard->finilizeDownload();
    });
}

bool WebLinkDownloader::handleData(const QByteArray &data)
{
    m_linksToInstall.clear();
    m_linksInstalled.clear();
    m_readError.reset();
    OVError parseError;
    const OVXMLDocument document(data, 0, &parseError);
    if (document.isNull()) {
        OVLog::error(QStringLiteral("The web-link answer is not XML: %1").arg(parseError.description()));
        // A parse error without text is replaced by the general one, so the run does not fail with
        // an empty message.
        m_readError = parseError.text().isEmpty() ? webLinkNotAListError() : parseError;
        return false;
    }
    // The list element in any namespace (the answer's envelope gives its own).
    const QList<OVXMLNode> lists = document.nodesForXPath(QStringLiteral("//*[local-name()='Weblinks']"));
    if (lists.isEmpty()) {
        OVLog::error(QStringLiteral("The web-link answer holds no list: the stored links are kept"));
        m_readError = webLinkNotAListError();
        return false;
    }
    m_storedByID.clear();
    for (LinkListItem *stored : CoreDataHelper::allWebLinksInContext(m_context)) {
        // When stored links share an id, the first one represents it during the reading.
        if (!m_storedByID.contains(stored->linkEntryID()))
            m_storedByID.insert(stored->linkEntryID(), stored);
        // Links without an id are not entered here, so the deletion at the end never picks them.
        if (!stored->linkEntryID().isEmpty())
            m_linksInstalled << stored->linkEntryID();
    }
    // From here on storedLink() answers from the map instead of fetching, and new links are added
    // to it. An id the answer names twice therefore updates one link and does not insert two.
    m_readingAnswer = true;
    for (const OVXMLNode &list : lists) {
        for (const OVXMLNode &node : list.children()) {
            if (!node.isElement())
                continue;
            XMLWebLinkItem item;
            // The title is an attribute and is read before the children, because HomeTab passes it
            // on as the tab's title.
            if (webLinkNameIs(node.localName(), "WebLink"))
                item.tdisplayName = node.toElement().attributeValue(QStringLiteral("Title"));
            for (const OVXMLNode &child : node.children()) {
                if (!child.isElement())
                    continue;
                const QString name = child.localName();
                const QString value = child.stringValue();
                if (webLinkNameIs(name, "LinkURL")) {
                    item.tlinkEntry = value;
                } else if (webLinkNameIs(name, "LinkCategory")) {
                    item.tlinkCategory = value;
                } else if (webLinkNameIs(name, "LinkComment")) {
                    item.tlinkComment = value;
                } else if (webLinkNameIs(name, "OpenIn")) {
                    item.topenIn = value;
                } else if (webLinkNameIs(name, "LinkEntryID")) {
                    item.tlinkEntryID = value;
                    m_linksToInstall << value;
                } else if (webLinkNameIs(name, "HomeTab")) {
                    // The comparison is exact: "True" sets the flag, while "true" or "1" leaves it
                    // false. AutoSignOn and AutoSynch follow the same rule.
                    item.tHomeTab = value == QLatin1String("True");
                    if (item.tHomeTab) {
                        changeTabTitle(item.tdisplayName);
                        // Takes the address read so far, which relies on LinkURL standing before
                        // HomeTab in the answer.
                        item.tHomeTabURL = item.tlinkEntry;
                    } else {
                        changeTabTitle(OVLocalizedString("Web-Interface"));
                        item.tHomeTabURL.clear();
                    }
                } else if (webLinkNameIs(name, "AutoSignOn")) {
                    item.tAutoLogon = value == QLatin1String("True");
                } else if (webLinkNameIs(name, "AutoSynch")) {
                    item.tAutoSynch = value == QLatin1String("True");
                }
            }
            addWebLinkItem(item);
        }
    }
    saveContext();
    // What stays in m_linksInstalled is what the server dropped. With A, B and C stored and B and
    // D in the answer, B is updated, D is inserted, and A and C remain to be deleted.
    for (const QString &named : std::as_const(m_linksToInstall))
        m_linksInstalled.removeAll(named);
    for (const QString &gone : std::as_const(m_linksInstalled)) {
        OVLog::info(QStringLiteral("weblinks to delete:%1").arg(gone));
        deleteWebLinkItenWithLinkEntryID(gone);
    }
    saveContext();
    m_linksInstalled.clear();
    // Lookups go back to fetching before the map is emptied; its plain pointers are only meant for
    // the length of one reading.
    m_readingAnswer = false;
    m_storedByID.clear();
    return true;
}

void WebLinkDownloader::addWebLinkItem(const XMLWebLinkItem &item)
{
    LinkListItem *link = storedLink(item.tlinkEntryID);
    if (!link) {
        // A link of the first generation carries no ovUIID (the store gives every new item one).
        link = dynamic_cast<LinkListItem *>(m_context->insertNewObjectForEntityForName(LinkListItem::entityName()));
        if (!link)
            return;
        link->setOvUIID(QString());
        if (m_readingAnswer)
            m_storedByID.insert(item.tlinkEntryID, link);
    }
    // Every field is written for stored links too, so a value that the answer no longer carries is
    // cleared and not left at its old state.
    link->setDisplayName(item.tdisplayName);
    link->setLinkEntry(item.tlinkEntry);
    link->setState(item.tlinkCategory);
    link->setLinkEntryID(item.tlinkEntryID);
    link->setLinkComment(item.tlinkComment);
    link->setOpenIn(item.topenIn);
    // A link that is no longer the home tab loses its URL here, because that URL is what marks the
    // home link when the tab is titled.
    link->setHomeTabURL(item.tHomeTab ? item.tHomeTabURL : QString());
    link->setAutoLogon(QVariant(item.tAutoLogon ? 1 : 0));
    link->setAutoSynch(QVariant(item.tAutoSynch ? 1 : 0));
}

void WebLinkDownloader::deleteWebLinkItenWithLinkEntryID(const QString &linkEntryID)
{
    if (LinkListItem *link = storedLink(linkEntryID)) {
        // Removed from the map first, so that no later lookup in this reading returns a deleted
        // object.
        m_storedByID.remove(linkEntryID);
        m_context->deleteObject(link);
    }
}

LinkListItem *WebLinkDownloader::storedLink(const QString &linkEntryID) const
{
    if (m_readingAnswer)
        return m_storedByID.value(linkEntryID);
    const QList<LinkListItem *> found = CoreDataHelper::weblinkWithID(linkEntryID, m_context);
    return found.isEmpty() ? nullptr : found.first();
}

void WebLinkDownloader::changeTabTitle(const QString &title)
{
    // The answer is read on the context's queue, while the title hook belongs to the main thread.
    OVDispatch::async([title] {
        if (const auto &setTitle = OVWeblinksHooks::shared().setWebTabTitle; OVSeams::filled(setTitle, "OVWeblinksHooks::setWebTabTitle"))
            setTitle(title);
    });
}

void WebLinkDownloader::finilizeDownload()
{
    // A reading ends on the context's queue, so the call repeats itself on the main thread; if the
    // downloader is gone by then, the delegate is not called.
    if (!OVDispatch::isMainThread()) {
        QPointer<WebLinkDownloader> guard(this);
        OVDispatch::async([guard] {
            if (guard)
                guard->finilizeDownload();
        });
        return;
    }
    if (m_delegate)
        m_delegate->webLinkDidLoad();
}

void WebLinkDownloader::saveContext()
{
    // A failed save is logged and left for the finish's save of the main context.
    if (!m_context || !m_context->hasChanges())
        return;
    OVError error;
    // A child context is saved through OVPersistency; a context without a parent saves itself.
    const bool saved = m_context->parentContext() ? OVPersistency::sharedPersistency()->saveChildContext(m_context, &error)
                                                  : m_context->save(&error);
    if (!saved)
        OVLog::error(QStringLiteral("Saving the web links failed: %1").arg(error.description()));
}

/*
 * Keeps the news page in step with the stored news. The central path is updateNews(), which writes
 * the news document inside the managed object context and calls load() only when the text changed
 * or no page stands yet. The screen's opening, the end of a synchronizer run and a login through
 * resetNews() all lead into it. The flag m_pageLoadedOrLoading ties these together: load() sets
 * it, while resetNews() and a failed navigation clear it. Once a page has finished, its language
 * and background colour are applied, and links to outside pages are turned away from the view.
 */
#include "news/screens/OVNewsViewController.h"

#include "core/OVPathUtilities.h"
#include "model/CoreDataHelper.h"
#include "model/OVNews.h"
#include "model/OVPersistency.h"
#include "module/OVSyncState.h"
#include "module/OVSynchronizeModule.h"
#include "network/OVSessionCredentials.h"
#include "news/OVNewsPageDocument.h"
#include "platform/foundation/OVNotificationCenter.h"
#include "platform/foundation/OVSeams.h"
#include "platform/logging/OVLog.h"
#include "platform/store/OVManagedObjectContext.h"
#include "ui/OVThemeManager.h"
#include "ui/OVUITheme.h"
#include "webforms/bridge/OVWebBridgeHooks.h"

#include <QFile>
#include <QLocale>
#include <QPointer>

OVNewsViewController::OVNewsViewController(OVSynchronizeModule *newsSynchronizer, QWidget *parent)
    : OVWebFormViewController(parent), m_homeSynchronize(newsSynchronizer)
{
    setObjectName(QStringLiteral("newsViewController"));
}

OVNewsViewController::~OVNewsViewController() = default;

QString OVNewsViewController::pageLanguage(const QString &languageCode)
{
    return languageCode.contains(QLatin1String("de")) ? QStringLiteral("de") : QStringLiteral("en");
}

void OVNewsViewController::viewDidLoad()
{
    OVWebFormViewController::viewDidLoad();
    // The page and base folder must be set before updateNews(), because load() returns without
    // doing anything while the URL is invalid.
    setUrl(QUrl::fromLocalFile(OVNewsPageDocument::pagePath()));
    setBaseFolderURL(QUrl::fromLocalFile(OVPathUtilities::orvantaNewstickerFolderPath()));
    updateNews();
    if (m_homeSynchronize) {
        m_lastSyncState = m_homeSynchronize->syncState();
        connect(m_homeSynchronize, &OVSynchronizeModule::syncStateChanged, this, [this](int oldState, int newState) {
            // Changes may come from any thread; the page is rewritten on this one.
            if (oldState == OVSyncStateSynchronizing && newState != OVSyncStateSynchronizing)
                updateNews();
        }, Qt::QueuedConnection);
    }
    OVNotificationCenter *center = OVNotificationCenter::defaultCenter();
    // A logout loads the page again directly, without rewriting the document or consulting
    // m_pageLoadedOrLoading.
    center->addObserver(this, OVSessionCredentials::userDidLogoutNotification(), [this](const OVNotification &) {
        if (url().isValid())
            loadWithUrl(url());
    });
    center->addObserver(this, OVSessionCredentials::userDidLoginNotification(), [this](const OVNotification &) {
        if (OVManagedObjectContext *context = OVPersistency::sharedPersistency()->managedObjectContext())
            CoreDataHelper::deleteAllObjectsForEntity(OVNews::entityName(), context);
        resetNews();
    });
}

void OVNewsViewController::load()
{
    if (!url().isValid())
        return;
    // Set before the load starts, so that a failure reported while loading can still clear it in
    // didFailNavigation().
    m_pageLoadedOrLoading = true;
    loadWithUrl(url());
}

void OVNewsViewController::updateNews()
{
    OVManagedObjectContext *context = OVPersistency::sharedPersistency()->managedObjectContext();
    if (!context)
        return;
    // The block may run after the screen is gone, so it holds a guarded pointer and tests it
    // before touching any member.
    QPointer<OVNewsViewController> self = this;
    context->performBlock([self, context] {
        if (!self)
            return;
        bool changed = false;
        OVNewsPageDocument::writeNewsDocument(context, &changed);
        // The page already shows this document (or is loading it): a new load would only cover
        // the page and fade the same news in again.
        if (!changed && self->m_pageLoadedOrLoading)
            return;
        self->load();
    });
}

void OVNewsViewController::resetNews()
{
    QFile::remove(OVNewsPageDocument::documentPath());
    // Cleared so that updateNews() loads the page even if the rewritten document turns out to be
    // unchanged.
    m_pageLoadedOrLoading = false;
    if (OVManagedObjectContext *context = OVPersistency::sharedPersistency()->managedObjectContext())
        CoreDataHelper::deleteAllObjectsForEntity(OVNews::entityName(), context);
    OVPersistency::sharedPersistency()->saveContext();
    updateNews();
}

void OVNewsViewController::didFinishNavigation()
{
    OVWebFormViewController::didFinishNavigation();
    // Language and colour are applied here because setLanguage is a function of the page itself,
    // and a new load starts without either.
    updateLanguage();
    customizeAppearance();
}

void OVNewsViewController::didFailNavigation()
{
    OVWebFormViewController::didFailNavigation();
    // The next update loads the page again, changed or not.
    m_pageLoadedOrLoading = false;
}

void OVNewsViewController::updateLanguage()
{
    // The part of the locale name before the underscore decides: "de_AT" gives "de" and so German,
    // "fr_FR" gives "fr" and so English. The typeof test keeps a page without setLanguage from
    // raising a script error.
    if (OVWebView *view = webView())
        view->evaluateJavaScript(QStringLiteral("if (typeof setLanguage === 'function') setLanguage('%1');")
                                     .arg(pageLanguage(QLocale().name().section(QLatin1Char('_'), 0, 0))));
}

bool OVNewsViewController::decidePolicyForNavigationAction(const OVWebNavigationAction &action)
{
    // The base class decides first, and its refusal is final; the rules below can only narrow what
    // it lets through.
    if (!OVWebFormViewController::decidePolicyForNavigationAction(action))
        return false;
    if (!action.url.isValid() || action.url.isEmpty() || action.url.isLocalFile())
        return true;
    // Embedded frames load their content in place; what follows concerns the main frame alone,
    // which would otherwise lose the news page.
    if (!action.isMainFrame)
        return true;
    // An outside page opens outside the app; only web addresses are handed on.
    const QString scheme = action.url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https")) {
        if (const auto &open = OVWebBridgeHooks::shared().openExternalURL; OVSeams::filled(open, "OVWebBridgeHooks::openExternalURL"))
            open(action.url);
    } else {
        OVLog::warning(QStringLiteral("News page: refused to open %1").arg(action.url.toDisplayString()));
    }
    // Refused in the view whether or not the address was handed on, so the news page stays where
    // it is.
    return false;
}

void OVNewsViewController::customizeAppearance()
{
    OVWebFormViewController::customizeAppearance();
    OVUITheme *theme = OVThemeManager::sharedThemeManager()->currentTheme();
    if (!theme || !webView())
        return;
    // A theme without this colour leaves the background that the base class set.
    const QColor background = theme->colorForName(QStringLiteral("newsTickerBackgroundColor"));
    if (background.isValid())
        webView()->setBackgroundColor(background);
}

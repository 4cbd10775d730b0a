/*
 * Routes a URL to the favourites, the environment settings, the configuration dialog or an app
 * module, and turns a failure of any of them into one alert. openURL() picks the route; both
 * module routes share moduleForLink(), which may build a module's tab before asking it. A
 * configuration link runs in two stages: it is checked and worked out into a ConfigurationChange
 * at once, while the preferences are written later, from the confirmation's callback. If the
 * change would move a signed-in session, the installed sign-out has to finish before that.
 */
#include "appcore/OVAppURLHandler.h"

#include "appcore/OVModuleManager.h"
#include "core/OVAlertPresenter.h"
#include "core/OVAppCoreServices.h"
#include "core/OVLocalized.h"
#include "core/OVUtilities.h"
#include "model/CoreDataHelper.h"
#include "model/Favorite.h"
#include "model/OVPersistency.h"
#include "module/OVModule.h"
#include "module/OVModuleFavoritesHandlerProtocol.h"
#include "module/OVModuleURLHandler.h"
#include "platform/foundation/OVSeams.h"
#include "platform/logging/OVLog.h"
#include "preferences/OVPreferences.h"
#include "sync/OVEnvironmentVars.h"

#include <QCoreApplication>

namespace {

// The scheme alone is not enough: "https:/path" names no host, and a server setting needs one.
bool isWebURL(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("https") || scheme == QLatin1String("http")) && !url.host().isEmpty();
}

// Line feeds and tabs belong to this category too. summary() gives each setting a line of its own,
// so a line feed inside a value would look like a further setting in the confirmation.
bool hasControlCharacters(const QString &text)
{
    for (const QChar c : text)
        if (c.category() == QChar::Other_Control)
            return true;
    return false;
}

OVError configurationError(const QString &text)
{
    return OVUtilities::errorWithTitle(OVLocalizedString("Error"), text);
}

// What a configuration link will change, worked out before anything is changed.
struct ConfigurationChange
{
    // An unset member means that the link says nothing of the setting and the stored one stays,
    // which is not the same as a member set to false.
    std::optional<QString> keycloakBaseURL;
    std::optional<bool> isTesting;
    std::optional<QString> clientID;
    std::optional<bool> isOAuthEnabled;
    std::optional<QString> defaultServerUrl;
    std::optional<QString> tenant;

    // Writes the set members one after another. It does not look at the session itself: both
    // callers first make sure that no signed-in session would be moved by it.
    void apply() const
    {
        OVPreferences *preferences = OVPreferences::sharedInstance();
        if (keycloakBaseURL)
            preferences->setKeycloakBaseURL(*keycloakBaseURL);
        if (isTesting)
            preferences->setIsTesting(*isTesting);
        if (clientID)
            preferences->setOAuthClientID(*clientID);
        if (isOAuthEnabled)
            preferences->setIsOAuthEnabled(*isOAuthEnabled);
        if (tenant)
            preferences->setTenant(*tenant);
        if (defaultServerUrl)
            preferences->setDefaultServerUrl(*defaultServerUrl);
    }

    // Whether the change moves the session to another server, tenant, environment or login.
    bool changesSession() const
    {
        // Compares with the preferences as they are now, so the answer can differ between the
        // question and the user's reply. A link that repeats the stored values gives false and
        // costs nobody the session, while one without "forceopenid" counts as a change wherever
        // single sign-on is on.
        OVPreferences *preferences = OVPreferences::sharedInstance();
        return (keycloakBaseURL && *keycloakBaseURL != preferences->keycloakBaseURL())
            || (isTesting && *isTesting != preferences->isTesting()) || (clientID && *clientID != preferences->oAuthClientID())
            || (isOAuthEnabled && *isOAuthEnabled != preferences->isOAuthEnabled())
            || (tenant && *tenant != preferences->tenant())
            || (defaultServerUrl && *defaultServerUrl != preferences->defaultServerUrl());
    }

    QString summary() const
    {
        OVPreferences *preferences = OVPreferences::sharedInstance();
        QStringList lines;
        // The server line is there for every link, with the stored server when the link names
        // none; the others appear only for what the link sets.
        lines << OVLocalizedString("Server: ") + defaultServerUrl.value_or(preferences->defaultServerUrl());
        if (tenant)
            lines << OVLocalizedString("Tenant: ") + *tenant;
        if (keycloakBaseURL)
            lines << OVLocalizedString("Identity provider: ") + *keycloakBaseURL;
        if (clientID)
            lines << OVLocalizedString("Client id: ") + *clientID;
        if (isTesting)
            lines << OVLocalizedString("Environment: ") + (*isTesting ? OVLocalizedString("Test") : OVLocalizedString("Production"));
        if (isOAuthEnabled)
            lines << OVLocalizedString("Single sign-on: ") + (*isOAuthEnabled ? OVLocalizedString("On") : OVLocalizedString("Off"));
        return lines.join(QLatin1Char('\n'));
    }
};

// A function-local static exists from its first use on, so installing the sign-out does not depend
// on the order in which globals are set up. The reference lets the setter and the confirmation
// work on the same function.
OVAppURLHandler::SignOut &appURLSignOut()
{
    static OVAppURLHandler::SignOut signOut;
    return signOut;
}

bool appURLSignedIn()
{
    return !OVPreferences::sharedInstance()->signedInUser().isEmpty();
}

}

void OVAppURLHandler::setSignOut(SignOut signOut)
{
    appURLSignOut() = std::move(signOut);
}

OV_SEAM(OVAppURLHandler::setSignOut, appURLSignOut(), OVAppURLHandler::setSignOut({}));

QString OVAppURLHandler::resourceOfURL(const QUrl &url)
{
    const QString host = url.host(QUrl::FullyDecoded);
    const QString path = url.path(QUrl::FullyDecoded);
    // The host "Documentation" and the path "/Viewer" give "documentation/viewer". Without a host
    // the path may lack its leading slash, which is then added: "orvanta:Config" gives "/config".
    QString resource = host;
    if (!path.isEmpty())
        resource += path.startsWith(QLatin1Char('/')) ? path : QLatin1Char('/') + path;
    return resource.toLower();
}

QVariantMap OVAppURLHandler::parseQueryString(const QString &query)
{
    QVariantMap dictionary;
    if (query.isEmpty())
        return dictionary;
    // The query is split while still encoded, so "name=a%26b" stays one item with the value "a&b";
    // decoding first would cut it in two. An equals sign inside a value has to arrive as %3D for
    // the same reason, and a plus sign stays a plus.
    const QStringList items = query.split(QLatin1Char('&'));
    for (const QString &item : items) {
        const QStringList parts = item.split(QLatin1Char('='));
        if (parts.size() < 2)
            continue;
        // The routes look their keys up in lower case, "openmodule" for one, and rely on this step
        // to find them.
        const QString key = QUrl::fromPercentEncoding(parts.at(0).toUtf8()).toLower();
        const QString value = QUrl::fromPercentEncoding(parts.at(1).toUtf8());
        dictionary.insert(key, value);
    }
    return dictionary;
}

// Two outcomes are kept apart: result says whether a route took the URL, routeError whether the
// user gets an alert. Both can be set, as when a module takes a file but reports an error about
// it.
bool OVAppURLHandler::openURL(const QUrl &url, const QVariantMap &options, OVError *error)
{
    const QString notFound = OVLocalizedString("Could not find resource:");
    std::optional<OVError> routeError;
    bool result = false;

    if (url.scheme().toLower().startsWith(QLatin1String("orvanta"))) {
        m_resourceString = resourceOfURL(url);
        const QVariantMap query = parseQueryString(url.query(QUrl::FullyEncoded));
        // The order of the tests decides: "environment/config" goes to the environment route
        // although it contains "config".
        if (m_resourceString == QLatin1String("favorites")) {
            // A link to a favourite that opens nothing was not handled: the caller hears so, and
            // the crew sees why, as for any other link that finds nothing.
            if (openFavoriteWithUUID(query.value(QStringLiteral("ovuuid")).toString()))
                return true;
            routeError = OVUtilities::errorWithTitle(OVLocalizedString("Error"), notFound);
        } else if (m_resourceString.startsWith(QLatin1String("environment"))) {
            OVError environmentError;
            if (OVEnvironmentVars::openResource(m_resourceString, query, &environmentError))
                return true;
            // Set whatever the error holds, so a refused environment link still reaches the alert.
            routeError = environmentError;
        } else {
            OVError out;
            const bool taken = m_resourceString.contains(QLatin1String("config"))
                ? configureURLWithDeeplinkResource(m_resourceString, query, &out)
                : makeModulesOpenResource(m_resourceString, query, &out);
            result = taken;
            // A refused configuration link keeps its own reason; otherwise a route that took
            // nothing is reported as a resource that was not found.
            if (!out.domain().isEmpty())
                routeError = out;
            else if (!taken)
                routeError = OVUtilities::errorWithTitle(OVLocalizedString("Error"), notFound);
        }
    } else if (url.isLocalFile()) {
        OVError out;
        if (makeModulesOpenFileURL(url, options, &out)) {
            result = true;
            if (!out.domain().isEmpty())
                routeError = out;
        } else {
            routeError = OVUtilities::errorWithTitle(OVLocalizedString("Error"), notFound);
        }
    } else {
        // Other schemes come back without an alert, a log entry or a filled error, which leaves
        // the caller free to try elsewhere.
        return false;
    }

    if (routeError) {
        if (error)
            *error = *routeError;
        OVLog::info(QStringLiteral("URL not opened: ") + routeError->text());
        // The two-argument arg() fills both places in one pass, so a "%2" inside the error text is
        // not taken for a placeholder, as it would be with chained calls.
        OVAlertPresenter::presentAlert(OVLocalizedString("Error"), QStringLiteral("%1 \n %2").arg(routeError->text(),
                                                                                          url.toDisplayString()));
    }
    return result;
}

bool OVAppURLHandler::openFavoriteWithUUID(const QString &ovUUID)
{
    // An empty UUID, as from a link without "ovuuid", does not reach the store and ends like an
    // unknown one.
    OVManagedObjectContext *context = ovUUID.isEmpty() ? nullptr : OVPersistency::sharedPersistency()->managedObjectContext();
    Favorite *favorite = context ? CoreDataHelper::favoriteWithOvUUID(ovUUID, context) : nullptr;
    if (!favorite) {
        OVLog::info(QStringLiteral("Favourite link: no favourite with ovUUID \"%1\"").arg(ovUUID));
        return false;
    }
    OVModule *module = OVModuleManager::sharedModuleManager()->moduleForFavorite(favorite);
    OVModuleFavoritesHandlerProtocol *handler = module ? module->moduleFavoritesHandler() : nullptr;
    // The handler is tested first: it is null whenever the module is, so isEnabled() is only
    // called on an existing module.
    if (!handler || !module->isEnabled()) {
        OVLog::info(QStringLiteral("Favourite link: no enabled module opens the favourite \"%1\"").arg(ovUUID));
        return false;
    }
    // The module's root screen, which its handler opens the favourite in, exists from here on.
    OVModuleManager::sharedModuleManager()->buildTabOfModule(module, OVModuleManager::ModuleTabNeed::rootScreen);
    // Bringing the tab forward is optional: without the service the favourite is still opened and
    // the answer is still true.
    if (const auto &switchTab = OVAppCoreServices::current().switchToModuleTab; OVSeams::filled(switchTab, "OVAppCoreServices::switchToModuleTab"))
        switchTab(module);
    handler->openFavorite(favorite);
    return true;
}

bool OVAppURLHandler::makeModulesOpenResource(const QString &resource, const QVariantMap &queryDictionary, OVError *error)
{
    OVModule *module = moduleForLink([&resource](OVModuleURLHandler *handler) { return handler->canOpenResource(resource); });
    if (!module)
        return false;
    // Only the word "false", in any case, keeps the current tab; a missing key or "0" switches.
    // The switch comes before the module is asked to open the link, so a link it then refuses has
    // already changed the tab.
    const QString openModule = queryDictionary.value(QStringLiteral("openmodule")).toString();
    if (openModule.compare(QLatin1String("false"), Qt::CaseInsensitive) != 0) {
        if (const auto &switchTab = OVAppCoreServices::current().switchToModuleTab; OVSeams::filled(switchTab, "OVAppCoreServices::switchToModuleTab"))
            switchTab(module);
    }
    // A module that refuses the link says why: the link was not taken, whatever asked for it.
    OVError refusal;
    // The refusal is read from the error's domain, so a local error is needed even when the caller
    // passes none. The handler exists here because moduleForLink() has just asked it.
    module->moduleAppURLHandler()->openResource(resource, queryDictionary, &refusal);
    if (refusal.domain().isEmpty())
        return true;
    if (error)
        *error = refusal;
    return false;
}

bool OVAppURLHandler::makeModulesOpenFileURL(const QUrl &url, const QVariantMap &options, OVError *error)
{
    OVModule *module = moduleForLink([&url](OVModuleURLHandler *handler) { return handler->canOpenFileURL(url); });
    if (!module)
        return false;
    // No tab is brought forward for a file. The answer is true once a module has accepted it, even
    // if opening it filled the error; openURL() then shows that error and still returns true.
    module->moduleAppURLHandler()->openFileURL(url, options, error);
    return true;
}

// Asks the modules in the manager's order and stops at the first taker. An existing handler that
// declines costs no tab, but a module without a handler gets its tab built merely to be asked, and
// nothing here undoes that if it declines.
OVModule *OVAppURLHandler::moduleForLink(const std::function<bool(OVModuleURLHandler *)> &takes)
{
    OVModuleManager *manager = OVModuleManager::sharedModuleManager();
    for (OVModule *module : manager->modules()) {
        if (!module->isEnabled())
            continue;
        OVModuleURLHandler *handler = module->moduleAppURLHandler();
        if (handler && !takes(handler))
            continue;
        // The taker opens the link in its root screen; a module whose tab was not built yet may
        // have no handler so far (its root screen is its handler): either way its tab is built
        // first.
        manager->buildTabOfModule(module, handler ? OVModuleManager::ModuleTabNeed::rootScreen
                                                  : OVModuleManager::ModuleTabNeed::linkHandler);
        // Fetched and asked again, since building the tab may have created the handler. A module
        // returned from here therefore has one, and the callers use it without a check.
        handler = module->moduleAppURLHandler();
        if (handler && takes(handler))
            return module;
    }
    return nullptr;
}

// One value that is not accepted refuses the whole link, even beside good ones, because each check
// returns before the confirmation is shown.
bool OVAppURLHandler::configureURLWithDeeplinkResource(const QString &, const QVariantMap &queryDictionary, OVError *error)
{
    static const QStringList keys = {QStringLiteral("authurl"), QStringLiteral("states"), QStringLiteral("clientid"),
                                     QStringLiteral("forceopenid"), QStringLiteral("serverurl")};
    QVariantMap carried;
    for (const QString &key : keys) {
        const QString value = queryDictionary.value(key).toString();
        if (value.isEmpty())
            continue;
        // The limit is inclusive and counts UTF-16 units: a value of 2048 passes, one of 2049 does
        // not.
        if (value.size() > maximumConfigurationValueLength || hasControlCharacters(value))
            return OVError::fail(error, configurationError(OVLocalizedString("Configuration value not accepted: ") + key));
        carried.insert(key, value);
    }
    // False without a filled error, which openURL() reports as a resource that was not found.
    if (carried.isEmpty())
        return false;

    ConfigurationChange change;
    if (carried.contains(QStringLiteral("authurl"))) {
        QUrl url(QUrl::fromPercentEncoding(carried.value(QStringLiteral("authurl")).toString().toUtf8()));
        if (!isWebURL(url))
            return OVError::fail(error, configurationError(OVLocalizedString("Configuration value not accepted: ") + QStringLiteral("authurl")));
        QString path = url.path();
        // The slash is added only where it is missing, so "/auth" and "/auth/" both become
        // "/auth/protocol/openid-connect".
        if (!path.endsWith(QLatin1Char('/')))
            path += QLatin1Char('/');
        url.setPath(path + QStringLiteral("protocol/openid-connect"));
        change.keycloakBaseURL = url.toString();
    }
    if (carried.contains(QStringLiteral("states"))) {
        const QString states = carried.value(QStringLiteral("states")).toString().toLower();
        // "prod" is looked for first, so a text with both words means production; with neither,
        // the member stays unset and the stored environment is kept.
        if (states.contains(QLatin1String("prod")))
            change.isTesting = false;
        else if (states.contains(QLatin1String("test")))
            change.isTesting = true;
    }
    if (carried.contains(QStringLiteral("clientid")))
        change.clientID = carried.value(QStringLiteral("clientid")).toString();
    // Every accepted link says which login the server speaks: without "forceopenid" it is the
    // password login, so a link of the first generation switches single sign-on off.
    change.isOAuthEnabled = OVPreferences::boolFromText(carried.value(QStringLiteral("forceopenid")).toString());
    if (carried.contains(QStringLiteral("serverurl"))) {
        QUrl url(QUrl::fromPercentEncoding(carried.value(QStringLiteral("serverurl")).toString().toUtf8()));
        if (!isWebURL(url))
            return OVError::fail(error, configurationError(OVLocalizedString("Configuration value not accepted: ") + QStringLiteral("serverurl")));
        // The first label is dropped and the second becomes the tenant: "a.b.c.d" gives the tenant
        // "b" and the server host "c.d". A host of two labels is kept whole and leaves the tenant
        // unset, so the stored one remains.
        QStringList labels = url.host().split(QLatin1Char('.'));
        if (labels.size() >= 3) {
            labels.removeFirst();
            change.tenant = labels.takeFirst();
            url.setHost(labels.join(QLatin1Char('.')));
        }
        change.defaultServerUrl = url.toString();
    }

    OVLog::info(QStringLiteral("Configuration link received, waiting for the user's confirmation"));
    // Decides the warning text only. The callback works the question out again, because the user
    // may have signed in or out by the time of the answer.
    const bool signsOut = appURLSignedIn() && change.changesSession();
    QString message = OVLocalizedString("Do you want to use this configuration?") + QStringLiteral("\n\n") + change.summary();
    if (signsOut)
        message += QStringLiteral("\n\n") + OVLocalizedString("You will be signed out and your content will be permanently removed from device.");
    // The callback holds its own copy of the change, since the local one may be gone when the user
    // answers.
    OVAlertPresenter::presentConfirmation(
        OVLocalizedString("Change server configuration"), message, OVLocalizedString("Change"), OVLocalizedString("Cancel"),
        [change](bool confirmed) {
            if (!confirmed) {
                OVLog::info(QStringLiteral("Configuration link declined"));
                return;
            }
            // Signed in meanwhile or still: the session goes wholly before anything names the new
            // server, so no token of it is ever sent there.
            if (!appURLSignedIn() || !change.changesSession()) {
                change.apply();
                OVLog::info(QStringLiteral("Configuration link applied"));
                return;
            }
            // Without an installed sign-out the change is dropped and both the session and the
            // preferences stay as they are.
            const SignOut &signOut = appURLSignOut();
            if (!OVSeams::filled(signOut, "OVAppURLHandler::setSignOut")) {
                OVLog::error(QStringLiteral("Configuration link not applied: the signed-in user cannot be signed out"));
                return;
            }
            signOut([change](bool signedOut) {
                // Both have to agree: a reported success does not count while a user is still
                // stored as signed in.
                if (!signedOut || appURLSignedIn()) {
                    OVLog::info(QStringLiteral("Configuration link not applied: the user was not signed out"));
                    return;
                }
                change.apply();
                OVLog::info(QStringLiteral("Configuration link applied after the sign-out"));
            });
        });
    // True means that the question was put to the user, not that anything changed; what happens
    // after it reaches only the log.
    return true;
}

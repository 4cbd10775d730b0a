#pragma once

#include "appcore/OVAppURLHandlerProtocol.h"

#include <QString>
#include <QVariantMap>
#include <functional>

class OVModule;
class OVModuleURLHandler;

// The app's one router for URLs of its scheme ("orvanta", in any case, also with more letters
// after it) and for files handed to it. Routes: "favorites", "environment/<name>", "config"
// (configuration links, applied only after the user confirms the new server) and module
// resources, which go to the first enabled module whose URL handler can open them. Every resource
// that contains "config" is a configuration link. Files go to
// the first enabled module that accepts files. A link that no route takes ends with the alert
// "Error" / "Could not find resource:" and the result false.
class OVAppURLHandler : public OVAppURLHandlerProtocol
{
public:
    // Longest value a configuration link may carry in one key.
    static constexpr int maximumConfigurationValueLength = 2048;

    bool openURL(const QUrl &url, const QVariantMap &options, OVError *error = nullptr) override;

    // Opens the stored favourite with this UUID in its module: the module's tab comes to the
    // front and its favourites handler opens the item. A favourite that does not exist, or whose
    // module is missing or switched off, opens nothing, is logged and answers false.
    bool openFavoriteWithUUID(const QString &ovUUID);
    bool makeModulesOpenResource(const QString &resource, const QVariantMap &queryDictionary, OVError *error);
    // True when the link carries at least one of its keys with a valid value; the preferences
    // change later, when (and only if) the user confirms. A link that changes where or how a
    // signed-in crew member signs in says in its confirmation that the user is signed out and the
    // content removed; the change is applied only once the whole sign-out has run, so the old
    // session never reaches the new server.
    bool configureURLWithDeeplinkResource(const QString &resource, const QVariantMap &queryDictionary, OVError *error);
    bool makeModulesOpenFileURL(const QUrl &url, const QVariantMap &options, OVError *error);

    // Keys percent-decoded and lower-cased, values percent-decoded; items without "=" are skipped;
    // a later item with the same key wins.
    static QVariantMap parseQueryString(const QString &query);
    // Host and path joined, percent-decoded and lower-cased ("documentation/viewer").
    static QString resourceOfURL(const QUrl &url);

    // The whole sign-out (the user area's), installed by the window's shell; done hears whether
    // the user is signed out. Without one a signed-in session's server is not changed.
    using SignOut = std::function<void(std::function<void(bool signedOut)> done)>;
    static void setSignOut(SignOut signOut);

    QString resourceString() const { return m_resourceString; }
    void setResourceString(const QString &resource) { m_resourceString = resource; }

private:
    // The first enabled module whose link handler takes the link, with its tab built (a module
    // whose tab was never shown may get its handler only then); none when no module takes it.
    static OVModule *moduleForLink(const std::function<bool(OVModuleURLHandler *)> &takes);

    QString m_resourceString;
};

#pragma once

#include "platform/foundation/OVError.h"

#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariantMap>
#include <functional>
#include <optional>

class LinkListItem;
class OVManagedObjectContext;

// How the web-link list opens a link: the "@(path)" parameters of its address are replaced by
// environment values, the characters " <>[\]^`{|}" are percent-encoded, and the address goes to
// exactly one target: the app's own URL handling ("orvanta" scheme, whatever the link's openIn),
// the service-account popup (category "Sync Links"), the desktop's browser ("Browser"), a page
// pushed over the split view ("OrvantaApp") or a page in a popup ("Popup"). Any other openIn opens
// nothing. Afterwards the opening is recorded as the link's last-opened time (not for "Sync Links").
//
// The screens are the list's: it sets the presenters. Main thread.
class WebLinkOpener
{
public:
    enum class Target { None, AppURL, ServiceAccountPopup, Browser, Push, Popup };

    struct Presenters
    {
        std::function<void(const QUrl &url, const QString &title)> push;
        std::function<void(const QUrl &url)> popup;
        std::function<void(const QUrl &url, const QString &title)> serviceAccountPopup;
    };

    void setPresenters(Presenters presenters) { m_presenters = std::move(presenters); }

    // Opens the link; the target it went to (None when nothing opened it).
    Target openLink(LinkListItem *link);

    // Parameter replacement, then encoding; none when the result is no URL.
    static std::optional<QUrl> prepareURLString(const QString &address);
    // Every "@(path)" (no parentheses inside) replaced by the environment's value at that path,
    // the empty text when there is none.
    static QString replaceEnvironemtParametersInUrlString(const QString &address);
    // Each match of the expression over the input replaced by what the block makes of its texts
    // (the whole match, then each capture group).
    static QString replaceMatchesInString(const QString &text, const QRegularExpression &expression,
                                          const std::function<QString(const QStringList &)> &replacement);
    // An environment value as it goes into an address: text as it stands, numbers in decimal, flags
    // as "true" or "false"; groups, lists and nothing as the empty text.
    static QString environmentText(const QVariant &value);
    // Sets the link's favourite's last-opened time (not for "Sync Links") and saves its context.
    static void changeHistoryEntryForObject(LinkListItem *link);

    // "weblinks/..." resources are the web links'.
    static bool canOpenResource(const QString &resource);
    // "weblinks/viewer" with "linkentryid" (else "serverid") opens that stored link; with only
    // "url" that address in a popup. Anything else: false and the error "Could not find resource:".
    bool openResource(const QString &resource, const QVariantMap &query, OVManagedObjectContext *context, OVError *error);

private:
    Presenters m_presenters;
};

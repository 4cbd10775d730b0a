/*
 * Takes a stored link or an in-app resource path to the screen or program that shows it. A link's
 * address goes through parameter replacement, percent-encoding and strict parsing; openLink then
 * tests the URL's scheme, the link's state and its openIn, in that order, and calls a shared hook
 * or one of the presenters. openResource looks a link up by id and hands it to openLink. A free
 * address it checks itself and gives straight to the popup presenter, so no parameters are
 * replaced in it and no opening is recorded.
 */
#include "weblinks/WebLinkOpener.h"

#include "core/OVLocalized.h"
#include "core/OVUtilities.h"
#include "model/CoreDataHelper.h"
#include "model/Favorite.h"
#include "model/LinkListItem.h"
#include "model/OVPersistency.h"
#include "platform/foundation/OVSeams.h"
#include "platform/logging/OVLog.h"
#include "platform/store/OVManagedObjectContext.h"
#include "preferences/OVPreferences.h"
#include "weblinks/OVWeblinksHooks.h"

#include <QDateTime>
#include <QJsonValue>

namespace {

const QString webLinkOpenerSyncLinks = QStringLiteral("Sync Links");

// The characters an address may carry from the operator unencoded that a URL may not.
bool webLinkOpenerEncodes(QChar c)
{
    // "%" is not in the set, so escapes already in an address are not encoded twice: "a b%20c"
    // becomes "a%20b%20c".
    static const QString unsafe = QStringLiteral(" <>[\\]^`{|}");
    return unsafe.contains(c);
}

} // namespace

QString WebLinkOpener::replaceMatchesInString(const QString &text, const QRegularExpression &expression,
                                              const std::function<QString(const QStringList &)> &replacement)
{
    // The matches run over the untouched text while the edits go into this copy, so an inserted
    // value that itself looks like a match is not replaced again.
    QString result = text;
    // Shift between a position in text and the same place in result. With "x@(a)y@(b)" and "12"
    // for the first match, 4 characters become 2 and offset is -2, so the second match, at 6 in
    // text, is replaced at 4 in result.
    qsizetype offset = 0;
    QRegularExpressionMatchIterator matches = expression.globalMatch(text);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        QStringList texts;
        // lastCapturedIndex() stops at the last group that took part in the match, so the list can
        // be shorter than the number of groups in the expression; a callback should read it with
        // value().
        for (int i = 0; i <= match.lastCapturedIndex(); ++i)
            texts << match.captured(i);
        // Without a callback the matches are cut out of the text.
        const QString replaced = replacement ? replacement(texts) : QString();
        result.replace(match.capturedStart(0) + offset, match.capturedLength(0), replaced);
        offset += replaced.size() - match.capturedLength(0);
    }
    return result;
}

QString WebLinkOpener::environmentText(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::QString:
        return value.toString();
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return QString::number(value.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        // 17 significant digits are enough to get the same double back from the text.
        return QString::number(value.toDouble(), 'g', 17);
    default:
        break;
    }
    // A JSON value is unwrapped and sent through the switch once more. toVariant() gives a plain
    // type, so the recursion ends after that one step; a JSON null, list or object ends in the
    // empty text.
    if (value.typeId() == QMetaType::QJsonValue)
        return environmentText(value.value<QJsonValue>().toVariant());
    return QString();
}

QString WebLinkOpener::replaceEnvironemtParametersInUrlString(const QString &address)
{
    // Neither kind of parenthesis may stand inside, so of "@(a@(b))" just the inner "@(b)" is
    // replaced, in one pass. "@()" matches too and asks for the empty path.
    static const QRegularExpression parameter(QStringLiteral("@\\([^()]*\\)"));
    return replaceMatchesInString(address, parameter, [](const QStringList &texts) {
        const QString whole = texts.value(0);
        // Drops the leading "@(" and the closing ")": "@(user/name)" has 12 characters, and mid(2,
        // 9) leaves "user/name".
        const QString path = whole.mid(2, whole.size() - 3);
        const auto &lookup = OVWeblinksHooks::shared().environmentValueForDictionaryPath;
        return lookup ? environmentText(lookup(path)) : QString();
    });
}

std::optional<QUrl> WebLinkOpener::prepareURLString(const QString &address)
{
    const QString replaced = replaceEnvironemtParametersInUrlString(address);
    QString encoded;
    encoded.reserve(replaced.size());
    for (const QChar c : replaced) {
        if (webLinkOpenerEncodes(c))
            encoded += QString::fromLatin1(QUrl::toPercentEncoding(QString(c)));
        else
            encoded += c;
    }
    // Strict mode refuses what is still malformed instead of repairing it, for example a "%"
    // without two hex digits after it.
    const QUrl url(encoded, QUrl::StrictMode);
    if (!url.isValid() || url.isEmpty())
        return std::nullopt;
    return url;
}

// The order of the tests decides: the app's own scheme wins over the category, and the category
// "Sync Links" wins over openIn. A link without an address, or with one that gives no URL, returns
// early and leaves the current folder and the history untouched. The "Sync Links" branch does not
// change the current folder either.
WebLinkOpener::Target WebLinkOpener::openLink(LinkListItem *link)
{
    if (!link || link->linkEntry().isEmpty())
        return Target::None;
    const std::optional<QUrl> url = prepareURLString(link->linkEntry());
    if (!url) {
        OVLog::error(QStringLiteral("Web link %1: its address is no URL").arg(link->linkEntryID()));
        return Target::None;
    }
    OVPreferences *preferences = OVPreferences::sharedInstance();
    const QString openIn = link->openIn();
    Target target = Target::None;
    // QUrl keeps the scheme in lower case, so the comparison also holds for an address written
    // with capitals.
    if (url->scheme() == QLatin1String("orvanta")) {
        target = Target::AppURL;
        if (const auto &open = OVWeblinksHooks::shared().openURL; OVSeams::filled(open, "OVWeblinksHooks::openURL"))
            open(*url);
        preferences->setCurrentWeblinkFolder(link->state());
    } else if (link->state() == webLinkOpenerSyncLinks) {
        target = Target::ServiceAccountPopup;
        if (m_presenters.serviceAccountPopup)
            m_presenters.serviceAccountPopup(*url, link->displayName());
    } else if (openIn == QLatin1String("Browser")) {
        target = Target::Browser;
        if (const auto &open = OVWeblinksHooks::shared().openExternalURL; OVSeams::filled(open, "OVWeblinksHooks::openExternalURL"))
            open(*url);
        preferences->setCurrentWeblinkFolder(link->state());
    } else if (openIn == QLatin1String("OrvantaApp")) {
        target = Target::Push;
        if (m_presenters.push)
            m_presenters.push(*url, link->displayName());
        preferences->setCurrentWeblinkFolder(link->state());
    } else if (openIn == QLatin1String("Popup")) {
        target = Target::Popup;
        if (m_presenters.popup)
            m_presenters.popup(*url);
        preferences->setCurrentWeblinkFolder(link->state());
    }
    changeHistoryEntryForObject(link);
    return target;
}

// A link without a favourite has nowhere to keep the time and is left alone. The save is of the
// link's whole context, so other changes pending there are written along with it; a failure is
// logged and not reported to the caller.
void WebLinkOpener::changeHistoryEntryForObject(LinkListItem *link)
{
    if (!link || link->state() == webLinkOpenerSyncLinks)
        return;
    Favorite *favorite = link->favorite();
    if (!favorite)
        return;
    favorite->setLastOpened(QDateTime::currentDateTimeUtc());
    OVManagedObjectContext *context = link->managedObjectContext();
    if (context && context->hasChanges()) {
        OVError error;
        if (!context->save(&error))
            OVLog::error(QStringLiteral("Saving the web link's last opening failed: %1").arg(error.description()));
    }
}

// Looks at the first path segment alone; whether the rest names something that can be opened is
// settled in openResource.
bool WebLinkOpener::canOpenResource(const QString &resource)
{
    return resource.split(QLatin1Char('/')).value(0) == QLatin1String("weblinks");
}

bool WebLinkOpener::openResource(const QString &resource, const QVariantMap &query, OVManagedObjectContext *context, OVError *error)
{
    const QStringList parts = resource.split(QLatin1Char('/'));
    if (parts.size() == 2 && parts[0].toLower() == QLatin1String("weblinks") && parts[1].toLower() == QLatin1String("viewer")) {
        QString id = query.value(QStringLiteral("linkentryid")).toString();
        if (id.isEmpty())
            id = query.value(QStringLiteral("serverid")).toString();
        const QString address = query.value(QStringLiteral("url")).toString();
        // An id takes precedence over "url": when no stored link has that id, the address is not
        // tried and the call ends in the error at the bottom.
        if (!id.isEmpty()) {
            const QList<LinkListItem *> found = context ? CoreDataHelper::weblinkWithID(id, context) : QList<LinkListItem *>();
            if (!found.isEmpty()) {
                // Should several stored links share the id, the first is opened. The true below
                // says that the link was found, not which target it went to.
                openLink(found.first());
                return true;
            }
        } else if (!address.isEmpty()) {
            // Any program or page can hand the app one of its links, so the free address opens
            // only web pages: a file or a script in the app's own page screen would show or run
            // whatever the sender chose.
            const QUrl url(address);
            const QString scheme = url.scheme().toLower();
            // "mailto:a@b" fails on its scheme; "https:/page" passes that test but has no host and
            // is refused as well.
            if (!url.isValid() || (scheme != QLatin1String("https") && scheme != QLatin1String("http")) || url.host().isEmpty()) {
                if (error)
                    *error = OVUtilities::errorWithTitle(OVLocalizedString("Error"), OVLocalizedString("Only web addresses (http or https) can be opened from a link:") + QLatin1Char(' ') + address);
                return false;
            }
            // The host only: the rest of a page's address may carry what the sender put there.
            OVLog::info(QStringLiteral("Web link: a page of %1 opens in the popup").arg(url.host()));
            if (m_presenters.popup)
                m_presenters.popup(url);
            return true;
        }
    }
    // Reached for another resource path, for a viewer request with neither id nor address, and for
    // an id that is not stored.
    if (error)
        *error = OVUtilities::errorWithTitle(OVLocalizedString("Error"), OVLocalizedString("Could not find resource:"));
    return false;
}

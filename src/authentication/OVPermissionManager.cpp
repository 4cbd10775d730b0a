/*
 * Runs one permission check from request to settings change. A call takes the process-wide queue
 * slot or marks a follow-up; the check then builds a request from the stored token and server
 * address, and the answer is validated, parsed and merged into the stored module list. A
 * successful answer stores its time stamp, which turns the next request into a partial one. Every
 * way out of a check leads through checkEnded, which either frees the slot or starts the
 * follow-up. The queue flags are shared under a mutex; the module list and the time stamp live in
 * the preferences.
 */
#include "authentication/OVPermissionManager.h"

#include "network/OVDataTransferManager.h"
#include "network/OVRequestBuilder.h"
#include "network/OVSessionCredentials.h"
#include "platform/foundation/OVClock.h"
#include "platform/foundation/OVDispatch.h"
#include "platform/foundation/OVNotificationCenter.h"
#include "platform/logging/OVLog.h"
#include "preferences/OVPreferences.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QUrlQuery>

namespace {

const QString permissionCheckKey = QStringLiteral("lastPermissionCheck");
// Answers above this size are refused: a permission list is a few kilobytes.
constexpr qint64 permissionAnswerLimit = 1024 * 1024;

// Process-wide state of the checks. pending has a meaning only while running is true: it records
// that someone asked during the current check. Both flags are read and written under the mutex.
struct PermissionCheckQueue
{
    QMutex mutex;
    bool running = false;
    bool pending = false;
};

PermissionCheckQueue &permissionCheckQueue()
{
    // A function-local static is constructed once, on first use, even when several threads arrive
    // together, so all callers lock the same mutex.
    static PermissionCheckQueue queue;
    return queue;
}

// The integer an "enabled" member holds: an integer, or the text "0" or "1" that the settings and
// the configuration import write; nothing for any other value, which is left alone.
std::optional<int> permissionEnabledValue(const QVariant &value, bool *isText)
{
    *isText = false;
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    // An integer other than 0 or 1 is returned as it stands. A stored 2 therefore differs from
    // both wanted values and is replaced by 0 or 1, whereas the text "2" is left alone.
    case QMetaType::ULongLong:
        return value.toInt();
    case QMetaType::QString:
        *isText = true;
        if (value.toString() == QLatin1String("0") || value.toString() == QLatin1String("1"))
            return value.toString().toInt();
        return std::nullopt;
    // Booleans and doubles end up here too, so a module stored with enabled = true is not touched
    // by a permission answer.
    default:
        return std::nullopt;
    }
}

}

// The first element of a row is compared with the stored module name exactly, including case. A
// module without a row here is not governed by permissions and keeps its state whatever the answer
// says.
const QList<QPair<QString, QString>> &OVPermissionManager::permissionTable()
{
    static const QList<QPair<QString, QString>> table = {
        {QStringLiteral("moduleHome"), QStringLiteral("homepage")},
        {QStringLiteral("moduleBriefing"), QStringLiteral("briefing")},
        {QStringLiteral("moduleDocumentation"), QStringLiteral("document")},
        {QStringLiteral("moduleEReporting"), QStringLiteral("eform")},
        {QStringLiteral("moduleWebInterface"), QStringLiteral("weblink")},
        {QStringLiteral("moduleTransfer"), QStringLiteral("transfer")},
    };
    return table;
}

void OVPermissionManager::switchModulesOnOrOffViaPermissions()
{
    PermissionCheckQueue &queue = permissionCheckQueue();
    {
        QMutexLocker locker(&queue.mutex);
        if (queue.running) {
            // A flag is enough, not a counter: three calls during one running check set it three
            // times and lead to one follow-up check, which sees the latest state anyway.
            queue.pending = true;
            return;
        }
        queue.running = true;
    }
    // The lock is released before this call, because startCheck can reach checkEnded on the same
    // thread when there is no token, and QMutex is not recursive: locking it again would deadlock.
    startCheck();
}

// Must be called once for each started check. If a path left it out, running would stay true and
// later requests would just set pending without anything being sent.
void OVPermissionManager::checkEnded()
{
    PermissionCheckQueue &queue = permissionCheckQueue();
    {
        QMutexLocker locker(&queue.mutex);
        if (!queue.pending) {
            queue.running = false;
            return;
        }
        // running stays true while the slot passes to the follow-up, so a call arriving between
        // the unlock and startCheck is queued instead of starting a second check in parallel.
        // Clearing pending also ends the mutual recursion with startCheck when the follow-up fails
        // at once.
        queue.pending = false;
    }
    startCheck();
}

void OVPermissionManager::startCheck()
{
    const QString token = OVPreferences::sharedInstance()->accessToken();
    if (token.isEmpty()) {
        OVLog::info(QStringLiteral("No valid token available for permission check."));
        checkEnded();
        return;
    }
    const std::optional<OVURLRequest> request = OVPermissionManager().createSwitchModulesOnOrOffViaPermissionsRequest(token);
    if (!request) {
        OVLog::info(QStringLiteral("Could not create permission request."));
        checkEnded();
        return;
    }
    // The flag is taken from the URL that is about to be sent, not from the preference, so the way
    // the answer is applied cannot disagree with what was asked for.
    const bool completeSet = !QUrlQuery(request->url()).hasQueryItem(QStringLiteral("since"));
    auto manager = std::make_shared<OVDataTransferManager>();
    manager->addWithRequest(*request, [completeSet](const OVResponse &response) {
        const qint64 checkTime = OVClock::now().toSecsSinceEpoch();
        OVResponse validated = response;
        if (const std::optional<OVError> error = validated.validate()) {
            OVLog::info(QStringLiteral("Failed authorisation request for switching on/off modules: ") + error->text());
        } else if (OVPermissionManager().processPermissionsAnswer(response.data(), completeSet)) {
            // The stamp moves on only after an answer that passed validation and could be read.
            // After a failure the old stamp stays, so the next request asks again for the same
            // span. It is stored as decimal text in whole seconds, the form in which it goes into
            // the "since" parameter.
            OVPreferences::sharedInstance()->setObject(QString::number(checkTime), permissionCheckKey);
        }
        // Comes after the time stamp is stored, since a waiting check starts from here and reads
        // that stamp while building its request.
        checkEnded();
    });
}

std::optional<OVURLRequest> OVPermissionManager::createSwitchModulesOnOrOffViaPermissionsRequest(const QString &token) const
{
    OVURLRequest request = OVRequestBuilder::getBaseRequestWithToken(token);
    OVPreferences *preferences = OVPreferences::sharedInstance();
    const QUrl base(preferences->lastValidServerUrl());
    // A host is required as well as a valid URL: QUrl accepts a bare name such as "server" as a
    // valid relative path with no host, which could not be requested.
    if (preferences->lastValidServerUrl().isEmpty() || !base.isValid() || base.host().isEmpty()) {
        OVLog::error(QStringLiteral("Base URL is invalid."));
        return std::nullopt;
    }
    const std::optional<QUrl> permissions = OVRequestBuilder::urlByAppendingPathSegments(base, QStringLiteral("permissions"));
    // The service name is added only if appending the path segment succeeded; a failure in either
    // step leaves url empty and is handled by the one test below.
    std::optional<QUrl> url = permissions ? OVRequestBuilder::prependServiceName(
                                                QStringLiteral("identity"), *permissions,
                                                OVSessionCredentials::current()->currentTenant())
                                          : std::nullopt;
    if (!url) {
        OVLog::error(QStringLiteral("Base URL is invalid."));
        return std::nullopt;
    }
    const QString since = preferences->stringForKey(permissionCheckKey);
    if (!since.isEmpty()) {
        OVLog::info(QStringLiteral("Adding 'since' parameter to permission request: ") + since);
        // The query starts from the one the URL already has, so "since" is added to existing
        // parameters and does not replace them.
        QUrlQuery query(*url);
        query.addQueryItem(QStringLiteral("since"), since);
        url->setQuery(query);
    } else {
        OVLog::info(QStringLiteral("No 'lastPermissionCheck' timestamp found or URLComponents failed. Requesting all permissions."));
    }
    request.setUrl(*url);
    // Any user name or password embedded in the address is kept out of the log.
    OVLog::info(QStringLiteral("Permission request URL: ") + url->toString(QUrl::RemoveUserInfo));
    return request;
}

// Gates the body before it is applied. The result says whether the body could be read, not whether
// a module changed: an unchanged list is a normal outcome and must still let the caller store the
// time stamp.
bool OVPermissionManager::processPermissionsAnswer(const std::optional<QByteArray> &data, bool completeSet)
{
    if (!data || data->isEmpty()) {
        OVLog::info(QStringLiteral("No data received in permission response."));
        return false;
    }
    // Tested before parsing, so an oversized body costs no parse. A body of exactly 1048576 bytes
    // still passes.
    if (data->size() > permissionAnswerLimit) {
        OVLog::info(QStringLiteral("Parsing error for switching on/off modules: the answer is too large"));
        return false;
    }
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(*data, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        OVLog::info(QStringLiteral("Parsing error for switching on/off modules: ") + parseError.errorString());
        return false;
    }
    if (!document.isObject()) {
        OVLog::info(QStringLiteral("Permission response is not a valid dictionary."));
        return false;
    }
    processPermissionsResponse(document.object().toVariantMap(), completeSet);
    return true;
}

// Collects the granted permission names, then walks the stored module list and adjusts the
// "enabled" member of governed modules. The preferences are written and observers told only if at
// least one module changed, so repeating the same answer has no effect.
bool OVPermissionManager::processPermissionsResponse(const QVariantMap &response, bool completeSet)
{
    const QVariant permissions = response.value(QStringLiteral("permissions"));
    if (permissions.typeId() != QMetaType::QVariantList) {
        OVLog::info(QStringLiteral("Permissions array missing or invalid in response."));
        return false;
    }
    QSet<QString> granted;
    for (const QVariant &entry : permissions.toList()) {
        const QVariant value = entry.toMap().value(QStringLiteral("value"));
        // Entries that are not objects or have no text under "value" are skipped without rejecting
        // the rest. Names are folded to lower case here and again at the lookup, so
        // "Modules.Briefing.Show" matches "modules.briefing.show".
        if (entry.typeId() == QMetaType::QVariantMap && value.typeId() == QMetaType::QString)
            granted.insert(value.toString().toLower());
    }
    OVPreferences *preferences = OVPreferences::sharedInstance();
    const QVariant stored = preferences->objectForKey(QStringLiteral("Modules"));
    if (stored.typeId() != QMetaType::QVariantList) {
        OVLog::info(QStringLiteral("Could not retrieve current module configuration."));
        return false;
    }
    QVariantList modules = stored.toList();
    bool changed = false;
    // Iterates by reference because changes go back into this copy of the list. toMap gives a
    // separate map, so a changed module has to be assigned to entry again further down.
    for (QVariant &entry : modules) {
        if (entry.typeId() != QMetaType::QVariantMap)
            continue;
        QVariantMap module = entry.toMap();
        const QVariant nameValue = module.value(QStringLiteral("name"));
        if (nameValue.typeId() != QMetaType::QString)
            continue;
        const QString name = nameValue.toString();
        QString word;
        for (const auto &row : permissionTable()) {
            if (row.first == name)
                word = row.second;
        }
        if (word.isEmpty())
            continue;
        const bool named = granted.contains(QStringLiteral("modules.%1.show").arg(word).toLower());
        // A partial answer says nothing about the modules it leaves out.
        if (!completeSet && !named)
            continue;
        // Example with moduleBriefing stored as "0": an answer naming modules.briefing.show gives
        // wanted 1 and stores "1". A complete answer without that name gives wanted 0 and changes
        // nothing, as "0" already matches. A partial answer without it never gets this far.
        const int wanted = named ? 1 : 0;
        const QString stateText = wanted ? QStringLiteral("enabled") : QStringLiteral("disabled");
        if (!module.contains(QStringLiteral("enabled"))) {
            module.insert(QStringLiteral("enabled"), wanted);
            OVLog::info(QStringLiteral("Module '%1' state changed to %2 based on permissions (key was missing).").arg(name, stateText));
        } else {
            bool isText = false;
            const std::optional<int> current = permissionEnabledValue(module.value(QStringLiteral("enabled")), &isText);
            if (!current || *current == wanted)
                continue;
            // The stored type is preserved: a text member stays text and an integer stays an
            // integer, so readers of the settings keep finding the form they wrote.
            module.insert(QStringLiteral("enabled"), isText ? QVariant(QString::number(wanted)) : QVariant(wanted));
            OVLog::info(QStringLiteral("Module '%1' state changed to %2 based on permissions.").arg(name, stateText));
        }
        entry = module;
        changed = true;
    }
    if (!changed) {
        OVLog::info(QStringLiteral("Module configuration remains unchanged based on permissions."));
        return false;
    }
    OVLog::info(QStringLiteral("Module configuration changed based on permissions. Updating preferences."));
    // The new list is stored before the notification is queued, so an observer that reads the
    // preferences on being told finds the changed modules.
    preferences->setAvailableModules(modules);
    OVDispatch::async([] {
        OVNotificationCenter::defaultCenter()->postNotification(OVPermissionManager::availableModulesDidChangeNotification());
        OVLog::info(QStringLiteral("Posted OVAvailableModulesDidChange notification."));
    });
    return true;
}

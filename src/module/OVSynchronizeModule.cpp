/*
 * Keeps what a synchronisation module reports about a run and tells observers when it changes. The
 * numeric setters swap an atomic value and signal only a real change, while the report setters
 * signal on every call. activate() puts these values back to their start before a run, and
 * canSynchronizeState() decides whether one may begin. Logout and a change of the server switch
 * both lead to resetReleaseID(), which forgets the stored release id under the key the subclass
 * names.
 */
#include "module/OVSynchronizeModule.h"

#include "core/OVLocalized.h"
#include "network/OVSessionCredentials.h"
#include "platform/foundation/OVNotificationCenter.h"
#include "platform/foundation/OVSharedInstance.h"
#include "platform/foundation/OVUserDefaults.h"
#include "preferences/OVPreferences.h"

#include <QMetaObject>

namespace {
const char *const OVSynchronizeModuleServerSwitchKey = "testing_productive_preference";
}

OVSynchronizeModule::OVSynchronizeModule(QObject *parent) : QObject(parent)
{
    // The virtual call is made when the notification arrives, not during construction, so a
    // subclass's own key or override is used.
    OVNotificationCenter::defaultCenter()->addObserver(this, OVSessionCredentials::userDidLogoutNotification(),
                                                       [this](const OVNotification &) { resetReleaseID(); });
    connect(OVUserDefaults::standardUserDefaults(), &OVUserDefaults::valueChanged, this, [this](const QString &key) {
        // Preferences write their defaults while they are being made: that is no server switch,
        // and asking for them then would make them a second time.
        if (key == QLatin1String(OVSynchronizeModuleServerSwitchKey) && OVSharedInstance<OVPreferences>::peek())
            observeValueForKey(key);
    });
}

OVSynchronizeModule::~OVSynchronizeModule() = default;

QString OVSynchronizeModule::name() const
{
    // metaObject() is virtual, so a subclass declared with Q_OBJECT answers its own class name
    // here.
    return QString::fromLatin1(metaObject()->className());
}

void OVSynchronizeModule::setSyncState(int state)
{
    // Swapping and fetching the old value in one step means that two threads setting the same new
    // state cause one signal, and that the old state reported is the one really replaced.
    const int old = m_syncState.exchange(state);
    if (old != state)
        Q_EMIT syncStateChanged(old, state);
}

void OVSynchronizeModule::setProgress(double progress)
{
    if (m_progress.exchange(progress) != progress)
        Q_EMIT progressChanged(progress);
}

void OVSynchronizeModule::setItemProgress(double progress)
{
    if (m_itemProgress.exchange(progress) != progress)
        Q_EMIT itemProgressChanged(progress);
}

void OVSynchronizeModule::setReport(const QString &report)
{
    m_report.setValue(report);
    // Sent even for an equal text, unlike the progress signals, so observers must cope with
    // repeats.
    Q_EMIT reportChanged(report);
}

void OVSynchronizeModule::setSecondaryReport(const QString &report)
{
    m_secondaryReport.setValue(report);
    Q_EMIT secondaryReportChanged(report);
}

QString OVSynchronizeModule::recentModuleReleaseIDAttributeName() const
{
    // Subclasses that keep this default share one key, so a reset by one of them removes the value
    // for all of them.
    return QStringLiteral("recentModuleReleaseID");
}

OVCanSyncState OVSynchronizeModule::canSynchronizeState() const
{
    // Running is tested first, so a module at work answers Running even after the credentials are
    // gone. This base does not test connectivity and never answers NoInternet.
    if (syncState() == OVSyncStateSynchronizing)
        return OVCanSyncStateRunning;
    if (!OVSessionCredentials::current()->hasCredentials())
        return OVCanSyncStateNotSignedIn;
    return OVCanSyncStateReady;
}

void OVSynchronizeModule::activate()
{
    setProgress(0);
    setReport(OVLocalizedString("waiting for synchronization"));
    setSecondaryReport(QString(QLatin1String("")));
    setError(std::nullopt);
    setWarning(std::nullopt);
    // The state changes last: an observer reacting to Waiting already finds progress 0, the new
    // report lines and no old error or warning.
    setSyncState(OVSyncStateWaiting);
}

void OVSynchronizeModule::resetReleaseID()
{
    OVPreferences::sharedInstance()->resetValueForKey(recentModuleReleaseIDAttributeName());
}

void OVSynchronizeModule::observeValueForKey(const QString &key)
{
    // The key is compared again because subclasses can pass other keys through this hook; those
    // must not drop the release id.
    if (key == QLatin1String(OVSynchronizeModuleServerSwitchKey))
        resetReleaseID();
}

OVSynchronizeModule::AlertTexts OVSynchronizeModule::alertTextsForCanSyncState(OVCanSyncState state)
{
    const QString cannotStart = OVLocalizedString("Cannot start synchronisation");
    switch (state) {
    case OVCanSyncStateRunning:
        return {cannotStart, OVLocalizedString("Synchronisation is still running")};
    case OVCanSyncStateNoInternet:
        return {cannotStart, OVLocalizedString("No Internet connectivity")};
    case OVCanSyncStateNotSignedIn:
        return {cannotStart, OVLocalizedString("Please, first sign in")};
    default:
        // Ready lands here, as would any value without a case of its own; title and message are
        // then the same text.
        return {OVLocalizedString("Ready for synchronisation"), OVLocalizedString("Ready for synchronisation")};
    }
}

QString OVSynchronizeModule::description() const
{
    QString delegateText = QStringLiteral("(null)");
    if (OVSynchronizeModuleDelegate *owner = delegate())
        delegateText = QStringLiteral("0x%1").arg(reinterpret_cast<quintptr>(owner), 0, 16);
    // The state appears as its number and the progress with six decimals: a waiting module at half
    // progress without a delegate ends in "delegate:(null) synching:1 progress:0.500000".
    return QStringList{QStringLiteral("<%1: 0x%2>").arg(QString::fromLatin1(metaObject()->className()))
                           .arg(reinterpret_cast<quintptr>(this), 0, 16),
                       QStringLiteral("(%1)").arg(QString::fromLatin1(metaObject()->className())),
                       QStringLiteral("delegate:%1").arg(delegateText),
                       QStringLiteral("synching:%1").arg(syncState()),
                       QStringLiteral("progress:%1").arg(progress(), 0, 'f', 6)}
        .join(QLatin1Char(' '));
}

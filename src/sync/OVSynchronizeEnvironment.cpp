#include "sync/OVSynchronizeEnvironment.h"

#include "core/OVLocalized.h"
#include "core/OVPathUtilities.h"
#include "core/OVUtilities.h"
#include "module/OVSynchronizeModuleDelegate.h"
#include "network/OVRequestBuilder.h"
#include "network/OVRequestManager.h"
#include "network/OVSessionCredentials.h"
#include "platform/foundation/OVDispatch.h"
#include "platform/foundation/OVNotificationCenter.h"
#include "platform/foundation/OVPropertyList.h"
#include "platform/logging/OVLog.h"
#include "platform/xml/OVXMLDocument.h"
#include "platform/xml/OVXMLElement.h"
#include "preferences/OVPreferences.h"
#include "sync/OVEnvironmentSynchronizer.h"
#include "sync/OVServerStatus.h"
#include "sync/OVServerStatusManager.h"

#include <QFile>
#include <QFileInfo>
#include <QPointer>

namespace {

QList<OVXMLElement> ovSynchronizeEnvironmentChildElements(const OVXMLElement &element)
{
    QList<OVXMLElement> children;
    for (const OVXMLNode &child : element.children())
        if (child.isElement())
            children.append(child.toElement());
    return children;
}

bool ovSynchronizeEnvironmentTypeIs(const OVXMLElement &element, std::initializer_list<const char *> types)
{
    const QString type = element.attributeValue(QStringLiteral("type"));
    for (const char *candidate : types)
        if (type.compare(QLatin1String(candidate), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

OVError ovSynchronizeEnvironmentDepthError()
{
    return OVUtilities::errorWithText(OVLocalizedString("The environment variables are nested too deeply"));
}

}

OVSynchronizeEnvironment::OVSynchronizeEnvironment(QObject *parent)
    : OVSynchronizeModule(parent)
{
    readFromPlistFile();
    // The copy is the leaving user's: the logout deletes the files, and a copy kept here would be
    // written back for the next user by the next run's module step.
    OVNotificationCenter::defaultCenter()->addObserver(this, OVSessionCredentials::userDidLogoutNotification(),
                                                       [this](const OVNotification &) {
                                                           QMutexLocker locker(&m_lock);
                                                           m_environmentVars.clear();
                                                       });
}

OVSynchronizeEnvironment::~OVSynchronizeEnvironment() = default;

QVariantMap OVSynchronizeEnvironment::environmentVars() const
{
    QMutexLocker locker(&m_lock);
    return m_environmentVars;
}

// ---- Parsing

bool OVSynchronizeEnvironment::isDictionary(const OVXMLElement &element)
{
    return !ovSynchronizeEnvironmentChildElements(element).isEmpty()
        && ovSynchronizeEnvironmentTypeIs(element, {"dict", "dictionary"});
}

bool OVSynchronizeEnvironment::isArray(const OVXMLElement &element)
{
    return !ovSynchronizeEnvironmentChildElements(element).isEmpty() && ovSynchronizeEnvironmentTypeIs(element, {"array"});
}

bool OVSynchronizeEnvironment::parseElement(const OVXMLElement &element, QVariant &container, int depth)
{
    if (depth > maximumParseDepth)
        return false;
    QVariant value;
    if (isDictionary(element)) {
        QVariant dictionary = QVariantMap();
        for (const OVXMLElement &child : ovSynchronizeEnvironmentChildElements(element))
            if (!parseElement(child, dictionary, depth + 1))
                return false;
        value = dictionary;
    } else if (isArray(element)) {
        QVariant array = QVariantList();
        for (const OVXMLElement &child : ovSynchronizeEnvironmentChildElements(element))
            if (!parseElement(child, array, depth + 1))
                return false;
        value = array;
    } else {
        value = element.stringValue();
    }
    if (container.typeId() == QMetaType::QVariantMap) {
        QVariantMap map = container.toMap();
        map.insert(element.name(), value);
        container = map;
    } else if (container.typeId() == QMetaType::QVariantList) {
        QVariantList list = container.toList();
        list.append(value);
        container = list;
    }
    return true;
}

std::optional<QVariant> OVSynchronizeEnvironment::parseEnvironmentSection(const QByteArray &data, bool inMenu, OVError *error)
{
    const auto none = [error](const OVError &reason) -> std::optional<QVariant> {
        OVError::fail(error, reason);
        return std::nullopt;
    };
    const OVError empty = OVUtilities::errorWithText(OVLocalizedString("Environment response is empty"));
    OVXMLDocument document(data, 0, nullptr);
    if (document.isNull())
        return none(empty);
    // The first section in document order, found without recursion (the document's own nesting
    // is bounded by the XML reader).
    std::vector<OVXMLElement> pending{document.rootElement()};
    while (!pending.empty()) {
        const OVXMLElement element = pending.back();
        pending.pop_back();
        if (element.isNull())
            continue;
        if (element.localName() == QLatin1String("EnvironmentVars")
            && (!inMenu || element.parent().localName() == QLatin1String("OrvantaContent"))) {
            QVariant holder = QVariantMap();
            if (!parseElement(element, holder))
                return none(ovSynchronizeEnvironmentDepthError());
            return holder.toMap().value(element.name());
        }
        const QList<OVXMLElement> children = ovSynchronizeEnvironmentChildElements(element);
        for (auto it = children.crbegin(); it != children.crend(); ++it)
            pending.push_back(*it);
    }
    return none(empty);
}

bool OVSynchronizeEnvironment::handleEnvironmentResponseData(const QByteArray &data, OVError *error)
{
    const std::optional<QVariant> section = parseEnvironmentSection(data, false, error);
    if (!section)
        return false;
    storeFetchedSection(*section);
    return true;
}

void OVSynchronizeEnvironment::storeFetchedSection(const QVariant &section)
{
    QMutexLocker locker(&m_lock);
    m_environmentVars.insert(QStringLiteral("EnvironmentVars"), section);
    OVPropertyList::writeFile(m_environmentVars, OVPathUtilities::orvantaTempEnvironmentVarsPlistFilePath());
}

// ---- First-generation fetch

void OVSynchronizeEnvironment::requestEnvironmentVarsWithCompletionHandler(std::function<void(const std::optional<OVError> &)> completion)
{
    // The second-generation server has no SOAP service: its environment comes in the module step,
    // and the first generation's credentials have no business going there.
    if (OVPreferences::sharedInstance()->isOrvanta20()) {
        OVDispatch::async([completion] {
            if (completion)
                completion(std::nullopt);
        });
        return;
    }
    const SOAPRequest request = OVRequestBuilder().getEnvironmentVars();
    auto manager = std::make_shared<OVRequestManager>();
    QPointer<OVSynchronizeEnvironment> self = this;
    // The answer is parsed on the manager's thread; the module, which a reset may have removed
    // meanwhile, is touched only on the main queue.
    manager->addWithRequest(request, [self, completion](OVResponse response) {
        std::optional<OVError> result = response.validate();
        std::optional<QVariant> section;
        if (!result) {
            OVError reason;
            section = parseEnvironmentSection(response.data().value_or(QByteArray()), false, &reason);
            if (!section) {
                OVLog::info(reason.text());
                result = reason;
            }
        }
        OVDispatch::async([self, completion, result, section] {
            if (self && section)
                self->storeFetchedSection(*section);
            if (completion)
                completion(result);
        });
    });
}

// ---- The module step

void OVSynchronizeEnvironment::synchronize()
{
    if (!canSynchronize()) {
        finalizeSynchronization();
        return;
    }
    OVLog::info(QStringLiteral("Start Environment synchronization.."));
    if (OVPreferences::sharedInstance()->isOrvanta20())
        synchronizeOrvanta20();
    else
        synchronizeOldBackend();
}

void OVSynchronizeEnvironment::synchronizeOldBackend()
{
    setProgress(0);
    setSyncState(OVSyncStateSynchronizing);
    setReport(OVLocalizedString("sync environment, from old backend"));
    synchronizeGetEnvironment();
    synchronizePutEnvironment();
}

void OVSynchronizeEnvironment::synchronizeGetEnvironment()
{
    const QString temp = OVPathUtilities::orvantaTempEnvironmentVarsPlistFilePath();
    if (QFileInfo::exists(temp)) {
        OVUtilities::moveFile(temp, OVPathUtilities::orvantaEnvironmentVarsPlistFilePath(), true);
        if (QFileInfo::exists(temp))
            QFile::remove(temp);
        finalizeSynchronization();
        return;
    }
    QFile menu(OVPathUtilities::orvantaMenuXMLFilePath());
    m_environmentData = menu.open(QIODevice::ReadOnly) ? menu.readAll() : QByteArray();
    handleData();
}

void OVSynchronizeEnvironment::handleData()
{
    setProgress(0.3);
    OVError error;
    const std::optional<QVariant> section = parseEnvironmentSection(m_environmentData, true, &error);
    {
        QMutexLocker locker(&m_lock);
        if (section)
            m_environmentVars.insert(QStringLiteral("EnvironmentVars"), *section);
        OVPropertyList::writeFile(m_environmentVars, OVPathUtilities::orvantaEnvironmentVarsPlistFilePath());
    }
    m_environmentData.clear();
    finalizeSynchronization();
}

void OVSynchronizeEnvironment::synchronizeOrvanta20()
{
    setSyncState(OVSyncStateSynchronizing);
    setReport(OVLocalizedString("sync environment"));
    m_environmentSynchronizer = std::make_shared<OVEnvironmentSynchronizer>();
    QPointer<OVSynchronizeEnvironment> self = this;
    m_environmentSynchronizer->synchronizeWithCompletion([self](const QList<OVError> &adapterErrors,
                                                                const std::optional<OVError> &error) {
        OVDispatch::async([self, adapterErrors, error] {
            if (!self)
                return;
            if (error) {
                // The environment could not be brought up to date: the run must say so, not
                // report success over the old values.
                self->setError(error);
                self->setReport(OVLocalizedString("sync environment failed"));
                self->setSyncState(OVSyncStateFailed);
                OVLog::error(QStringLiteral("Environment synchronization failed: %1").arg(error->description()));
                if (OVSynchronizeModuleDelegate *delegate = self->delegate())
                    delegate->synchronizeDidSynchWithError(self, error);
                return;
            }
            if (!adapterErrors.isEmpty())
                self->setWarning(adapterErrors.last());
            self->finalizeSynchronization();
        });
    });
}

void OVSynchronizeEnvironment::finalizeSynchronization()
{
    setReport(OVLocalizedString("module %1 has been synchronized").arg(OVLocalizedString("OVSynchronizeEnvironment")));
    setProgress(1.0);
    setSyncState(OVSyncStateFinished);
    if (OVPreferences::sharedInstance()->checkServerStatusEnabled())
        resetNewContentServerStatus();
    QPointer<OVSynchronizeEnvironment> self = this;
    OVDispatch::async([self] {
        if (self)
            if (OVSynchronizeModuleDelegate *delegate = self->delegate())
                delegate->synchronizeDidSynchWithError(self, std::nullopt);
    });
    OVLog::info(QStringLiteral("Environment synchronization is finished"));
}

void OVSynchronizeEnvironment::resetNewContentServerStatus()
{
    std::optional<OVServerStatus> status = OVServerStatusManager::lastServerStatus();
    if (!status)
        return;
    status->setNewContentEnvironment(0);
    OVServerStatusManager::sharedServerStatusManager()->setLatestServerStatus(status);
}

// ---- Files

void OVSynchronizeEnvironment::readFromPlistFile()
{
    const std::optional<QVariant> stored = OVPropertyList::readFile(OVPathUtilities::orvantaEnvironmentVarsPlistFilePath());
    QMutexLocker locker(&m_lock);
    m_environmentVars = stored && stored->typeId() == QMetaType::QVariantMap ? stored->toMap() : QVariantMap();
}

bool OVSynchronizeEnvironment::writeToPlistFile(const QString &path) const
{
    return OVPropertyList::writeFile(environmentVars(), path);
}

// ---- Second-generation change check

std::shared_ptr<OVEnvironmentSynchronizer> OVSynchronizeEnvironment::environmentSynchronizer()
{
    if (!m_environmentSynchronizer)
        m_environmentSynchronizer = std::make_shared<OVEnvironmentSynchronizer>();
    return m_environmentSynchronizer;
}

std::optional<OVURLRequest> OVSynchronizeEnvironment::statusCheckRequest()
{
    if (!OVPreferences::sharedInstance()->isOrvanta20())
        return std::nullopt;
    return environmentSynchronizer()->createCheckChangesRequest();
}

void OVSynchronizeEnvironment::takeStatusCheckAnswer(const std::optional<QByteArray> &data, QHash<QString, qint64> &counts)
{
    OVServerStatus status;
    status.setNewContentEnvironment(-1);
    handleCheckChangesResponseData(data, status);
    if (status.newContentEnvironment() >= 0)
        counts.insert(QStringLiteral("newContentEnvironment"), status.newContentEnvironment());
}

void OVSynchronizeEnvironment::handleCheckChangesResponseData(const std::optional<QByteArray> &data, OVServerStatus &status)
{
    OVEnvironmentSynchronizer::handleCheckChangesResponseData(data, status);
}

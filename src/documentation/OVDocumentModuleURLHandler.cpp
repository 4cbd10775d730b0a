#include "documentation/OVDocumentModuleURLHandler.h"

#include "core/OVAlertPresenter.h"
#include "core/OVLocalized.h"
#include "documentation/OVDocumentModuleRootController.h"
#include "model/Document.h"
#include "model/OVPersistency.h"
#include "module/OVModuleObjectDocumentation.h"
#include "module/OVModuleRootControllerProtocol.h"
#include "platform/files/OVSafePath.h"
#include "platform/logging/OVLog.h"
#include "platform/store/OVFetchRequest.h"
#include "platform/store/OVManagedObjectContext.h"


bool OVDocumentModuleURLHandler::canOpenResource(const QString &resource)
{
    return resource.section(QLatin1Char('/'), 0, 0) == m_moduleName.toLower();
}

std::optional<QStringList> OVDocumentModuleURLHandler::relativePathComponents(const QString &resource, int skip)
{
    const QStringList parts = resource.split(QLatin1Char('/'));
    if (parts.size() <= skip)
        return std::nullopt;
    const QStringList components = parts.mid(skip);
    for (const QString &component : components)
        if (!OVSafePath::isSafeComponent(component) || component.contains(QLatin1Char('\\')))
            return std::nullopt;
    return components;
}

void OVDocumentModuleURLHandler::notFound(const QString &resource) const
{
    const QString text = OVLocalizedString("Could not find resource: ") + resource;
    OVLog::info(text);
    OVAlertPresenter::presentAlert(OVLocalizedString("Error"), text);
}

Document *OVDocumentModuleURLHandler::documentWhere(const QString &format, const QVariant &argument)
{
    OVManagedObjectContext *context = OVPersistency::sharedPersistency()->managedObjectContext();
    if (!context)
        return nullptr;
    OVFetchRequest request(Document::entityName());
    request.setPredicate(OVPredicate::predicateWithFormat(format, {argument}));
    request.setFetchLimit(1);
    const QList<OVManagedObject *> found = context->executeFetchRequest(request);
    return found.isEmpty() ? nullptr : dynamic_cast<Document *>(found.first());
}

void OVDocumentModuleURLHandler::openResource(const QString &resource, const QVariantMap &queryDictionary, OVError *)
{
    const QStringList parts = resource.split(QLatin1Char('/'));
    const QString form = parts.value(1);
    auto *root = dynamic_cast<OVModuleRootControllerProtocol *>(m_rootController.data());

    if (form == QLatin1String("viewer")) {
        Document *document = nullptr;
        bool withChapter = false;
        if (parts.size() == 2) {
            const QString serverId = queryDictionary.value(QStringLiteral("serverid")).toString();
            if (!serverId.isEmpty())
                document = documentWhere(QStringLiteral("fileID == %@"), serverId);
        } else {
            // The path names a document of the module's tree; it must not climb out of it.
            const std::optional<QStringList> components = relativePathComponents(resource, 2);
            if (components)
                document = documentWhere(QStringLiteral("fileName ==[c] %@"), components->last());
            withChapter = true;
        }
        if (!document || !root) {
            notFound(resource);
            return;
        }
        root->openWithModuleObject(
            OVModuleObjectDocumentation(document, OVModuleObjectDocumentation::fieldsFromQueryDictionary(queryDictionary, withChapter)));
        return;
    }

    const bool known = form == QLatin1String("folderview") || form == QLatin1String("search") || form == QLatin1String("view");
    const bool safePath = parts.size() <= 2 || relativePathComponents(resource, 2).has_value();
    auto *screen = dynamic_cast<OVDocumentModuleRootController *>(m_rootController.data());
    if (known && safePath && screen) {
        screen->openResourceWithQueryDictionary(resource, queryDictionary);
        return;
    }
    notFound(resource);
}

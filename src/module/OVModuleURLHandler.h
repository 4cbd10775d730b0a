#pragma once

#include "platform/foundation/OVError.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QVariantMap>

// What a module offers the app URL handler: resources of the app's scheme that it can open and
// files handed to the app. Resources arrive lower-cased ("documentation/viewer"), the query
// dictionary with lower-cased keys. A handler that cannot find its target reports it through
// the error out-parameter.
class OVModuleURLHandler
{
public:
    virtual ~OVModuleURLHandler() = default;
    // The module's root screen (an OVModuleRootControllerProtocol), set by the tab shell when it
    // binds the module. Not owned: the screen belongs to its tab.
    virtual QObject *moduleRootController() const { return m_moduleRootController; }
    virtual void setModuleRootController(QObject *controller) { m_moduleRootController = controller; }
    virtual bool canOpenResource(const QString &resource) = 0;
    virtual void openResource(const QString &resource, const QVariantMap &queryDictionary, OVError *error) = 0;
    virtual bool canOpenFileURL(const QUrl &url) = 0;
    virtual void openFileURL(const QUrl &url, const QVariantMap &options, OVError *error) = 0;

private:
    QPointer<QObject> m_moduleRootController;
};

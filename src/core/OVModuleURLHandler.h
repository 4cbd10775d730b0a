#pragma once

#include "platform/foundation/OVError.h"

#include <QString>
#include <QUrl>
#include <QVariantMap>

class QObject;

// What a module offers the app URL handler: resources of the app's scheme that it can open and
// files handed to the app. Resources arrive lower-cased ("documentation/viewer"), the query
// dictionary with lower-cased keys. A handler that cannot find its target reports it through
// the error out-parameter.
class OVModuleURLHandler
{
public:
    virtual ~OVModuleURLHandler() = default;
    virtual QObject *moduleRootController() const = 0;
    virtual bool canOpenResource(const QString &resource) = 0;
    virtual void openResource(const QString &resource, const QVariantMap &queryDictionary, OVError *error) = 0;
    virtual bool canOpenFileURL(const QUrl &url) = 0;
    virtual void openFileURL(const QUrl &url, const QVariantMap &options, OVError *error) = 0;
};

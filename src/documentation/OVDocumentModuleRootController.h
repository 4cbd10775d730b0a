#pragma once

#include <QString>
#include <QVariantMap>

// What a document module's root screen offers its URL handler beyond opening one document:
// folder, search and view-mode links ("documentation/folderview", ".../search", ".../view/2").
class OVDocumentModuleRootController
{
public:
    virtual ~OVDocumentModuleRootController() = default;
    virtual void openResourceWithQueryDictionary(const QString &resource, const QVariantMap &queryDictionary) = 0;
};

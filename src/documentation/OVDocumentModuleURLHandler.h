#pragma once

#include "module/OVModuleURLHandler.h"

#include <QPointer>
#include <QStringList>
#include <optional>

class Document;

// The URL handler of a document module ("documentation", "notices" or "memos"): opens
// name/viewer (a document by "serverid") and name/viewer/relative path (a document by its file
// name) with page, search text and chapter, and hands folder, search and view links to the root
// screen. A link it cannot serve (unknown form, unknown document, a path with an empty, "." or
// ".." element) shows "Error" / "Could not find resource: " and opens nothing.
class OVDocumentModuleURLHandler : public OVModuleURLHandler
{
public:
    explicit OVDocumentModuleURLHandler(QString moduleName) : m_moduleName(std::move(moduleName)) {}

    QObject *moduleRootController() const override { return m_rootController; }
    void setModuleRootController(QObject *controller) override { m_rootController = controller; }
    bool canOpenResource(const QString &resource) override;
    void openResource(const QString &resource, const QVariantMap &queryDictionary, OVError *error) override;
    bool canOpenFileURL(const QUrl &) override { return false; }
    void openFileURL(const QUrl &, const QVariantMap &, OVError *) override {}

    // The elements of a link's relative path after the first `skip` ones, each a plain name;
    // nothing when any element is empty, ".", ".." or holds a separator.
    static std::optional<QStringList> relativePathComponents(const QString &resource, int skip);

private:
    void notFound(const QString &resource) const;
    static Document *documentWhere(const QString &format, const QVariant &argument);

    QString m_moduleName;
    QPointer<QObject> m_rootController;
};

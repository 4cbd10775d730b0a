#pragma once

#include "module/OVModuleURLHandler.h"

#include <QPointer>
#include <QStringList>
#include <optional>

class Document;
class Folder;

// The URL handler of a document module ("documentation", "notices" or "memos"). Its links:
//   name/viewer?serverid=…             a document by identifier; its newest version must be
//                                      marked downloaded
//   name/viewer/folder/…/file.ext      a document by its relative path in the folder tree
//                                      (exactly, else ignoring case); with page, search text
//                                      and chapter
//   name/folderview?serverid=…         a folder by identifier, opened along its names
//   name/folderview/a/b/…              a folder path of names, ignoring case, first match
//   name/search?searchtext=…&view=…    a search, optionally in a view mode
//   name/view/N                        a view mode
// A document goes to the root screen as an OVModuleObjectDocumentation, the rest as an
// OVModuleObjectFolder (folders on a later pass of the main queue). Anything else, a path with an
// empty, "." or ".." element included, shows the plain-text alert "Error" / "Could not find
// resource: " and the resource, and opens nothing. Without a root screen a valid link is taken and
// shows nothing. Main thread.
class OVDocumentModuleURLHandler : public OVModuleURLHandler
{
public:
    explicit OVDocumentModuleURLHandler(QString moduleName) : m_moduleName(std::move(moduleName)) {}

    QString modulName() const { return m_moduleName; }
    QObject *moduleRootController() const override { return m_rootController; }
    void setModuleRootController(QObject *controller) override { m_rootController = controller; }
    bool canOpenResource(const QString &resource) override;
    void openResource(const QString &resource, const QVariantMap &queryDictionary, OVError *error) override;
    bool canOpenFileURL(const QUrl &) override { return false; }
    void openFileURL(const QUrl &, const QVariantMap &, OVError *) override {}

    // The elements of a link's relative path after the first `skip` ones, each a plain name;
    // nothing when any element is empty, ".", ".." or holds a separator.
    static std::optional<QStringList> relativePathComponents(const QString &resource, int skip);
    // A link's page ("page", counted from one) as the viewer's index: the leading digits of the
    // text, less one when above 0; 0 for a page of 0 or below and for a text without leading
    // digits; none without a text.
    static std::optional<int> pageIndexFromLinkValue(const QVariant &value);
    // A whole decimal number (optional sign, digits only, 64-bit range); none for anything else.
    static std::optional<qint64> wholeNumber(const QString &text);

private:
    bool openDocumentById(const QVariantMap &query);
    bool openDocumentByPath(const QStringList &components, const QVariantMap &query);
    bool openFolderById(const QVariantMap &query);
    bool openFolderPath(const QStringList &names);
    bool openSearch(const QVariantMap &query);
    bool openViewMode(const QString &mode);
    void notFound(const QString &resource) const;

    QString m_moduleName;
    QPointer<QObject> m_rootController;
};

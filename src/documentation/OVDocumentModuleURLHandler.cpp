/*
 * Turns a link of the form module/command/rest into a document, folder, search or view mode shown
 * by the module's root screen. openResource splits the link and picks a handler by command; the
 * handler looks up what it needs in the shared context and passes a module object to the root
 * controller. Each handler returns false when the link cannot be resolved, and that one result
 * leads to the logged error and the alert. A root controller that is gone or of another type does
 * not make a link fail: the handler still returns true.
 */
#include "documentation/OVDocumentModuleURLHandler.h"

#include "core/OVAlertPresenter.h"
#include "core/OVLocalized.h"
#include "model/CoreDataHelper.h"
#include "model/Document.h"
#include "model/DocumentVersion.h"
#include "model/Folder.h"
#include "model/OVPersistency.h"
#include "module/OVModuleObjectDocumentation.h"
#include "module/OVModuleObjectFolder.h"
#include "module/OVModuleRootControllerProtocol.h"
#include "platform/foundation/OVSafePath.h"
#include "platform/foundation/OVDispatch.h"
#include "platform/logging/OVLog.h"
#include "platform/store/OVManagedObjectContext.h"

#include <QFileInfo>
#include <QSet>
#include <algorithm>

namespace {

// The result may be null, so the handlers below test it before a lookup and treat null as not
// found.
OVManagedObjectContext *linkContext() { return OVPersistency::sharedPersistency()->managedObjectContext(); }

// Gives no value when the key is missing or holds something other than text, which keeps that
// apart from a text that is present but empty. Callers that need content test for empty
// themselves.
std::optional<QString> linkText(const QVariantMap &query, const char *key)
{
    const QVariant value = query.value(QLatin1String(key));
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    return value.toString();
}

} // namespace

bool OVDocumentModuleURLHandler::canOpenResource(const QString &resource)
{
    const QStringList parts = resource.split(QLatin1Char('/'));
    // Only the module name is lowered, so the link's first part must already be in lower case to
    // match. openResource compares the same part without regard to case.
    return !parts.isEmpty() && !parts.first().isEmpty() && parts.first() == m_moduleName.toLower();
}

// Drops the first parts and checks the rest. With 2 to skip, "documentation/viewer/a/b.pdf" gives
// "a" and "b.pdf"; one unsafe component rejects the whole path, and a successful result has at
// least one component.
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

std::optional<int> OVDocumentModuleURLHandler::pageIndexFromLinkValue(const QVariant &value)
{
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    const QString text = value.toString().trimmed();
    qsizetype end = 0;
    if (end < text.size() && (text.at(end) == QLatin1Char('-') || text.at(end) == QLatin1Char('+')))
        ++end;
    // Reads the leading digits and ignores what follows, within ten characters including a sign.
    // So "12abc" gives page 12 and index 11, while "abc", "-3" and a number too large for int all
    // give index 0. Only a value that is not text gives no page at all.
    while (end < text.size() && text.at(end).isDigit() && end < 10)
        ++end;
    bool ok = false;
    const int number = text.left(end).toInt(&ok);
    // Pages count from 1 in a link; anything below opens the first page, as 0 does.
    return ok && number > 0 ? number - 1 : 0;
}

// Unlike the page reader, this accepts a text only as a whole: "2" and "-1" pass, while "2x", a
// lone sign and an empty text do not.
std::optional<qint64> OVDocumentModuleURLHandler::wholeNumber(const QString &text)
{
    qsizetype start = 0;
    if (!text.isEmpty() && (text.at(0) == QLatin1Char('-') || text.at(0) == QLatin1Char('+')))
        start = 1;
    if (start == text.size())
        return std::nullopt;
    // Checked by hand because toLongLong alone would also accept surrounding spaces. Its own flag
    // then catches numbers that do not fit 64 bits.
    for (qsizetype i = start; i < text.size(); ++i)
        if (text.at(i) < QLatin1Char('0') || text.at(i) > QLatin1Char('9'))
            return std::nullopt;
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

void OVDocumentModuleURLHandler::notFound(const QString &resource) const
{
    const QString text = OVLocalizedString("Could not find resource: ") + resource;
    OVLog::error(text);
    // The resource comes from outside: the alert shows it as plain text.
    OVAlertPresenter::presentAlert(OVLocalizedString("Error"), text);
}

void OVDocumentModuleURLHandler::openResource(const QString &resource, const QVariantMap &queryDictionary, OVError *)
{
    const QStringList parts = resource.split(QLatin1Char('/'));
    bool opened = false;
    if (parts.size() >= 2 && parts.first().compare(m_moduleName, Qt::CaseInsensitive) == 0) {
        const QString command = parts.at(1).toLower();
        const QStringList rest = parts.mid(2);
        if (command == QLatin1String("viewer")) {
            if (rest.isEmpty())
                opened = openDocumentById(queryDictionary);
            else if (rest.size() >= 2)
                if (const std::optional<QStringList> components = relativePathComponents(resource, 2))
                    opened = openDocumentByPath(*components, queryDictionary);
        } else if (command == QLatin1String("folderview")) {
            if (rest.isEmpty())
                opened = openFolderById(queryDictionary);
            else if (const std::optional<QStringList> names = relativePathComponents(resource, 2))
                opened = openFolderPath(*names);
        } else if (command == QLatin1String("search")) {
            // Search takes its input from the query alone, so further path parts make the link
            // invalid. The view command is the reverse and needs exactly one part, its mode
            // number.
            opened = rest.isEmpty() && openSearch(queryDictionary);
        } else if (command == QLatin1String("view")) {
            opened = rest.size() == 1 && openViewMode(rest.first());
        }
    }
    if (!opened)
        notFound(resource);
}

bool OVDocumentModuleURLHandler::openDocumentById(const QVariantMap &query)
{
    const std::optional<QString> serverId = linkText(query, "serverid");
    OVManagedObjectContext *context = linkContext();
    Document *document = serverId && !serverId->isEmpty() && context ? CoreDataHelper::documentById(*serverId, context) : nullptr;
    DocumentVersion *version = document ? document->lastVersion() : nullptr;
    const QVariant downloaded = version ? version->isDownloaded() : QVariant();
    // An unset download state counts as not downloaded here, so a document opened by its id must
    // be marked as downloaded explicitly.
    if (!downloaded.isValid() || downloaded.isNull() || !downloaded.toBool())
        return false;
    if (auto *root = dynamic_cast<OVModuleRootControllerProtocol *>(m_rootController.data())) {
        OVModuleObjectDocumentation::Fields fields;
        fields.searchText = linkText(query, "searchtext");
        fields.page = pageIndexFromLinkValue(query.value(QStringLiteral("page")));
        root->openWithModuleObject(OVModuleObjectDocumentation(document, fields));
    }
    return true;
}

bool OVDocumentModuleURLHandler::openDocumentByPath(const QStringList &components, const QVariantMap &query)
{
    const QString path = components.join(QLatin1Char('/'));
    // The last component must have a file extension, so a path that names a folder, such as "a/b",
    // is refused before the database is asked.
    if (path.isEmpty() || QFileInfo(components.last()).suffix().isEmpty())
        return false;
    OVManagedObjectContext *context = linkContext();
    Document *document = context ? CoreDataHelper::documentFromRelativePath(path, context) : nullptr;
    DocumentVersion *version = document ? document->lastVersion() : nullptr;
    if (!version)
        return false;
    // An unset download state counts as downloaded here.
    const QVariant downloaded = version->isDownloaded();
    if (downloaded.isValid() && !downloaded.isNull() && !downloaded.toBool())
        return false;
    if (auto *root = dynamic_cast<OVModuleRootControllerProtocol *>(m_rootController.data())) {
        OVModuleObjectDocumentation::Fields fields;
        fields.searchText = linkText(query, "searchtext");
        fields.page = pageIndexFromLinkValue(query.value(QStringLiteral("page")));
        fields.chapterName = linkText(query, "chaptername");
        fields.chapterId = linkText(query, "chapterid");
        fields.chapterFileName = linkText(query, "chapterfile");
        root->openWithModuleObject(OVModuleObjectDocumentation(document, fields));
    }
    return true;
}

bool OVDocumentModuleURLHandler::openFolderById(const QVariantMap &query)
{
    const std::optional<QString> serverId = linkText(query, "serverid");
    OVManagedObjectContext *context = linkContext();
    Folder *folder = serverId && !serverId->isEmpty() && context ? CoreDataHelper::folderById(*serverId, context) : nullptr;
    if (!folder)
        return false;
    const QStringList names = folder->totalPathAsArray();
    if (names.isEmpty())
        return false;
    // The id is turned into folder names and goes through the same walk as a folder path. A folder
    // that cannot be reached through the visible levels is therefore not opened by its id either.
    return openFolderPath(names);
}

// Expects at least one name; both callers make sure of that. With an empty list the walk would
// match nothing and still count as found.
bool OVDocumentModuleURLHandler::openFolderPath(const QStringList &names)
{
    OVManagedObjectContext *context = linkContext();
    QList<Folder *> level = context ? CoreDataHelper::rootFoldersInContext(context) : QList<Folder *>();
    QList<Folder *> matched;
    QSet<const Folder *> visited;
    // Paths deeper than the allowed folder depth are refused before the walk starts, which bounds
    // the number of levels searched.
    bool found = !level.isEmpty() && names.size() <= Folder::maxFolderDepth;
    for (const QString &name : names) {
        if (!found)
            break;
        // The first folder whose name matches without regard to case wins at each level. Folders
        // already on the path are passed over, so a folder that turns up again below itself is not
        // entered twice.
        const auto match = std::find_if(level.cbegin(), level.cend(),
                                        [&](Folder *f) { return !visited.contains(f) && f->folderName().compare(name, Qt::CaseInsensitive) == 0; });
        if (match == level.cend()) {
            found = false;
            break;
        }
        visited.insert(*match);
        matched << *match;
        level = Folder::visibleFoldersInFolder(*match);
    }
    if (!found) {
        OVLog::error(QStringLiteral("Could not open deeplink for folder path ") + names.join(QLatin1Char('/')));
        return false;
    }
    // The root screen may be destroyed before the queued call runs. The copied weak pointer is
    // then null, the cast fails and nothing is opened, although true was already returned.
    QPointer<QObject> rootObject = m_rootController;
    OVDispatch::async([rootObject, matched]() {
        if (auto *root = dynamic_cast<OVModuleRootControllerProtocol *>(rootObject.data()))
            root->openWithModuleObject(OVModuleObjectFolder(matched, std::nullopt, qint64(0)));
    });
    return true;
}

bool OVDocumentModuleURLHandler::openSearch(const QVariantMap &query)
{
    const std::optional<QString> text = linkText(query, "searchtext");
    if (!text || text->isEmpty())
        return false;
    const std::optional<QString> view = linkText(query, "view");
    // A view that is missing or not a whole number just leaves the mode unset; the search still
    // opens. Only a missing or empty search text makes the link fail.
    const std::optional<qint64> mode = view ? wholeNumber(*view) : std::nullopt;
    if (auto *root = dynamic_cast<OVModuleRootControllerProtocol *>(m_rootController.data()))
        root->openWithModuleObject(OVModuleObjectFolder({}, text, mode));
    return true;
}

bool OVDocumentModuleURLHandler::openViewMode(const QString &modeText)
{
    // The text has to be a whole number, but its range is not checked here: "view/2" passes 2 on,
    // and any other number goes to the root screen in the same way.
    const std::optional<qint64> mode = wholeNumber(modeText);
    if (!mode)
        return false;
    if (auto *root = dynamic_cast<OVModuleRootControllerProtocol *>(m_rootController.data()))
        root->openWithModuleObject(OVModuleObjectFolder({}, std::nullopt, mode));
    return true;
}

/*
 * Answers for favourites that refer to plain documents: whether it claims them, how their row
 * looks and what opening them does. The methods start from documentOf(), which gives null for a
 * favourite of something else, and the download state comes from the document's last version. The
 * handler keeps no state of its own, so a row describes the document as it is at the moment of the
 * call.
 */
#include "documentation/OVDocumentFavoriteHandler.h"

#include "core/OVAlertPresenter.h"
#include "core/OVAppCoreServices.h"
#include "core/OVDateFormatter.h"
#include "core/OVDocumentTypes.h"
#include "core/OVLocalized.h"
#include "model/Document.h"
#include "model/DocumentVersion.h"
#include "model/Favorite.h"
#include "module/OVModule.h"
#include "module/OVModuleObjectDocumentation.h"
#include "module/OVModuleRootControllerProtocol.h"
#include "platform/store/OVEntityDescription.h"
#include "ui/OVKitIcons.h"
#include "ui/OVUIUtilities.h"

#include <QFileInfo>

namespace {

// A null icon gives a null image instead of an empty 64 by 64 picture.
QImage favoriteIconImage(const QIcon &icon) { return icon.isNull() ? QImage() : icon.pixmap(64, 64).toImage(); }

// The kit's icons win over the app's images when both know the name.
QIcon favoriteNamedIcon(const QString &name)
{
    const QIcon kit = OVKitIcons::iconImageWithName(name);
    return kit.isNull() ? OVUIUtilities::iconImageWithName(name) : kit;
}

} // namespace

// refEntity() may be another kind of object; the checked cast turns that, like a null favourite,
// into null, which the callers here handle.
Document *OVDocumentFavoriteHandler::documentOf(Favorite *favorite)
{
    return favorite ? dynamic_cast<Document *>(favorite->refEntity()) : nullptr;
}

bool OVDocumentFavoriteHandler::isDownloaded(Document *document)
{
    // No document, no version and no stored download flag are treated alike, as not downloaded.
    DocumentVersion *version = document ? document->lastVersion() : nullptr;
    return version && version->isDownloaded().toBool();
}

bool OVDocumentFavoriteHandler::canHandleFavorite(Favorite *favorite)
{
    Document *document = documentOf(favorite);
    // Only the plain entity: a kind of document of its own belongs to its own module.
    if (!document || !document->entity() || document->entity()->name() != Document::entityName())
        return false;
    // Notices and memo documents can share the plain entity, so the entity name alone does not
    // tell them apart.
    return !document->isNoticesDocument() && !document->isMemoDocument();
}

bool OVDocumentFavoriteHandler::canOpenFavorite(Favorite *favorite) { return isDownloaded(documentOf(favorite)); }

void OVDocumentFavoriteHandler::openFavorite(Favorite *favorite)
{
    Document *document = documentOf(favorite);
    // Checked again here, not left to canOpenFavorite(), so a caller that skips that question gets
    // the alert. A favourite without a document ends here too, so the document is not null below.
    if (!isDownloaded(document)) {
        OVAlertPresenter::presentAlert(OVLocalizedString("Download document"),
                                       OVLocalizedString("Document cannot be opened, it has to be downloaded first"));
        return;
    }
    // When the root controller does not offer the protocol nothing is opened and no alert is
    // shown.
    if (auto *root = dynamic_cast<OVModuleRootControllerProtocol *>(moduleRootController()))
        root->openWithModuleObject(OVModuleObjectDocumentation(document, {}));
}

std::optional<OVFavoritesCellDescriptor> OVDocumentFavoriteHandler::cellDescriptorForFavorite(Favorite *favorite)
{
    Document *document = documentOf(favorite);
    DocumentVersion *version = document ? document->lastVersion() : nullptr;
    // A version implies a document, and a document implies a favourite, so this one test covers
    // the pointers used below.
    if (!version)
        return std::nullopt;
    OVFavoritesCellDescriptor descriptor;
    descriptor.title = document->displayName();
    descriptor.icon = favoriteIconImage(iconForDocument(document));
    // A favourite that has not been opened gets neither the text nor the clock, so no clock stands
    // beside an empty date.
    if (favorite->lastOpened().isValid()) {
        descriptor.lastOpenedText = OVDateFormatter::utcDateFormatter().format(favorite->lastOpened());
        descriptor.lastOpenedImage = favoriteIconImage(favoriteNamedIcon(QStringLiteral("clock")));
    }
    descriptor.revisionText = version->revisionNumber();
    descriptor.revisionImage = favoriteIconImage(favoriteNamedIcon(QStringLiteral("revisiontagIcon")));
    // The same flag that canOpenFavorite() reads, so an enabled row is one that opens.
    descriptor.enabled = version->isDownloaded().toBool();
    return descriptor;
}

QString OVDocumentFavoriteHandler::favoritesTitle() const
{
    // The look-up is a function the app's services may not have set; without it, or without the
    // module, the title is empty.
    const auto &lookUp = OVAppCoreServices::current().moduleByName;
    OVModule *module = lookUp ? lookUp(QStringLiteral("moduleDocumentation")) : nullptr;
    return module ? module->title() : QString();
}

QIcon OVDocumentFavoriteHandler::iconForDocument(Document *document)
{
    const QIcon fallback = favoriteNamedIcon(QStringLiteral("docTypeDefault"));
    const QUrl url = document ? document->localURL() : QUrl();
    if (!url.isValid() || url.isEmpty())
        return fallback;
    // The type is found from the file's extension alone, in lower case: "Manual.PDF" is looked up
    // as "pdf". The file itself is not opened.
    const QString uti = OVDocumentTypes::utiForFileExtension(QFileInfo(url.toLocalFile()).suffix().toLower());
    const QStringList files = uti.isEmpty() ? QStringList() : OVDocumentTypes::typeIconFilesForUTI(uti);
    if (!files.isEmpty()) {
        // A declared icon that cannot be loaded falls through to the default, like a type without
        // one.
        const QIcon typeIcon = OVUIUtilities::iconImageWithName(files.last());
        if (!typeIcon.isNull())
            return typeIcon;
    }
    return fallback;
}

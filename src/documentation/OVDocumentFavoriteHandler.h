#pragma once

#include "module/OVModuleFavoritesHandlerProtocol.h"

#include <QIcon>

class Document;

// The documentation module's answer to the favourites and history lists for its documents: it
// claims the favourites of plain documents (not those of the notices or memo trees, whose
// modules' subclasses claim them), describes their rows (name, icon, last opened in UTC with a
// clock, revision with its tag, enabled while on the device) and opens a downloaded one through
// the module's root screen; any other is refused with the "Download document" alert. Main thread.
class OVDocumentFavoriteHandler : public OVModuleFavoritesHandlerProtocol
{
public:
    bool canHandleFavorite(Favorite *favorite) override;
    bool canHandleFavoriteType(const QString &type) override { return type == favoriteType(); }
    QString titleForFavoriteType(const QString &type) override { return type == favoriteType() ? favoritesTitle() : QString(); }
    bool canOpenFavorite(Favorite *favorite) override;
    void openFavorite(Favorite *favorite) override;
    std::optional<OVFavoritesCellDescriptor> cellDescriptorForFavorite(Favorite *favorite) override;

    // What the notices and memo subclasses replace.
    virtual QString favoritesTitle() const;
    virtual QString favoriteType() const { return QStringLiteral("Document"); }
    // The icon of the document's kind, by the type of its file; "docTypeDefault" without a file
    // or for a kind the app declares no icon for.
    static QIcon iconForDocument(Document *document);

    // The document a favourite is of, when it is a document at all.
    static Document *documentOf(Favorite *favorite);
    static bool isDownloaded(Document *document);
};

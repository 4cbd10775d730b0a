/*
 * Builds the new-content list of documents and owns the favourites handler that its rows use. The
 * list model runs the request for new documents, watches two entities, and calls back here for the
 * content of each row. The handler is made in the initialiser list, before the model's callback
 * captures it.
 */
#include "home/screens/DocumentationView.h"

#include "documentation/OVDocumentFavoriteHandler.h"
#include "home/screens/OVNewContentDocumentRow.h"
#include "home/screens/OVNewContentListModel.h"
#include "home/screens/OVNewContentModel.h"
#include "model/Document.h"

DocumentationView::DocumentationView(OVManagedObjectContext *context, OVThemeColorsSwiftUI *themeColors, QWidget *parent)
    : OVNewContentPageView("Documents", themeColors, parent),
      m_documentFavoriteHandler(std::make_unique<OVDocumentFavoriteHandler>())
{
    setObjectName(QStringLiteral("DocumentationView"));
    // Taken as a raw pointer because a unique_ptr can't be copied into the callback; the page
    // stays the owner.
    OVDocumentFavoriteHandler *handler = m_documentFavoriteHandler.get();
    // A document also enters or leaves the list when its last version changes.
    const QStringList watched = {QStringLiteral("Document"), QStringLiteral("DocumentVersion")};
    setListModel(new OVNewContentListModel(OVNewContentModel::newDocumentsRequest(), watched, context, QStringLiteral("ovUIID"),
                                           [handler](OVManagedObject *object) {
                                               return OVNewContentDocumentRow(dynamic_cast<Document *>(object), handler).content();
                                           },
                                           this));
}

// Defined here, where the handler is a complete type: the header only declares it, and unique_ptr
// needs the full type to delete it.
DocumentationView::~DocumentationView() = default;

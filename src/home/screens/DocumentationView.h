#pragma once

#include "home/screens/OVNewContentPageView.h"

#include <memory>

class OVDocumentFavoriteHandler;
class OVManagedObjectContext;

// The documents page of the new-content sheet: documents whose last version is not downloaded,
// by display name, each with its type icon from the page's own favourites handler.
class DocumentationView : public OVNewContentPageView
{
    Q_OBJECT
public:
    DocumentationView(OVManagedObjectContext *context, OVThemeColorsSwiftUI *themeColors, QWidget *parent = nullptr);
    ~DocumentationView() override;

private:
    std::unique_ptr<OVDocumentFavoriteHandler> m_documentFavoriteHandler;
};

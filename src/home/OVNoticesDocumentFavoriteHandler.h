#pragma once

#include "documentation/OVDocumentFavoriteHandler.h"

// The favourites of notices: documents in the notices folders. Their group and type are the
// notices tab's title.
class OVNoticesDocumentFavoriteHandler : public OVDocumentFavoriteHandler
{
public:
    bool canHandleFavorite(Favorite *favorite) override;
    QString favoritesTitle() const override;
    QString favoriteType() const override { return favoritesTitle(); }
};

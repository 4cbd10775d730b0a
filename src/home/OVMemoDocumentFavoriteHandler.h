#pragma once

#include "documentation/OVDocumentFavoriteHandler.h"

// The favourites of crew memos: documents in the memo folder. Their group and type are the memo
// tab's title.
class OVMemoDocumentFavoriteHandler : public OVDocumentFavoriteHandler
{
public:
    bool canHandleFavorite(Favorite *favorite) override;
    QString favoritesTitle() const override;
    QString favoriteType() const override { return favoritesTitle(); }
};

#pragma once

#include "module/OVFavoritesCellDescriptor.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <optional>

class Favorite;

// How a module puts its items into the favourites lists and opens them again. The registry asks
// the handlers in its own order for the owner of a favourite or of a favourite type, so two
// handlers must not claim the same favourite.
class OVModuleFavoritesHandlerProtocol
{
public:
    virtual ~OVModuleFavoritesHandlerProtocol() = default;

    virtual bool canHandleFavorite(Favorite *favorite) = 0;
    virtual bool canHandleFavoriteType(const QString &type) = 0;
    // The header of the type's group; the lists show the type itself for an empty text.
    virtual QString titleForFavoriteType(const QString &type) = 0;
    virtual bool canOpenFavorite(Favorite *favorite) = 0;
    // Called once the module's tab is chosen; opens the item or tells the user why it can't.
    virtual void openFavorite(Favorite *favorite) = 0;
    // None leaves the row empty and disabled.
    virtual std::optional<OVFavoritesCellDescriptor> cellDescriptorForFavorite(Favorite *favorite) = 0;

    // The module's root screen (an OVModuleRootControllerProtocol), set by the tab shell when it
    // binds the module. Not owned: the screen belongs to its tab.
    virtual QObject *moduleRootController() const { return m_moduleRootController; }
    virtual void setModuleRootController(QObject *controller) { m_moduleRootController = controller; }

private:
    QPointer<QObject> m_moduleRootController;
};

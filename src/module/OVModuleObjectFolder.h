#pragma once

#include "module/OVModuleObject.h"

#include <QList>
#include <QString>
#include <optional>

class Folder;

// What a link hands a document module's root screen when it names no single document: a folder
// path from a root folder down to the target folder, a search to start, a view mode to show, each
// optional. It wraps no record of its own.
class OVModuleObjectFolder : public OVModuleObject
{
public:
    OVModuleObjectFolder(QList<Folder *> folders, std::optional<QString> searchText, std::optional<qint64> viewMode)
        : OVModuleObject(nullptr)
        , m_folders(std::move(folders))
        , m_searchText(std::move(searchText))
        , m_viewMode(viewMode)
    {
    }

    const QList<Folder *> &folders() const { return m_folders; }
    const std::optional<QString> &searchText() const { return m_searchText; }
    const std::optional<qint64> &viewMode() const { return m_viewMode; }

private:
    QList<Folder *> m_folders;
    std::optional<QString> m_searchText;
    std::optional<qint64> m_viewMode;
};

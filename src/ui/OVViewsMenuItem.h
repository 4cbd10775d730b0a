#pragma once

#include "ui/OVMenuItem.h"

// The menu entry that stands for one document view mode (folder view, all documents, ...,
// recent downloads: 0 to 11) in the view-mode menus, with the modes' titles.
class OVViewsMenuItem : public OVMenuItem
{
public:
    quint64 viewMode() const { return m_viewMode; }
    void setViewMode(quint64 viewMode) { m_viewMode = viewMode; }

    // The user's-language title of a mode; the operator's own texts replace those of the three
    // confirmation modes whenever the confirmation text dictionary has any entry.
    static QString titleForViewMode(quint64 viewMode);

private:
    quint64 m_viewMode = 0;
};

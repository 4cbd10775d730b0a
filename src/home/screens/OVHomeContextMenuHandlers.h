#pragma once

#include "documentation/screens/OVContextMenuDocumentHandler.h"

#include <optional>

// The document menu of the notices tab: a favourite of the notice is marked as a notices
// favourite ("Notices") before the action runs, so the notices tab answers for it.
class OVContextMenuNoticeHandler : public OVContextMenuDocumentHandler
{
    Q_OBJECT
public:
    using OVContextMenuDocumentHandler::OVContextMenuDocumentHandler;
    void handleAction(const QString &actionId) override;
};

// The document menu of the crew memo tab: a favourite of the memo takes the memo tab's title as
// its type ("Crew memo" without a memo module; left alone when the tab has no title).
class OVContextMenuMemoHandler : public OVContextMenuDocumentHandler
{
    Q_OBJECT
public:
    using OVContextMenuDocumentHandler::OVContextMenuDocumentHandler;
    void handleAction(const QString &actionId) override;
    static std::optional<QString> memoFavoriteType();
};

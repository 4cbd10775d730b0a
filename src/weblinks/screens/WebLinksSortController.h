#pragma once

#include "ui/OVSortController.h"

// The web-link list's sort controller: one column, the link's name; the choice is kept under
// "weblinksSortState" and defaults to the name, ascending. Main thread.
class WebLinksSortController : public OVSortController
{
    Q_OBJECT
public:
    explicit WebLinksSortController(QObject *parent = nullptr);

    QStringList sortColums() const override { return {QStringLiteral("displayName")}; }
    QStringList sortColumNames() const override;
    QString keyForPersistingSortState() const override { return QStringLiteral("weblinksSortState"); }
    std::unique_ptr<OVSortState> defaultSortState() const override;
};

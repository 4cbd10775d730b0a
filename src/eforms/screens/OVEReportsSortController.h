#pragma once

#include "ui/OVSortController.h"

// The eForms module's sort controller: the list sorts by name or by submission date; the
// choice is kept under "eFormsSortState" and defaults to the name, ascending. Main thread.
class OVEReportsSortController : public OVSortController
{
    Q_OBJECT
public:
    explicit OVEReportsSortController(QObject *parent = nullptr);

    QStringList sortColums() const override;
    QStringList sortColumNames() const override;
    QString keyForPersistingSortState() const override { return QStringLiteral("eFormsSortState"); }
    std::unique_ptr<OVSortState> defaultSortState() const override;
};

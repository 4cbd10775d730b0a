#pragma once

#include "ui/OVSortController.h"

// The transfer area's sort controller, shared by the file list and the file picker: files sort
// by name, size, type, creation or modification date; the choice is kept under
// "transferSortState" and defaults to the name, ascending. A stored column that is not one of
// these keys gives the default. Main thread.
class OVTransferSortController : public OVSortController
{
    Q_OBJECT
public:
    explicit OVTransferSortController(QObject *parent = nullptr);

    QStringList sortColums() const override;
    QStringList sortColumNames() const override;
    QString keyForPersistingSortState() const override { return QStringLiteral("transferSortState"); }
    std::unique_ptr<OVSortState> defaultSortState() const override;
    // The state, with a column that is no key of this list replaced by the default's.
    OVSortState *sortState() override;
    // The display name of the state's column.
    QString sortColumnName();
};

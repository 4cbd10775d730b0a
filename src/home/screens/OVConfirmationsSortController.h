#pragma once

#include "documentation/screens/sort/OVDocumentsSortController.h"

// The sort columns of the confirmation tab's document screens: a fixed set of document columns,
// without the confirmation date in the "Confirmation" view mode (whose documents have none yet).
// Main thread.
class OVConfirmationsSortController : public OVDocumentsSortController
{
    Q_OBJECT
public:
    using OVDocumentsSortController::OVDocumentsSortController;

    QStringList sortColums() const override;
    QStringList sortColumNames() const override;

private:
    // Key and title key of the columns offered in the current view mode.
    QList<QPair<QString, QString>> columns() const;
};

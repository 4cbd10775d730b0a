#pragma once

#include "ui/OVSortController.h"

#include <QList>
#include <QPair>

// The sort columns of the document screens, read from the configured "documentationSortFilter"
// at every call: an array of dictionaries whose keys are Document key paths and whose values
// are keys of the "Localizable" table. Every entry of a dictionary is one column, so keys and
// titles stay parallel whatever a dictionary holds; a plain text entry is a column titled by its key. The sort state is kept under
// "documentationSortState" (default: "fileName", ascending, "List"). One per grid screen; the
// screen sets documentViewMode before every showing of the sheet. Main thread.
class OVDocumentsSortController : public OVSortController
{
    Q_OBJECT
public:
    explicit OVDocumentsSortController(QObject *parent = nullptr);

    quint64 documentViewMode() const { return m_documentViewMode; }
    void setDocumentViewMode(quint64 mode) { m_documentViewMode = mode; }

    QStringList sortColums() const override;
    QStringList sortColumNames() const override;
    QStringList viewColums() const override;
    QStringList viewColumNames() const override;
    QString keyForPersistingSortState() const override;
    std::unique_ptr<OVSortState> defaultSortState() const override;

private:
    // The configured columns, key and title key, in order.
    static QList<QPair<QString, QString>> configuredColumns();

    quint64 m_documentViewMode = 0;
};

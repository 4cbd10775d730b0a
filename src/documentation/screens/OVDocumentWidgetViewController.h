#pragma once

#include "documentation/OVModuleDocumentation.h"
#include "ui/OVWidgetTableViewController.h"

#include <QPointer>


// The documentation module's home widget: documents released, in the library, missing and
// updated by the last synchronisation, and, when they matter, the Wi-Fi-only missing ones, the
// download errors (in the error colour) and the indexed documents (a spinner while indexing,
// orange while the index lags the library). It recalculates at every change of the
// documentation synchronisation's state and progress and of the indexer, and at login and
// logout. The registry's factory hands it its module. Main thread only.
class OVDocumentWidgetViewController : public OVWidgetTableViewController
{
    Q_OBJECT
public:
    explicit OVDocumentWidgetViewController(OVModuleDocumentation *moduleDocumentation, QWidget *parent = nullptr);
    ~OVDocumentWidgetViewController() override;

    OVModuleDocumentation *moduleDocumentation() const { return m_moduleDocumentation; }
    void calculateWidgetRowsWithCompletion(RowsCompletion completion) override;

    // What the rows are made of besides the store's counts (read on the main thread).
    struct Inputs
    {
        quint64 uiDocumentsFinished = 0;
        qint64 downloadErrors = 0;
        int indexState = 0;
        bool showIndexedDocumentsInfo = false;
        QColor errorColor;
    };
    static QList<OVWidgetRow> widgetRowsFor(OVManagedObjectContext *context, const Inputs &inputs);

private:
    QPointer<OVModuleDocumentation> m_moduleDocumentation;
};
